// The page's own figures in headless chromium: the median of 200 reruns of
// the default descent with its redraw, as the page's benchmark measures
// them with performance.now(), and the default 256 x 256 map: when its first
// rows appear and when it is complete, after switching it on.
// Usage: node explorer_page.mjs index.html
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { findChromium, launch } from '../tests/explorer/chromium.mjs';

const browser = await launch(findChromium());
await browser.size(1280, 800);
await browser.open(pathToFileURL(path.resolve(process.argv[2])).href);
const { evaluate } = browser;
while (!(await evaluate("document.body !== null && document.body.dataset.ready === 'true'"))) await new Promise((r) => setTimeout(r, 20));
await evaluate('window.explorer.settled()');
const r = await evaluate('window.explorer.benchmark(200)');
console.log(`page: rerun and redraw of the default descent, 200 reruns: median ${r.median.toFixed(2)} ms (min ${r.min.toFixed(2)}, 90% ${r.p90.toFixed(2)}, max ${r.max.toFixed(2)})`);
for (let round = 1; round <= 3; ++round) {
    await evaluate('window.explorer.poolReady()');
    await evaluate("document.getElementById('map-switch').click()");
    while (!(await evaluate('window.explorer.mapComplete()'))) await new Promise((r) => setTimeout(r, 5));
    const t = await evaluate('window.explorer.mapTiming()');
    console.log(`page: map 256 x 256, round ${round}: first row after ${(t.firstRow - t.began).toFixed(0)} ms, complete after ${(t.done - t.began).toFixed(0)} ms`);
    await evaluate("document.getElementById('map-switch').click()");
}
await browser.close();
