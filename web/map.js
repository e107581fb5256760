// The map behind the contours: descent-map's grid over the plane shown,
// each cell coloured by where the descent from its centre went and in how
// many iterations, computed row by row in the workers and drawn as the rows
// come. The colours are descent-map's own, from the library, on the scale of
// the largest N so far; the finished map has descent-map's colours exactly.
import { mapRowRequest } from './messages.js';

export const MAP_SIZE = 256;

export class MapLayer {
    constructor(library, pool, onChange) {
        this.library = library;
        this.pool = pool;
        this.onChange = onChange;
        this.generation = 0;
        this.key = '';
        this.canvas = document.createElement('canvas');
        this.canvas.width = MAP_SIZE;
        this.canvas.height = MAP_SIZE;
        this.image = this.canvas.getContext('2d').createImageData(MAP_SIZE, MAP_SIZE);
        this.window = null;
        this.rowsDone = 0;
        this.timing = null; // { began, firstRow, done } in ms of performance.now()
    }

    // Starts the map of params over win, unless it is the one shown or going on.
    show(params, win) {
        const key = JSON.stringify([params.e, params.h, params.uoo, params.search, win]);
        if (key === this.key) return;
        this.key = key;
        const generation = ++this.generation;
        this.pool.clear();
        this.window = win;
        this.params = params;
        this.where = new Uint8Array(MAP_SIZE * MAP_SIZE);
        this.n = new Int32Array(MAP_SIZE * MAP_SIZE);
        this.done = new Uint8Array(MAP_SIZE);
        this.rowsDone = 0;
        this.largest = 1;
        this.top = this.library.scaleTop(1);
        this.image.data.fill(0);
        this.canvas.getContext('2d').clearRect(0, 0, MAP_SIZE, MAP_SIZE);
        this.timing = { began: performance.now(), firstRow: null, done: null };
        for (let row = 0; row < MAP_SIZE; ++row) {
            this.pool.add(mapRowRequest(generation, params, win, MAP_SIZE, MAP_SIZE, row), (answer) => {
                if (answer.id === this.generation && answer.kind === 'map-row') this.take(answer);
            });
        }
        this.onChange();
    }

    // Stops the map going on and forgets it.
    stop() {
        ++this.generation;
        this.key = '';
        this.pool.clear();
        this.window = null;
        this.timing = null;
        this.onChange();
    }

    take(answer) {
        const at = answer.row * MAP_SIZE;
        this.where.set(answer.where, at);
        this.n.set(answer.n, at);
        this.done[answer.row] = 1;
        ++this.rowsDone;
        const now = performance.now();
        if (this.timing.firstRow === null) this.timing.firstRow = now;
        if (answer.largest > this.largest) {
            this.largest = answer.largest;
            const top = this.library.scaleTop(this.largest);
            if (top !== this.top) {
                this.top = top;
                this.recolour();
            }
        }
        this.colourRow(answer.row);
        if (this.rowsDone === MAP_SIZE) this.timing.done = now;
        this.canvas.getContext('2d').putImageData(this.image, 0, 0, 0, this.whole ? 0 : answer.row, MAP_SIZE, this.whole ? MAP_SIZE : 1);
        this.whole = false;
        this.onChange();
    }

    colourRow(row) {
        const at = row * MAP_SIZE;
        const rgba = this.library.mapColours(this.where.subarray(at, at + MAP_SIZE), this.n.subarray(at, at + MAP_SIZE), this.top);
        this.image.data.set(rgba, 4 * at);
    }

    // Every finished row again, on a new top of the scale.
    recolour() {
        this.whole = true;
        const rgba = this.library.mapColours(this.where, this.n, this.top);
        for (let row = 0; row < MAP_SIZE; ++row)
            if (this.done[row]) this.image.data.set(rgba.subarray(4 * row * MAP_SIZE, 4 * (row + 1) * MAP_SIZE), 4 * row * MAP_SIZE);
    }

    complete() {
        return this.window !== null && this.rowsDone === MAP_SIZE;
    }

    // The cell under the plane point (x, y), or null outside the map.
    cellAt(x, y) {
        if (!this.window) return null;
        const w = this.window;
        const col = Math.floor(((x - w.x0) / (w.x1 - w.x0)) * MAP_SIZE);
        const row = Math.floor(((w.y1 - y) / (w.y1 - w.y0)) * MAP_SIZE);
        if (col < 0 || col >= MAP_SIZE || row < 0 || row >= MAP_SIZE) return null;
        return { row, col };
    }

    // The share of the finished cells that went to each destination, as the legend shows it.
    counts() {
        const counts = new Array(this.library.destinationNames().length).fill(0);
        for (let row = 0; row < MAP_SIZE; ++row)
            if (this.done[row]) for (let col = 0; col < MAP_SIZE; ++col) ++counts[this.where[row * MAP_SIZE + col]];
        return counts;
    }
}
