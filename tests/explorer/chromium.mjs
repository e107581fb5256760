// Headless chromium driven over the DevTools protocol through a pipe
// (--remote-debugging-pipe): requests go to the browser on file descriptor 3,
// its answers and events come on 4, each message JSON ended by a zero byte.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The browser on PATH, or null.
export function findChromium() {
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
        } catch {
            // not this one
        }
    }
    return null;
}

export async function launch(binary) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-chromium-'));
    const flags = [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
        '--remote-debugging-pipe',
        'about:blank',
    ];
    // The sandbox cannot start as root; the project's users are not root.
    if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
    const child = spawn(binary, flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const toBrowser = child.stdio[3];
    const fromBrowser = child.stdio[4];
    let next = 1;
    const pending = new Map();
    const listeners = [];
    let buffer = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (let end; (end = buffer.indexOf(0)) >= 0; ) {
            const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
            buffer = buffer.subarray(end + 1);
            if (message.id && pending.has(message.id)) {
                const { resolve, reject } = pending.get(message.id);
                pending.delete(message.id);
                if (message.error) reject(new Error(JSON.stringify(message.error)));
                else resolve(message.result);
            } else {
                for (const l of listeners) l(message);
            }
        }
    });
    const exited = new Promise((resolve) => child.on('exit', resolve));
    const send = (method, params = {}, sessionId) =>
        new Promise((resolve, reject) => {
            const id = next++;
            pending.set(id, { resolve, reject });
            toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
        });
    const { targetId } = await Promise.race([
        send('Target.createTarget', { url: 'about:blank' }),
        exited.then(() => {
            throw new Error('chromium ended at start: ' + stderr);
        }),
    ]);
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const page = (method, params) => send(method, params, sessionId);
    await page('Page.enable');
    await page('Runtime.enable');
    const errors = [];
    const workers = new Map(); // target id -> session id of each worker of the page
    listeners.push((m) => {
        if (m.sessionId !== sessionId) return;
        if (m.method === 'Runtime.exceptionThrown') errors.push(m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text);
        if (m.method === 'Runtime.consoleAPICalled' && m.params.type === 'error')
            errors.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
        if (m.method === 'Target.attachedToTarget' && m.params.targetInfo.type === 'worker')
            workers.set(m.params.targetInfo.targetId, m.params.sessionId);
        if (m.method === 'Target.detachedFromTarget') for (const [t, s] of workers) if (s === m.params.sessionId) workers.delete(t);
    });
    return {
        page,
        errors,
        // Every message of the browser, to a listener of the caller's; and a request to it.
        on(listener) {
            listeners.push(listener);
        },
        send,
        // Follows the page's workers as they start and end, for memory().
        async watchWorkers() {
            await page('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
        },
        // The page's JavaScript heap and, for each worker alive, its heap and
        // the bytes of its WebAssembly memory, all in bytes.
        async memory() {
            const { usedSize } = await page('Runtime.getHeapUsage');
            const each = [];
            // A worker busy with a run answers once it is done: it is
            // left out, and its module reports its memory to the page.
            const within = (promise) => Promise.race([promise, new Promise((r) => setTimeout(() => r(null), 300))]);
            for (const worker of [...workers.values()]) {
                try {
                    const heap = await within(send('Runtime.getHeapUsage', {}, worker));
                    const wasm = heap && (await within(send('Runtime.evaluate', { expression: 'self.explorerMemory ? self.explorerMemory() : 0', returnByValue: true }, worker)));
                    each.push(heap && wasm ? { heap: heap.usedSize, wasm: wasm.result.value ?? 0 } : { busy: true });
                } catch {
                    // a worker that ended meanwhile
                }
            }
            return { page: usedSize, workers: each };
        },
        async evaluate(expression) {
            const r = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
            if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
            return r.result.value;
        },
        async size(width, height, mobile = false) {
            await page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile });
        },
        async open(url) {
            await page('Page.navigate', { url });
        },
        // The view, or with whole the whole page as long as it is, or the
        // part of the page of whole = { x, y, width, height }.
        async screenshot(file, whole = false) {
            let clip;
            if (typeof whole === 'object') {
                clip = { ...whole, scale: 1 };
            } else if (whole) {
                const { cssContentSize } = await page('Page.getLayoutMetrics');
                clip = { x: 0, y: 0, width: cssContentSize.width, height: cssContentSize.height, scale: 1 };
            }
            const { data } = await page('Page.captureScreenshot', { format: 'png', ...(clip ? { clip, captureBeyondViewport: true } : {}) });
            fs.writeFileSync(file, Buffer.from(data, 'base64'));
        },
        async click(x, y) {
            for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
                await page('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
        },
        async key(key, code, keyCode) {
            for (const type of ['keyDown', 'keyUp'])
                await page('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode });
        },
        async close() {
            try {
                await send('Browser.close');
            } catch {
                child.kill();
            }
            await exited;
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}
