// The explorer page: it reads the state from the URL hash (on load and on
// every change of the hash alike), runs the descent of its parameters in a
// worker whenever an input changes, and draws what changed: the plane, the
// colour bar, the iteration looked at, the convergence and the texts. The
// map's rows and the pinned runs come from a pool of workers.
import { moduleSource, workerSource } from './sources.js';
import { openLibrary } from './library.js';
import { DescentRunner, WorkerPool } from './workers.js';
import { readHash, writeHash, searchNumber, FIELDS, MAP_SIZES, PIN_LIMIT, DEFAULT_STATE } from './state.js';
import { windowOf, toPixel, toPlane, zoomed, panned } from './view.js';
import { bindInputs } from './inputs.js';
import { showOutcome, showProgress, showRefused, showFailed } from './outcome.js';
import { contourLines, levelsOf, scaleOf, GRID } from './contours.js';
import { drawPlane } from './plane.js';
import { drawLine, passText, cutCount } from './lineplot.js';
import { drawConvergence } from './convergence.js';
import { drawColourBar } from './colourbar.js';
import { MapLayer } from './map.js';
import { Pins } from './pins.js';
import { Path } from './path.js';
import { Player } from './play.js';
import { Session } from './session.js';
import { bindPointer } from './pointer.js';
import { fit } from './canvas.js';
import { useNumberText, num, count, setWords } from './numbers.js';
import { currentProblem } from './problem.js';
import { download, downloaded } from './downloads.js';
import { benchmarkReruns } from './benchmark.js';

const doc = document;
const $ = (id) => doc.getElementById(id);

// The library's module, made from its text here as in every worker.
const createExplorer = new Function(moduleSource + '\nreturn createExplorer;')();
const workerText = moduleSource + '\n' + workerSource;

// A coordinate picked with the pointer: as many decimals as a pixel is worth.
function pickedText(value, perPixel) {
    const decimals = Math.min(15, Math.max(0, Math.ceil(-Math.log10(perPixel))));
    return String(Number(value.toFixed(decimals)));
}

// The command line of descent-plot that writes the run of the texts.
function plotCommand(t, output) {
    const q = (s) => (/^[-+.\w]+$/.test(s) ? s : `'${s.replace(/'/g, "'\\''")}'`);
    return `descent-plot --e ${q(t.e)} --h ${q(t.h)} --uoo ${q(t.uoo)} --u0 ${q(t.x + ',' + t.y)} --search ${t.search} ${output}`;
}

async function start() {
    const library = await openLibrary(createExplorer);
    useNumberText(library.numberText);
    const problem = currentProblem();
    $('formula').innerHTML = problem.formulaHtml;

    const workerFailed = (text) => {
        $('worker-message').textContent = `A worker of the page failed (${text}); a fresh one took its place.`;
    };
    const runner = new DescentRunner(workerText, workerFailed);
    let pool = null;
    const poolOf = () => (pool ??= new WorkerPool(workerText, Math.max(1, navigator.hardwareConcurrency || 4), workerFailed));
    const lazyPool = { clear: (tag) => pool?.clear(tag), add: (m, d, tag) => poolOf().add(m, d, tag) };

    let state = { ...DEFAULT_STATE };
    let linkRefused = {}; // field -> { text, message } refused by the link, until the field changes
    let read = null; // the fields as the library read them
    let cut = 0; // the pass of the search shown
    let highlight = null; // the part of the figures the explanation points at
    let contours = { key: '', lines: [], levels: { perDecade: 2, first: 0, last: -1 }, scale: { lo: 0, hi: 1 } };
    let closeUpContours = { key: '', lines: [] };
    const layers = { base: { key: '' }, path: { key: '' }, closeUp: { key: '' }, convergence: { key: '' } };

    const plane = $('plane');
    const view = () => state.view ?? problem.home;
    const planeWindow = () => windowOf(view(), plane.clientWidth, plane.clientHeight);

    const session = new Session(runner, { changed: (parts) => redraw(parts) });
    const map = new MapLayer(library, lazyPool, () => redraw(['plane', 'texts']));
    const pins = new Pins(doc, library, lazyPool, () => redraw(['plane', 'texts']));

    const writeState = () => history.replaceState(null, '', writeHash(state));

    const inputs = bindInputs(doc, (texts) => {
        state = { ...state, ...texts };
        update();
    });

    // ---- Drawing: each part when it changed, at the next frame.

    const dirty = new Set();
    let frame = 0;
    function redraw(parts = ['plane', 'line', 'convergence', 'bar', 'texts']) {
        for (const p of parts) dirty.add(p);
        if (frame) return;
        frame = requestAnimationFrame(() => {
            frame = 0;
            drawNow();
        });
    }

    // The parts in the order they are drawn, the canvases before the texts
    // so that reading their sizes finds the layout done; where a frame has
    // taken half of its time, the parts left wait for the next one, so that
    // no frame runs long.
    const ORDER = ['plane', 'bar', 'line', 'convergence', 'texts'];
    const DRAW = { texts: () => showTexts(), plane: () => drawPlaneNow(), bar: () => drawBarNow(), line: () => drawLineNow(), convergence: () => drawConvergenceNow() };
    const timings = {}; // how long each part took to draw last, in ms
    function drawNow(all = false) {
        const began = performance.now();
        if (dirty.has('plane')) dirty.add('bar');
        for (const part of ORDER) {
            if (!dirty.has(part)) continue;
            if (!all && performance.now() - began > 8) break;
            dirty.delete(part);
            const t = performance.now();
            if (!(window.__skip && window.__skip[part])) DRAW[part]();
            timings[part] = performance.now() - t;
        }
        if (dirty.size && !frame)
            frame = requestAnimationFrame(() => {
                frame = 0;
                drawNow();
            });
        ensureDetail();
    }

    // The path shown: the run's trace, or while it runs the path so far
    // (and, of a long one, its latest point).
    function shownPath() {
        if (session.trace && session.shown === session.params) return { path: session.trace.path, latest: null, finished: true };
        const s = session.streaming;
        if (s) return { path: s.path, latest: s.latest, finished: false };
        return { path: session.trace ? session.trace.path : new Path(), latest: null, finished: false };
    }

    function contoursFor(width, height) {
        const key = JSON.stringify([view(), width, height]);
        if (contours.key !== key) {
            const gh = Math.max(2, Math.round((GRID * height) / width));
            const values = library.jnGrid(windowOf(view(), width, height), GRID, gh);
            const levels = levelsOf(values, 2);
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
        const span = Math.max(x1 - x0, y1 - y0, (win.x1 - win.x0) * 1e-12) * 1.15;
        if (!(span <= (win.x1 - win.x0) / 4) || x1 < win.x0 || x0 > win.x1 || y1 < win.y0 || y0 > win.y1) return null;
        const cx = (x0 + x1) / 2;
        const cy = (y0 + y1) / 2;
        const box = { x0: cx - span / 2, x1: cx + span / 2, y0: cy - span / 2, y1: cy + span / 2 };
        const side = Math.round(Math.min(width * 0.38, height * 0.45, 300));
        const key = JSON.stringify([box, side]);
        if (closeUpContours.key !== key) {
            const values = library.jnGrid(box, GRID, GRID);
            const levels = levelsOf(values, 4);
            closeUpContours = { key, lines: contourLines(values, GRID, GRID, side, side, levels, contours.scale) };
        }
        return { win: box, contours: closeUpContours.lines, path: p, widthText: String(Number((box.x1 - box.x0).toPrecision(2))) };
    }

    function startPoint() {
        if (session.params) return [session.params.x, session.params.y];
        return read && !read.messages[3] && !read.messages[4] ? [read.values[3], read.values[4]] : [NaN, NaN];
    }

    function pickedScene() {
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
            landmarks: problem.landmarks,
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

    function drawPlaneNow() {
        const { ctx, width, height, ratio } = fit(plane);
        drawPlane(ctx, planeScene(width, height, ratio), layers);
    }

    let barKey = '';
    function drawBarNow() {
        const bar = $('colourbar');
        const c = contoursFor(plane.clientWidth || 1, plane.clientHeight || 1);
        const overMap = Boolean(state.map && map.window);
        const key = JSON.stringify([c.key, bar.clientWidth, bar.clientHeight, overMap]);
        if (key === barKey) return;
        barKey = key;
        const { ctx, width, height } = fit(bar);
        drawColourBar(ctx, { width, height, levels: c.levels, scale: c.scale, name: problem.name, overMap });
    }

    function lastIteration() {
        return session.trace && session.shown === session.params ? session.trace.iterations : 0;
    }

    function drawLineNow() {
        const { ctx, width, height } = fit($('line'));
        const d = session.detail;
        const ok = d && d.row && d.k === state.it && session.trace && session.shown === session.params;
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
        $('line').setAttribute('aria-description', lineScene.captions.join(' '));
        const n = ok ? cutCount(d) : 0;
        const last = lastIteration();
        $('iteration-label').textContent = last ? `iteration ${count(state.it)} of ${count(last)}` : '';
        $('cut-label').textContent = n ? `pass ${cut + 1} of ${n}` : 'no pass';
        $('previous-cut').disabled = !n || cut <= 0;
        $('next-cut').disabled = !n || cut >= n - 1;
        let words = '';
        let turn = '';
        if (ok) {
            const r = d.row;
            words = `From (${num(r.fromX)}, ${num(r.fromY)}) against the gradient (${num(r.gx)}, ${num(r.gy)}); the scan and the search evaluate the line function ${count(d.evaluations)} times. ` + passText(d, cut, state.search);
            if (Number.isFinite(d.angle))
                turn = `The next move turns ${num(d.angle)}° from this one. At the lowest point of a ray the gradient is perpendicular to the ray, so with an exact line search each move would turn by 90°.`;
        }
        setWords($('iteration-text'), words);
        setWords($('zigzag'), turn);
        player.show();
    }

    function drawConvergenceNow() {
        const { ctx, width, height, ratio } = fit($('convergence'));
        const shown = shownPath();
        drawConvergence(ctx, {
            width,
            height,
            ratio,
            path: shown.path,
            pathKey: shown.finished ? 'trace:' + JSON.stringify(session.shown) : `stream:${shown.path.n}`,
            e: session.params ? session.params.e : NaN,
            eText: state.e,
            picked: shown.finished ? state.it : 0,
            highlight,
        }, layers.convergence);
    }

    function showTexts() {
        if (session.failure) showFailed(doc, session.failure);
        else if (session.trace && session.shown === session.params) showOutcome(doc, session.trace);
        else if (session.streaming) showProgress(doc, (performance.now() - session.streaming.began) / 1000, session.streaming.progress);
        else if (!session.params) showRefused(doc);
        $('run-again').hidden = !session.failure;
        showMapStatus();
        $('pin').disabled = !session.params || pins.pins.length >= PIN_LIMIT || pins.holds(session.params);
        pins.render(session.params ? { texts: state, trace: session.trace && session.shown === session.params ? session.trace : null } : null, (i) => {
            state = { ...state, pins: state.pins.filter((_, j) => j !== i) };
            pins.set(state.pins);
            writeState();
            redraw(['plane', 'texts']);
        });
    }

    function showMapStatus() {
        const status = $('map-status');
        const legend = $('plane-legend');
        if (!state.map || !map.window) {
            status.textContent = '';
            setWords(legend, `Contours of ${problem.name} (colour bar below). ✕ minima, ◆ saddle; dashed green: the area of radius Uoo; ■ the end. The path is black; the iteration looked at, purple.`);
            return;
        }
        const t = map.timing;
        const size = map.size;
        const names = library.destinationNames();
        const counts = map.counts();
        const cells = counts.reduce((a, b) => a + b, 0) || 1;
        const shares = names.map((name, i) => (counts[i] ? `${name} ${((100 * counts[i]) / cells).toFixed(1)}%` : '')).filter(Boolean).join(', ');
        setWords(
            status,
            (map.complete() ? `Map: ${size} × ${size} starts in ${((t.done - t.began) / 1000).toFixed(2)} s. ` : `Map: computing, ${map.rowsDone} of ${size} rows. `) +
            `Shares${map.complete() ? '' : ' so far'}: ${shares || 'none yet'}.` +
            (map.failure ? ` A worker failed (${map.failure}); its row went again.` : ''),
        );
        setWords(legend, `descent-map's hues: where each start went (${problem.hues.join(', ')}); the shade is N, 1 to ${count(map.top)}, on a log scale. Click a cell to start there.`);
    }

    // ---- The iteration looked at

    function clampIteration() {
        const last = lastIteration();
        if (!last) return;
        const k = Math.min(Math.max(1, state.it), last);
        if (k !== state.it) {
            state = { ...state, it: k };
            writeState();
        }
    }

    // Asks for the line search of the iteration looked at, where it is not the one shown.
    function ensureDetail() {
        if (!session.trace || session.shown !== session.params || session.trace.iterations < 1) return;
        if (session.detail && session.detail.k === state.it) return;
        if (session.busy) return;
        session.iteration(state.it).then(() => {
            if (session.detail && session.detail.k === state.it) cut = Math.min(cut, Math.max(0, cutCount(session.detail) - 1));
            redraw(['plane', 'line', 'convergence']);
        });
    }

    // Shows iteration k (within 1 to N); resolves once it is drawn.
    function pickIteration(k) {
        const last = lastIteration();
        if (!last) return Promise.resolve();
        const next = Math.min(Math.max(1, k), last);
        if (next !== state.it) {
            state = { ...state, it: next };
            cut = 0;
            writeState();
        }
        redraw(['plane', 'line', 'convergence']);
        return new Promise((resolve) => {
            const wait = () => {
                if (state.it !== next || (session.detail && session.detail.k === next && !frame)) {
                    resolve();
                    return;
                }
                setTimeout(wait, 5);
            };
            wait();
        });
    }

    const player = new Player(doc, {
        go: pickIteration,
        current: () => state.it,
        last: lastIteration,
        speed: () => state.speed,
        setSpeed: (s) => {
            state = { ...state, speed: s };
            writeState();
        },
    });

    // ---- The state, from the hash or the inputs

    function load(hash) {
        const { state: next, refused } = readHash(hash);
        state = next;
        linkRefused = {};
        for (const f of FIELDS) if (refused[f]) linkRefused[f] = { text: state[f], message: refused[f] };
        $('link-message').textContent = refused.link.join(' ');
        inputs.show(state);
        $('map-switch').checked = state.map;
        $('map-size').value = String(state.mapSize);
        if (!state.map) map.stop();
        pins.set(state.pins);
        player.pause();
        cut = 0;
        update();
    }

    function update() {
        writeState();
        read = library.readFields(FIELDS.map((f) => state[f]));
        const messages = FIELDS.map((f, i) => {
            const link = linkRefused[f];
            if (link && link.text === state[f]) return link.message;
            delete linkRefused[f];
            return read.messages[i];
        });
        inputs.mark(messages);
        inputs.place(read.values, messages);
        if (messages.some(Boolean)) {
            // Nothing runs until the marked field is fixed; a run going on is given up.
            session.clear();
            player.pause();
            redraw();
            return;
        }
        const [e, h, uoo, x, y] = read.values;
        const next = { e, h, uoo, x, y, search: searchNumber(state.search) };
        if (!session.holds(next) || session.failure) {
            player.pause();
            session.run(next, state.it).then(() => {
                clampIteration();
                $('worker-message').textContent = session.failure ? $('worker-message').textContent : '';
                if (session.detail) cut = Math.min(cut, Math.max(0, cutCount(session.detail) - 1));
                redraw();
            });
            // The time of a run going on, in its note.
            const ticker = setInterval(() => {
                if (!session.streaming) clearInterval(ticker);
                else redraw(['texts']);
            }, 200);
        }
        else clampIteration();
        if (state.map) map.show(session.params, planeWindow(), state.mapSize);
        redraw();
    }

    function moveStart(xText, yText) {
        state = { ...state, x: xText, y: yText };
        inputs.show(state);
        update();
    }

    // ---- The plane's pointer and the keyboard

    bindPointer(plane, {
        view,
        startPixel: () => toPixel(planeWindow(), plane.clientWidth, plane.clientHeight, ...startPoint()),
        pathPixels: () => {
            const win = planeWindow();
            const p = shownPath().path;
            const out = [];
            for (let i = 0; i < p.n; ++i) out.push([...toPixel(win, plane.clientWidth, plane.clientHeight, p.x[i], p.y[i]), p.iteration[i]]);
            return out;
        },
        drag: (px, py) => {
            const [x, y] = toPlane(planeWindow(), plane.clientWidth, plane.clientHeight, px, py);
            const perPixel = view().span / plane.clientWidth;
            moveStart(pickedText(x, perPixel), pickedText(y, perPixel));
        },
        click: (px, py) => {
            const [x, y] = toPlane(planeWindow(), plane.clientWidth, plane.clientHeight, px, py);
            const cell = state.map && map.complete() ? map.cellAt(x, y) : null;
            if (cell) {
                const [cx, cy] = library.cellStart(map.window, map.size, map.size, cell.row, cell.col);
                moveStart(num(cx), num(cy));
            } else {
                const perPixel = view().span / plane.clientWidth;
                moveStart(pickedText(x, perPixel), pickedText(y, perPixel));
            }
        },
        pick: (k) => pickIteration(k),
        pan: (dx, dy, from) => {
            state = { ...state, view: panned(from, plane.clientWidth, plane.clientHeight, dx, dy) };
            writeState();
            redraw(['plane']);
        },
        panned: () => {
            if (state.map) update();
        },
        zoom: (factor, px, py) => zoomBy(factor, px, py),
    });

    let mapAfterZoom = 0;
    function zoomBy(factor, px, py) {
        state = { ...state, view: zoomed(view(), plane.clientWidth, plane.clientHeight, factor, px, py) };
        writeState();
        redraw(['plane']);
        if (state.map) {
            clearTimeout(mapAfterZoom);
            mapAfterZoom = setTimeout(update, 250);
        }
    }

    // The arrows step through the iterations (and, on the plot of one
    // iteration, through its passes); + and - zoom the plane; space plays.
    doc.addEventListener('keydown', (event) => {
        const target = event.target;
        if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLButtonElement) return;
        const onLine = target === $('line');
        const n = session.detail ? cutCount(session.detail) : 0;
        const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
        if (step && onLine && n) {
            cut = Math.min(Math.max(0, cut + step), n - 1);
            redraw(['line']);
        } else if (step || event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            player.pause();
            pickIteration(state.it + (step ?? (event.key === 'ArrowUp' ? 1 : -1)));
        } else if (event.key === 'Home' || event.key === 'End') {
            if (onLine && n) {
                cut = event.key === 'Home' ? 0 : n - 1;
                redraw(['line']);
            } else pickIteration(event.key === 'Home' ? 1 : lastIteration());
        } else if ((event.key === '+' || event.key === '-') && target === plane) {
            zoomBy(event.key === '+' ? 1 / 1.2 : 1.2, plane.clientWidth / 2, plane.clientHeight / 2);
        } else if (event.key === ' ' && (target === plane || onLine)) {
            if (player.playing) player.pause();
            else player.play();
        } else {
            return;
        }
        event.preventDefault();
    });

    // ---- The buttons

    $('previous-cut').addEventListener('click', () => {
        cut = Math.max(0, cut - 1);
        redraw(['line']);
    });
    $('next-cut').addEventListener('click', () => {
        cut = Math.min(cut + 1, Math.max(0, cutCount(session.detail) - 1));
        redraw(['line']);
    });
    $('reset-view').addEventListener('click', () => {
        state = { ...state, view: null };
        update();
    });
    for (const size of MAP_SIZES) {
        const option = doc.createElement('option');
        option.value = String(size);
        option.textContent = `${size} × ${size}`;
        $('map-size').append(option);
    }
    $('map-size').value = String(state.mapSize);
    $('map-size').addEventListener('change', (event) => {
        state = { ...state, mapSize: Number(event.target.value) };
        update();
    });
    $('map-switch').addEventListener('change', (event) => {
        state = { ...state, map: event.target.checked };
        if (!state.map) map.stop();
        update();
    });
    $('pin').addEventListener('click', () => {
        if (!session.params || state.pins.length >= PIN_LIMIT) return;
        const texts = Object.fromEntries([...FIELDS, 'search'].map((k) => [k, state[k]]));
        state = { ...state, pins: [...state.pins, texts] };
        pins.set(state.pins);
        writeState();
        redraw(['plane', 'texts']);
    });
    $('run-again').addEventListener('click', () => {
        session.failure = '';
        session.params = null;
        update();
    });
    for (const term of doc.querySelectorAll('#explain .term')) {
        const show = (part) => {
            highlight = part;
            redraw(['plane', 'line', 'convergence']);
        };
        term.addEventListener('mouseenter', () => show(term.dataset.show));
        term.addEventListener('focus', () => show(term.dataset.show));
        term.addEventListener('mouseleave', () => show(null));
        term.addEventListener('blur', () => show(null));
        term.addEventListener('click', () => {
            const where = { ray: 'plane', area: 'plane', scan: 'line', bracket: 'line', search: 'line', e: 'convergence' }[term.dataset.show];
            $(where).scrollIntoView({ block: 'nearest', behavior: 'smooth' });
            show(term.dataset.show);
        });
    }

    // The downloads: made from the run the worker holds; a download asked
    // for during a run waits for its end, and the page goes on meanwhile.
    for (const [id, format, type] of [
        ['download-csv', 'csv', 'text/csv'],
        ['download-svg', 'svg', 'image/svg+xml'],
    ]) {
        $(id).addEventListener('click', async () => {
            const params = session.params;
            if (!params) return;
            const note = $('download-note');
            const texts = { ...state };
            note.textContent = session.streaming ? `The ${format.toUpperCase()} will download when the run ends.` : '';
            const answer = await runner.file(params, format);
            if (!answer || answer.kind === 'failed') {
                note.textContent = `The run changed before it ended; the ${format.toUpperCase()} was not made.`;
                return;
            }
            if (!answer.text) {
                note.textContent = `This trace has more rows than the page keeps; descent-plot writes it whole: ${plotCommand(texts, '--csv trace.csv')}`;
                return;
            }
            note.textContent = '';
            download(doc, `descent-path.${format}`, type, answer.text);
        });
    }
    window.addEventListener('resize', () => {
        if (state.map) update();
        redraw();
    });
    // A hash changed on the open page goes through the same reading as a fresh load.
    window.addEventListener('hashchange', () => {
        if (location.hash !== writeHash(state)) load(location.hash);
    });

    load(location.hash);

    // For the page's tests and benchmark.
    const settled = () => !frame && session.settledFor(state.it) && pins.pending() === 0;
    window.explorer = {
        state: () => state,
        params: () => session.params,
        trace: () => session.trace,
        detail: () => session.detail,
        streaming: () => session.streaming,
        cut: () => cut,
        // Resolves once the page shows the run of its inputs with its
        // iteration, or a refusal or a failure, and the pins are in.
        settled: async () => {
            while (!settled()) {
                ensureDetail();
                await new Promise((r) => setTimeout(r, 10));
            }
        },
        // The client coordinates of a plane point.
        clientPoint: (x, y) => {
            const r = plane.getBoundingClientRect();
            const [px, py] = toPixel(planeWindow(), plane.clientWidth, plane.clientHeight, x, y);
            return [r.left + px, r.top + py];
        },
        mapWindow: () => map.window,
        mapSize: () => map.size,
        mapRow: (row) => map.row(row),
        mapTiming: () => map.timing,
        mapComplete: () => map.complete(),
        phases: () => session.phases,
        timings: () => timings,
        debugPlane: (part) => { const t = performance.now(); drawPlaneNow(); const u = performance.now(); plane.getContext('2d').getImageData(0, 0, 1, 1); return [u - t, performance.now() - u]; },
        poolReady: () => poolOf().ready().then(() => true),
        // The module memory of every worker, and their JavaScript heaps where the browser tells them.
        memory: () => ({ main: library.memoryBytes() }),
        breakWorker: (how) => runner.fail(how),
        downloaded: () => ({ ...downloaded }),
        // Each rerun counts from the request to its worker until the plane
        // and the iteration are drawn again.
        benchmark: (times) =>
            benchmarkReruns(async () => {
                const params = { ...session.params };
                await session.run(params, state.it);
                layers.path.key = '';
                layers.convergence.key = '';
                redraw();
                cancelAnimationFrame(frame);
                frame = 0;
                drawNow(true);
            }, times),
    };
    doc.body.dataset.ready = 'true';
}

start();
