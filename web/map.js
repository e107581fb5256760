// The map behind the contours: descent-map's grid over the plane shown,
// each cell coloured by where the descent from its centre went and in how
// many iterations, computed row by row in the pool's workers and drawn as
// the rows come. The library sorts the cells into destinations as
// descent-map does, row by row in their order (the groups that the ends of
// a function without known minima form depend on it), so a row that comes
// early waits for those before it. The colours are descent-map's own, from
// the library, on the scale of the largest N so far; the finished map has
// descent-map's colours exactly.
import { mapRowRequest, sameParams } from './messages.js';

export class MapLayer {
    constructor(library, pool, onChange) {
        this.library = library;
        this.pool = pool;
        this.onChange = onChange;
        this.generation = 0;
        this.shown = null; // { params, window, size } of the map shown or going on
        this.canvas = document.createElement('canvas');
        this.window = null;
        this.size = 0;
        this.rowsDone = 0;
        this.failure = '';
        this.timing = null; // { began, firstRow, done } in ms of performance.now()
    }

    // Starts the map of params over win in size by size cells, unless it is the one shown or going on.
    show(params, win, size) {
        const s = this.shown;
        if (s && sameParams(s.params, params) && s.size === size && ['x0', 'x1', 'y0', 'y1'].every((k) => Object.is(s.window[k], win[k])))
            return;
        this.shown = { params, window: win, size };
        const generation = ++this.generation;
        this.pool.clear('map');
        this.window = win;
        this.size = size;
        if (this.canvas.width !== size) {
            this.canvas.width = size;
            this.canvas.height = size;
        }
        this.image = this.canvas.getContext('2d').createImageData(size, size);
        this.where = new Int32Array(size * size);
        this.n = new Int32Array(size * size);
        this.done = new Uint8Array(size);
        this.rowsDone = 0;
        this.waiting = new Map(); // rows that came before the rows above them
        this.library.mapBegin(params.e, win, size, size);
        this.legend = [];
        this.failure = '';
        this.largest = 1;
        this.top = this.library.scaleTop(1);
        this.canvas.getContext('2d').clearRect(0, 0, size, size);
        this.timing = { began: performance.now(), firstRow: null, done: null };
        const retried = new Set();
        const ask = (row) =>
            this.pool.add(
                mapRowRequest(generation, params, win, size, size, row),
                (answer) => {
                    if (!answer || generation !== this.generation) return;
                    if (answer.kind === 'failed') {
                        // The row goes once more, to the worker that replaced the one that failed.
                        this.failure = answer.text;
                        if (!retried.has(row)) {
                            retried.add(row);
                            ask(row);
                        }
                        this.onChange();
                        return;
                    }
                    this.waiting.set(answer.row, answer);
                    while (this.waiting.has(this.rowsDone)) {
                        const next = this.waiting.get(this.rowsDone);
                        this.waiting.delete(this.rowsDone);
                        this.take(next);
                    }
                    this.onChange();
                },
                'map',
            );
        for (let row = 0; row < size; ++row) ask(row);
        this.onChange();
    }

    // Stops the map going on and forgets it.
    stop() {
        ++this.generation;
        this.shown = null;
        this.pool.clear('map');
        this.window = null;
        this.timing = null;
        this.onChange();
    }

    // Takes the next row in order: its destinations from the library, its colours.
    take(answer) {
        const size = this.size;
        const at = answer.row * size;
        const sorted = this.library.mapTake(answer);
        this.where.set(sorted.where, at);
        this.n.set(answer.n, at);
        this.done[answer.row] = 1;
        ++this.rowsDone;
        this.legend = this.library.mapLegend();
        const now = performance.now();
        if (this.timing.firstRow === null) this.timing.firstRow = now;
        let whole = sorted.recolour;
        if (answer.largest > this.largest) {
            this.largest = answer.largest;
            const top = this.library.scaleTop(this.largest);
            if (top !== this.top) {
                this.top = top;
                whole = true;
            }
        }
        if (whole) this.recolour();
        else this.colourRow(answer.row);
        if (this.rowsDone === size) this.timing.done = now;
        this.canvas.getContext('2d').putImageData(this.image, 0, 0, 0, whole ? 0 : answer.row, size, whole ? size : 1);
    }

    colourRow(row) {
        const size = this.size;
        const at = row * size;
        const rgba = this.library.mapColours(this.where.subarray(at, at + size), this.n.subarray(at, at + size), this.top);
        this.image.data.set(rgba, 4 * at);
    }

    // Every finished row again, on a new top of the scale or new hues; the
    // finished rows are the first rowsDone.
    recolour() {
        const cells = this.rowsDone * this.size;
        this.image.data.set(this.library.mapColours(this.where.subarray(0, cells), this.n.subarray(0, cells), this.top), 0);
    }

    complete() {
        return this.window !== null && this.rowsDone === this.size;
    }

    // The cell under the plane point (x, y), or null outside the map.
    cellAt(x, y) {
        if (!this.window) return null;
        const w = this.window;
        const col = Math.floor(((x - w.x0) / (w.x1 - w.x0)) * this.size);
        const row = Math.floor(((w.y1 - y) / (w.y1 - w.y0)) * this.size);
        if (col < 0 || col >= this.size || row < 0 || row >= this.size) return null;
        return { row, col };
    }

    // The rows of the legend of the finished rows: [{ name, text, cells, hue }].
    counts() {
        return this.legend;
    }

    // The largest N of a finished row, or -1.
    rowLargest(row) {
        if (!this.done || !this.done[row]) return -1;
        let largest = 0;
        for (let col = 0; col < this.size; ++col) largest = Math.max(largest, this.n[row * this.size + col]);
        return largest;
    }

    // The destinations and iterations of a finished row, for the page's tests.
    row(row) {
        if (!this.done || !this.done[row]) return null;
        const at = row * this.size;
        return { where: Array.from(this.where.subarray(at, at + this.size)), n: Array.from(this.n.subarray(at, at + this.size)) };
    }
}
