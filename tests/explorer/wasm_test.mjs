// The page's WebAssembly module in node against this machine's builds: on
// fault cases and seeded random parameters its descent ends as the native
// build with the traps off ends (the same ending, fault kind, iteration,
// point and counts, made included, the whole trace alike), on Jn and on
// typed functions, classics, functions that fault and functions of the C
// library, whose details of iterations are the native build's too; it reads
// and refuses functions as the native build does; it writes descent-plot's
// trace CSV and figure SVG byte for byte, a long thinned path too, and of
// typed functions; the detail of each iteration is descent-plot's row of it,
// on a long run too, where the page finds the iteration's start again; and
// its map rows have descent-map's iterations, of a typed function too. It
// finds which of the C library's functions give this machine's bits in
// WebAssembly, and checks that the module says so of every function that
// calls one that does not.
// Usage: node wasm_test.mjs --module explorer-module.js --native explorer_cases --plot descent-plot --map descent-map
import { createRequire } from 'node:module';
import { spawn, spawnSync } from 'node:child_process';
import readline from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import { check, same, finish, cannotRun, options, seeded, plotFiles, mapCells } from './report.mjs';
import { num, useNumberText } from '../../web/numbers.js';

const opt = options();
if (!opt.module || !fs.existsSync(opt.module)) cannotRun('the WebAssembly module is not built (emscripten is missing)');
const createExplorer = createRequire(import.meta.url)(path.resolve(opt.module));
const m = await createExplorer();
const n = (count) => Array(count).fill('number');
const run = m.cwrap('explorer_run', 'number', n(6));
const setFunction = m.cwrap('explorer_set_function', 'number', ['string', 'string']);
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

// The lines of explorer_cases (tests/explorer_cases.cpp), answered by the module.
const bits = (v) => {
    const b = new BigUint64Array(new Float64Array([v]).buffer)[0];
    return b.toString(16).padStart(16, '0');
};
const hex = (name, values) => `${name}${Array.from(values, (v) => ' ' + bits(v)).join('')}\n`;
let pendingGradient = '';
function wasmAnswer(line) {
    const [command, ...words] = line.split(' ');
    const rest = words.join(' ');
    if (command === 'gradient') {
        pendingGradient = rest;
        return '';
    }
    if (command === 'function') {
        const ok = setFunction(rest, pendingGradient);
        pendingGradient = '';
        if (ok)
            return `function ok ${text('function_name')()} | ${text('function_formula')()} | ${m.cwrap('explorer_function_gradient', 'string', ['number'])(0)}; ${m.cwrap('explorer_function_gradient', 'string', ['number'])(1)} | ${text('function_may_differ')()}\n`;
        return `function refused ${text('function_message')()} part=${number('function_part')()} column=${number('function_column')()}\n`;
    }
    if (command === 'run') {
        run(...words.map(Number));
        const work = `work N=${number('iterations')()} method=${number('evaluations')()} made=${number('made')()} charged=${number('charged')()}`;
        return `ending ${text('ending')()}\nmessage ${text('message')().replace(/\n/g, '\\n')}\nresult ${text('result_line')()}\n${work}\n${text('csv')()}end\n`;
    }
    if (command === 'detail') {
        const k = Number(words[0]);
        const kept = iteration(k);
        let out = `detail ${k} kept=${kept} total=${number('scan_total')()} first=${number('scan_first')()} walked=${number('scan_walked')()} evaluations=${number('iteration_evaluations')()}\n`;
        if (kept > 0) {
            out += hex('row', doubles(number('iteration_row')(), ROW.length + 4));
            out += hex('scan', doubles(number('scan')(), 2 * kept));
            out += hex('cuts', doubles(number('cut_data')(), number('cuts')() * 8));
            out += hex('step', [number('step')()]);
            // The turn to the next move: an arc tangent of the C library, to its last bits.
            out += hex('angle', [number('angle')()]);
        }
        return out;
    }
    if (command === 'grid') {
        const [x0, x1, y0, y1, w, h] = words.map(Number);
        const ptr = m._malloc(8 * w * h);
        m.cwrap('explorer_grid', null, n(7))(x0, x1, y0, y1, w, h, ptr);
        const values = doubles(ptr, w * h);
        m._free(ptr);
        return hex('grid', values);
    }
    throw new Error(`no such line: ${line}`);
}

// The answers of the native build and of the module to the same lines, in
// blocks: each block the answer to one line, '' for a gradient line.
function bothAnswer(lines) {
    const native = spawnSync(opt.native, [], { input: lines.join('\n') + '\n', encoding: 'utf8', maxBuffer: 1 << 29 });
    check(native.status === 0, 'the native explorer_cases runs', native.stderr);
    const mine = lines.map(wasmAnswer);
    // Each native answer ends with a line "~".
    const theirs = [];
    let block = '';
    for (const line of native.stdout.split('\n').slice(0, -1)) {
        if (line !== '~') block += line + '\n';
        else theirs.push(block), (block = '');
    }
    return { mine, theirs: theirs.slice(0, lines.length), rest: theirs.slice(lines.length).join('') + block };
}

// Two answers alike: byte for byte, but for the angle of a detail, an arc
// tangent of the C library, which is alike to its last bits.
const fromBits = (text) => new Float64Array(new BigUint64Array([BigInt('0x' + text)]).buffer)[0];
function alike(a, b) {
    if (a === b) return true;
    const angle = /^angle (\w+)$/m;
    const [x, y] = [a.match(angle), b.match(angle)];
    if (!x || !y || a.replace(angle, '') !== b.replace(angle, '')) return false;
    const [u, v] = [fromBits(x[1]), fromBits(y[1])];
    return Object.is(u, v) || Math.abs(u - v) <= 1e-12 * Math.abs(v);
}

// Compares the answers line by line; returns the module's.
function agree(lines, what) {
    const { mine, theirs, rest } = bothAnswer(lines);
    lines.forEach((line, i) => {
        if (alike(mine[i], theirs[i])) return check(true, '');
        const a = mine[i].split('\n');
        const b = theirs[i].split('\n');
        const differ = a.findIndex((l, k) => l !== b[k]);
        check(false, `${what(line, i)}: the module and the native build agree`, `  first difference, line ${differ + 1}:\n  wasm:   ${String(a[differ]).slice(0, 300)}\n  native: ${String(b[differ]).slice(0, 300)}`);
    });
    same(rest, '', `${what('', -1)}: the native build answers no more than the module`);
    return mine;
}

const ROW = ['iteration', 'x', 'y', 'Jn', 'gx', 'gy', 'alp', 'a', 'b', 'evaluations', 'made'];
const runLine = (c) => `run ${c.map(String).join(' ')}`;
const answers = agree(['function jn', ...cases.map(runLine)], (line) => `case ${line}`);
const endings = new Set(answers.map((a) => a.split('\n')[0]));
for (const ending of ['ending fault', 'ending converged', 'ending left_area', 'ending stopped'])
    check(endings.has(ending), `the cases include one that ends: ${ending.slice(7)}`);
const wasmBlock = (c) => wasmAnswer(runLine(c));
// Typed functions: classics, Jn typed in with its gradient and functions
// of the exact operations alone, each from seeded random parameters in its
// window, with the details of a few iterations, byte for byte; functions of
// the C library, whose WebAssembly versions may round differently, end as
// the native build ends them, faults (log of a negative, exp overflowing,
// 0/0) named alike.
const EXACT = [
    ['rosenbrock', ''],
    ['himmelblau', ''],
    ['beale', ''],
    ['booth', ''],
    ['bowl', ''],
    ['matyas', ''],
    ['camel3', ''],
    ['(y - x^2)^2 + (1 - x^2)^2', '-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2'],
    ['x^2 + 10*y^2', '2*x; 20*y'],
    ['abs(x - 1) + 2*abs(y)', ''],
    ['sqrt(x^2 + y^2 + 1) + x/3 - y^-2/100', ''],
    ['(x^2 - y^2)/(x - y) + x^2', ''],
];
const LIBRARY_CALLS = [
    ['exp(x/4) + (y - sin(x))^2 - x', ''],
    ['x^y + (y - 1)^2 + tanh(x)*atan(y) + cosh(y/3)', ''],
    ['log(x) + y^2', ''],
    ['exp(x^2) + y^2', ''],
];
const typedRuns = (table, details) => {
    const lines = [];
    for (const [f, g] of table) {
        if (g) lines.push(`gradient ${g}`);
        lines.push(`function ${f}`);
        for (let i = 0; i < 6; ++i) {
            const span = 10 ** between(0, 1.3);
            const p = [10 ** between(-8, -4), span * 10 ** between(-4, -2), 10 ** between(1, 3), between(-span, span), between(-span, span), i % 2];
            lines.push(runLine(p), ...details);
        }
    }
    return lines;
};
const exactLines = typedRuns(EXACT, ['detail 1', 'detail 2', 'detail 7']);
// A start where the function divides 0 by 0.
exactLines.push('function (x^2 - y^2)/(x - y) + x^2', runLine([1e-6, 0.001, 1000, 1, 1, 0]), 'detail 1');
const exactAnswers = agree(exactLines, (line, i) => `typed ${exactLines.slice(0, i + 1).filter((l) => l.startsWith('function')).pop()}: ${line}`);
const libraryLines = typedRuns(LIBRARY_CALLS, []);
// Far starts where they fault at once or on the way.
libraryLines.push('function log(x) + y^2', runLine([1e-6, 0.001, 1000, 7, 1, 0]));
libraryLines.push('function exp(x^2) + y^2', runLine([1e-6, 0.001, 1000, 30, 1, 0]), runLine([1e-6, 0.1, 1000, 20, 1, 1]));
const library = bothAnswer(libraryLines);
// How it ended, and the kind of a fault: a cycle's length, an end's last digits may differ.
const endingOf = (answer) => {
    const [ending, message] = answer.split('\n');
    return ending === 'ending fault' ? `${ending}\n${message}` : ending;
};
libraryLines.forEach((line, i) => {
    if (line.startsWith('run'))
        same(endingOf(library.mine[i]), endingOf(library.theirs[i]), `a function of the C library, ${libraryLines.slice(0, i + 1).filter((l) => l.startsWith('function')).pop()}: ${line}: it ends as the native build ends it`);
});
const typedAnswers = [...exactAnswers, ...library.mine];
const typedEndings = new Set(typedAnswers.map((a) => a.split('\n')[0]));
for (const ending of ['ending fault', 'ending converged', 'ending left_area'])
    check(typedEndings.has(ending), `the typed functions' cases include one that ends: ${ending.slice(7)}`);
for (const fault of ['Domain', 'Overflow'])
    check(typedAnswers.some((a) => a.includes(`message Floating point error: ${fault}.`)), `a typed function ends on the fault ${fault}`);

// Texts that cannot be read: the module refuses them as the native build
// does (the reader's failure crosses an exception, which the module must
// catch), with the message, the part and the column, and keeps its function.
const REFUSED = [
    ['x^2 + 3**y', '', 'part=0 column=9'],
    ['', '', 'part=0'],
    ['z + x', '', 'part=0 column=1'],
    ['sinx', '', 'part=0'],
    ['x +', '', 'part=0'],
    ['(x + y', '', 'part=0'],
    ['2x', '', 'part=0 column=2'],
    ['x y', '', 'part=0'],
    ['1e999*x', '', 'part=0'],
    ['x\u00e9', '', 'part=0'],
    ['x' + '+x'.repeat(3000), '', 'part=0'],
    ['x^2', '2*x', 'part=1'],
    ['x^2', '2*x; 3*', 'part=1 column=8'],
    ['jn', '2*x; y; x', 'part=1'],
];
const refusedLines = ['function himmelblau'];
for (const [f, g] of REFUSED) {
    if (g) refusedLines.push(`gradient ${g}`);
    refusedLines.push(`function ${f}`);
}
refusedLines.push('grid -1 1 -1 1 4 4');
const refusedAnswers = agree(refusedLines, (line) => `the refusal of ${JSON.stringify(line.slice(0, 40))}`);
REFUSED.forEach(([f, g, where], i) => {
    const answer = refusedAnswers.filter((a) => a.startsWith('function'))[i + 1];
    check(answer.startsWith('function refused descent: --') && answer.includes(where), `${JSON.stringify(f.slice(0, 30))} ${JSON.stringify(g)} is refused at ${where}`, `  ${answer}`);
});
const himmelblauGrid = agree(['function himmelblau', 'grid -1 1 -1 1 4 4'], () => 'himmelblau\'s grid')[1];
same(refusedAnswers[refusedAnswers.length - 1], himmelblauGrid, 'a refused text leaves the function as it was');

// The functions of the C library in WebAssembly against this machine's, at
// thousands of points each over their ranges: which give the same bits. The
// module names, for every function that calls one of them, those that do
// not, beside the result line; of the exact operations it names none.
const LIBRARY = {
    exp: ['exp(x)', [[-745.2, 709.8, 0, 0, 4000, 1], [-20, 20, 0, 0, 4000, 1], [-1e-6, 1e-6, 0, 0, 1000, 1]]],
    log: ['log(x)', [[0, 2, 0, 0, 20000, 1], [1e-10, 1e10, 0, 0, 4000, 1], [0, 1.7e308, 0, 0, 1000, 1]]],
    pow: ['x^y', [[0, 10, -5, 5, 200, 40], [0, 2, -300, 300, 100, 20], [-3, 3, -4, 4, 60, 16]]],
    sin: ['sin(x)', [[-10, 10, 0, 0, 4000, 1], [-1e22, 1e22, 0, 0, 1000, 1]]],
    cos: ['cos(x)', [[-10, 10, 0, 0, 4000, 1], [-1e6, 1e6, 0, 0, 1000, 1]]],
    tan: ['tan(x)', [[-10, 10, 0, 0, 4000, 1], [-1.6, 1.6, 0, 0, 1000, 1]]],
    atan: ['atan(x)', [[-10, 10, 0, 0, 4000, 1], [-1e10, 1e10, 0, 0, 1000, 1]]],
    sinh: ['sinh(x)', [[-711, 711, 0, 0, 4000, 1], [-2, 2, 0, 0, 1000, 1]]],
    cosh: ['cosh(x)', [[-711, 711, 0, 0, 4000, 1], [-2, 2, 0, 0, 1000, 1]]],
    tanh: ['tanh(x)', [[-25, 25, 0, 0, 4000, 1], [-1, 1, 0, 0, 1000, 1]]],
};
const agreeing = [];
for (const [name, [f, windows]] of Object.entries(LIBRARY)) {
    const lines = [`function ${f}`, ...windows.map((w) => `grid ${w.join(' ')}`)];
    const { mine, theirs } = bothAnswer(lines);
    let points = 0;
    let differ = 0;
    for (let i = 1; i < lines.length; ++i) {
        const a = mine[i].trim().split(' ').slice(1);
        const b = theirs[i].trim().split(' ').slice(1);
        points += a.length;
        differ += a.filter((v, k) => v !== b[k]).length;
    }
    const named = mine[0].trim().split(' | ').pop().split(', ');
    console.log(`${name}: ${differ} of ${points} points differ from this machine's`);
    if (differ === 0) agreeing.push(name);
    else check(named.includes(name), `${name} differs at ${differ} points, and the module names it beside the result`, `  ${mine[0]}`);
}
console.log(`the C library's functions that agree at every point tested: ${agreeing.join(', ') || 'none'}`);
same(agree(['function sqrt(abs(x)) + x^-3 + x/y - x^2*y'], () => 'exact')[0].replace(/\n$/, '').split(' | ').pop(), '', 'a function of the exact operations names no function that may differ');

setFunction('jn', '');
// The far start ends as the plain method ends it, outside the area: the
// faults of the points it held are not left behind.
for (const search of [0, 1]) {
    const far = [1e-6, 2 ** -259 / 2000, 1000, 1.3, 1.3e154, search];
    same(wasmBlock(far).split('\n')[0], 'ending left_area', `the far start leaves the area (search ${search})`);
}

// descent-plot's trace and figure, and the detail of every iteration against its rows.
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
// The module's run of params against descent-plot's run of args: its CSV
// and SVG byte for byte, and the detail of every iteration against its row.
function againstPlot(args, [e, h, uoo, x, y, search]) {
    const plot = plotFiles(opt.plot, args);
    run(e, h, uoo, x, y, search);
    same(text('csv')(), plot.csv, `the module's CSV is descent-plot's, ${args.join(' ')}`);
    same(text('svg')(), plot.svg, `the module's SVG is descent-plot's, ${args.join(' ')}`);
    const rows = plot.csv.trimEnd().split('\n').slice(1).map((l) => l.split(',').slice(0, ROW.length).map(Number));
    for (const row of rows.slice(1)) detailAgainst(row[0], row, args.join(' '));
}
for (const [e, h, uoo, x, y, search] of plotRuns) {
    const args = ['--e', String(e), '--h', String(h), '--uoo', String(uoo), '--u0', `${x},${y}`, '--search', search ? 'dichotomy' : 'golden'];
    againstPlot(args, [e, h, uoo, x, y, search]);
}

// descent-plot's files of typed functions, and the detail of every
// iteration against their rows: a classic from its valley, a classic with
// the dichotomy, a function with its gradient given, and one that divides 0
// by 0 at its start.
for (const [f, g, [e, h, uoo, x, y, search]] of [
    ['rosenbrock', '', [1e-6, 0.001, 100, 2, 2, 0]],
    ['himmelblau', '', [1e-6, 0.001, 1000, 7, 1, 1]],
    ['x^2 + 10*y^2', '2*x; 20*y', [1e-6, 0.001, 100, 5, 1, 0]],
    ['(x^2 - y^2)/(x - y) + x^2', '', [1e-6, 0.001, 1000, 1, 1, 0]],
]) {
    same(setFunction(f, g), 1, `${f} is read`);
    const args = ['--function', f, ...(g ? ['--gradient', g] : []), '--e', String(e), '--h', String(h), '--uoo', String(uoo), '--u0', `${x},${y}`, '--search', search ? 'dichotomy' : 'golden'];
    againstPlot(args, [e, h, uoo, x, y, search]);
}
setFunction('jn', '');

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
const mapRow = m.cwrap('explorer_map_row', 'number', n(14));
const cells = mapCells(opt.map, ['--size', '32,32']);
const buffer = m._malloc(21 * 32);
const [nAt, endsAt, endingAt] = [buffer, buffer + 4 * 32, buffer + 20 * 32];
for (const search of [0]) {
    for (const row of [0, 9, 17, 31]) {
        const largest = mapRow(1e-6, 0.001, 1000, search, -2, 2, -1.5, 2.5, 32, 32, row, endingAt, endsAt, nAt);
        const mine = Array.from(new Int32Array(m.HEAP32.buffer, buffer, 32));
        const theirs = cells.filter((c) => c.row === row).map((c) => c.N);
        same(JSON.stringify(mine), JSON.stringify(theirs), `map row ${row}: the cells' N are descent-map's`);
        same(largest, Math.max(...theirs), `map row ${row}: the largest N is descent-map's`);
    }
}
// And of a typed function: himmelblau's window, whose basins the map shows.
same(setFunction('himmelblau', ''), 1, 'himmelblau is read');
const himmelblauCells = mapCells(opt.map, ['--function', 'himmelblau', '--x', '-5,5', '--y', '-5,5', '--size', '32,32']);
for (const row of [0, 13, 31]) {
    const largest = mapRow(1e-6, 0.001, 1000, 0, -5, 5, -5, 5, 32, 32, row, endingAt, endsAt, nAt);
    const mine = Array.from(new Int32Array(m.HEAP32.buffer, buffer, 32));
    const theirs = himmelblauCells.filter((c) => c.row === row).map((c) => c.N);
    same(JSON.stringify(mine), JSON.stringify(theirs), `himmelblau's map row ${row}: the cells' N are descent-map's`);
    same(largest, Math.max(...theirs), `himmelblau's map row ${row}: the largest N is descent-map's`);
}
setFunction('jn', '');
m._free(buffer);

// The page writes its numbers itself: its text is the library's, byte for
// byte, on doubles of random bits, on short decimals and integers of every
// size, where fixed and exponent notation are as long, on integers written
// in full, and where two shortest decimals are as close (2^50 + k + 1/4).
const libraryText = m.cwrap('explorer_number_text', 'string', ['number']);
useNumberText(libraryText);
const raw = new DataView(new ArrayBuffer(8));
const word = () => Math.floor(random() * 2 ** 32);
const numbers = [0, -0, 1e-5, 1e-4, 1e15, 1e16, 1e21, 1e22, 1234500000, 12345000000, 123456789012345680000, 2 ** 53, 2 ** 53 + 2, 5e-324, 2.2250738585072014e-308, Number.MAX_VALUE, Infinity, -Infinity, NaN, -NaN];
raw.setUint32(0, 0xfff80000);
raw.setUint32(4, 0);
numbers.push(raw.getFloat64(0));
for (let i = 0; i < 20000; ++i) {
    raw.setUint32(0, word());
    raw.setUint32(4, word());
    numbers.push(raw.getFloat64(0));
    numbers.push(sign() * Number((random() * 100).toFixed(word() % 9)) * 10 ** ((word() % 50) - 25));
    numbers.push(sign() * (word() % 100000) * 2 ** ((word() % 140) - 50));
}
for (let k = 0; k < 500; ++k) numbers.push(2 ** 50 + k * 7919 + 0.25, 2 ** 50 + k * 7919 + 0.75);
const unlike = numbers.filter((x) => num(x) !== libraryText(x));
check(unlike.length === 0, `the page's text of ${numbers.length} doubles is the library's`, unlike.slice(0, 5).map((x) => `  ${x}: page ${num(x)}, library ${libraryText(x)}`).join('\n'));
finish();
