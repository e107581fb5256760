// The messages between the page and its workers, all of them, in one place.
// Every message is a plain object whose `kind` says which it is; a request
// carries an `id`, which every message answering it repeats, so that the
// page can drop the answers to requests it has given up.
//
// From a worker, once its module is loaded:
//   { kind: 'ready' }
//
// The page asks, the worker answers with a message of the same kind:
//   run        { kind, id, params, k }
//              params: { e, h, uoo, x, y, search } (numbers; search 0 golden, 1 dichotomy)
//     while it runs, about ten times a second:
//              { kind: 'progress', id, rows, moves, iterations, evaluations, made, memory }
//              rows: Float64Array of the rows reached since the last progress
//              (every row while the path is short, then the latest alone), in
//              TRACE_COLUMNS; iterations, evaluations, made: so far; memory: the
//              bytes of the worker's module memory
//     answer   { kind, id, rows, moves, keptAll, result, ending, endingText, message,
//                iterations, evaluations, made, charged, budget, detail }
//              rows: Float64Array of the rows the trace kept, TRACE_COLUMNS
//              numbers a row (every row of a short path; of a long one those
//              its figure draws, as descent-plot keeps them); moves: the
//              length of the move of each row; keptAll: every row is there;
//              detail: the answer to an iteration request for iteration k
//              (at most N), so that a new run and its iteration come in one
//              message
//   iteration  { kind, id, k, params }: the line search of iteration k of the run of
//              params (run again first where the worker holds another)
//     answer   { kind, id, k, row, scan, scanFirst, walked, scanTotal, evaluations, cuts, step, angle }
//              row: Float64Array, TRACE_COLUMNS, the point the iteration
//              started from and the gradient where it ended (DETAIL_COLUMNS); scan: step length and J pairs;
//              scanFirst: how many of them come from the scan's start before
//              its last ones (0: all in a row); walked: false where the scan was
//              too long to walk again and scan holds its bracket's ends; cuts: CUT_COLUMNS numbers a
//              cut; step: the alp it gives; angle: the turn in degrees from
//              this move to the next (NaN where there is no next)
//   file       { kind, id, format, params }: format 'csv' or 'svg' of the run of params
//     answer   { kind, id, format, text }  (text '' where the CSV would not be whole)
//   map-row    { kind, id, params, window, width, height, row }
//              window: { x0, x1, y0, y1 }; the row of descent-map's grid
//     answer   { kind, id, row, where, n, largest }
//              where: Uint8Array of destinations, n: Int32Array of iterations
//   fail       { kind, id, how }: for the page's tests, a worker that breaks:
//              how 'throw' fails the request, 'uncaught' raises outside it,
//              'run' fails the next run
//
// A worker that fails a request answers { kind: 'failed', id, text }.

export const TRACE_COLUMNS = ['iteration', 'x', 'y', 'Jn', 'gx', 'gy', 'alp', 'a', 'b', 'evaluations', 'made'];
export const DETAIL_COLUMNS = [...TRACE_COLUMNS, 'fromX', 'fromY', 'nextGx', 'nextGy'];
export const CUT_COLUMNS = ['points', 't1', 'J1', 't2', 'J2', 'a1', 'b1', 'kept'];

export function runRequest(id, params, k) {
    return { kind: 'run', id, params, k };
}

export function iterationRequest(id, k, params) {
    return { kind: 'iteration', id, k, params };
}

export function fileRequest(id, format, params) {
    return { kind: 'file', id, format, params };
}

export function mapRowRequest(id, params, window, width, height, row) {
    return { kind: 'map-row', id, params, window, width, height, row };
}

export function failRequest(id, how) {
    return { kind: 'fail', id, how };
}

// The arrays of an answer, and of the detail in it, which the worker hands over instead of copying.
export function transferables(message) {
    const arrays = (o) =>
        Object.values(o)
            .filter((v) => ArrayBuffer.isView(v))
            .map((v) => v.buffer);
    return [...arrays(message), ...(message.detail ? arrays(message.detail) : [])];
}

// The rows of a trace as objects with the CSV's column names.
export function rowsOf(array, columns = TRACE_COLUMNS) {
    const n = columns.length;
    const rows = [];
    for (let at = 0; at + n <= array.length; at += n) {
        const row = {};
        for (let i = 0; i < n; ++i) row[columns[i]] = array[at + i];
        rows.push(row);
    }
    return rows;
}

// Two parameter sets alike, bit for bit: -0 is not 0.
export function sameParams(p, q) {
    if (!p || !q) return p === q;
    return ['e', 'h', 'uoo', 'x', 'y', 'search'].every((k) => Object.is(p[k], q[k]));
}
