// The map behind the contours: descent-map's grid over the plane shown,
// each cell coloured by where the descent from its centre went and in how
// many iterations, computed row by row in the pool's workers and drawn as
// the rows come. The colours are descent-map's own, from the library, on
// the scale of the largest N so far; the finished map has descent-map's
// colours exactly.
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
        this.where = new Uint8Array(size * size);
        this.n = new Int32Array(size * size);
        this.done = new Uint8Array(size);
        this.rowsDone = 0;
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
                    this.take(answer);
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

    take(answer) {
        const size = this.size;
        const at = answer.row * size;
        this.where.set(answer.where, at);
        this.n.set(answer.n, at);
        this.done[answer.row] = 1;
        ++this.rowsDone;
        const now = performance.now();
        if (this.timing.firstRow === null) this.timing.firstRow = now;
        let whole = false;
        if (answer.largest > this.largest) {
            this.largest = answer.largest;
            const top = this.library.scaleTop(this.largest);
            if (top !== this.top) {
                this.top = top;
                this.recolour();
                whole = true;
            }
        }
        if (!whole) this.colourRow(answer.row);
        if (this.rowsDone === size) this.timing.done = now;
        this.canvas.getContext('2d').putImageData(this.image, 0, 0, 0, whole ? 0 : answer.row, size, whole ? size : 1);
        this.onChange();
    }

    colourRow(row) {
        const size = this.size;
        const at = row * size;
        const rgba = this.library.mapColours(this.where.subarray(at, at + size), this.n.subarray(at, at + size), this.top);
        this.image.data.set(rgba, 4 * at);
    }

    // Every finished row again, on a new top of the scale.
    recolour() {
        const size = this.size;
        const rgba = this.library.mapColours(this.where, this.n, this.top);
        for (let row = 0; row < size; ++row)
            if (this.done[row]) this.image.data.set(rgba.subarray(4 * row * size, 4 * (row + 1) * size), 4 * row * size);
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

    // How many finished cells went to each destination, and the largest N of each finished row.
    counts() {
        const counts = new Array(this.library.destinationNames().length).fill(0);
        const size = this.size;
        for (let row = 0; row < size; ++row)
            if (this.done[row]) for (let col = 0; col < size; ++col) ++counts[this.where[row * size + col]];
        return counts;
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
