// What the explorer's tests share: the checks they count, the closing line
// "N passed, N failed", and the rule for a test that cannot run here: it is
// skipped with one line (exit status 77), except in CI (CI=true), where it
// fails.
import { spawnSync } from 'node:child_process';

let passed = 0;
let failed = 0;

export function check(ok, what, detail = '') {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        console.log(`FAILED: ${what}${detail ? '\n' + detail : ''}`);
    }
    return ok;
}

export function same(actual, expected, what) {
    return check(actual === expected, what, `  got:      ${JSON.stringify(actual)}\n  expected: ${JSON.stringify(expected)}`);
}

export function finish() {
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed > 0 || passed === 0 ? 1 : 0);
}

export function cannotRun(why) {
    if (process.env.CI === 'true') {
        console.log(`FAILED: ${why} (CI must run this test)`);
        process.exit(1);
    }
    console.log(`skipped: ${why}`);
    process.exit(77);
}

// The command line's --name value pairs.
export function options() {
    const out = {};
    const args = process.argv.slice(2);
    for (let i = 0; i + 1 < args.length; i += 2) out[args[i].replace(/^--/, '')] = args[i + 1];
    return out;
}

// descent's answer to the dialogue of these five numbers: its result line
// (the last line on standard output, '' when it printed none), what it
// wrote on standard error, and its exit status.
export function descent(binary, p) {
    const input = [p.e, p.h, p.uoo, p.x, p.y].map(String).join('\n') + '\n';
    const r = spawnSync(binary, [], { input, encoding: 'utf8' });
    const lines = r.stdout.trimEnd().split('\n');
    const last = lines[lines.length - 1];
    return { result: last.startsWith('J(') ? last : '', stderr: r.stderr.trimEnd(), status: r.status };
}

// A random number generator of its own, the same sequence from the same seed.
export function seeded(seed) {
    let s = seed >>> 0;
    return () => {
        s = (s + 0x6d2b79f5) >>> 0;
        let t = s;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}
