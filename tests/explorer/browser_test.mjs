// The explorer page in headless chromium, opened from file://: its result
// line is descent's for the README's runs and for 40 seeded random
// parameter sets, and descent-plot's with the dichotomy; a value descent
// refuses is marked with descent's message; a click on the map starts a
// descent at that cell's centre; the keyboard steps through the iterations;
// and it fits a phone's width. It saves screenshots of the default view, a
// map and an iteration's line search.
// Usage: node browser_test.mjs --page index.html --descent descent --plot descent-plot --shots DIR
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { findChromium, launch } from './chromium.mjs';
import { check, same, finish, cannotRun, options, descent, seeded } from './report.mjs';

const opt = options();
const chromium = findChromium();
if (!chromium) cannotRun('chromium is not on PATH');
if (!opt.page || !fs.existsSync(opt.page)) cannotRun('the explorer page is not built (emscripten is missing)');
fs.mkdirSync(opt.shots, { recursive: true });

const browser = await launch(chromium);
const { evaluate } = browser;
const pageUrl = pathToFileURL(path.resolve(opt.page)).href;

// Opens the page and waits until it has loaded its module and shown its run;
// while the page loads, its document may not be there to ask yet.
async function open(hash = '') {
    await browser.open(pageUrl + hash);
    const ready = () => evaluate("document.body !== null && document.body.dataset.ready === 'true'").catch(() => false);
    for (let i = 0; i < 1500 && !(await ready()); ++i) await new Promise((r) => setTimeout(r, 20));
    await evaluate('window.explorer.settled()');
}

// Types the texts into the fields as a reader would, then waits for the page.
async function enter(fields) {
    for (const [id, value] of Object.entries(fields)) {
        await evaluate(`(() => {
            const f = document.getElementById(${JSON.stringify(id)});
            f.value = ${JSON.stringify(value)};
            f.dispatchEvent(new Event(f.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
        })()`);
    }
    await evaluate('window.explorer.settled()');
}

const textOf = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);

// The page against descent for one parameter set: the result line, and the
// program's message where it writes one.
async function againstDescent(p, what) {
    await enter({ e: p.e, h: p.h, uoo: p.uoo, x: p.x, y: p.y, search: 'golden' });
    const native = descent(opt.descent, p);
    same(await textOf('result'), native.result, `${what}: the result line is descent's`);
    if (native.status !== 0 || native.stderr) {
        const ending = await textOf('ending');
        check(ending.includes(native.stderr), `${what}: the page shows descent's message`,
            `  page:    ${ending}\n  descent: ${native.stderr}`);
    }
}

await browser.size(1280, 800);
await open();
same(await textOf('result'), descent(opt.descent, { e: '0.000001', h: '0.001', uoo: '1000', x: '7', y: '1' }).result,
    'the default view shows the default run');
await browser.screenshot(path.join(opt.shots, 'explorer-default.png'));

// The README's runs: the session, the default, the workloads of its table,
// the fine step, a cycle, a threshold that ends by itself, an area of radius
// 0, a fault, and a stop.
const readme = [
    { e: '0.000001', h: '0.001', uoo: '1000', x: '0', y: '0' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0.000001', y: '0' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0.00000001', y: '0' },
    { e: '1e-6', h: '0.000001', uoo: '100', x: '0.5', y: '0.3' },
    { e: '1e-6', h: '0.00001', uoo: '1000', x: '0', y: '0' },
    { e: '1e-6', h: '1e-9', uoo: '1000', x: '1e-6', y: '0' },
    { e: '1e-300', h: '0.001', uoo: '1000', x: '7', y: '1' },
    { e: '4e-16', h: '0.001', uoo: '1000', x: '7', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1e-400', x: '7', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1000', x: '1e200', y: '1' },
    { e: '1e-6', h: '1e100', uoo: '1e300', x: '1', y: '1' },
    { e: '1e-6', h: '0.001', uoo: '1.5', x: '7', y: '1' },
];
for (const p of readme) await againstDescent(p, `README run ${Object.values(p).join(' ')}`);

// 40 seeded random parameter sets around the minima.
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

// The dichotomy: the page's trace and result line are descent-plot's --search dichotomy.
const plotSearches = spawnSync(opt.plot, ['--search', 'golden', '--csv', '-'], { stdio: 'ignore' }).status === 0;
if (!plotSearches) console.log('not compared: descent-plot has no --search yet, for the dichotomy');
for (const p of plotSearches ? readme.slice(0, 4).concat([{ e: '1e-7', h: '0.002', uoo: '80', x: '-2.5', y: '3' }]) : []) {
    await enter({ e: p.e, h: p.h, uoo: p.uoo, x: p.x, y: p.y, search: 'dichotomy' });
    const args = ['--e', p.e, '--h', p.h, '--uoo', p.uoo, '--u0', `${p.x},${p.y}`, '--search', 'dichotomy'];
    const csv = spawnSync(opt.plot, [...args, '--csv', '-'], { encoding: 'utf8' }).stdout;
    const svg = spawnSync(opt.plot, [...args, '--svg', '-'], { encoding: 'utf8' }).stdout;
    const rows = csv.trimEnd().split('\n');
    same(await evaluate('window.explorer.trace().rows.length'), rows.length - 1, `dichotomy ${args.join(' ')}: as many rows`);
    const line = await textOf('result');
    check(line !== '' && svg.includes('>' + line + '<'), `dichotomy ${args.join(' ')}: the result line is descent-plot's`,
        `  page: ${line}`);
}

// A value that descent refuses is marked with descent's own message, and nothing runs.
await enter({ e: '1e-6', h: '0.001', uoo: '1000', x: '7', y: '1', search: 'golden' });
for (const [id, value, field] of [
    ['e', '0', 'e'],
    ['h', '-0.5', 'h'],
    ['uoo', '1e400', 'uoo'],
    ['x', 'nan', 'x'],
]) {
    await enter({ [id]: value });
    const p = { e: '1e-6', h: '0.001', uoo: '1000', x: '7', y: '1', [field]: value };
    const native = descent(opt.descent, p);
    same(await textOf(`${id}-message`), native.stderr, `${id} = ${value}: the field shows descent's refusal`);
    same(await evaluate(`document.getElementById('${id}').getAttribute('aria-invalid')`), 'true', `${id} = ${value}: marked`);
    same(await textOf('result'), '', `${id} = ${value}: nothing runs`);
    await enter({ [id]: { e: '1e-6', h: '0.001', uoo: '1000', x: '7' }[id] });
}
await enter({ y: 'one' });
same(await textOf('y-message'), "'one' is not a number", 'a text that is not a number is marked');
await enter({ y: '1' });
same(await textOf('y-message'), '', 'the mark goes once the field is fixed');

// The keyboard: the arrows step through the iterations, and through the passes on the line plot.
await evaluate("document.getElementById('plane').focus()");
await browser.key('ArrowRight', 'ArrowRight', 39);
await evaluate('window.explorer.settled()');
same(await evaluate('window.explorer.state().it'), 2, 'the right arrow goes to the next iteration');
await evaluate("document.getElementById('line').focus()");
for (let i = 0; i < 4; ++i) await browser.key('ArrowRight', 'ArrowRight', 39);
same(await evaluate('window.explorer.cut()'), 4, 'the right arrow on the line plot goes to the next pass');
const detail = await evaluate('(() => { const d = window.explorer.detail(); return { scan: d.scan.length / 2, total: d.scanTotal, step: d.step }; })()');
same(detail.step, await evaluate('window.explorer.trace().rows[2].alp'), 'the search of iteration 2 hands back its alp');
check(detail.scan === detail.total && detail.scan > 2, 'a short scan shows every scan point');
await browser.screenshot(path.join(opt.shots, 'explorer-line-search.png'));

// The map: once complete, a click on a cell starts the descent at its centre.
await evaluate("document.getElementById('map-switch').click()");
for (let i = 0; i < 6000 && !(await evaluate('window.explorer.mapComplete()')); ++i) await new Promise((r) => setTimeout(r, 20));
check(await evaluate('window.explorer.mapComplete()'), 'the map is complete');
const timing = await evaluate('window.explorer.mapTiming()');
console.log(`map: first row after ${(timing.firstRow - timing.began).toFixed(0)} ms, complete after ${(timing.done - timing.began).toFixed(0)} ms`);
await browser.screenshot(path.join(opt.shots, 'explorer-map.png'));
const [row, col] = [150, 60];
const centre = await evaluate(`window.explorer.cellStart(${row}, ${col})`);
const [cx, cy] = await evaluate(`window.explorer.clientPoint(${centre[0]}, ${centre[1]})`);
await browser.click(cx, cy);
await evaluate('window.explorer.settled()');
const started = await evaluate('window.explorer.params()');
same(started.x, centre[0], 'the click on the map starts at the cell centre, x');
same(started.y, centre[1], 'the click on the map starts at the cell centre, y');
await againstDescent({ e: '1e-6', h: '0.001', uoo: '1000', x: String(centre[0]), y: String(centre[1]) }, 'the cell clicked');

// The state lives in the hash: opening the link shows the same state.
const hash = await evaluate('location.hash');
check(hash.includes('map=1') && hash.includes(`u0=${String(centre[0])},${String(centre[1])}`), 'the hash holds the state', hash);
await open('#e=1e-7&h=0.002&uoo=80&u0=-2.5,3&search=dichotomy&it=3');
same(await evaluate("document.getElementById('e').value + ' ' + document.getElementById('search').value"), '1e-7 dichotomy',
    'a link opens its state');
same(await evaluate('window.explorer.state().it'), 3, 'a link opens its iteration');

// A phone's width: nothing wider than the screen.
await browser.size(390, 844, true);
await open();
same(await evaluate('document.documentElement.scrollWidth'), 390, 'the page fits a phone');
await browser.screenshot(path.join(opt.shots, 'explorer-phone.png'));

same([...new Set(browser.errors)].slice(0, 5).join('\n'), '', 'the page raised no error');
await browser.close();
finish();
