// The page's WebAssembly descent in node: each workload run again and again
// through the explorer's C API (which also records the trace), and the
// median time of a run, to set beside descent_bench's Descent/<name>/ray.
// Usage: node explorer_node.mjs explorer-module.js
import { createRequire } from 'node:module';
import path from 'node:path';

const m = await createRequire(import.meta.url)(path.resolve(process.argv[2]))();
const run = m.cwrap('explorer_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number']);
const workloads = [
    ['default', 1e-6, 1e-3, 1000, 7, 1],
    ['falling', 1e-6, 1e-5, 1000, 1e-6, 0],
];
for (const [name, ...p] of workloads) {
    for (let i = 0; i < 20; ++i) run(...p, 0);
    const times = [];
    const began = performance.now();
    while (performance.now() - began < 2000 || times.length < 30) {
        const t = performance.now();
        run(...p, 0);
        times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`wasm ${name}: median ${(median * 1000).toFixed(1)} us over ${times.length} runs (min ${(times[0] * 1000).toFixed(1)} us)`);
}
