// The page's own figures in headless chromium at 1280 x 900: the reruns of
// the default descent with their redraw, as the page's benchmark measures
// them with performance.now(); typed input, a change of the start every
// 1/60 s, each measured from the change until its run is drawn; and the
// default map at 256 x 256 and 512 x 512: when its first row appears and
// when it is complete, after switching it on. Then the same on Jn typed in
// with its gradient, and himmelblau's map. The script that starts it says
// how many cores chromium may use.
// Usage: node explorer_page.mjs index.html [SIZE...]
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { findChromium, launch } from '../tests/explorer/chromium.mjs';

const [page, ...sizes] = process.argv.slice(2);
const browser = await launch(findChromium());
await browser.size(1280, 900);
const { evaluate } = browser;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ms = (v) => v.toFixed(2);
async function open(hash) {
    await browser.open('about:blank');
    await browser.open(pathToFileURL(path.resolve(page)).href + hash);
    while (!(await evaluate("document.body !== null && document.body.dataset.ready === 'true'").catch(() => false))) await sleep(20);
    await evaluate('window.explorer.settled()');
}
async function maps(size, rounds, what) {
    await evaluate('window.explorer.poolReady()');
    for (let round = 1; round <= rounds; ++round) {
        await evaluate(`document.getElementById('map-size').value = '${size}'; document.getElementById('map-size').dispatchEvent(new Event('change'))`);
        await evaluate("document.getElementById('map-switch').click()");
        while (!(await evaluate('window.explorer.mapComplete()'))) await sleep(5);
        const t = await evaluate('window.explorer.mapTiming()');
        console.log(`page: ${what}map ${size} x ${size}, round ${round}: first row after ${(t.firstRow - t.began).toFixed(0)} ms, complete after ${(t.done - t.began).toFixed(0)} ms`);
        await evaluate("document.getElementById('map-switch').click()");
        await sleep(100);
    }
}

// Jn typed in with its gradient: its reruns and its map beside the built-in's.
const typedJn = '#f=' + encodeURIComponent('(y - x^2)^2 + (1 - x^2)^2') + '&g=' + encodeURIComponent('-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2');
await open(typedJn);
const rt = await evaluate('window.explorer.benchmark(200)');
console.log(`page: rerun and redraw of the default descent on Jn typed in, 200 reruns: median ${ms(rt.median)} ms (min ${ms(rt.min)}, 90% ${ms(rt.p90)}, max ${ms(rt.max)})`);
await maps(sizes[0] ?? '256', 2, 'Jn typed in, ');
await open('#f=himmelblau');
await maps(sizes[0] ?? '256', 2, 'himmelblau, ');

await open('');
const r = await evaluate('window.explorer.benchmark(200)');
console.log(`page: rerun and redraw of the default descent, 200 reruns: median ${ms(r.median)} ms (min ${ms(r.min)}, 90% ${ms(r.p90)}, max ${ms(r.max)})`);

// Typed input: x from 7.000 up by 0.001, a change every 1/60 s for four
// seconds, as fast as a key held down; a change is handled where its result
// is on the plane and in the texts at the next frame or the one after, and
// each counts from its input event until a frame shows its result. What a
// frame shows is read once its drawing is done: in a task the frame's
// callback posts, which runs after the frame is rendered. A change whose
// run answered before the next change came is counted as answered: the
// page kept up with it, shown or not. (A display of 60 frames a second
// shows fewer than 60 changes a second: where two changes come between the
// same two frames, the frame shows the later one.)
const typed = await evaluate(`(async () => {
    const field = document.getElementById('x');
    const asked = []; // [time, params] of each change
    const shown = new Map(); // params -> the time of the first frame that showed their run
    let value = 7;
    let going = true;
    const after = new MessageChannel();
    let frameAt = 0;
    after.port1.onmessage = () => {
        const p = window.explorer.drawnRun();
        if (p && !shown.has(p)) shown.set(p, frameAt);
    };
    const watch = () => {
        frameAt = performance.now();
        after.port2.postMessage(0);
        if (going) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    let answered = 1; // the last change, which nothing follows
    const began = performance.now();
    for (let i = 0; i < 240; ++i) {
        const at = began + (i * 1000) / 60;
        while (performance.now() < at) await new Promise((r) => setTimeout(r, 1));
        if (i > 0 && window.explorer.params() === asked[i - 1][1] && !window.explorer.streaming()) ++answered;
        value = Math.round((value + 0.001) * 1000) / 1000;
        field.value = String(value);
        const t = performance.now();
        field.dispatchEvent(new Event('input', { bubbles: true }));
        asked.push([t, window.explorer.params()]);
    }
    await window.explorer.settled();
    await new Promise((r) => setTimeout(r, 100));
    going = false;
    const lags = asked.filter(([, p]) => shown.has(p)).map(([t, p]) => shown.get(p) - t).sort((a, b) => a - b);
    const handled = lags.filter((l) => l <= 2 * 1000 / 60 + 4).length;
    return { handled, answered, shown: lags.length, median: lags[lags.length >> 1], p90: lags[Math.floor(lags.length * 0.9)], max: lags[lags.length - 1] };
})()`);
console.log(`page: typed input, 240 changes at 60 a second: ${typed.handled} shown within two frames (${typed.shown} shown at all), ${typed.answered} answered before the next change; each shown after median ${ms(typed.median)} ms (90% ${ms(typed.p90)}, max ${ms(typed.max)})`);

for (const size of sizes.length ? sizes : ['256']) await maps(size, 3, '');
await browser.close();
