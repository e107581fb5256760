// The explorer page in headless chromium, opened from file://, against the
// programs: its result line is descent's for the README's runs and 40
// seeded random parameter sets, and for typed functions of the exact
// operations and the classics, where a function of the C library is said to
// be able to differ, a bad expression is marked with descent's message and
// its column and changes nothing else, the function and its gradient come
// and go through the hash; its trace and figure are descent-plot's byte
// for byte (the dichotomy too, and a long path that the page thins as
// descent-plot does); the two long runs stay in bounded memory, keep the
// main thread free and end as descent ends them; values that descent refuses
// are marked with its message and with how its dialogue would read them; the
// hash is read the same way on load and on change; a broken worker is
// replaced and said to be; the map's cells are descent-map's; play, pins, the
// keyboard and the layout at three widths. It saves screenshots in --shots.
// Usage: node browser_test.mjs --page index.html --descent descent --plot descent-plot --map descent-map --shots DIR
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { findChromium, launch } from './chromium.mjs';
import { check, same, finish, cannotRun, options, descent, dialogue, plotFiles, mapCells, seeded } from './report.mjs';

const opt = options();
const chromium = findChromium();
if (!chromium) cannotRun('chromium is not on PATH');
if (!opt.page || !fs.existsSync(opt.page)) cannotRun('the explorer page is not built (emscripten is missing)');
fs.mkdirSync(opt.shots, { recursive: true });

const browser = await launch(chromium);
const { evaluate } = browser;
await browser.watchWorkers();
const pageUrl = pathToFileURL(path.resolve(opt.page)).href;
const shot = (name, whole = false) => browser.screenshot(path.join(opt.shots, `explorer-${name}.png`), whole);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A probe of the main thread: the longest time between two of its tasks,
// and the long tasks the browser reports (50 ms or more).
const PROBE = `(() => {
    const g = (window.probe = { max: 0, last: performance.now(), long: 0 });
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
        const t = performance.now();
        g.max = Math.max(g.max, t - g.last);
        g.last = t;
        setTimeout(() => channel.port2.postMessage(0), 0);
    };
    channel.port2.postMessage(0);
    new PerformanceObserver((list) => (g.long += list.getEntries().length)).observe({ entryTypes: ['longtask'] });
})()`;

// Opens the page and waits until it has loaded its module and shown its run;
// while the page loads, its document may not be there to ask yet.
async function open(hash = '') {
    await browser.open('about:blank');
    await browser.open(pageUrl + hash);
    const ready = () => evaluate("document.body !== null && document.body.dataset.ready === 'true'").catch(() => false);
    for (let i = 0; i < 1500 && !(await ready()); ++i) await sleep(20);
    await evaluate(PROBE);
    await settled();
}

const settled = () => evaluate('window.explorer.settled()');

// Types the texts into the fields as a reader would, then waits for the page.
async function enter(fields) {
    for (const [id, value] of Object.entries(fields)) {
        await evaluate(`(() => {
            const f = document.getElementById(${JSON.stringify(id)});
            f.value = ${JSON.stringify(value)};
            f.dispatchEvent(new Event(f.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
        })()`);
    }
    await settled();
}

const textOf = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
const click = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).click()`);
const DEFAULTS = { e: '1e-6', h: '0.001', uoo: '1000', x: '7', y: '1', search: 'golden' };

// The landmarks in view that the close-up hides: their labels.
const hiddenLandmarks = () =>
    evaluate(`(() => {
        const box = window.explorer.closeUpBox();
        const plane = document.getElementById('plane').getBoundingClientRect();
        if (!box) return '';
        return window.explorer.problem().landmarks.filter((m) => {
            const [cx, cy] = window.explorer.clientPoint(m.x, m.y);
            const [x, y] = [cx - plane.left, cy - plane.top];
            const inView = x >= 0 && y >= 0 && x <= plane.width && y <= plane.height;
            return inView && x >= box.x && x <= box.x + box.side && y >= box.y && y <= box.y + box.side;
        }).map((m) => m.text).join(', ');
    })()`);

// The file a download button hands over, once it has.
async function downloadOf(id) {
    const before = await evaluate('window.explorer.downloaded().count');
    await click(id);
    for (let i = 0; i < 6000 && (await evaluate('window.explorer.downloaded().count')) === before; ++i) await sleep(20);
    return evaluate('window.explorer.downloaded().text');
}

// The page against descent for one parameter set: the result line, and the
// program's message where it writes one, said once.
async function againstDescent(p, what) {
    await enter({ e: p.e, h: p.h, uoo: p.uoo, x: p.x, y: p.y, search: 'golden' });
    const native = descent(opt.descent, p);
    same(await textOf('result'), native.result, `${what}: the result line is descent's`);
    if (native.stderr) {
        const ending = await textOf('ending');
        check(ending.split(native.stderr).length === 2, `${what}: the page says descent's message once`, `  page:    ${ending}\n  descent: ${native.stderr}`);
        check(!/Stopped by a limit|Ended on an arithmetic fault|Repeats a cycle/.test(ending), `${what}: and no second wording of it`, `  page: ${ending}`);
    }
}

// ---- The runs of the README and random ones, against descent

await browser.size(1280, 900);
await open();
same(await textOf('result'), descent(opt.descent, { e: '0.000001', h: '0.001', uoo: '1000', x: '7', y: '1' }).result, 'the default view shows the default run');
await shot('default');

const readme = [
    { e: '0.000001', h: '0.001', uoo: '1000', x: '0', y: '0' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0.000001', y: '0' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0.00000001', y: '0' },
    { e: '1e-6', h: '0.000001', uoo: '100', x: '0.5', y: '0.3' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0', y: '0' },
    { e: '1e-6', h: '1e-9', uoo: '1000', x: '1e-6', y: '0' },
    { e: '4e-16', h: '0.001', uoo: '1000', x: '7', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1e-400', x: '7', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1000', x: '1e200', y: '1' },
    { e: '1e-6', h: '1e100', uoo: '1e300', x: '1', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1.5', x: '7', y: '1' },
    // Jn overflows at a start whose gradient is finite: descent reports it at once.
    { e: '1e-6', h: '0.001', uoo: '1e308', x: '1e100', y: '-1e100' },
];
for (const p of readme) await againstDescent(p, `README run ${Object.values(p).join(' ')}`);

const random = seeded(40);
const between = (lo, hi) => lo + (hi - lo) * random();
const text = (v) => String(Number(v.toPrecision(6)));
for (let i = 0; i < 40; ++i) {
    const p = {
        e: text(10 ** between(-9, -2)),
        h: text(10 ** between(-4, -1)),
        uoo: text(10 ** between(0.3, 4)),
        x: text(between(-6, 8)),
        y: text(between(-4, 6)),
    };
    await againstDescent(p, `random set ${i + 1} (${Object.values(p).join(' ')})`);
}

// A start of -0 is not the start 0: typed after 0, it runs again, as descent runs it.
await enter({ ...DEFAULTS, x: '0', y: '0.5' });
await enter({ x: '-0' });
same(await evaluate('Object.is(window.explorer.params().x, -0)'), true, '-0 typed after 0 runs again');
same(await textOf('result'), descent(opt.descent, { ...DEFAULTS, x: '-0', y: '0.5' }).result, 'the run from -0 is descent\'s');

// A run that takes a few frames is drawn once, with its result: the page
// neither flashes the empty path of a run going on nor draws twice.
{
    const slow = encodeURIComponent('(x-1)^2 + (y-2)^2 + 0*sin(1e9*x)');
    await open(`#e=1e-6&h=1e-5&uoo=1000&u0=7,1&f=${slow}`);
    const before = await evaluate('window.explorer.drawn()');
    await enter({ x: '7.5' });
    const after = await evaluate('window.explorer.drawn()');
    const took = (await evaluate('window.explorer.phases()')).run;
    // A run longer than the wait reports its progress, which is drawn.
    if (took > 20 && took < 90) same(after.plane - before.plane, 1, `a run of ${took.toFixed(0)} ms is drawn once`);
    else console.log(`# the run took ${took.toFixed(0)} ms, outside 20 to 90 ms: its frames are not counted`);
    await open();
}

// ---- The files: descent-plot's, byte for byte

const plotArgs = (p) => ['--e', p.e, '--h', p.h, '--uoo', p.uoo, '--u0', `${p.x},${p.y}`, '--search', p.search];
for (const p of [
    DEFAULTS,
    { ...DEFAULTS, search: 'dichotomy' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0.000001', y: '0', search: 'dichotomy' },
    { e: '1e-7', h: '0.002', uoo: '80', x: '-2.5', y: '3', search: 'dichotomy' },
    { e: '1e-6', h: '0.001', uoo: '1000', x: '1e200', y: '1', search: 'golden' },
]) {
    await enter(p);
    const native = plotFiles(opt.plot, plotArgs(p));
    const what = plotArgs(p).join(' ');
    same(await downloadOf('download-csv'), native.csv, `${what}: the page's CSV is descent-plot's`);
    same(await downloadOf('download-svg'), native.svg, `${what}: the page's SVG is descent-plot's`);
}

// ---- The long runs: bounded memory, a free main thread, descent's ending

// The page's heap, the memory of the worker that runs (which it reports as
// it goes) and of the idle workers, in bytes.
async function memoryNow() {
    const m = await browser.memory();
    const running = await evaluate('(() => { const s = window.explorer.streaming(); return s && s.progress ? s.progress.memory : 0; })()');
    return m.page + running + m.workers.reduce((sum, w) => sum + (w.busy ? 0 : w.heap + w.wasm), 0);
}

const LIMIT = 100e6;
for (const [name, p] of [
    ['e = 1e-300 from (0, 0.5)', { e: '1e-300', h: '0.001', uoo: '1000', x: '0', y: '0.5', search: 'golden' }],
    ['the saddle oscillation', { e: '1e-8', h: '0.025', uoo: '10', x: '0', y: '1', search: 'golden' }],
]) {
    await evaluate(PROBE);
    await enter({ ...p, x: '0.25' });
    await evaluate(PROBE);
    await evaluate(`(() => { const f = document.getElementById('x'); f.value = ${JSON.stringify(p.x)}; f.dispatchEvent(new Event('input', { bubbles: true })); })()`);
    let peak = 0;
    let samples = 0;
    let downloadAsked = false;
    while (await evaluate('window.explorer.streaming() !== null')) {
        peak = Math.max(peak, await memoryNow());
        ++samples;
        if (!downloadAsked && samples === 2) {
            // A download asked for during the run waits for its end, and the page goes on meanwhile.
            downloadAsked = true;
            await evaluate("window.explorer.downloadsBefore = window.explorer.downloaded().count; document.getElementById('download-svg').click()");
            check((await textOf('download-note')).includes('when the run ends'), `${name}: a download during the run says it waits for the end`);
            await shot(`running-${name.split(' ')[0].replace(/\W/g, '')}`);
        }
        await sleep(1000);
    }
    await settled();
    peak = Math.max(peak, await memoryNow());
    check(peak < LIMIT, `${name}: the page's memory stays below 100 MB`, `  peak: ${(peak / 1e6).toFixed(1)} MB`);
    console.log(`${name}: peak memory ${(peak / 1e6).toFixed(1)} MB over ${samples} samples`);
    const native = descent(opt.descent, p);
    const ending = await textOf('ending');
    check(ending.includes(native.stderr), `${name}: it ends as descent ends it`, `  page:    ${ending}\n  descent: ${native.stderr}`);
    same(await textOf('result'), native.result, `${name}: no result line, as descent prints none`);
    for (let i = 0; i < 3000 && (await evaluate('window.explorer.downloaded().count === window.explorer.downloadsBefore')); ++i) await sleep(20);
    const svg = await evaluate('window.explorer.downloaded().text');
    same(svg, plotFiles(opt.plot, plotArgs(p), false).svg, `${name}: the figure downloaded after the run is descent-plot's`);
    const probe = await evaluate('window.probe');
    same(probe.long, 0, `${name}: no long task on the main thread`);
    console.log(`${name}: the main thread's longest gap between tasks ${probe.max.toFixed(1)} ms`);
    await shot(`long-${name.split(' ')[0].replace(/\W/g, '')}`);
}
same(await textOf('thinned') !== '', true, 'a long path says that the page keeps what its figure draws');
await downloadOf('download-csv');
check((await textOf('download-note')).startsWith('This trace has more rows than the page keeps; descent-plot writes it whole: descent-plot --e 1e-8'), 'a long trace points at descent-plot for its CSV');

// ---- Values and messages

await enter(DEFAULTS);
for (const [id, value, field] of [
    ['e', '0', 'e'],
    ['h', '-0.5', 'h'],
    ['uoo', '1e400', 'uoo'],
    ['x', 'nan', 'x'],
    ['x', '-nan', 'x'],
]) {
    await enter({ [id]: value });
    const native = descent(opt.descent, { ...DEFAULTS, [field]: value });
    same(await textOf(`${id}-message`), native.stderr, `${id} = ${value}: the field shows descent's refusal`);
    same(await evaluate(`document.getElementById('${id}').getAttribute('aria-invalid')`), 'true', `${id} = ${value}: marked`);
    same(await textOf('result'), '', `${id} = ${value}: nothing runs`);
    await enter({ [id]: DEFAULTS[id] });
}
// A text that is not one number: the message says what descent's dialogue would read.
const echo = (e) => dialogue(opt.descent, `${e}\n0.001\n1000\n7\n1\n`);
await enter({ e: '1.5.3' });
same(await textOf('e-message'), "'1.5.3' is not one number: descent reads 1.5 and leaves '.3' for the next prompt", '1.5.3 is refused with how descent reads it');
check(/Threshold: e=1\.500000\nStep of scan: h=0\.300000\n/.test(echo('1.5.3')), 'descent does read 1.5 and then .3 for h');
await enter({ e: 'one' });
same(await textOf('e-message'), "'one' is not a number: descent reads none from it and leaves 'one' for the next prompt", 'a word is refused with how descent reads it');
check(/Threshold: e=0\.000001\n/.test(echo('one')), 'descent does keep its e for a word');
const long = '1'.repeat(60) + 'x';
await enter({ e: long });
const longMessage = await textOf('e-message');
check(longMessage.includes('…') && longMessage.length < 140, 'a long value is shown shortened', `  ${longMessage}`);
await enter({ e: ' 1e-7  ' });
same(await evaluate('window.explorer.params().e'), 1e-7, 'spaces round a value go, as in descent\'s dialogue');
same(await textOf('e-message'), '', 'and nothing is marked');
await enter(DEFAULTS);

// Numbers as their shortest round-trip text: every number of the iteration's words reads back the same.
const words = await textOf('iteration-text');
const numbers = words.match(/-?\d+\.\d{6,}(?:e[-+]?\d+)?/g) ?? [];
check(numbers.length > 3 && numbers.every((t) => String(Number(t)).replace(/^0\./, '.').replace(/^-0\./, '-.').length <= t.replace(/^0\./, '.').replace(/^-0\./, '-.').length), 'the numbers shown are their shortest texts', words);

// ---- The hash: one way in, on load and on change alike

// The checks of a link, on a fresh load and as a change of the hash of
// the open page.
async function linkChecks(hash, what, checks) {
    await open(hash);
    await checks();
    await open();
    await evaluate(`location.hash = ${JSON.stringify(hash)}`);
    await sleep(50);
    await settled();
    await checks();
    console.log(`hash: ${what}`);
}
for (const [hash, what, checks] of [
    ['#e=1e-7&h=0.002&uoo=80&u0=-2.5,3&search=dichotomy&it=3', 'a link opens its state', async () => {
        same(await evaluate("document.getElementById('e').value + ' ' + document.getElementById('search').value"), '1e-7 dichotomy', 'a link opens its fields');
        same(await evaluate('window.explorer.state().it'), 3, 'a link opens its iteration');
    }],
    ['#it=100000', '`it` past N', async () => {
        const n = await evaluate('window.explorer.trace().iterations');
        same(await evaluate('window.explorer.state().it'), n, '`it` past N is clamped to N');
        check((await evaluate('location.hash')).endsWith(`it=${n}`), 'and written back', await evaluate('location.hash'));
    }],
    ['#it=0', '`it` of 0', async () => {
        same(await evaluate('window.explorer.state().it'), 1, '`it` of 0 is clamped to 1');
        check(!(await evaluate('location.hash')).includes('it='), 'and written back', await evaluate('location.hash'));
    }],
    ['#e=%zz&h=0.001', 'a bad %-escape', async () => {
        same(await textOf('e-message'), 'The link\'s value “%zz” has a bad %-escape.', 'a bad %-escape is refused at its field');
        same(await evaluate("document.getElementById('e').value"), '%zz', 'and shown as it came');
        same(await textOf('result'), '', 'and nothing runs');
    }],
    ['#e=%201e-7%20', 'spaces in the link', async () => {
        same(await evaluate('window.explorer.params().e'), 1e-7, 'spaces round a value of the link read as in the field');
    }],
    ['#u0=1%2C5,1', 'a comma inside x', async () => {
        same(await evaluate("document.getElementById('x').value"), '1,5', 'an escaped comma stays inside x');
    }],
    ['#view=abc&speed=7', 'parts that cannot be read', async () => {
        const m = await textOf('link-message');
        check(m.includes('“view=abc”') && m.includes('“speed=7”'), 'the link\'s parts that cannot be read are said to be', m);
    }],
]) await linkChecks(hash, what, checks);
await open();
await enter({ x: '1,5' });
check((await evaluate('location.hash')).includes('u0=1%2C5,1'), 'a typed x of 1,5 keeps its comma inside x in the hash', await evaluate('location.hash'));
// Changes typed faster than the hash is written: it ends with the last.
await evaluate(`(() => {
    const f = document.getElementById('x');
    for (const v of ['7.1', '7.2', '7.3', '7.4', '7.5']) {
        f.value = v;
        f.dispatchEvent(new Event('input', { bubbles: true }));
    }
})()`);
await settled();
check((await evaluate('location.hash')).includes('u0=7.5,1'), 'changes typed in a row leave the last in the hash', await evaluate('location.hash'));
await enter({ x: '7' });

// ---- A worker that breaks is replaced, and said to be

for (const [how, what] of [
    ['throw', 'a request that fails'],
    ['uncaught', 'an error outside a request'],
    ['run', 'a run that fails'],
]) {
    await evaluate(`window.explorer.breakWorker(${JSON.stringify(how)})`);
    await sleep(100);
    if (how === 'run') await enter({ e: '2e-6' });
    await settled();
    check((await textOf('worker-message')).includes('failed') || (await textOf('ending')).includes('failed'), `${what}: the page says the worker failed`);
    await enter({ e: '3e-6' });
    same(await textOf('result'), descent(opt.descent, { ...DEFAULTS, e: '3e-6' }).result, `${what}: a fresh worker runs the next change`);
    await enter(DEFAULTS);
}

// ---- The fault view: inf as the page says it, and no rise of infinite values

await enter({ uoo: '1e308', x: '1e100', y: '-1e100' });
const faultCaption = await evaluate("document.getElementById('line').getAttribute('aria-description')");
check(/stops at a fault: J is inf at alf = /.test(faultCaption) && !faultCaption.includes('where J rises'), 'the fault view says inf and no rise', faultCaption);
await shot('fault');
await enter(DEFAULTS);

// ---- The keyboard, the passes, two test points closer than a pixel

await evaluate("document.getElementById('plane').focus()");
await browser.key('ArrowRight', 'ArrowRight', 39);
await settled();
same(await evaluate('window.explorer.state().it'), 2, 'the right arrow goes to the next iteration');
await evaluate("document.getElementById('line').focus()");
for (let i = 0; i < 4; ++i) await browser.key('ArrowRight', 'ArrowRight', 39);
same(await evaluate('window.explorer.cut()'), 4, 'the right arrow on the line plot goes to the next pass');
const detail = await evaluate('(() => { const d = window.explorer.detail(); return { scan: d.scan.length / 2, total: d.scanTotal, step: d.step, angle: d.angle }; })()');
const csv = plotFiles(opt.plot, plotArgs(DEFAULTS)).csv.trimEnd().split('\n').map((l) => l.split(','));
same(detail.step, Number(csv[3][6]), 'the search of iteration 2 hands back its alp');
check(detail.scan === detail.total && detail.scan > 2, 'a short scan shows every scan point');
// The turn from move 2 to move 3, from descent-plot's gradients of both.
const [g2, g3] = [csv[3], csv[4]].map((r) => [Number(r[4]), Number(r[5])]);
const turn = (Math.acos((g2[0] * g3[0] + g2[1] * g3[1]) / (Math.hypot(...g2) * Math.hypot(...g3))) * 180) / Math.PI;
check(Math.abs(detail.angle - turn) < 1e-6, 'the zigzag\'s angle is the turn between the gradients', `  page ${detail.angle}, from the CSV ${turn}`);
check((await textOf('zigzag')).includes(`${detail.angle}°`) && (await textOf('zigzag')).includes('perpendicular'), 'the angle is read out with why');
await shot('line-search');
await enter({ search: 'dichotomy' });
check((await evaluate("document.getElementById('line').getAttribute('aria-description')")).includes('drawn apart'), 'two test points closer than a pixel are drawn apart');
await shot('drawn-apart');
await enter(DEFAULTS);

// ---- Play

await evaluate("document.getElementById('play-speed').value = '60'; document.getElementById('play-speed').dispatchEvent(new Event('change'))");
await click('play-toggle');
await sleep(300);
const playing = await evaluate('window.explorer.state().it');
check(playing > 1, 'play moves on through the iterations', `  at ${playing}`);
await shot('playing');
for (let i = 0; i < 300 && (await textOf('play-toggle')) !== 'Play'; ++i) await sleep(20);
same(await evaluate('window.explorer.state().it'), await evaluate('window.explorer.trace().iterations'), 'play stops at the last iteration');
await click('play-back');
await settled();
same(await evaluate('window.explorer.state().it'), (await evaluate('window.explorer.trace().iterations')) - 1, 'a step back');
check((await evaluate('location.hash')).includes('speed=60'), 'the speed is in the hash');

// ---- Pinned runs

await open();
await click('pin');
await enter({ e: '1e-3' });
await click('pin');
await enter({ search: 'dichotomy', e: '1e-6' });
await settled();
const pinnedHash = await evaluate('location.hash');
same((pinnedHash.match(/pin=/g) || []).length, 2, 'two pins, both in the hash');
const legend = await textOf('pin-list');
check(legend.includes('e=1e-6 h=0.001 Uoo=1000 u0=(7, 1) golden section') && legend.includes('e=1e-3 h=0.001'), 'each pin with its parameters in the legend', legend);
await shot('pins');
await open(pinnedHash);
same(await evaluate("document.querySelectorAll('#pin-list tbody tr').length"), 3, 'a link opens its pins beside the run');
check((await textOf('pin-list')).includes(String(descent(opt.descent, { ...DEFAULTS, e: '1e-3' }).result.match(/(\d+) iteration/)[1])), 'a pin shows its N');

// ---- The map: descent-map's cells, and a click on one starts there

await open();
await evaluate("document.getElementById('map-size').value = '64'; document.getElementById('map-size').dispatchEvent(new Event('change'))");
await click('map-switch');
await sleep(150);
await shot('map-computing');
for (let i = 0; i < 6000 && !(await evaluate('window.explorer.mapComplete()')); ++i) await sleep(20);
check(await evaluate('window.explorer.mapComplete()'), 'the map is complete');
const win = await evaluate('window.explorer.mapWindow()');
const num = (v) => String(v);
const cells = mapCells(opt.map, ['--x', `${num(win.x0)},${num(win.x1)}`, '--y', `${num(win.y0)},${num(win.y1)}`, '--size', '64,64']);
let rowsAlike = 0;
for (let row = 0; row < 64; ++row) {
    const mine = await evaluate(`window.explorer.mapRow(${row})`);
    const theirs = cells.filter((c) => c.row === row);
    if (JSON.stringify(mine.n) === JSON.stringify(theirs.map((c) => c.N))) ++rowsAlike;
    if (row === 40) same(Math.max(...mine.n), Math.max(...theirs.map((c) => c.N)), 'a row\'s largest N is descent-map\'s');
}
same(rowsAlike, 64, 'every row of the map has descent-map\'s N');
await shot('map');
const [row, col] = [40, 20];
const cell = cells.find((c) => c.row === row && c.col === col);
const [cx, cy] = await evaluate(`window.explorer.clientPoint(${cell.x0}, ${cell.y0})`);
await browser.click(cx, cy);
await settled();
const started = await evaluate('window.explorer.params()');
same(JSON.stringify([started.x, started.y]), JSON.stringify([cell.x0, cell.y0]), 'a click on a cell starts at descent-map\'s start of that cell');
check((await evaluate('location.hash')).includes('map=1') && (await evaluate('location.hash')).includes('mapsize=64'), 'the map and its size are in the hash');

// ---- The function: typed in, picked from the classics, refused, in the hash

const fnArgs = (f, g) => ['--function', f, ...(g ? ['--gradient', g] : [])];
const fnRandom = seeded(22);
const fnBetween = (lo, hi) => lo + (hi - lo) * fnRandom();
await open();
// Functions of the exact operations: the result line is descent's, bit for bit, and nothing is said to differ.
for (const [f, g] of [
    ['x^2 + 10*y^2', ''],
    ['x^2 + 10*y^2', '2*x; 20*y'],
    ['(1 - x)^2 + 100*(y - x^2)^2', ''],
    ['abs(x - 1)^3 + 2*abs(y)^3 + (x*y)^2/4', ''],
    ['sqrt(1 + x^2 + y^2) - 1/(1 + x^-2 + y^2)', ''],
    ['(x^2 + y - 11)^2 + (x + y^2 - 7)^2', ''],
    ['(y - x^2)^2 + (1 - x^2)^2', '-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2'],
]) {
    for (let i = 0; i < 3; ++i) {
        const p = {
            e: text(10 ** fnBetween(-8, -4)),
            h: text(10 ** fnBetween(-3.5, -1.5)),
            uoo: text(10 ** fnBetween(1, 3)),
            x: text(fnBetween(-4, 6)),
            y: text(fnBetween(-3, 5)),
        };
        await enter({ function: f, gradient: g, ...p });
        const native = descent(opt.descent, p, fnArgs(f, g));
        same(await textOf('result'), native.result, `${f} ${g ? `(${g}) ` : ''}from ${p.x}, ${p.y}: the result line is descent's`);
        same(await textOf('result-note'), '', `${f}: nothing is said to differ`);
    }
}
await shot('typed');
// A function of the C library: the page says its result may differ, next to the result line.
await enter({ ...DEFAULTS, function: 'exp(x/4) + (y - sin(x))^2 - x', gradient: '', uoo: '100', x: '2', y: '2' });
const libraryNote = await textOf('result-note');
check(/calls exp, sin and cos\b.*may differ/.test(libraryNote), 'a function of the C library is said to be able to differ from descent', `  ${libraryNote}`);
console.log(`exp(x/4) + (y - sin(x))^2 - x: the page ${(await textOf('result')) === descent(opt.descent, { ...DEFAULTS, uoo: '100', x: '2', y: '2' }, fnArgs('exp(x/4) + (y - sin(x))^2 - x', '')).result ? 'gives' : 'does not give'} descent's result line`);

// A classic from the menu: its name in the box, its formula in the title,
// its landmarks on the plane, its window as the view.
await enter({ ...DEFAULTS, function: 'jn', gradient: '' });
await enter({ classic: 'himmelblau' });
same(await evaluate("document.getElementById('function').value + '|' + document.getElementById('gradient').value"), 'himmelblau|', 'a classic picked puts its name in the box');
same(await textOf('result'), descent(opt.descent, DEFAULTS, fnArgs('himmelblau', '')).result, 'himmelblau: the result line is descent\'s');
check((await textOf('formula')).replace(/\u00a0/g, ' ').startsWith('himmelblau, f(x, y) = (x² + y − 11)²'), 'the title shows the classic\'s formula', await textOf('formula'));
check((await textOf('function-formula')).includes('f(x, y) = (x^2 + y - 11)^2 + (x + y^2 - 7)^2'), 'the formula is shown as the library prints it', await textOf('function-formula'));
same(await evaluate('window.explorer.problem().landmarks.length'), 9, 'himmelblau has its nine landmarks');
check((await textOf('plane-legend')).replace(/\u00a0/g, ' ').includes('✕ minima, ◆ saddles, ▲ maximum'), 'the legend names the kinds of its landmarks', await textOf('plane-legend'));
const classicView = await evaluate('window.explorer.view()');
const classicWindow = await evaluate('window.explorer.planeWindow()');
check(classicWindow.x0 <= -5 && classicWindow.x1 >= 7 && classicWindow.y0 <= -5 && classicWindow.y1 >= 5, 'the view holds the classic\'s window and the start', JSON.stringify(classicView));
check((await evaluate('location.hash')).includes('f=himmelblau'), 'the hash names the classic', await evaluate('location.hash'));
await shot('classic');

// A bad expression: descent's message and its column, and nothing else changes.
const before = { result: await textOf('result'), title: await textOf('formula'), described: await textOf('function-formula'), params: await evaluate('window.explorer.params()') };
for (const [f, g, part, column, marked] of [
    ['x^2 + 3**y', '', 'function', 9, '*'],
    ['x^2 + (y', '', 'function', 9, ' '],
    ['x^2', '2*x; 3*', 'gradient', 8, ' '],
    ['2x', '', 'function', 2, 'x'],
]) {
    // The text at fault typed last, so that no good function comes between.
    await enter(part === 'function' ? { function: f, gradient: g } : { gradient: g, function: f });
    const native = descent(opt.descent, DEFAULTS, fnArgs(f, g));
    const message = await textOf(`${part}-message`);
    check(native.status === 1 && message.startsWith(native.stderr), `${f} ${g}: the ${part} shows descent's message`, `  page:    ${message}\n  descent: ${native.stderr}`);
    same(await evaluate(`(() => { const m = document.querySelector('#${part}-message mark'); return m ? m.parentElement.dataset.column + ':' + m.textContent : ''; })()`), `${column}:${marked}`, `${f} ${g}: the byte at column ${column} is marked`);
    same(await evaluate(`document.getElementById('${part}').getAttribute('aria-invalid')`), 'true', `${f} ${g}: the ${part} box is marked`);
    same(await textOf('result'), before.result, `${f} ${g}: the last good run stays shown`);
    same(await textOf('formula'), before.title, `${f} ${g}: the title stays the function descended`);
    same(await textOf('function-formula'), before.described, `${f} ${g}: the formula beside the boxes stays the function descended`);
    same(await evaluate(`(() => { const c = document.querySelector('#${part}-message .excerpt'); return c.scrollHeight <= c.clientHeight; })()`), true, `${f} ${g}: the excerpt fits without a scroll bar`);
    same(JSON.stringify(await evaluate('window.explorer.params()')), JSON.stringify(before.params), `${f} ${g}: nothing runs`);
    if (part === 'function' && column === 9 && marked === '*') await shot('bad-expression');
}
// A field changed meanwhile runs on the function descended.
await enter({ e: '1e-7' });
same(await textOf('result'), descent(opt.descent, { ...DEFAULTS, e: '1e-7' }, fnArgs('himmelblau', '')).result, 'a field changed beside a bad expression runs on the last good function');
await enter({ function: 'himmelblau', gradient: '', e: DEFAULTS.e });
same(await textOf('function-message'), '', 'a function fixed is no longer marked');

// The hash: f= and g=, on load and on change alike; what cannot be read is refused at the box.
for (const [hash, what, checks] of [
    ['#e=1e-6&h=0.001&uoo=100&u0=5,1&search=golden&f=x%5E2%20%2B%2010*y%5E2&g=2*x%3B%2020*y', 'a function and its gradient', async () => {
        same(await evaluate("document.getElementById('function').value + '|' + document.getElementById('gradient').value"), 'x^2 + 10*y^2|2*x; 20*y', 'the link opens the function and its gradient');
        same(await textOf('result'), descent(opt.descent, { ...DEFAULTS, uoo: '100', x: '5' }, fnArgs('x^2 + 10*y^2', '2*x; 20*y')).result, 'the link\'s run is descent\'s');
        same(await evaluate("document.getElementById('classic').value"), '', 'the menu says the function is typed in');
    }],
    ['#f=rosenbrock&u0=-1.2,1&uoo=100', 'a classic', async () => {
        same(await evaluate("document.getElementById('classic').value"), 'rosenbrock', 'the menu shows the classic of the link');
        same(await textOf('result'), descent(opt.descent, { ...DEFAULTS, uoo: '100', x: '-1.2', y: '1' }, fnArgs('rosenbrock', '')).result, 'the link\'s classic runs as descent runs it');
    }],
    ['#f=%zz', 'a bad %-escape in f', async () => {
        same(await textOf('function-message'), 'The link\'s value “%zz” has a bad %-escape.', 'a bad %-escape in f is refused at the box');
        same(await evaluate("document.getElementById('function').value"), '%zz', 'and shown as it came');
    }],
    ['#f=x%5E2%20%2B%203**y', 'an expression that cannot be read', async () => {
        check((await textOf('function-message')).startsWith('descent: --function: at column 9: expected'), 'the link\'s bad expression is marked with descent\'s message', await textOf('function-message'));
        check((await textOf('result')) !== '', 'and the page descends on the function it has');
    }],
    ['#f=x%5E2&g=2*x', 'a gradient that cannot be read', async () => {
        same(await textOf('gradient-message'), descent(opt.descent, DEFAULTS, fnArgs('x^2', '2*x')).stderr, 'the link\'s bad gradient is marked with descent\'s message');
        same(await evaluate("document.getElementById('gradient').getAttribute('aria-invalid')"), 'true', 'and its box is marked');
    }],
]) await linkChecks(hash, what, checks);
await open();
await enter({ function: 'x^2 + 10*y^2', gradient: '2*x; 20*y' });
check((await evaluate('location.hash')).endsWith('&f=x%5E2%20%2B%2010*y%5E2&g=2*x%3B%2020*y'), 'the typed function and its gradient are in the hash', await evaluate('location.hash'));

// descent-plot's files of a typed function and of a classic, byte for byte.
for (const [f, g, p] of [
    ['x^2 + 10*y^2', '2*x; 20*y', { ...DEFAULTS, uoo: '100', x: '5' }],
    ['himmelblau', '', DEFAULTS],
]) {
    await enter({ function: f, gradient: g, ...p });
    const native = plotFiles(opt.plot, [...fnArgs(f, g), ...plotArgs(p)]);
    same(await downloadOf('download-csv'), native.csv, `${f}: the page's CSV is descent-plot's`);
    same(await downloadOf('download-svg'), native.svg, `${f}: the page's SVG is descent-plot's`);
}

// himmelblau's map: descent-map's cells, and its four basins.
await open('#f=himmelblau&map=1&mapsize=64');
for (let i = 0; i < 6000 && !(await evaluate('window.explorer.mapComplete()')); ++i) await sleep(20);
check(await evaluate('window.explorer.mapComplete()'), 'himmelblau\'s map is complete');
const hwin = await evaluate('window.explorer.mapWindow()');
const hcells = mapCells(opt.map, ['--function', 'himmelblau', '--x', `${hwin.x0},${hwin.x1}`, '--y', `${hwin.y0},${hwin.y1}`, '--size', '64,64']);
let hrows = 0;
for (let row = 0; row < 64; ++row) {
    const mine = await evaluate(`window.explorer.mapRow(${row})`);
    if (JSON.stringify(mine.n) === JSON.stringify(hcells.filter((c) => c.row === row).map((c) => c.N))) ++hrows;
}
same(hrows, 64, 'every row of himmelblau\'s map has descent-map\'s N');
const basins = await textOf('plane-legend');
check(['minimum (3, 2)', 'minimum (-2.81, 3.13)', 'minimum (-3.78, -3.28)', 'minimum (3.58, -1.85)'].every((m) => basins.includes(m)), 'the map\'s legend names himmelblau\'s four basins', basins);
same(await hiddenLandmarks(), '', 'the close-up hides none of himmelblau\'s landmarks on its map');
await shot('map-himmelblau');
// The map off, on and off again: the legend is the contours' whenever it is
// off, though it showed the same text before the map's.
for (const on of [false, true, false]) {
    await click('map-switch');
    const wanted = on ? 'descent-map\'s hues' : 'Contours of himmelblau';
    for (let i = 0; i < 300 && !(await textOf('plane-legend')).startsWith(wanted); ++i) await sleep(20);
    const legend = await textOf('plane-legend');
    check(legend.startsWith(wanted), `with the map ${on ? 'on' : 'off'} the legend is the ${on ? 'map\'s' : 'contours\''}`, legend);
}

// ---- The layout at a phone's, a laptop's and a wide screen's width

for (const [width, height] of [
    [390, 844],
    [1280, 900],
    [1920, 1080],
]) {
    await browser.size(width, height, width < 600);
    await open('#e=1e-6&h=0.001&uoo=1000&u0=7,1&search=golden&it=2');
    const at = `at ${width} px`;
    same(await evaluate('document.documentElement.scrollWidth <= innerWidth'), true, `${at}: nothing is wider than the screen`);
    same(await evaluate("(() => { const s = document.getElementById('search'); return s.scrollWidth <= s.clientWidth + 1 && s.getBoundingClientRect().right <= innerWidth; })()"), true, `${at}: the search select is not clipped`);
    same(await evaluate("(() => { const f = document.getElementById('formula'); return f.getBoundingClientRect().height < 2 * parseFloat(getComputedStyle(f).fontSize); })()"), true, `${at}: the title's formula is on one line`);
    same(await evaluate("(() => { const tops = [...document.querySelectorAll('#play .group:first-child button, #previous-cut, #next-cut')].map((b) => Math.round(b.getBoundingClientRect().top)); return new Set(tops.slice(0, 5)).size === 1 && tops[5] === tops[6]; })()"), true, `${at}: the play and pass buttons keep to their lines`);
    same(await evaluate("[...document.querySelectorAll('.number')].filter((n) => n.getClientRects().length > 1).map((n) => n.textContent).join(' ')"), '', `${at}: no number wraps inside itself`);
    same(await evaluate("['classic', 'function', 'gradient'].every((id) => { const r = document.getElementById(id).getBoundingClientRect(); return r.width > 0 && r.right <= innerWidth; })"), true, `${at}: the function's menu and boxes are in view`);
    for (const id of ['explain', 'play', 'convergence', 'colourbar', 'pin'])
        same(await evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect(); return r.width > 0 && r.height > 0; })()`), true, `${at}: #${id} is there`);
    await shot(`layout-${width}`, width < 600);
    await open('#f=himmelblau&u0=1,-1&it=2');
    same(await hiddenLandmarks(), '', `${at}: the close-up hides none of himmelblau's landmarks`);
    check((await evaluate("document.getElementById('formula').textContent")).startsWith('himmelblau, f(x,\u00a0y) = '), `${at}: the title keeps f(x, y) whole`);
    await shot(`layout-${width}-himmelblau`, width < 600);
}
await browser.size(1280, 900);
await open('#map=1&mapsize=128');
same(await evaluate("(() => { const r = document.getElementById('plane-legend').getBoundingClientRect(); return r.bottom <= innerHeight; })()"), true, 'at 1280 px the map\'s legend is in view');

same([...new Set(browser.errors)].slice(0, 5).join('\n'), '', 'the page raised no error');
await browser.close();
finish();
