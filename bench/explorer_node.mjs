// The page's WebAssembly descent in node: each workload run again and again,
// the median time of a run, to set beside descent_bench's
// Descent/<name>/ray. The descent alone is descent-map's descent of one
// cell, whose centre is the workload's start; the page's run also follows
// it as descent-plot does, keeping its trace.
// Usage: node explorer_node.mjs explorer-module.js
import { createRequire } from 'node:module';
import path from 'node:path';

const m = await createRequire(import.meta.url)(path.resolve(process.argv[2]))();
const run = m.cwrap('explorer_run', 'number', Array(6).fill('number'));
const mapRow = m.cwrap('explorer_map_row', 'number', Array(13).fill('number'));
const cell = m._malloc(16);
const workloads = [
    ['default', 1e-6, 1e-3, 1000, 7, 1],
    ['falling', 1e-6, 1e-5, 1000, 1e-6, 0],
];

// The median time of f in microseconds, over two seconds of runs after a warm-up.
function median(f) {
    for (let i = 0; i < 200; ++i) f();
    const times = [];
    const began = performance.now();
    while (performance.now() - began < 2000 || times.length < 30) {
        const t = performance.now();
        for (let i = 0; i < 10; ++i) f();
        times.push((performance.now() - t) / 10);
    }
    times.sort((a, b) => a - b);
    return { median: times[times.length >> 1] * 1000, count: times.length * 10 };
}

for (const [name, e, h, uoo, x, y] of workloads) {
    // One cell over [x - 1, x + 1] by [y - 1, y + 1]: its centre is (x, y).
    const alone = median(() => mapRow(e, h, uoo, 0, x - 1, x + 1, y - 1, y + 1, 1, 1, 0, cell + 8, cell));
    const page = median(() => run(e, h, uoo, x, y, 0));
    console.log(`wasm ${name}: the descent alone, median ${alone.median.toFixed(2)} us over ${alone.count} runs; the page's run with its trace, median ${page.median.toFixed(2)} us`);
}
