// The page's window for its tests and its benchmark (window.explorer): what
// it shows, whether it has settled, and a few ways in that a reader does not
// have, such as breaking a worker on purpose.
import { benchmarkReruns } from './benchmark.js';
import { downloaded } from './downloads.js';

// p: { state(), cut(), hashPending(), session, map, pins, frames, views, runner, poolOf(),
// ensureDetail(), problem(), functionRefusal(), clientPoint(x, y) }.
export function pageProbe(p) {
    const { session, map, pins, frames, views, runner } = p;
    const settled = () => !frames.pending() && !p.hashPending() && session.settledFor(p.state().it) && pins.pending() === 0;
    return {
        state: p.state,
        params: () => session.params,
        trace: () => session.trace,
        detail: () => session.detail,
        streaming: () => session.streaming,
        cut: p.cut,
        // The function descended (problem.js), and the refusal of its texts, if any.
        problem: p.problem,
        functionRefusal: p.functionRefusal,
        view: () => views.view(),
        planeWindow: () => views.planeWindow(),
        // The close-up's square in the plane's pixels ({ x, y, side }), or null.
        closeUpBox: () => views.closeUpBox(),
        // Resolves once the page shows the run of its inputs with its
        // iteration, or a refusal or a failure, and the pins are in.
        settled: async () => {
            while (!settled()) {
                p.ensureDetail();
                await new Promise((r) => setTimeout(r, 10));
            }
        },
        // The client coordinates of a plane point.
        clientPoint: p.clientPoint,
        mapWindow: () => map.window,
        mapSize: () => map.size,
        mapRow: (row) => map.row(row),
        mapTiming: () => map.timing,
        mapComplete: () => map.complete(),
        phases: () => session.phases,
        timings: () => frames.timings,
        drawn: () => ({ ...frames.drawn }),
        // The params of the run whose result the plane and the texts show, if any.
        drawnRun: () => views.drawnRun(),
        poolReady: () => p.poolOf().ready().then(() => true),
        breakWorker: (how) => runner.fail(how),
        downloaded: () => ({ ...downloaded }),
        // Each rerun counts from the request to its worker until the plane
        // and the iteration are drawn again.
        benchmark: (times) =>
            benchmarkReruns(async () => {
                await session.run({ ...session.params }, p.state().it);
                views.forget();
                frames.redraw();
                frames.now();
            }, times),
    };
}
