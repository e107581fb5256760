// The page's workers, made from the text of the library's module and of the
// worker's code (a page opened from file:// cannot start a worker from a
// file): one that runs the descents, and a pool that computes the map's rows
// and the pinned runs. A worker that fails is ended and replaced, and the
// failure is handed on: nothing waits for an answer that cannot come.
import { runRequest, iterationRequest, fileRequest, failRequest } from './messages.js';

// A worker of source; ready resolves with it once its module is loaded.
function startWorker(source, onFailure) {
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    const ready = new Promise((resolve) => {
        worker.onmessage = (event) => {
            if (event.data.kind === 'ready') resolve(worker);
        };
    });
    worker.onerror = (event) => {
        event.preventDefault();
        onFailure(worker, event.message || 'the worker stopped');
    };
    worker.onmessageerror = () => onFailure(worker, 'a message of the worker could not be read');
    return { worker, ready };
}

// How long a run may go on before a newer run ends it rather than waits.
const PATIENCE_MS = 250;

// The descents: one request at a time in a worker of their own. A new run
// asked for while another goes on waits for it if it is short, and replaces
// it if it takes long: the worker is ended and a spare one, loaded already,
// goes on. Line searches and files wait their turn behind the run; a new
// run drops those still waiting. onFailure(text) hears of a worker that
// failed, after it was replaced.
export class DescentRunner {
    constructor(source, onFailure) {
        this.source = source;
        this.onFailure = onFailure;
        this.next = 1;
        this.spare = this.start();
        this.current = null; // { id, kind, began, resolve, progress } of the request in the worker
        this.queue = []; // requests not yet sent: { kind, make, resolve, progress }
        this.slot = this.takeSpare();
    }

    start() {
        return startWorker(this.source, (worker, text) => this.failed(worker, text));
    }

    takeSpare() {
        const slot = this.spare;
        this.spare = this.start();
        return slot;
    }

    // Runs params; progress(report) hears what it reached while it runs.
    // Resolves with the answer (and the line search of its iteration k), with
    // null when a later run replaced it, or with { kind: 'failed', text }.
    run(params, k, progress) {
        for (const r of this.queue) r.resolve(null);
        this.queue = [];
        if (this.current && this.current.kind === 'run' && performance.now() - this.current.began > PATIENCE_MS)
            this.replace(null);
        return this.request('run', (id) => runRequest(id, params, k), progress);
    }

    // The line search of iteration k of the run of params; an older one still waiting is dropped.
    iteration(params, k) {
        this.queue = this.queue.filter((r) => r.kind !== 'iteration' || (r.resolve(null), false));
        return this.request('iteration', (id) => iterationRequest(id, k, params));
    }

    file(params, format) {
        return this.request('file', (id) => fileRequest(id, format, params));
    }

    // For the page's tests: the worker breaks, inside a request or outside it.
    fail(how) {
        return this.request('fail', (id) => failRequest(id, how));
    }

    request(kind, make, progress = null) {
        return new Promise((resolve) => {
            this.queue.push({ kind, make, resolve, progress });
            this.send();
        });
    }

    async send() {
        if (this.current || !this.queue.length) return;
        const { kind, make, resolve, progress } = this.queue.shift();
        const id = this.next++;
        const current = { id, kind, began: performance.now(), resolve, progress };
        this.current = current;
        const slot = this.slot;
        const worker = await slot.ready;
        if (this.current !== current || this.slot !== slot) return;
        worker.onmessage = (event) => {
            const m = event.data;
            if (m.id !== id || this.current !== current) return;
            if (m.kind === 'progress') {
                if (current.progress) current.progress(m);
                return;
            }
            if (m.kind === 'failed') {
                this.replace({ kind: 'failed', text: m.text });
                this.onFailure(m.text);
                return;
            }
            this.current = null;
            resolve(m);
            this.send();
        };
        current.began = performance.now();
        worker.postMessage(make(id));
    }

    // Ends the worker and goes on with the spare; the request in it gets answer.
    replace(answer) {
        this.slot.worker.terminate();
        this.slot = this.takeSpare();
        const current = this.current;
        this.current = null;
        if (current) current.resolve(answer);
        this.send();
    }

    failed(worker, text) {
        if (worker === this.spare.worker) {
            this.spare = this.start();
        } else if (worker === this.slot.worker) {
            this.replace({ kind: 'failed', text });
        } else {
            return;
        }
        this.onFailure(text);
    }

    // Gives up every request waiting and the one going on.
    cancel() {
        for (const r of this.queue) r.resolve(null);
        this.queue = [];
        if (this.current) this.replace(null);
    }

    // How long the request in the worker has gone on, in ms; 0 when none.
    busyFor() {
        return this.current ? performance.now() - this.current.began : 0;
    }

    // The worker's module memory and the spare's, for the page's tests.
    workers() {
        return [this.slot.worker, this.spare.worker];
    }
}

// Workers that each take one task at a time from a queue, one per core. A
// task's done(answer) hears its answer, null where it was dropped, or
// { kind: 'failed', text } where its worker failed (and was replaced).
export class WorkerPool {
    constructor(source, size, onFailure) {
        this.source = source;
        this.onFailure = onFailure;
        this.queue = [];
        this.idle = [];
        this.busy = new Map(); // worker -> the task it works on
        this.slots = Array.from({ length: size }, () => this.start());
    }

    start() {
        const slot = startWorker(this.source, (worker, text) => this.failed(worker, text));
        slot.ready.then((worker) => this.free(worker));
        return slot;
    }

    ready() {
        return Promise.all(this.slots.map((s) => s.ready));
    }

    // Drops every task not yet started whose tag is tag (all, without one).
    clear(tag) {
        this.queue = this.queue.filter((t) => (tag !== undefined && t.tag !== tag) || (t.done(null), false));
    }

    // Adds a task: message is sent to a free worker, whose answer goes to done.
    add(message, done, tag) {
        this.queue.push({ message, done, tag });
        this.pump();
    }

    free(worker) {
        this.busy.delete(worker);
        this.idle.push(worker);
        this.pump();
    }

    pump() {
        while (this.idle.length && this.queue.length) {
            const worker = this.idle.pop();
            const task = this.queue.shift();
            this.busy.set(worker, task);
            worker.onmessage = (event) => {
                if (event.data.kind === 'progress') return;
                task.done(event.data.kind === 'failed' ? { kind: 'failed', text: event.data.text } : event.data);
                if (event.data.kind === 'failed') this.failed(worker, event.data.text, true);
                else this.free(worker);
            };
            worker.postMessage(task.message);
        }
    }

    failed(worker, text, answered = false) {
        const at = this.slots.findIndex((s) => s.worker === worker);
        if (at < 0) return;
        const task = this.busy.get(worker);
        this.busy.delete(worker);
        this.idle = this.idle.filter((w) => w !== worker);
        worker.terminate();
        this.slots[at] = this.start();
        if (task && !answered) task.done({ kind: 'failed', text });
        this.onFailure(text);
    }

    workers() {
        return this.slots.map((s) => s.worker);
    }
}
