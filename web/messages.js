// The messages between the page and its workers, all of them, in one place.
// Every message is a plain object whose `kind` says which it is; a request
// carries an `id`, which its answer repeats, so that the page can drop the
// answers to requests it has given up.
//
// From a worker, once its module is loaded:
//   { kind: 'ready' }
//
// The page asks, the worker answers with a message of the same kind:
//   run        { kind, id, params, k }
//              params: { e, h, uoo, x, y, search } (numbers; search 0 golden, 1 dichotomy)
//     answer   { kind, id, rows, columns, result, ending, endingText, message,
//                iterations, evaluations, made, detail }
//              rows: Float64Array of the trace, `columns` numbers a row, in the
//              columns of descent-plot's CSV (see TRACE_COLUMNS); detail: the
//              answer to an iteration request for iteration k (at most N), so
//              that a new run and its iteration come in one message
//   iteration  { kind, id, k, params }: the line search of iteration k of the run of
//              params (run again first where the worker holds another)
//     answer   { kind, id, k, scan, scanTotal, cuts, step }
//              scan: Float64Array of step length and J pairs; cuts: Float64Array,
//              CUT_COLUMNS numbers a cut (see CUT_COLUMNS); step: the alp it gives
//   file       { kind, id, format, params }: format 'csv' or 'svg' of the run of params
//     answer   { kind, id, format, text }
//   map-row    { kind, id, params, window, width, height, row }
//              window: { x0, x1, y0, y1 }; the row of descent-map's grid
//     answer   { kind, id, row, where, n, largest }
//              where: Uint8Array of destinations, n: Int32Array of iterations
//
// A worker that fails answers { kind: 'failed', id, text }.

export const TRACE_COLUMNS = ['iteration', 'x', 'y', 'Jn', 'gx', 'gy', 'alp', 'a', 'b', 'evaluations', 'made'];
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

// The arrays of an answer, and of the detail in it, which the worker hands over instead of copying.
export function transferables(message) {
    const arrays = (o) => Object.values(o).filter((v) => ArrayBuffer.isView(v)).map((v) => v.buffer);
    return [...arrays(message), ...(message.detail ? arrays(message.detail) : [])];
}
