// A path of the descent as the page holds it: a column of numbers for each
// of the iteration, x, y, Jn and the length of the move, rather than an
// object a row, so that a path of thousands of points costs the page
// little to keep and to draw.
import { TRACE_COLUMNS } from './messages.js';

const N = TRACE_COLUMNS.length;
const AT = Object.fromEntries(TRACE_COLUMNS.map((name, i) => [name, i]));

export class Path {
    constructor() {
        this.n = 0;
        this.iteration = [];
        this.x = [];
        this.y = [];
        this.jn = [];
        this.move = [];
    }

    // The path of a trace's rows (TRACE_COLUMNS numbers a row) and their moves.
    static of(rows, moves) {
        const p = new Path();
        const n = Math.floor(rows.length / N);
        p.n = n;
        const column = (c) => {
            const out = new Float64Array(n);
            for (let i = 0; i < n; ++i) out[i] = rows[i * N + c];
            return out;
        };
        p.iteration = column(AT.iteration);
        p.x = column(AT.x);
        p.y = column(AT.y);
        p.jn = column(AT.Jn);
        p.move = moves ? Float64Array.from(moves) : new Float64Array(n).fill(NaN);
        return p;
    }

    // Appends row i of rows (TRACE_COLUMNS numbers a row) and its move.
    push(rows, i, move) {
        this.iteration.push(rows[i * N + AT.iteration]);
        this.x.push(rows[i * N + AT.x]);
        this.y.push(rows[i * N + AT.y]);
        this.jn.push(rows[i * N + AT.Jn]);
        this.move.push(move);
        ++this.n;
    }

    // Point i as { iteration, x, y, jn }.
    at(i) {
        return { iteration: this.iteration[i], x: this.x[i], y: this.y[i], jn: this.jn[i] };
    }

    last() {
        return this.n ? this.at(this.n - 1) : null;
    }
}
