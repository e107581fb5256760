// The page's workers, made from the text of the library's module and of the
// worker's code (a page opened from file:// cannot start a worker from a
// file): one that runs the descents, and a pool that computes the map's rows.
import { runRequest, iterationRequest, fileRequest } from './messages.js';

function startWorker(source) {
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const ready = new Promise((resolve, reject) => {
        worker.onmessage = (event) => {
            if (event.data.kind === 'ready') resolve(worker);
        };
        worker.onerror = (event) => reject(new Error(event.message));
    });
    ready.finally(() => URL.revokeObjectURL(url));
    return ready;
}

// How long a run may go on before a newer request ends it rather than waits.
const PATIENCE_MS = 250;

// The descents: one run at a time in a worker of its own. A request made
// while a run is going on waits for it if it is short, and replaces it if
// it takes long: the worker is ended and a fresh one starts. Only the
// latest run's answer is handed on.
export class DescentRunner {
    constructor(source) {
        this.source = source;
        this.next = 1;
        this.spare = startWorker(source);
        this.current = null; // { worker, id, began } of the request going on
        this.waiting = null; // the latest request not yet sent
        this.worker = this.takeSpare();
    }

    takeSpare() {
        const worker = this.spare;
        this.spare = startWorker(this.source);
        return worker;
    }

    // Runs params; resolves with the trace and the line search of its
    // iteration k, or with null when a later run replaced it.
    run(params, k) {
        return this.request((id) => runRequest(id, params, k), params);
    }

    // The line search of iteration k of the run of params.
    iteration(params, k) {
        return this.request((id) => iterationRequest(id, k, params), params);
    }

    file(params, format) {
        return this.request((id) => fileRequest(id, format, params), params);
    }

    request(make, params) {
        if (this.waiting) this.waiting.resolve(null);
        let resolve;
        const answer = new Promise((r) => (resolve = r));
        this.waiting = { make, params, resolve };
        if (this.current && performance.now() - this.current.began > PATIENCE_MS) {
            // A long run: end it and go on with a fresh worker.
            this.current.resolve(null);
            this.worker.then((w) => w.terminate());
            this.worker = this.takeSpare();
            this.current = null;
        }
        this.send();
        return answer;
    }

    async send() {
        if (this.current || !this.waiting) return;
        const { make, resolve } = this.waiting;
        this.waiting = null;
        const id = this.next++;
        const current = { id, began: performance.now(), resolve };
        this.current = current;
        const worker = await this.worker;
        if (this.current !== current) return;
        worker.onmessage = (event) => {
            if (event.data.id !== id || this.current !== current) return;
            this.current = null;
            resolve(event.data.kind === 'failed' ? null : event.data);
            this.send();
        };
        current.began = performance.now();
        worker.postMessage(make(id));
    }

    // Gives up the request waiting and the run going on.
    cancel() {
        if (this.waiting) this.waiting.resolve(null);
        this.waiting = null;
        if (this.current) {
            this.current.resolve(null);
            this.worker.then((w) => w.terminate());
            this.worker = this.takeSpare();
            this.current = null;
        }
    }

    // True while a run has gone on for longer than a moment.
    busyFor() {
        return this.current ? performance.now() - this.current.began : 0;
    }
}

// Workers that each take one task at a time from a queue, one per core.
export class WorkerPool {
    constructor(source, size) {
        this.size = size;
        this.workers = Array.from({ length: size }, () => startWorker(source));
        this.queue = [];
        this.idle = [];
        this.workers.forEach((w) => w.then((worker) => this.free(worker)));
    }

    // Drops every task not yet started.
    clear() {
        this.queue = [];
    }

    // Adds a task: message is sent to a free worker, whose answer goes to done.
    add(message, done) {
        this.queue.push({ message, done });
        this.pump();
    }

    free(worker) {
        this.idle.push(worker);
        this.pump();
    }

    pump() {
        while (this.idle.length && this.queue.length) {
            const worker = this.idle.pop();
            const { message, done } = this.queue.shift();
            worker.onmessage = (event) => {
                done(event.data);
                this.free(worker);
            };
            worker.postMessage(message);
        }
    }
}
