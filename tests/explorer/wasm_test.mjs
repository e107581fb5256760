// The page's WebAssembly module in node against this machine's builds: on
// fault cases and seeded random parameters its descent ends as the native
// build with the traps off ends (the same ending, fault kind, iteration and
// point, the whole trace alike), and it writes descent-plot's trace CSV.
// Usage: node wasm_test.mjs --module explorer-module.js --native explorer_cases --plot descent-plot
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, same, finish, cannotRun, options, seeded } from './report.mjs';

const opt = options();
if (!opt.module || !fs.existsSync(opt.module)) cannotRun('the WebAssembly module is not built (emscripten is missing)');
const createExplorer = createRequire(import.meta.url)(path.resolve(opt.module));
const m = await createExplorer();
const run = m.cwrap('explorer_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number']);
const text = (name) => m.cwrap('explorer_' + name, 'string', []);

// The starts the issue names and neighbours of overflow: far out on either
// axis, a huge second coordinate, and a step that lands where the distance
// from the origin overflows while Jn stays finite.
const faults = [
    [1e-6, 0.001, 1000, 1e200, 1],
    [1e-6, 0.001, 1000, 1e154, 1],
    [1e-6, 0.001, 1000, 1, 1e200],
    [1e-6, 0.001, 1e300, 1, 1e154],
    [1e-6, 0.001, 1e300, 0, 1.2e154],
    [1e-6, 0.001, 1e300, 8.66e76, 1.5e154],
    [1e-6, 1e-153, 2e-153, 8.187737150746413e76, 2 ** 512],
    [1e-6, 1e-150, 2e-150, 8.187737150746413e76, 2 ** 512],
    [1e-6, 1e300, -1.7e308, 0, 0],
    [1e-6, 1e160, 1e300, 1, 1],
    [1e-6, 0.001, 1000, 7, 1e300],
    [1e-6, 0.001, 1000, -3e155, 1e155],
    [1e-6, 0.5, 1e308, 1e77, 1e154],
    // A first scan long enough to be offered a proof, whose points past its
    // end overflow: evaluated with the faults held, they leave none behind.
    [1e-6, 2 ** -259 / 2000, 1000, 1.3, 1.3e154],
];
const random = seeded(18);
const between = (lo, hi) => lo + (hi - lo) * random();
const sign = () => (random() < 0.5 ? -1 : 1);
const cases = [];
for (const f of faults) for (const search of [0, 1]) cases.push([...f, search]);
// Far out, where faults are near: coordinates up to 1e160, areas up to 1e300,
// with at most a million scan steps across the area, so that no run has to
// spend the whole budget.
for (let i = 0; i < 60; ++i) {
    const uoo = 10 ** between(0, 300);
    cases.push([10 ** between(-9, -1), uoo * 10 ** between(-6, -1), uoo, sign() * 10 ** between(-2, 160),
        sign() * 10 ** between(-2, 160), i % 2]);
}
// Ordinary runs near the minima.
for (let i = 0; i < 20; ++i)
    cases.push([10 ** between(-9, -2), 10 ** between(-4, -1), 10 ** between(0.5, 4), between(-5, 8), between(-4, 6), i % 2]);

function wasmBlock([e, h, uoo, x, y, search]) {
    run(e, h, uoo, x, y, search);
    return `ending ${text('ending')()}\nmessage ${text('message')().replace(/\n/g, '\\n')}\nresult ${text('result_line')()}\n${text('csv')()}end\n`;
}

const input = cases.map((c) => c.map(String).join(' ')).join('\n') + '\n';
const native = spawnSync(opt.native, [], { input, encoding: 'utf8', maxBuffer: 1 << 28 });
check(native.status === 0, 'the native explorer_cases runs', native.stderr);
const nativeBlocks = native.stdout.split(/(?<=\nend\n)/);
const endings = new Set();
cases.forEach((c, i) => {
    const mine = wasmBlock(c);
    endings.add(mine.split('\n')[0]);
    const theirs = nativeBlocks[i] ?? '';
    const differ = mine.split('\n').findIndex((line, k) => line !== theirs.split('\n')[k]);
    check(mine === theirs, `case ${c.join(' ')}: the module and the native build agree`,
        `  first difference, line ${differ + 1}:\n  wasm:   ${mine.split('\n')[differ]}\n  native: ${theirs.split('\n')[differ]}`);
});
for (const ending of ['ending fault', 'ending converged', 'ending left_area', 'ending stopped'])
    check(endings.has(ending), `the cases include one that ends: ${ending.slice(7)}`);
// The far start ends as the plain method ends it, outside the area: the
// faults of the points it held are not left behind.
for (const search of [0, 1]) {
    const far = [1e-6, 2 ** -259 / 2000, 1000, 1.3, 1.3e154, search];
    same(wasmBlock(far).split('\n')[0], 'ending left_area', `the far start leaves the area (search ${search})`);
}

// descent-plot's trace CSV, for a few runs (the dichotomy where descent-plot offers --search).
const plotSearches = spawnSync(opt.plot, ['--search', 'golden', '--csv', '-'], { stdio: 'ignore' }).status === 0;
const plotRuns = [
    [1e-6, 0.001, 1000, 7, 1, 0],
    [1e-6, 0.001, 1000, 0, 0, 0],
    [1e-6, 0.00001, 1000, 0.000001, 0, 0],
    [1e-7, 0.01, 50, -3, 2.5, 0],
    [1e-6, 0.001, 1000, 7, 1, 1],
    [1e-8, 0.0005, 200, 0.5, -1, 1],
];
for (const [e, h, uoo, x, y, search] of plotRuns) {
    if (search === 1 && !plotSearches) {
        console.log(`not compared: descent-plot has no --search yet, for the dichotomy from (${x}, ${y})`);
        continue;
    }
    const args = ['--e', String(e), '--h', String(h), '--uoo', String(uoo), '--u0', `${x},${y}`, '--csv', '-'];
    if (plotSearches) args.push('--search', search ? 'dichotomy' : 'golden');
    const plot = spawnSync(opt.plot, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
    run(e, h, uoo, x, y, search);
    same(text('csv')(), plot.stdout, `the module's CSV is descent-plot's, ${args.join(' ')}`);
}
finish();
