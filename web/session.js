// The run on show: the descent of the page's parameters in the runner's
// worker, its path streamed as it goes, its trace once it ends, and the
// line search of the iteration looked at. Only the latest request counts;
// a failed worker is reported and the session waits for the next change.
import { rowsOf, sameParams, DETAIL_COLUMNS, TRACE_COLUMNS } from './messages.js';
import { Path } from './path.js';

export class Session {
    // hooks: { changed(): something to draw, failed(text) }.
    constructor(runner, hooks) {
        this.runner = runner;
        this.hooks = hooks;
        this.params = null; // the numbers of the run shown or asked for
        this.trace = null; // the run shown: the worker's answer, its rows as a Path
        this.shown = null; // the params of the run shown
        this.streaming = null; // while a run goes on: { began, path, latest, progress }
        this.detail = null; // the line search of the iteration looked at
        this.failure = '';
        this.busy = 0; // requests whose answer has not come
        this.phases = null; // how long the last run took: until its answer came, and to draw it
    }

    // True where params ask for the run shown or going on already.
    holds(params) {
        return sameParams(params, this.params);
    }

    // Forgets the run: nothing runs while a field is refused.
    clear() {
        this.params = null;
        this.trace = null;
        this.shown = null;
        this.streaming = null;
        this.detail = null;
        this.runner.cancel();
    }

    track(promise) {
        ++this.busy;
        return promise.finally(() => --this.busy);
    }

    // Runs params, with the line search of iteration k; resolves once the answer is in.
    async run(params, k) {
        this.params = params;
        this.failure = '';
        this.detail = null;
        const began = performance.now();
        this.streaming = { began, path: new Path(), latest: null, progress: null };
        this.hooks.changed();
        const answer = await this.track(
            this.runner.run(params, k, (p) => {
                if (this.params !== params || !this.streaming) return;
                const s = this.streaming;
                // The path so far: the rows in a row from the start, which
                // come while it is short, and then the latest alone.
                const count = p.rows.length / TRACE_COLUMNS.length;
                for (let i = 0; i < count; ++i) {
                    if (p.rows[i * TRACE_COLUMNS.length] === s.path.n) s.path.push(p.rows, i, p.moves[i]);
                    else s.latest = rowsOf(p.rows.subarray(i * TRACE_COLUMNS.length, (i + 1) * TRACE_COLUMNS.length))[0];
                }
                s.progress = p;
                this.hooks.changed(['plane', 'convergence', 'texts']);
            }),
        );
        if (this.params !== params) return;
        this.streaming = null;
        if (!answer) return;
        if (answer.kind === 'failed') {
            this.failure = answer.text;
            this.trace = null;
            this.shown = null;
            this.detail = null;
            this.hooks.changed();
            return;
        }
        const ran = performance.now();
        this.trace = { ...answer, path: Path.of(answer.rows, answer.moves) };
        this.shown = params;
        this.detail = answer.detail ? this.detailOf(answer.detail) : null;
        this.hooks.changed();
        this.phases = { run: ran - began, draw: 0, at: ran, rows: performance.now() - ran };
    }

    detailOf(answer) {
        return answer.row ? { ...answer, row: rowsOf(answer.row, DETAIL_COLUMNS)[0] } : { k: answer.k, row: null };
    }

    // The line search of iteration k of the run shown; resolves once it is in.
    async iteration(k) {
        const params = this.shown;
        if (!params || !this.trace) return;
        if (this.detail && this.detail.k === k) return;
        const answer = await this.track(this.runner.iteration(params, k));
        if (!answer || params !== this.shown) return;
        // A failed worker leaves the iteration without its search, and says so.
        this.detail = answer.kind === 'failed' ? { k, row: null, failure: answer.text } : this.detailOf(answer);
        this.hooks.changed();
    }

    // Resolves once the page shows the run of its parameters with its
    // iteration k, or nothing runs, or the run failed.
    settledFor(k) {
        if (this.busy > 0) return false;
        if (this.params === null || this.failure) return true;
        if (!this.trace || this.shown !== this.params) return false;
        return this.trace.iterations < 1 || (this.detail !== null && this.detail.k === k);
    }
}
