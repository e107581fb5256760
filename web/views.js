// The views of the page: each plot's scene assembled from the page's state,
// the run shown and the map, drawn by the module of that plot (plane.js,
// colourbar.js, lineplot.js, convergence.js), and the texts beside them.
// Every number comes from the library; this module only puts them
// together, and keeps the contours and the layers that the plots draw once
// per view.
import { windowOf } from './view.js';
import { viewOfWindow } from './problem.js';
import { contourLines, levelsOf, scaleOf, GRID } from './contours.js';
import { drawPlane } from './plane.js';
import { drawLine, passText, cutCount } from './lineplot.js';
import { drawConvergence } from './convergence.js';
import { drawColourBar } from './colourbar.js';
import { showOutcome, showProgress, showRefused, showFailed } from './outcome.js';
import { PIN_LIMIT } from './state.js';
import { Path } from './path.js';
import { fit, sizeOf, inView } from './canvas.js';
import { num, count, plural, setWords, setText, setAttr, setProp } from './numbers.js';

// The legend's words for the marks of the landmarks the function has, each
// mark kept on the line of its word.
function marksText(landmarks) {
    const kinds = new Set(landmarks.map((l) => l.kind));
    const many = (kind) => landmarks.filter((l) => l.kind === kind).length > 1;
    const words = [
        ['minimum', many('minimum') ? '✕\u00a0minima' : '✕\u00a0minimum'],
        ['saddle', many('saddle') ? '◆\u00a0saddles' : '◆\u00a0saddle'],
        ['maximum', many('maximum') ? '▲\u00a0maxima' : '▲\u00a0maximum'],
    ].filter(([k]) => kinds.has(k));
    return words.length ? ` ${words.map(([, w]) => w).join(', ')}.` : '';
}

// The round side at or above s: 1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.3 or 8
// times a power of ten.
const SIDES = [1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.3, 8, 10];
function roundSide(s) {
    const unit = 10 ** Math.floor(Math.log10(s));
    return unit * SIDES.find((f) => f * unit >= s);
}

// page: { doc, library, problem(): the function descended (problem.js),
// home(): the window of the view without one, session, map, pins,
// player(), state(), read(): the fields as the library read them,
// highlight(), cut(), unpin(i) }.
// The canvas of each part that draws on one, by its id.
export const CANVAS_OF = { plane: 'plane', bar: 'colourbar', line: 'line', convergence: 'convergence' };

export function createViews(page) {
    const { doc, library, session, map, pins } = page;
    const $ = (id) => doc.getElementById(id);
    // True where the page holds the answer of the run its inputs ask for.
    const finished = () => Boolean(session.trace && session.shown === session.params);
    const plane = $('plane');
    const planeSize = () => [sizeOf(plane).width, sizeOf(plane).height];
    // The plane's size as the plots draw it, a pixel at least each way.
    const drawnSize = () => planeSize().map((d) => d || 1);
    const view = () => page.state().view ?? viewOfWindow(page.home(), ...drawnSize());
    let contours = { key: '', lines: [], levels: { log: true, perDecade: 2, first: 0, last: -1 }, scale: { lo: 0, hi: 1 } };
    let closeUpContours = { key: '', lines: [] };
    const layers = { base: { key: '' }, path: { key: '' }, closeUp: { base: { key: '' }, path: { key: '' } }, convergence: { key: '' } };

    // The path shown: the run's trace, or while it runs the path so far
    // (and, of a long one, its latest point).
    function shownPath() {
        if (finished()) return { path: session.trace.path, latest: null, finished: true };
        const s = session.streaming;
        if (s) return { path: s.path, latest: s.latest, finished: false };
        return { path: session.trace ? session.trace.path : new Path(), latest: null, finished: false };
    }

    function contoursFor(width, height) {
        const key = JSON.stringify([view(), width, height, page.problem().texts]);
        if (contours.key !== key) {
            const gh = Math.max(2, Math.round((GRID * height) / width));
            const values = library.grid(windowOf(view(), width, height), GRID, gh);
            const levels = levelsOf(values, 2, page.problem().builtIn ? 'log' : undefined);
            const scale = scaleOf(levels);
            contours = { key, lines: contourLines(values, GRID, gh, width, height, levels, scale), levels, scale };
        }
        return contours;
    }

    // The close-up of the path after its first step, where that part is
    // small in the view: a square round it, a quarter of the view or less.
    function closeUp(shown, width, height) {
        const p = shown.path;
        if (!shown.finished || session.trace.iterations < 3 || p.n < 3) return null;
        let x0 = Infinity;
        let x1 = -Infinity;
        let y0 = Infinity;
        let y1 = -Infinity;
        for (let i = 1; i < p.n; ++i) {
            if (!Number.isFinite(p.x[i]) || !Number.isFinite(p.y[i])) continue;
            x0 = Math.min(x0, p.x[i]);
            x1 = Math.max(x1, p.x[i]);
            y0 = Math.min(y0, p.y[i]);
            y1 = Math.max(y1, p.y[i]);
        }
        const win = windowOf(view(), width, height);
        // The square's side is a round one (a step of the series 1, 1.25,
        // 1.6, ..., 8 times a power of ten) and its centre on a grid of a
        // 32nd of it, so that a start dragged a little keeps the square, and
        // its contours are not traced again for each small change.
        const span = roundSide(Math.max(x1 - x0, y1 - y0, (win.x1 - win.x0) * 1e-12) * 1.15);
        if (!(span <= (win.x1 - win.x0) / 4) || x1 < win.x0 || x0 > win.x1 || y1 < win.y0 || y0 > win.y1) return null;
        const snap = (v) => Math.round(v / (span / 32)) * (span / 32);
        const cx = snap((x0 + x1) / 2);
        const cy = snap((y0 + y1) / 2);
        const box = { x0: cx - span / 2, x1: cx + span / 2, y0: cy - span / 2, y1: cy + span / 2 };
        const side = Math.round(Math.min(width * 0.38, height * 0.45, 300));
        const key = JSON.stringify([box, side, contours.key]);
        if (closeUpContours.key !== key) {
            const values = library.grid(box, GRID, GRID);
            // The close-up's levels are of the kind the view's are.
            const levels = levelsOf(values, 4, contours.levels.log ? 'log' : 'even');
            closeUpContours = { key, lines: contourLines(values, GRID, GRID, side, side, levels, contours.scale) };
        }
        return { win: box, contours: closeUpContours.lines, contoursKey: closeUpContours.key, side, path: p, widthText: String(Number(span.toPrecision(3))) };
    }

    function startPoint() {
        const read = page.read();
        if (session.params) return [session.params.x, session.params.y];
        return read && !read.messages[3] && !read.messages[4] ? [read.values[3], read.values[4]] : [NaN, NaN];
    }

    function pickedScene() {
        const state = page.state();
        const d = session.detail;
        if (!d || !d.row || !session.trace || session.shown !== session.params || d.k !== state.it) return null;
        const r = d.row;
        const to = Number.isFinite(r.x) ? [r.x, r.y] : null;
        return {
            from: [r.fromX, r.fromY],
            to,
            nextG: [r.nextGx, r.nextGy],
            angleText: Number.isFinite(d.angle) ? num(d.angle) : '',
            label: `iteration ${count(d.k)}`,
        };
    }

    function planeScene(width, height, ratio) {
        const state = page.state();
        const read = page.read();
        const highlight = page.highlight();
        const shown = shownPath();
        const c = contoursFor(width, height);
        const last = shown.latest ?? shown.path.last();
        const ending = shown.finished ? session.trace.ending : '';
        return {
            width,
            height,
            ratio,
            view: view(),
            contours: c.lines,
            contoursKey: c.key,
            mapOn: Boolean(state.map && map.window),
            map: state.map && map.window ? { canvas: map.canvas, window: map.window } : null,
            uoo: session.params ? session.params.uoo : read && !read.messages[2] ? read.values[2] : NaN,
            landmarks: page.problem().landmarks,
            path: shown.path,
            pathKey: shown.finished ? 'trace:' + JSON.stringify(session.shown) : `stream:${shown.path.n}`,
            start: startPoint(),
            end: last ? [last.x, last.y] : null,
            endLabel: shown.finished ? (['stopped', 'fault'].includes(ending) ? 'last point' : 'end') : 'so far',
            picked: pickedScene(),
            pins: pins.paths(),
            closeUp: closeUp(shown, width, height),
            highlight,
        };
    }

    // The close-up's square on the plane as last drawn, or null.
    let closeUpBox = null;
    // The params of the runs whose results the plane and the texts show, for the benchmark.
    const drawn = { plane: null, texts: null };

    function drawPlaneNow() {
        const { ctx, width, height, ratio } = fit(plane);
        closeUpBox = drawPlane(ctx, planeScene(width, height, ratio), layers).closeUpBox;
        drawn.plane = finished() ? session.shown : null;
    }

    let barKey = '';
    function drawBarNow() {
        const state = page.state();
        const bar = $('colourbar');
        const c = contoursFor(...drawnSize());
        const overMap = Boolean(state.map && map.window);
        const key = JSON.stringify([c.key, sizeOf(bar).width, sizeOf(bar).height, overMap]);
        if (key === barKey) return;
        barKey = key;
        const { ctx, width, height } = fit(bar);
        drawColourBar(ctx, { width, height, levels: c.levels, scale: c.scale, name: page.problem().name, overMap });
    }

    function lastIteration() {
        return finished() ? session.trace.iterations : 0;
    }

    function drawLineNow() {
        const state = page.state();
        const cut = page.cut();
        const highlight = page.highlight();
        const { ctx, width, height } = fit($('line'));
        const d = session.detail;
        const ok = d && d.row && d.k === state.it && finished();
        const lineScene = {
            width,
            height,
            detail: ok ? d : null,
            cut,
            line: library.line,
            highlight,
            empty: session.streaming
                ? 'The run goes on; its iterations show once it ends.'
                : session.trace && session.trace.iterations < 1
                  ? 'The run made no iteration.'
                  : d && d.failure
                    ? `The worker failed on this iteration: ${d.failure}`
                    : 'No iteration to show.',
        };
        drawLine(ctx, lineScene);
        // What the plot says, for a screen reader and for the page's tests.
        setAttr($('line'), 'aria-description', lineScene.captions.join(' '));
        const n = ok ? cutCount(d) : 0;
        const last = lastIteration();
        setText($('iteration-label'), last ? `iteration ${count(state.it)} of ${count(last)}` : '');
        setText($('cut-label'), n ? `pass ${cut + 1} of ${n}` : 'no pass');
        setProp($('previous-cut'), 'disabled', !n || cut <= 0);
        setProp($('next-cut'), 'disabled', !n || cut >= n - 1);
        let words = '';
        let turn = '';
        if (ok) {
            const r = d.row;
            words = `From (${num(r.fromX)}, ${num(r.fromY)}) against the gradient (${num(r.gx)}, ${num(r.gy)}); the scan and the search evaluate the line function ${plural(d.evaluations, 'time')}. ` + passText(d, cut, state.search);
            if (Number.isFinite(d.angle))
                turn = `The next move turns ${num(d.angle)}° from this one. At the lowest point of a ray the gradient is perpendicular to the ray, so with an exact line search each move would turn by 90°.`;
        }
        setWords($('iteration-text'), words);
        setWords($('zigzag'), turn);
        page.player().show();
    }

    function drawConvergenceNow() {
        const state = page.state();
        const highlight = page.highlight();
        const { ctx, width, height, ratio } = fit($('convergence'));
        const shown = shownPath();
        drawConvergence(ctx, {
            width,
            height,
            ratio,
            path: shown.path,
            pathKey: shown.finished ? 'trace:' + JSON.stringify(session.shown) : `stream:${shown.path.n}`,
            name: page.problem().name,
            e: session.params ? session.params.e : NaN,
            eText: state.e,
            picked: shown.finished ? state.it : 0,
            highlight,
        }, layers.convergence);
    }

    function showTexts() {
        const state = page.state();
        drawn.texts = finished() && !session.failure ? session.shown : null;
        if (session.failure) showFailed(doc, session.failure);
        else if (finished()) showOutcome(doc, session.trace, page.problem().mayDiffer);
        else if (session.streaming) showProgress(doc, (performance.now() - session.streaming.began) / 1000, session.streaming.progress);
        else if (!session.params) showRefused(doc);
        setProp($('run-again'), 'hidden', !session.failure);
        showMapStatus();
        setProp($('pin'), 'disabled', !session.params || pins.pins.length >= PIN_LIMIT || pins.holds(session.params));
        pins.render(session.params ? { texts: state, trace: finished() ? session.trace : null } : null, page.unpin);
    }

    function showMapStatus() {
        const state = page.state();
        const status = $('map-status');
        const legend = $('plane-legend');
        if (!state.map || !map.window) {
            setText(status, '');
            setWords(legend, `Contours of ${page.problem().name} (colour bar below).${marksText(page.problem().landmarks)} Dashed green: the area of radius Uoo; ■\u00a0the end. The path is black; the iteration looked at, purple.`);
            return;
        }
        const t = map.timing;
        const size = map.size;
        const legendRows = map.counts();
        const cells = legendRows.reduce((a, r) => a + r.cells, 0) || 1;
        const shares = legendRows.filter((r) => r.cells).map((r) => `${r.name} ${((100 * r.cells) / cells).toFixed(1)}%`).join(', ');
        setWords(
            status,
            (map.complete() ? `Map: ${size} × ${size} starts in ${((t.done - t.began) / 1000).toFixed(2)} s. ` : `Map: computing, ${map.rowsDone} of ${size} rows. `) +
            `Shares${map.complete() ? '' : ' so far'}: ${shares || 'none yet'}.` +
            (map.failure ? ` A worker failed (${map.failure}); its row went again.` : ''),
        );
        // descent-map's hues, each with its swatch and what it stands for.
        legend.textContent = 'descent-map\'s hues, where each start went: ';
        legendRows.forEach((r, i) => {
            const item = doc.createElement('span');
            item.className = 'hue';
            const swatch = doc.createElement('span');
            swatch.className = 'hue-swatch';
            swatch.style.background = r.hue;
            const words = doc.createElement('span');
            setWords(words, `${r.text}${i + 1 < legendRows.length ? ';' : '.'}`);
            item.append(swatch, words);
            legend.append(item, ' ');
        });
        legend.append(`The shade is N, 1 to ${count(map.top)}, on a log scale. Click a cell to start there.`);
    }

    return {
        view,
        planeSize,
        planeWindow: () => windowOf(view(), ...planeSize()),
        closeUpBox: () => closeUpBox,
        shownPath,
        startPoint,
        lastIteration,
        drawnRun: () => (drawn.plane === drawn.texts ? drawn.plane : null),
        // Whether a part's canvas is in view; the texts always count as in view.
        inView: (part) => (CANVAS_OF[part] ? inView($(CANVAS_OF[part])) : true),
        draw: { plane: drawPlaneNow, bar: drawBarNow, line: drawLineNow, convergence: drawConvergenceNow, texts: showTexts },
        // Forgets the layers, so that the next frame draws them again: for the benchmark.
        forget: () => {
            layers.path.key = '';
            layers.closeUp.path.key = '';
            layers.convergence.key = '';
        },
    };
}
