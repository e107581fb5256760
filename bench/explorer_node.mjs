// The page's WebAssembly descent in node: each workload run again and again,
// the median time of a run, to set beside descent_bench's
// Descent/<name>/ray, on Jn typed in with its gradient beside
// Descent/default/typed, and on himmelblau. The descent alone is
// descent-map's descent of one
// cell, whose centre is the workload's start; the page's run also follows
// it as descent-plot does, keeping its trace.
// Usage: node explorer_node.mjs explorer-module.js [default SECONDS]
// With "default", only the default descent alone on Jn, for about SECONDS
// seconds: one of a row of runs that alternate with the native benchmark.
import { createRequire } from 'node:module';
import path from 'node:path';

const m = await createRequire(import.meta.url)(path.resolve(process.argv[2]))();
const run = m.cwrap('explorer_run', 'number', Array(6).fill('number'));
const mapRow = m.cwrap('explorer_map_row', 'number', Array(14).fill('number'));
const setFunction = m.cwrap('explorer_set_function', 'number', ['string', 'string']);
const cell = m._malloc(32);
const onlyDefault = process.argv[3] === 'default';
const seconds = onlyDefault ? Number(process.argv[4] || 2) : 2;
const workloads = [
    ['default', 1e-6, 1e-3, 1000, 7, 1],
    ['falling', 1e-6, 1e-5, 1000, 1e-6, 0],
];

// The median time of f in microseconds over two seconds of runs, or the
// seconds asked for (at least 30 samples), after a warm-up, each sample as
// many runs as take about a millisecond, so that a slow run does not take
// minutes.
function median(f) {
    const once = performance.now();
    f();
    const reps = Math.max(1, Math.min(10, Math.round(1 / Math.max(1e-6, performance.now() - once))));
    for (let i = 0; i < 20 * reps; ++i) f();
    const times = [];
    const began = performance.now();
    while (performance.now() - began < seconds * 1000 || times.length < 30) {
        const t = performance.now();
        for (let i = 0; i < reps; ++i) f();
        times.push((performance.now() - t) / reps);
    }
    times.sort((a, b) => a - b);
    return { median: times[times.length >> 1] * 1000, count: times.length * reps };
}

// Jn built in on both workloads; Jn typed in with its gradient, beside
// Descent/default/typed, and himmelblau, a classic, on the default one
// alone: the falling run's one long scan, which Jn's ray settles at once,
// a typed function walks point by point, some hundred million of them.
if (onlyDefault) {
    setFunction('jn', '');
    const [, e, h, uoo, x, y] = workloads[0];
    const alone = median(() => mapRow(e, h, uoo, 0, x - 1, x + 1, y - 1, y + 1, 1, 1, 0, cell + 24, cell + 8, cell));
    console.log(`wasm default: the descent alone, median ${alone.median.toFixed(2)} us over ${alone.count} runs`);
    process.exit(0);
}
for (const [kind, f, g, names] of [
    ['', 'jn', '', ['default', 'falling']],
    [' typed', '(y - x^2)^2 + (1 - x^2)^2', '-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2', ['default']],
    [' himmelblau', 'himmelblau', '', ['default']],
]) {
    setFunction(f, g);
    for (const [name, e, h, uoo, x, y] of workloads.filter(([w]) => names.includes(w))) {
        // One cell over [x - 1, x + 1] by [y - 1, y + 1]: its centre is (x, y).
        const alone = median(() => mapRow(e, h, uoo, 0, x - 1, x + 1, y - 1, y + 1, 1, 1, 0, cell + 24, cell + 8, cell));
        const page = median(() => run(e, h, uoo, x, y, 0));
        console.log(`wasm ${name}${kind}: the descent alone, median ${alone.median.toFixed(2)} us over ${alone.count} runs; the page's run with its trace, median ${page.median.toFixed(2)} us`);
    }
}
