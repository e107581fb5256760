// A worker of the page: it loads the library's module and answers the
// page's requests (messages.js) one at a time: runs, with their progress
// as they go, line searches, files, rows of the map. `createExplorer` is the
// module's factory, whose text the page puts before this worker's own.
import { transferables, sameParams } from './messages.js';
import { openLibrary } from './library.js';

const answer = (message) => self.postMessage(message, transferables(message));

openLibrary(self.createExplorer).then((library) => {
    // The bytes of the module's memory, for the page's tests of its bounds.
    self.explorerMemory = () => library.memoryBytes();
    // The run whose trace the library holds; a worker started afresh holds none.
    let held = null;
    let breakNextRun = false; // for the page's tests: the next run fails as a broken module would
    const run = (params, id) => {
        if (breakNextRun) {
            breakNextRun = false;
            throw new Error('the module was told to break in this run');
        }
        held = params;
        return library.run(params, id === undefined ? null : (p) => answer({ kind: 'progress', id, ...p }));
    };
    const holding = (params) => {
        if (!sameParams(params, held)) run(params);
    };
    const handlers = {
        run: (m) => {
            const trace = run(m.params, m.id);
            if (m.k >= 1 && trace.iterations >= 1) trace.detail = library.iteration(Math.min(m.k, trace.iterations));
            return trace;
        },
        iteration: (m) => (holding(m.params), library.iteration(m.k)),
        file: (m) => (holding(m.params), { format: m.format, text: library.file(m.format) }),
        'map-row': (m) => library.mapRow(m.params, m.window, m.width, m.height, m.row),
        fail: (m) => {
            if (m.how === 'uncaught')
                setTimeout(() => {
                    throw new Error('the worker was told to break');
                });
            else if (m.how === 'run') breakNextRun = true;
            else throw new Error('the worker was told to fail');
            return {};
        },
    };
    self.onmessage = (event) => {
        const m = event.data;
        try {
            answer({ kind: m.kind, id: m.id, ...handlers[m.kind](m) });
        } catch (error) {
            answer({ kind: 'failed', id: m.id, text: String(error && error.message ? error.message : error) });
        }
    };
    answer({ kind: 'ready' });
});
