// The explorer page: reads the state from the URL hash, runs the descent in
// its worker whenever an input changes, and draws the plane, the outcome
// and the iteration looked at; the map's rows come from a pool of workers.
import { moduleSource, workerSource } from './sources.js';
import { openLibrary } from './library.js';
import { DescentRunner, WorkerPool } from './workers.js';
import { readHash, writeHash, searchNumber } from './state.js';
import { HOME_VIEW, windowOf, toPixel, toPlane, zoomed, panned } from './view.js';
import { bindInputs } from './inputs.js';
import { showOutcome, showWaiting, showRefused } from './outcome.js';
import { contourLines, drawPlane, pathPixels, GRID } from './contours.js';
import { drawLine, passText, cutCount } from './lineplot.js';
import { MapLayer, MAP_SIZE } from './map.js';
import { download } from './downloads.js';
import { benchmarkReruns } from './benchmark.js';
import { TRACE_COLUMNS } from './messages.js';

const doc = document;
const $ = (id) => doc.getElementById(id);

// The library's module, made from its text here as in every worker.
const createExplorer = new Function(moduleSource + '\nreturn createExplorer;')();
const workerText = moduleSource + '\n' + workerSource;

// A canvas drawn at the screen's resolution, in CSS pixels.
function fit(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, canvas.clientWidth);
    const height = Math.max(1, canvas.clientHeight);
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { ctx, width, height };
}

// The rows of a trace as objects with the CSV's column names.
function traceRows(answer) {
    const rows = [];
    for (let at = 0; at < answer.rows.length; at += answer.columns)
        rows.push(Object.fromEntries(TRACE_COLUMNS.map((name, i) => [name, answer.rows[at + i]])));
    return rows;
}

// A coordinate picked with the pointer: as many decimals as a pixel is worth.
function pickedText(value, perPixel) {
    const decimals = Math.min(15, Math.max(0, Math.ceil(-Math.log10(perPixel))));
    return String(Number(value.toFixed(decimals)));
}

async function start() {
    const library = await openLibrary(createExplorer);
    const runner = new DescentRunner(workerText);
    let pool = null;
    const poolOf = () => (pool ??= new WorkerPool(workerText, Math.max(1, navigator.hardwareConcurrency || 4)));

    let state = readHash(location.hash);
    let params = null; // the numbers of the run shown or asked for
    let trace = null; // { ...answer, rows } of the run shown
    let shown = null; // the params of the run shown
    let detail = null; // the line search of the iteration looked at
    let cut = 0; // the pass of the search shown
    let contours = { key: '', lines: [] };
    const contourLayer = { key: '', canvas: doc.createElement('canvas') };
    let running = null; // the timer of the "running" note
    let phases = null; // how long the last rerun took: until its answer came, and to draw it

    const plane = $('plane');
    const linePlot = $('line');
    const view = () => state.view ?? HOME_VIEW;
    const planeWindow = () => windowOf(view(), plane.clientWidth, plane.clientHeight);

    const map = new MapLayer(library, { clear: () => pool?.clear(), add: (m, d) => poolOf().add(m, d) }, () => redraw());

    const inputs = bindInputs($('inputs'), (texts) => {
        state = { ...state, ...texts };
        update();
    });

    function planeScene(width, height) {
        const key = JSON.stringify([view(), width, height]);
        if (contours.key !== key) {
            const gw = GRID;
            const gh = Math.max(2, Math.round((GRID * height) / width));
            const values = library.jnGrid(windowOf(view(), width, height), gw, gh);
            contours = { key, lines: contourLines(values, gw, gh, width, height) };
        }
        return {
            width,
            height,
            view: view(),
            contours: contours.lines,
            contoursKey: contours.key,
            layer: contourLayer,
            mapImage: state.map && map.window ? map.canvas : null,
            mapWindow: map.window,
            uoo: params ? params.uoo : Number(state.uoo),
            points: trace ? trace.rows.map((r) => [r.x, r.y]) : [],
            picked: trace ? state.it : 0,
            start: params ? [params.x, params.y] : [Number(state.x), Number(state.y)],
        };
    }

    function drawPlaneNow() {
        const { ctx, width, height } = fit(plane);
        drawPlane(ctx, planeScene(width, height));
    }

    function drawLineNow() {
        const { ctx, width, height } = fit(linePlot);
        const k = state.it;
        const ok = trace && detail && detail.k === k && k < trace.rows.length;
        const row = ok ? trace.rows[k] : null;
        const from = ok ? [trace.rows[k - 1].x, trace.rows[k - 1].y] : null;
        drawLine(ctx, { width, height, detail: ok ? detail : null, row, from, cut, line: library.line });
        const count = ok ? cutCount(detail) : 0;
        $('iteration-label').textContent = trace ? `iteration ${k} of ${trace.iterations}` : '';
        $('cut-label').textContent = count ? `pass ${cut + 1} of ${count}` : '';
        $('iteration-text').textContent = ok
            ? `From (${from[0]}, ${from[1]}) against the gradient (${row.gx}, ${row.gy}). ` +
              passText(detail, row, cut, state.search)
            : '';
        $('previous-iteration').disabled = !trace || k <= 1;
        $('next-iteration').disabled = !trace || k >= trace.iterations;
        $('previous-cut').disabled = !count || cut <= 0;
        $('next-cut').disabled = !count || cut >= count - 1;
    }

    let frame = 0;
    function redraw() {
        if (frame) return;
        frame = requestAnimationFrame(() => {
            frame = 0;
            drawPlaneNow();
            drawLineNow();
            showMapStatus();
        });
    }

    function showMapStatus() {
        const status = $('map-status');
        const legend = $('plane-legend');
        if (!state.map || !map.window) {
            status.textContent = '';
            legend.textContent =
                'Contours of Jn, two a decade (blue low, red high). ✕ minima and saddle; dashed: the area Uoo; ■ the end.';
            return;
        }
        const t = map.timing;
        status.textContent = map.complete()
            ? `${MAP_SIZE} × ${MAP_SIZE} starts in ${((t.done - t.began) / 1000).toFixed(2)} s`
            : `computing the map: ${map.rowsDone} of ${MAP_SIZE} rows`;
        const names = library.destinationNames();
        const counts = map.counts();
        const cells = counts.reduce((a, b) => a + b, 0) || 1;
        const shares = names
            .map((name, i) => (counts[i] ? `${name} ${((100 * counts[i]) / cells).toFixed(1)}%` : ''))
            .filter(Boolean)
            .join(', ');
        legend.textContent =
            `descent-map's hues: where each start went (blue (−1, 1), vermilion (1, 1), green elsewhere, grey out of the area, purple stopped, yellow a fault); shade: N, 1 to ${map.top}, log scale. ${shares}. Click a cell to start there.`;
    }

    function pickIteration(k) {
        if (!trace) return;
        const next = Math.min(Math.max(1, k), Math.max(1, trace.iterations));
        if (next === state.it && detail && detail.k === next) return;
        state = { ...state, it: next };
        cut = 0;
        history.replaceState(null, '', writeHash(state));
        requestDetail();
        redraw();
    }

    function requestDetail() {
        if (!trace || trace.iterations < 1) return Promise.resolve();
        const k = Math.min(state.it, trace.iterations);
        const asked = params;
        return runner.iteration(asked, k).then((answer) => {
            if (!answer || asked !== params || k !== state.it) return;
            detail = answer;
            cut = Math.min(cut, Math.max(0, cutCount(detail) - 1));
            drawLineNow();
        });
    }

    // Runs the descent of params and shows it; resolves when it is drawn.
    async function rerun() {
        const asked = params;
        clearInterval(running);
        const began = performance.now();
        running = setInterval(() => {
            showWaiting(doc, `Running… ${((performance.now() - began) / 1000).toFixed(1)} s (change a value to stop it)`);
        }, 200);
        const answer = await runner.run(asked, state.it);
        if (asked !== params) return;
        clearInterval(running);
        if (!answer) return;
        const ran = performance.now();
        trace = { ...answer, rows: traceRows(answer) };
        shown = asked;
        showOutcome(doc, trace);
        if (state.it > trace.iterations) state = { ...state, it: Math.max(1, trace.iterations) };
        detail = answer.detail && answer.detail.k === state.it ? answer.detail : null;
        cut = detail ? Math.min(cut, Math.max(0, cutCount(detail) - 1)) : 0;
        drawPlaneNow();
        if (detail) drawLineNow();
        else await requestDetail();
        phases = { run: ran - began, draw: performance.now() - ran };
    }

    function update() {
        history.replaceState(null, '', writeHash(state));
        const read = library.readFields([state.e, state.h, state.uoo, state.x, state.y]);
        inputs.mark(read.messages);
        inputs.place(read.values, read.messages);
        if (read.messages.some(Boolean)) {
            // Nothing runs until the marked field is fixed; a run going on is given up.
            params = null;
            trace = null;
            detail = null;
            clearInterval(running);
            runner.cancel();
            showRefused(doc);
            redraw();
            return;
        }
        const [e, h, uoo, x, y] = read.values;
        const next = { e, h, uoo, x, y, search: searchNumber(state.search) };
        if (!params || JSON.stringify(next) !== JSON.stringify(params)) {
            params = next;
            rerun();
        }
        if (state.map) map.show(params, planeWindow());
        redraw();
    }

    function moveStart(xText, yText) {
        state = { ...state, x: xText, y: yText };
        inputs.show(state);
        update();
    }

    // The plane's pointer: drag the start, click to move it or to pick an
    // iteration (or, with the map, a cell), drag elsewhere to pan.
    let gesture = null;
    const local = (event) => {
        const r = plane.getBoundingClientRect();
        return [event.clientX - r.left, event.clientY - r.top];
    };
    plane.addEventListener('pointerdown', (event) => {
        const [px, py] = local(event);
        const scene = planeScene(plane.clientWidth, plane.clientHeight);
        const [sx, sy] = toPixel(windowOf(view(), scene.width, scene.height), scene.width, scene.height, ...scene.start);
        gesture = { x: px, y: py, moved: false, start: Math.hypot(px - sx, py - sy) <= 12, view: view() };
        plane.setPointerCapture(event.pointerId);
    });
    plane.addEventListener('pointermove', (event) => {
        if (!gesture) return;
        const [px, py] = local(event);
        if (!gesture.moved && Math.hypot(px - gesture.x, py - gesture.y) < 4) return;
        gesture.moved = true;
        const w = plane.clientWidth;
        const h = plane.clientHeight;
        if (gesture.start) {
            const [x, y] = toPlane(windowOf(view(), w, h), w, h, px, py);
            const perPixel = view().span / w;
            moveStart(pickedText(x, perPixel), pickedText(y, perPixel));
        } else {
            state = { ...state, view: panned(gesture.view, w, h, px - gesture.x, py - gesture.y) };
            history.replaceState(null, '', writeHash(state));
            redraw();
        }
    });
    plane.addEventListener('pointerup', (event) => {
        if (!gesture) return;
        const g = gesture;
        gesture = null;
        const [px, py] = local(event);
        const w = plane.clientWidth;
        const h = plane.clientHeight;
        if (g.moved) {
            if (!g.start && state.map) update();
            return;
        }
        // A click: a point of the path picks its iteration.
        const scene = planeScene(w, h);
        const pixels = pathPixels(scene);
        let best = -1;
        let bestDistance = 7;
        pixels.forEach(([x, y], i) => {
            const d = Math.hypot(x - px, y - py);
            if (i > 0 && d <= bestDistance) {
                best = i;
                bestDistance = d;
            }
        });
        if (best > 0) {
            pickIteration(best);
            return;
        }
        const [x, y] = toPlane(windowOf(view(), w, h), w, h, px, py);
        const cell = state.map && map.complete() ? map.cellAt(x, y) : null;
        if (cell) {
            const [cx, cy] = library.cellStart(map.window, MAP_SIZE, MAP_SIZE, cell.row, cell.col);
            moveStart(String(cx), String(cy));
        } else {
            const perPixel = view().span / w;
            moveStart(pickedText(x, perPixel), pickedText(y, perPixel));
        }
    });
    plane.addEventListener(
        'wheel',
        (event) => {
            event.preventDefault();
            const [px, py] = local(event);
            zoomBy(event.deltaY > 0 ? 1.2 : 1 / 1.2, px, py);
        },
        { passive: false },
    );

    let mapAfterZoom = 0;
    function zoomBy(factor, px, py) {
        state = { ...state, view: zoomed(view(), plane.clientWidth, plane.clientHeight, factor, px, py) };
        history.replaceState(null, '', writeHash(state));
        redraw();
        if (state.map) {
            clearTimeout(mapAfterZoom);
            mapAfterZoom = setTimeout(update, 250);
        }
    }

    // The keyboard: arrows step through the iterations (and, on the plot of
    // one iteration, through its passes); + and - zoom the plane.
    doc.addEventListener('keydown', (event) => {
        const target = event.target;
        if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement) return;
        const onLine = target === linePlot;
        const count = detail ? cutCount(detail) : 0;
        const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
        if (step && onLine && count) {
            cut = Math.min(Math.max(0, cut + step), count - 1);
            drawLineNow();
        } else if (step || event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            pickIteration(state.it + (step ?? (event.key === 'ArrowUp' ? 1 : -1)));
        } else if (event.key === 'Home' || event.key === 'End') {
            if (onLine && count) {
                cut = event.key === 'Home' ? 0 : count - 1;
                drawLineNow();
            } else if (trace) pickIteration(event.key === 'Home' ? 1 : trace.iterations);
        } else if ((event.key === '+' || event.key === '-') && target === plane) {
            zoomBy(event.key === '+' ? 1 / 1.2 : 1.2, plane.clientWidth / 2, plane.clientHeight / 2);
        } else {
            return;
        }
        event.preventDefault();
    });

    $('previous-iteration').addEventListener('click', () => pickIteration(state.it - 1));
    $('next-iteration').addEventListener('click', () => pickIteration(state.it + 1));
    $('previous-cut').addEventListener('click', () => {
        cut = Math.max(0, cut - 1);
        drawLineNow();
    });
    $('next-cut').addEventListener('click', () => {
        cut = Math.min(cut + 1, Math.max(0, cutCount(detail) - 1));
        drawLineNow();
    });
    $('reset-view').addEventListener('click', () => {
        state = { ...state, view: null };
        update();
    });
    $('map-switch').addEventListener('change', (event) => {
        state = { ...state, map: event.target.checked };
        if (!state.map) map.stop();
        update();
        showMapStatus();
    });
    for (const [id, format, type] of [
        ['download-csv', 'csv', 'text/csv'],
        ['download-svg', 'svg', 'image/svg+xml'],
    ]) {
        $(id).addEventListener('click', async () => {
            if (!params) return;
            const answer = await runner.file(params, format);
            if (answer) download(doc, `descent-path.${format}`, type, answer.text);
        });
    }
    window.addEventListener('resize', () => {
        if (state.map) update();
        redraw();
    });
    window.addEventListener('hashchange', () => {
        if (location.hash === writeHash(state)) return;
        state = readHash(location.hash);
        inputs.show(state);
        $('map-switch').checked = state.map;
        if (!state.map) map.stop();
        update();
    });

    inputs.show(state);
    $('map-switch').checked = state.map;
    showMapStatus();
    update();
    // The map's workers start once the page has drawn, so that switching the map on is quick.
    setTimeout(poolOf, 300);

    // For the page's tests and benchmark.
    window.explorer = {
        state: () => state,
        params: () => params,
        trace: () => trace,
        detail: () => detail,
        cut: () => cut,
        // Resolves once the page shows the run of its inputs with its iteration, or nothing runs.
        settled: async () => {
            const done = () =>
                params === null || (trace && shown === params && (trace.iterations < 1 || (detail && detail.k === state.it)));
            while (!done()) await new Promise((r) => setTimeout(r, 10));
        },
        // The client coordinates of a plane point and of a map cell's centre.
        clientPoint: (x, y) => {
            const r = plane.getBoundingClientRect();
            const [px, py] = toPixel(planeWindow(), plane.clientWidth, plane.clientHeight, x, y);
            return [r.left + px, r.top + py];
        },
        cellStart: (row, col) => library.cellStart(map.window, MAP_SIZE, MAP_SIZE, row, col),
        mapTiming: () => map.timing,
        phases: () => phases,
        mapComplete: () => map.complete(),
        poolReady: () => (pool ? Promise.all(pool.workers).then(() => true) : Promise.resolve(false)),
        // Each rerun counts from the request to its worker until the plane
        // and the iteration are drawn again.
        benchmark: (count) =>
            benchmarkReruns(async () => {
                params = { ...params };
                await rerun();
            }, count),
    };
    doc.body.dataset.ready = 'true';
}

start();
