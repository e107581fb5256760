// The library in the page: the WebAssembly module's C API (explorer_api.h)
// as JavaScript functions. Numbers come from the module; nothing here
// computes one of its own.
import { TRACE_COLUMNS, CUT_COLUMNS } from './messages.js';

export async function openLibrary(createExplorer) {
    const m = await createExplorer();
    const c = (name, ret, args = []) => m.cwrap('explorer_' + name, ret, args);
    const n = (count) => Array(count).fill('number');
    const api = {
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
        jnGrid: c('jn_grid', null, n(7)),
        mapRow: c('map_row', 'number', n(13)),
        cellStart: c('cell_start', null, n(9)),
        mapColours: c('map_colours', null, n(5)),
        scaleTop: c('scale_top', 'number', ['number']),
        destinations: c('destinations', 'number'),
        destinationName: c('destination_name', 'string', ['number']),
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

    return {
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

        // Jn at the centres of w by h cells over the window, row 0 at the top.
        jnGrid(win, w, h) {
            return withBuffer(8 * w * h, (ptr) => {
                api.jnGrid(win.x0, win.x1, win.y0, win.y1, w, h, ptr);
                return doubles(ptr, w * h);
            });
        },

        mapRow(p, win, width, height, row) {
            return withBuffer(5 * width, (ptr) => {
                const nPtr = ptr;
                const wherePtr = ptr + 4 * width;
                const largest = api.mapRow(p.e, p.h, p.uoo, p.search, win.x0, win.x1, win.y0, win.y1, width,
                    height, row, wherePtr, nPtr);
                return {
                    row,
                    where: new Uint8Array(m.HEAPU8.buffer, wherePtr, width).slice(),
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

        // descent-map's colours of the cells on the scale up to top, as RGBA.
        mapColours(where, n, top) {
            const count = where.length;
            return withBuffer(9 * count, (ptr) => {
                const nPtr = ptr;
                const wherePtr = ptr + 4 * count;
                const rgbaPtr = wherePtr + count;
                m.HEAP32.set(n, nPtr / 4);
                m.HEAPU8.set(where, wherePtr);
                api.mapColours(wherePtr, nPtr, count, top, rgbaPtr);
                return new Uint8ClampedArray(m.HEAPU8.buffer, rgbaPtr, 4 * count).slice();
            });
        },

        scaleTop: (largest) => api.scaleTop(largest),
        destinationNames: () => Array.from({ length: api.destinations() }, (_, i) => api.destinationName(i)),
        mapSideLimit: () => api.mapSideLimit(),
        // The bytes of the module's memory, for the page's tests of its bounds.
        memoryBytes: () => m.HEAPU8.length,
    };
}
