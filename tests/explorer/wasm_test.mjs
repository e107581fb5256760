// The page's WebAssembly module in node against this machine's builds: on
// fault cases and seeded random parameters its descent ends as the native
// build with the traps off ends (the same ending, fault kind, iteration,
// point and counts, made included, the whole trace alike); it writes
// descent-plot's trace CSV and figure SVG byte for byte, a long thinned path
// too; the detail of each iteration is descent-plot's row of it, on a long
// run too, where the page finds the iteration's start again; and its map
// rows have descent-map's iterations.
// Usage: node wasm_test.mjs --module explorer-module.js --native explorer_cases --plot descent-plot --map descent-map
import { createRequire } from 'node:module';
import { spawn, spawnSync } from 'node:child_process';
import readline from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import { check, same, finish, cannotRun, options, seeded, plotFiles, mapCells } from './report.mjs';

const opt = options();
if (!opt.module || !fs.existsSync(opt.module)) cannotRun('the WebAssembly module is not built (emscripten is missing)');
const createExplorer = createRequire(import.meta.url)(path.resolve(opt.module));
const m = await createExplorer();
const n = (count) => Array(count).fill('number');
const run = m.cwrap('explorer_run', 'number', n(6));
const text = (name) => m.cwrap('explorer_' + name, 'string', []);
const number = (name) => m.cwrap('explorer_' + name, 'number', []);
const iteration = m.cwrap('explorer_iteration', 'number', ['number']);
const doubles = (ptr, count) => Array.from(new Float64Array(m.HEAPF64.buffer, ptr, count));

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
    [1e-6, 0.001, 1e308, 1e100, -1e100],
    [1e-6, 0.001, 1000, 1.3, 1.3e154],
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
    cases.push([10 ** between(-9, -1), uoo * 10 ** between(-6, -1), uoo, sign() * 10 ** between(-2, 160), sign() * 10 ** between(-2, 160), i % 2]);
}
// Ordinary runs near the minima.
for (let i = 0; i < 20; ++i) cases.push([10 ** between(-9, -2), 10 ** between(-4, -1), 10 ** between(0.5, 4), between(-5, 8), between(-4, 6), i % 2]);

function wasmBlock([e, h, uoo, x, y, search]) {
    run(e, h, uoo, x, y, search);
    const work = `work N=${number('iterations')()} method=${number('evaluations')()} made=${number('made')()} charged=${number('charged')()}`;
    return `ending ${text('ending')()}\nmessage ${text('message')().replace(/\n/g, '\\n')}\nresult ${text('result_line')()}\n${work}\n${text('csv')()}end\n`;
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
    check(mine === theirs, `case ${c.join(' ')}: the module and the native build agree`, `  first difference, line ${differ + 1}:\n  wasm:   ${mine.split('\n')[differ]}\n  native: ${theirs.split('\n')[differ]}`);
});
for (const ending of ['ending fault', 'ending converged', 'ending left_area', 'ending stopped'])
    check(endings.has(ending), `the cases include one that ends: ${ending.slice(7)}`);
// The far start ends as the plain method ends it, outside the area: the
// faults of the points it held are not left behind.
for (const search of [0, 1]) {
    const far = [1e-6, 2 ** -259 / 2000, 1000, 1.3, 1.3e154, search];
    same(wasmBlock(far).split('\n')[0], 'ending left_area', `the far start leaves the area (search ${search})`);
}

// descent-plot's trace and figure, and the detail of every iteration against its rows.
const ROW = ['iteration', 'x', 'y', 'Jn', 'gx', 'gy', 'alp', 'a', 'b', 'evaluations', 'made'];
function detailAgainst(k, row, what) {
    const kept = iteration(k);
    const mine = doubles(number('iteration_row')(), ROW.length + 4);
    const alike = kept > 0 && ROW.every((name, i) => i === 0 || Object.is(mine[i], row[i]));
    check(alike, `${what}, iteration ${k}: the detail's row is descent-plot's`, `  page:  ${mine.slice(0, ROW.length).join(',')}\n  plot:  ${row.join(',')}`);
    same(number('step')(), row[6], `${what}, iteration ${k}: the search hands back alp`);
    same(number('iteration_evaluations')(), row[9], `${what}, iteration ${k}: the scan and the search make the row's evaluations`);
    return mine;
}
const plotRuns = [
    [1e-6, 0.001, 1000, 7, 1, 0],
    [1e-6, 0.001, 1000, 0, 0, 0],
    [1e-6, 0.00001, 1000, 0.000001, 0, 0],
    [1e-7, 0.01, 50, -3, 2.5, 0],
    [1e-6, 0.001, 1000, 7, 1, 1],
    [1e-8, 0.0005, 200, 0.5, -1, 1],
    // Faults: descent-plot writes the trace up to the fault and the figure so far.
    [1e-6, 0.001, 1000, 1e200, 1, 0],
    [1e-6, 0.001, 1e308, 1e100, -1e100, 0],
    [1e-6, 0.001, 1000, 1e154, 1, 1],
];
for (const [e, h, uoo, x, y, search] of plotRuns) {
    const args = ['--e', String(e), '--h', String(h), '--uoo', String(uoo), '--u0', `${x},${y}`, '--search', search ? 'dichotomy' : 'golden'];
    const plot = plotFiles(opt.plot, args);
    run(e, h, uoo, x, y, search);
    same(text('csv')(), plot.csv, `the module's CSV is descent-plot's, ${args.join(' ')}`);
    same(text('svg')(), plot.svg, `the module's SVG is descent-plot's, ${args.join(' ')}`);
    const rows = plot.csv.trimEnd().split('\n').slice(1).map((l) => l.split(',').slice(0, ROW.length).map(Number));
    for (const row of rows.slice(1)) detailAgainst(row[0], row, args.join(' '));
}

// A long run, whose path the module thins as descent-plot does: the same
// figure, and the detail of iterations far from the rows it kept, against
// descent-plot's CSV read as it comes through a pipe.
const long = [1e-10, 0.0001, 1000, 0, 0.5, 0];
const longArgs = ['--e', '1e-10', '--h', '0.0001', '--uoo', '1000', '--u0', '0,0.5', '--search', 'golden'];
run(...long);
const longN = number('iterations')();
same(number('kept_all')(), 0, 'the long run is thinned');
same(text('csv')(), '', 'a thinned trace has no CSV of its own');
same(text('svg')(), plotFiles(opt.plot, longArgs, false).svg, 'the long run\'s SVG is descent-plot\'s');
const wanted = new Set([1, 4999, 5000, 5001, 5002, 123457, 777777, longN - 2, longN - 1]);
const found = new Map();
const child = spawn(opt.plot, [...longArgs, '--csv', '-'], { stdio: ['ignore', 'pipe', 'ignore'] });
for await (const line of readline.createInterface({ input: child.stdout })) {
    const k = Number(line.slice(0, line.indexOf(',')));
    if (wanted.has(k)) found.set(k, line.split(',').slice(0, ROW.length).map(Number));
}
same(found.size, wanted.size, 'descent-plot writes the iterations looked for');
for (const k of [...wanted].sort((a, b) => a - b)) if (found.has(k)) detailAgainst(k, found.get(k), 'the long run');
// The iteration that the budget stopped starts where the run ended.
const last = found.get(longN - 1);
same(iteration(longN) > 0, true, 'the iteration the run ended in has a detail');
const started = doubles(number('iteration_row')(), ROW.length + 4);
same(JSON.stringify([started[ROW.length], started[ROW.length + 1]]), JSON.stringify([last[1], last[2]]), 'it starts where the last row ended');

// A map row against descent-map's: the iterations of each cell and the largest.
const mapRow = m.cwrap('explorer_map_row', 'number', n(13));
const cells = mapCells(opt.map, ['--size', '32,32']);
const buffer = m._malloc(5 * 32);
for (const search of [0]) {
    for (const row of [0, 9, 17, 31]) {
        const largest = mapRow(1e-6, 0.001, 1000, search, -2, 2, -1.5, 2.5, 32, 32, row, buffer + 4 * 32, buffer);
        const mine = Array.from(new Int32Array(m.HEAP32.buffer, buffer, 32));
        const theirs = cells.filter((c) => c.row === row).map((c) => c.N);
        same(JSON.stringify(mine), JSON.stringify(theirs), `map row ${row}: the cells' N are descent-map's`);
        same(largest, Math.max(...theirs), `map row ${row}: the largest N is descent-map's`);
    }
}
m._free(buffer);
finish();
