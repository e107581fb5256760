// The library in the page: the WebAssembly module's C API (explorer_api.h)
// as JavaScript functions. Numbers come from the module; nothing here
// computes one of its own.
import { TRACE_COLUMNS, CUT_COLUMNS } from './messages.js';

export async function openLibrary(createExplorer) {
    const m = await createExplorer();
    const c = (name, ret, args = []) => m.cwrap('explorer_' + name, ret, args);
    const n = (count) => Array(count).fill('number');
    const api = {
        setFunction: c('set_function', 'number', ['string', 'string']),
        functionMessage: c('function_message', 'string'),
        functionPart: c('function_part', 'number'),
        functionColumn: c('function_column', 'number'),
        functionName: c('function_name', 'string'),
        functionFormula: c('function_formula', 'string'),
        functionGradient: c('function_gradient', 'string', ['number']),
        functionGradientGiven: c('function_gradient_given', 'number'),
        functionDescription: c('function_description', 'string'),
        functionExplanation: c('function_explanation', 'string'),
        functionMayDiffer: c('function_may_differ', 'string'),
        landmarks: c('landmarks', 'number'),
        landmark: c('landmark', null, ['number', 'number']),
        landmarkKind: c('landmark_kind', 'number', ['number']),
        landmarkLabel: c('landmark_label', 'string', ['number']),
        functionWindow: c('function_window', 'number', ['number']),
        classics: c('classics', 'number'),
        classicName: c('classic_name', 'string', ['number']),
        classicFormula: c('classic_formula', 'string', ['number']),
        read: c('read', 'number', Array(5).fill('string')),
        fieldMessage: c('field_message', 'string', ['number']),
        fieldValue: c('field_value', 'number', ['number']),
        run: c('run', 'number', n(6)),
        trace: c('trace', 'number'),
        moves: c('moves', 'number'),
        keptAll: c('kept_all', 'number'),
        resultLine: c('result_line', 'string'),
        ending: c('ending', 'string'),
        endingText: c('ending_text', 'string'),
        message: c('message', 'string'),
        iterations: c('iterations', 'number'),
        evaluations: c('evaluations', 'number'),
        made: c('made', 'number'),
        charged: c('charged', 'number'),
        budget: c('budget', 'number'),
        csv: c('csv', 'string'),
        svg: c('svg', 'string'),
        progressRows: c('progress_rows', 'number'),
        progressMoves: c('progress_moves', 'number'),
        progressCount: c('progress_count', 'number'),
        progressIterations: c('progress_iterations', 'number'),
        progressEvaluations: c('progress_evaluations', 'number'),
        progressMade: c('progress_made', 'number'),
        iteration: c('iteration', 'number', ['number']),
        iterationRow: c('iteration_row', 'number'),
        scan: c('scan', 'number'),
        scanTotal: c('scan_total', 'number'),
        scanFirst: c('scan_first', 'number'),
        scanWalked: c('scan_walked', 'number'),
        iterationEvaluations: c('iteration_evaluations', 'number'),
        cuts: c('cuts', 'number'),
        cutData: c('cut_data', 'number'),
        step: c('step', 'number'),
        angle: c('angle', 'number'),
        line: c('line', null, n(5)),
        numberText: c('number_text', 'string', ['number']),
        grid: c('grid', null, n(7)),
        mapRow: c('map_row', 'number', n(14)),
        cellStart: c('cell_start', null, n(9)),
        mapBegin: c('map_begin', null, n(7)),
        mapTake: c('map_take', 'number', n(4)),
        mapLegend: c('map_legend', 'number'),
        mapLegendName: c('map_legend_name', 'string', ['number']),
        mapLegendText: c('map_legend_text', 'string', ['number']),
        mapLegendCells: c('map_legend_cells', 'number', ['number']),
        mapLegendHue: c('map_legend_hue', null, n(2)),
        mapColours: c('map_colours', null, n(5)),
        scaleTop: c('scale_top', 'number', ['number']),
        mapSideLimit: c('map_side_limit', 'number'),
    };
    // Doubles of the module's memory, copied out.
    const doubles = (ptr, count) => new Float64Array(m.HEAPF64.buffer, ptr, count).slice();
    // A scratch buffer of the module's memory for the duration of f.
    const withBuffer = (bytes, f) => {
        const ptr = m._malloc(Math.max(bytes, 8));
        try {
            return f(ptr);
        } finally {
            m._free(ptr);
        }
    };
    const columns = TRACE_COLUMNS.length;

    const KINDS = ['minimum', 'saddle', 'maximum'];

    return {
        // Reads the function's and the gradient's texts as descent reads
        // --function and --gradient ('' for the gradient derived), and makes
        // them the function of every run, grid and line after this call:
        // { ok: true } and the function (about()), or { ok: false, message,
        // part: 'function' or 'gradient', column (from 1; 0 where the
        // message names none) }, the function set before staying.
        setFunction(text, gradient) {
            if (api.setFunction(text, gradient)) return { ok: true };
            return { ok: false, message: api.functionMessage(), part: api.functionPart() === 1 ? 'gradient' : 'function', column: api.functionColumn() };
        },

        // The function set: its name (a classic's, or '' for one typed in),
        // its formula and gradient as the library prints them, its
        // landmarks and window, and the C library's functions that it calls
        // whose results may differ from the system's.
        about() {
            const landmarks = [];
            for (let i = 0; i < api.landmarks(); ++i) {
                const [x, y] = withBuffer(16, (ptr) => (api.landmark(i, ptr), Array.from(doubles(ptr, 2))));
                landmarks.push({ x, y, kind: KINDS[api.landmarkKind(i)], text: api.landmarkLabel(i) });
            }
            const window = withBuffer(32, (ptr) => (api.functionWindow(ptr) ? Array.from(doubles(ptr, 4)) : null));
            return {
                name: api.functionName(),
                formula: api.functionFormula(),
                gradient: [api.functionGradient(0), api.functionGradient(1)],
                gradientGiven: api.functionGradientGiven() === 1,
                description: api.functionDescription(),
                explanation: api.functionExplanation(),
                mayDiffer: api.functionMayDiffer(),
                landmarks,
                window: window && { x0: window[0], x1: window[1], y0: window[2], y1: window[3] },
            };
        },

        // The classics, as descent --function list has them: [{ name, formula }].
        classics: () => Array.from({ length: api.classics() }, (_, i) => ({ name: api.classicName(i), formula: api.classicFormula(i) })),

        // The five fields' texts read and checked as descent would:
        // { messages: [5 texts, '' where fine], values: [5 numbers] }.
        readFields(texts) {
            api.read(...texts);
            const messages = [];
            const values = [];
            for (let i = 0; i < 5; ++i) {
                messages.push(api.fieldMessage(i));
                values.push(api.fieldValue(i));
            }
            return { messages, values };
        },

        // Runs the descent of p; progress(report) is called while it runs
        // with what it reached so far (messages.js, 'progress').
        run(p, progress) {
            m.onProgress = progress
                ? () =>
                      progress({
                          rows: doubles(api.progressRows(), api.progressCount() * columns),
                          moves: doubles(api.progressMoves(), api.progressCount()),
                          iterations: api.progressIterations(),
                          evaluations: api.progressEvaluations(),
                          made: api.progressMade(),
                          memory: m.HEAPU8.length,
                      })
                : null;
            let count;
            try {
                count = api.run(p.e, p.h, p.uoo, p.x, p.y, p.search);
            } finally {
                m.onProgress = null;
            }
            return {
                rows: doubles(api.trace(), count * columns),
                moves: doubles(api.moves(), count),
                keptAll: api.keptAll() === 1,
                result: api.resultLine(),
                ending: api.ending(),
                endingText: api.endingText(),
                message: api.message(),
                iterations: api.iterations(),
                evaluations: api.evaluations(),
                made: api.made(),
                charged: api.charged(),
                budget: api.budget(),
            };
        },

        iteration(k) {
            const kept = api.iteration(k);
            if (!kept) return { k, row: null };
            return {
                k,
                row: doubles(api.iterationRow(), columns + 4),
                scan: doubles(api.scan(), 2 * kept),
                scanFirst: api.scanFirst(),
                walked: api.scanWalked() === 1,
                scanTotal: api.scanTotal(),
                evaluations: api.iterationEvaluations(),
                cuts: doubles(api.cutData(), api.cuts() * CUT_COLUMNS.length),
                step: api.step(),
                angle: api.angle(),
            };
        },

        file(format) {
            return format === 'svg' ? api.svg() : api.csv();
        },

        // J along the anti-gradient ray from the point u, at the step lengths alf.
        line(u, alf) {
            return withBuffer(16 * alf.length, (ptr) => {
                m.HEAPF64.set(alf, ptr / 8);
                api.line(u[0], u[1], ptr, alf.length, ptr + 8 * alf.length);
                return doubles(ptr + 8 * alf.length, alf.length);
            });
        },

        // The shortest text that reads back as x, as the trace writes it.
        numberText: (x) => api.numberText(x),

        // The function at the centres of w by h cells over the window, row 0
        // at the top; NaN where it has no finite value.
        grid(win, w, h) {
            return withBuffer(8 * w * h, (ptr) => {
                api.grid(win.x0, win.x1, win.y0, win.y1, w, h, ptr);
                return doubles(ptr, w * h);
            });
        },

        // A row of descent-map's grid on the function set: how each cell's
        // descent ended (0 converged, 1 left_area, 2 cycle, 3 stopped,
        // 4 fault), the point it reached and its N.
        mapRow(p, win, width, height, row) {
            return withBuffer(21 * width, (ptr) => {
                const endsPtr = ptr;
                const nPtr = ptr + 16 * width;
                const endingPtr = nPtr + 4 * width;
                const largest = api.mapRow(p.e, p.h, p.uoo, p.search, win.x0, win.x1, win.y0, win.y1, width,
                    height, row, endingPtr, endsPtr, nPtr);
                return {
                    row,
                    ending: new Uint8Array(m.HEAPU8.buffer, endingPtr, width).slice(),
                    ends: doubles(endsPtr, 2 * width),
                    n: new Int32Array(m.HEAP32.buffer, nPtr, width).slice(),
                    largest,
                };
            });
        },

        cellStart(win, width, height, row, col) {
            return withBuffer(16, (ptr) => {
                api.cellStart(win.x0, win.x1, win.y0, win.y1, width, height, row, col, ptr);
                return Array.from(doubles(ptr, 2));
            });
        },

        // The destinations of a map of the function set, sorted as
        // descent-map sorts them: begin, then take each row in its order
        // (a map-row answer); take returns { where: Int32Array, recolour },
        // recolour true where the hues of the rows taken before changed.
        mapBegin: (e, win, width, height) => api.mapBegin(e, win.x0, win.x1, win.y0, win.y1, width, height),
        mapTake(answer) {
            const width = answer.n.length;
            return withBuffer(21 * width, (ptr) => {
                const endsPtr = ptr;
                const wherePtr = ptr + 16 * width;
                const endingPtr = wherePtr + 4 * width;
                m.HEAPF64.set(answer.ends, endsPtr / 8);
                m.HEAPU8.set(answer.ending, endingPtr);
                const recolour = api.mapTake(endingPtr, endsPtr, width, wherePtr) === 1;
                return { where: new Int32Array(m.HEAP32.buffer, wherePtr, width).slice(), recolour };
            });
        },
        // The rows of the map's legend so far: [{ name, text, cells, hue: 'rgb(r,g,b)' }].
        mapLegend() {
            return Array.from({ length: api.mapLegend() }, (_, k) => {
                const rgb = withBuffer(3, (ptr) => (api.mapLegendHue(k, ptr), Array.from(m.HEAPU8.subarray(ptr, ptr + 3))));
                return { name: api.mapLegendName(k), text: api.mapLegendText(k), cells: api.mapLegendCells(k), hue: `rgb(${rgb.join(',')})` };
            });
        },

        // descent-map's colours of the cells (destinations and N) of the map begun, on the scale up to top, as RGBA.
        mapColours(where, n, top) {
            const count = where.length;
            return withBuffer(12 * count, (ptr) => {
                const nPtr = ptr;
                const wherePtr = ptr + 4 * count;
                const rgbaPtr = wherePtr + 4 * count;
                m.HEAP32.set(n, nPtr / 4);
                m.HEAP32.set(where, wherePtr / 4);
                api.mapColours(wherePtr, nPtr, count, top, rgbaPtr);
                return new Uint8ClampedArray(m.HEAPU8.buffer, rgbaPtr, 4 * count).slice();
            });
        },

        scaleTop: (largest) => api.scaleTop(largest),
        mapSideLimit: () => api.mapSideLimit(),
        // The bytes of the module's memory, for the page's tests of its bounds.
        memoryBytes: () => m.HEAPU8.length,
    };
}
