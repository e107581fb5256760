// What the explorer's tests share: the checks they count, the closing line
// "N passed, N failed", and the rule for a test that cannot run here: it is
// skipped with one line (exit status 77), except in CI (CI=true), where it
// fails.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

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

// What descent prints for the dialogue's input as given, its standard
// output whole.
export function dialogue(binary, input) {
    return spawnSync(binary, [], { input, encoding: 'utf8' }).stdout;
}

// descent-plot's files for these options, written into a temporary
// directory of the test's own: { svg, csv, status, stderr }; without the
// CSV where withCsv is false (a long run's is gigabytes).
export function plotFiles(binary, args, withCsv = true) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-plot-'));
    try {
        const svg = path.join(dir, 'path.svg');
        const csv = path.join(dir, 'path.csv');
        const r = spawnSync(binary, [...args, '--svg', svg, ...(withCsv ? ['--csv', csv] : [])], { encoding: 'utf8' });
        const read = (f) => (fs.existsSync(f) ? fs.readFileSync(f, 'utf8') : '');
        return { svg: read(svg), csv: read(csv), status: r.status, stderr: r.stderr.trimEnd() };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// descent-map's cells for these options, from its CSV on standard output:
// one object a cell with the CSV's columns, numbers read back exactly.
export function mapCells(binary, args) {
    const r = spawnSync(binary, [...args, '--csv', '-', '--quiet'], { encoding: 'utf8', maxBuffer: 1 << 28 });
    const lines = r.stdout.split('\n').filter((l) => l && !l.startsWith('#'));
    const names = lines[0].split(',');
    return lines.slice(1).map((l) => {
        const v = l.split(',');
        return Object.fromEntries(names.map((n, i) => [n, n === 'ending' || n === 'detail' ? v[i] : Number(v[i])]));
    });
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
