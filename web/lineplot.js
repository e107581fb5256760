// Inside one iteration: J(alf) along its anti-gradient ray. Above, the
// bracketing scan: J at its points, h apart, and the bracket [a, b] it
// leaves. Below, one pass of the search at a time: the segment it started
// from, the test points it placed with J there, the segment it left and the
// point it keeps, over J along that stretch. Every value is the library's.
import { CUT_COLUMNS } from './messages.js';
import { ticks, tickText } from './view.js';

const C = {
    curve: '#94a3b8',
    point: '#0b62a4',
    bracket: 'rgba(11,98,164,0.12)',
    bracketEdge: '#0b62a4',
    before: 'rgba(124,58,237,0.08)',
    after: 'rgba(124,58,237,0.22)',
    test: '#c2410c',
    kept: '#7c3aed',
    step: '#15803d',
    axis: '#6b7280',
    text: '#1d2430',
};

// A cut of the search as an object.
export function cutAt(detail, i) {
    const at = i * CUT_COLUMNS.length;
    const c = detail.cuts.subarray(at, at + CUT_COLUMNS.length);
    const tests = [[c[1], c[2]]];
    if (c[0] === 2) tests.push([c[3], c[4]]);
    return { tests, a1: c[5], b1: c[6], kept: c[7] };
}

export function cutCount(detail) {
    return detail ? detail.cuts.length / CUT_COLUMNS.length : 0;
}

// A scale of J for the values shown: logarithmic where they are all above 0
// and spread over more than two decades.
function valueScale(values, top, bottom) {
    const finite = values.filter(Number.isFinite);
    let lo = Math.min(...finite);
    let hi = Math.max(...finite);
    const log = lo > 0 && hi / lo > 100;
    const f = log ? Math.log10 : (v) => v;
    let a = f(lo);
    let b = f(hi);
    if (!(b > a)) {
        const pad = Math.abs(a) * 1e-12 || 1;
        a -= pad;
        b += pad;
    }
    const span = b - a;
    a -= span * 0.08;
    b += span * 0.08;
    return {
        log,
        y: (v) => (Number.isFinite(v) ? bottom - ((f(v) - a) / (b - a)) * (bottom - top) : top - 4),
        lo: a,
        hi: b,
    };
}

function axisX(ctx, x0, x1, left, right, y, count) {
    const t = ticks(x0, x1, count);
    ctx.fillStyle = C.axis;
    ctx.font = '11px system-ui, sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    for (const v of t.values) {
        const x = left + ((v - x0) / (x1 - x0)) * (right - left);
        ctx.fillRect(x, y, 1, 4);
        ctx.fillText(tickText(v, t.step), x, y + 5);
    }
}

// A caption on one line, in a smaller font where it would not fit.
function caption(ctx, text, x, y) {
    ctx.fillStyle = C.text;
    const room = ctx.canvas.width / (window.devicePixelRatio || 1) - 2 * x;
    for (let size = 12; size >= 8; --size) {
        ctx.font = `${size}px system-ui, sans-serif`;
        if (ctx.measureText(text).width <= room) break;
    }
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    ctx.fillText(text, x, y);
}

// The scan points drawn: the last ones, next to the bracket.
const NEAR_BRACKET = 40;

const short = (v) => (Number.isFinite(v) ? Number(v.toPrecision(6)).toString() : String(v));

// Draws the plot. scene: { width, height, detail (the worker's answer),
// row (the trace row of the iteration), from: [x, y] where it started,
// cut (the pass shown), line: (u, alf) => J along the ray }.
export function drawLine(ctx, scene) {
    const { width, height, detail, row } = scene;
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    if (!detail || !row) {
        caption(ctx, 'No iteration to show.', 10, 10);
        return;
    }
    const left = 12;
    const right = width - 12;
    const split = Math.round(height * 0.44);

    // The scan: its last points, next to the bracket, where it stops.
    const scanAlf = [];
    const scanJ = [];
    const first = Math.max(0, detail.scan.length / 2 - NEAR_BRACKET);
    for (let i = 2 * first; i < detail.scan.length; i += 2) {
        scanAlf.push(detail.scan[i]);
        scanJ.push(detail.scan[i + 1]);
    }
    const kept = scanAlf.length;
    const all = kept === detail.scanTotal;
    const top1 = 22;
    const bottom1 = split - 22;
    const s1 = valueScale(scanJ, top1, bottom1);
    caption(
        ctx,
        all
            ? `Scan: J${s1.log ? ' (log scale)' : ''} at its ${kept} points, h apart, from 0; it stops where J rises: [a, b] = [${short(row.a)}, ${short(row.b)}]`
            : `Scan: J${s1.log ? ' (log scale)' : ''} at its last ${kept} of ${detail.scanTotal.toLocaleString('en-US')} points, h apart; it stops where J rises: [a, b] = [${short(row.a)}, ${short(row.b)}]`,
        left,
        4,
    );
    const lo1 = Math.min(...scanAlf, row.a);
    const hi1 = Math.max(...scanAlf, row.b);
    const x1 = (v) => left + ((v - lo1) / (hi1 - lo1 || 1)) * (right - left);
    ctx.fillStyle = C.bracket;
    ctx.fillRect(x1(row.a), top1, Math.max(4, x1(row.b) - x1(row.a)), bottom1 - top1);
    ctx.fillStyle = C.bracketEdge;
    ctx.fillRect(x1(row.a), top1, 1.5, bottom1 - top1);
    ctx.fillRect(Math.max(x1(row.a) + 3, x1(row.b)) - 1.5, top1, 1.5, bottom1 - top1);
    ctx.strokeStyle = C.point;
    ctx.lineWidth = 1;
    ctx.beginPath();
    scanAlf.forEach((a, i) => (i ? ctx.lineTo(x1(a), s1.y(scanJ[i])) : ctx.moveTo(x1(a), s1.y(scanJ[i]))));
    ctx.stroke();
    if (kept <= NEAR_BRACKET) {
        ctx.fillStyle = C.point;
        scanAlf.forEach((a, i) => {
            ctx.beginPath();
            ctx.arc(x1(a), s1.y(scanJ[i]), 2.5, 0, 2 * Math.PI);
            ctx.fill();
        });
    }
    axisX(ctx, lo1, hi1, x1(lo1), x1(hi1), bottom1 + 1, Math.round(width / 110));

    // The search, one pass at a time.
    const count = cutCount(detail);
    if (!count) return;
    const i = Math.min(Math.max(0, scene.cut), count - 1);
    const cut = cutAt(detail, i);
    const before = i === 0 ? { a1: row.a, b1: row.b } : cutAt(detail, i - 1);
    const top2 = split + 20;
    const bottom2 = height - 24;
    const pad = (before.b1 - before.a1) * 0.06 || Math.abs(before.a1) * 1e-9 || 1e-9;
    const lo2 = before.a1 - pad;
    const hi2 = before.b1 + pad;
    const samples = 240;
    const alf = Float64Array.from({ length: samples + 1 }, (_, j) => lo2 + ((hi2 - lo2) * j) / samples);
    const values = scene.line(scene.from, alf);
    const tests = cut.tests;
    const s2 = valueScale([...values, ...tests.map((t) => t[1])], top2 + 14, bottom2 - 14);
    const x2 = (v) => left + ((v - lo2) / (hi2 - lo2)) * (right - left);
    caption(ctx, `Search, pass ${i + 1} of ${count}: J on its segment (pale), the part kept (purple), test points (orange)`, left, split + 2);
    ctx.fillStyle = C.before;
    ctx.fillRect(x2(before.a1), top2, x2(before.b1) - x2(before.a1), bottom2 - top2);
    ctx.fillStyle = C.after;
    ctx.fillRect(x2(cut.a1), top2, Math.max(2, x2(cut.b1) - x2(cut.a1)), bottom2 - top2);
    ctx.strokeStyle = C.curve;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    alf.forEach((a, j) => (j ? ctx.lineTo(x2(a), s2.y(values[j])) : ctx.moveTo(x2(a), s2.y(values[j]))));
    ctx.stroke();
    for (const [t, J] of tests) {
        ctx.strokeStyle = C.test;
        ctx.setLineDash([3, 3]);
        ctx.beginPath();
        ctx.moveTo(x2(t), top2);
        ctx.lineTo(x2(t), bottom2);
        ctx.stroke();
        ctx.setLineDash([]);
        ctx.fillStyle = C.test;
        ctx.beginPath();
        ctx.arc(x2(t), s2.y(J), 4, 0, 2 * Math.PI);
        ctx.fill();
    }
    const kx = x2(cut.kept);
    ctx.fillStyle = C.kept;
    ctx.beginPath();
    ctx.moveTo(kx, bottom2 - 12);
    ctx.lineTo(kx + 6, bottom2 - 6);
    ctx.lineTo(kx, bottom2);
    ctx.lineTo(kx - 6, bottom2 - 6);
    ctx.fill();
    if (i === count - 1) {
        ctx.strokeStyle = C.step;
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(x2(detail.step), top2);
        ctx.lineTo(x2(detail.step), bottom2);
        ctx.stroke();
    }
    axisX(ctx, lo2, hi2, left, right, bottom2 + 1, Math.round(width / 130));
}

// The words under the plot for the pass shown.
export function passText(detail, row, i, search) {
    const count = cutCount(detail);
    if (!count) return '';
    const cut = cutAt(detail, i);
    const before = i === 0 ? { a1: row.a, b1: row.b } : cutAt(detail, i - 1);
    const tests = cut.tests.map(([t, J]) => `J(${t}) = ${J}`).join(' and ');
    const gone = cut.a1 !== before.a1 ? 'the part left of the new a1 goes' : 'the part right of the new b1 goes';
    const keptWord = search === 'dichotomy' ? 'the middle of the pair' : 'the point kept, the lowest so far';
    let text = `Pass ${i + 1}: ${tests}; ${gone}: [a1, b1] = [${cut.a1}, ${cut.b1}]; ${keptWord}: ${cut.kept} (purple).`;
    if (i === count - 1) text += ` The search ends here and hands back alp = ${detail.step} (green).`;
    return text;
}
