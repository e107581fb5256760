// Inside one iteration: J(alf) along its anti-gradient ray. Above, the
// bracketing scan: J at its points, h apart, and the bracket [a, b] it
// leaves. Below, one pass of the search at a time: the segment it started
// from, the test points it placed with J there, the segment it left and the
// point it keeps, over J along that stretch. Every value is the library's.
import { CUT_COLUMNS } from './messages.js';
import { ticks, tickText, decades, powerText } from './view.js';
import { caption, xTickLabels, yTickLabels, FONT, textWidth } from './canvas.js';
import { num, count } from './numbers.js';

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
    fault: '#b3261e',
    highlight: '#f59e0b',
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
    return detail && detail.cuts ? detail.cuts.length / CUT_COLUMNS.length : 0;
}

// A scale of J for the values shown: logarithmic where they are all above 0
// and spread over more than two decades. Values that are not finite go to
// the top edge.
function valueScale(values, top, bottom) {
    const finite = values.filter(Number.isFinite);
    if (!finite.length) return { log: false, finite: false, y: () => top, lo: 0, hi: 1, top, bottom };
    const lo = Math.min(...finite);
    const hi = Math.max(...finite);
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
        finite: true,
        y: (v) => (Number.isFinite(v) ? bottom - ((f(v) - a) / (b - a)) * (bottom - top) : top),
        lo: a,
        hi: b,
        top,
        bottom,
    };
}

// The tick labels of a scale of J: decades on a log scale, round values otherwise.
function valueLabels(s) {
    const at = (v) => s.bottom - ((v - s.lo) / (s.hi - s.lo)) * (s.bottom - s.top);
    if (s.log) return decades(s.lo, s.hi, Math.max(2, Math.floor((s.bottom - s.top) / 22))).map((k) => ({ y: at(k), text: powerText(k) }));
    const t = ticks(s.lo, s.hi, Math.max(2, Math.floor((s.bottom - s.top) / 26)));
    return t.values.map((v) => ({ y: at(v), text: tickText(v, t.step) }));
}

// The tick labels of a scale of J along the left edge, right-aligned at x;
// none for a scale without a finite value.
function valueTicks(ctx, s, x) {
    if (!s.finite) return;
    const labels = valueLabels(s);
    ctx.fillStyle = C.axis;
    for (const l of labels) if (l.y >= s.top && l.y <= s.bottom) ctx.fillRect(x + 2, l.y, 4, 1);
    yTickLabels(ctx, labels, x, s.top - 6, s.bottom + 6, C.axis, { size: 10 });
}

// The room the labels of the scales take left of the plots.
function labelRoom(ctx, scales) {
    ctx.save();
    ctx.font = `10px ${FONT}`;
    let widest = 0;
    for (const s of scales.filter((t) => t.finite)) for (const l of valueLabels(s)) widest = Math.max(widest, textWidth(ctx, l.text));
    ctx.restore();
    return Math.ceil(widest) + 14;
}

function axisX(ctx, x0, x1, left, right, y, n) {
    const t = ticks(x0, x1, n);
    const labels = t.values.map((v) => ({ x: left + ((v - x0) / (x1 - x0)) * (right - left), text: tickText(v, t.step) }));
    xTickLabels(ctx, labels, 1, ctx.canvas.width / (window.devicePixelRatio || 1) - 1, y + 4, C.axis);
}

// The scan points drawn: the last ones, next to the bracket.
const NEAR_BRACKET = 40;

// Draws the plot. scene: { width, height, detail (the worker's answer,
// with its row), cut (the pass shown), line: (u, alf) => J along the ray,
// highlight: the part the explanation points at }; leaves the texts it
// wrote in scene.captions.
export function drawLine(ctx, scene) {
    const { width, height, detail } = scene;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    const row = detail && detail.row;
    scene.captions = [];
    if (!row) {
        scene.captions.push(scene.empty || 'No iteration to show.');
        caption(ctx, scene.captions[0], 10, 10, width - 20);
        return;
    }
    const right = width - 12;
    const split = Math.round(height * 0.44);
    const room = width - 20;
    if (!Number.isFinite(row.gx) || !Number.isFinite(row.gy)) {
        // The fault came before the scan: there is no ray to walk.
        scene.captions.push(`The gradient at the start of this iteration is (${num(row.gx)}, ${num(row.gy)}): the descent ends on the fault before its scan.`);
        caption(ctx, scene.captions[0], 10, 10, room, C.fault);
        return;
    }

    // The scan: its last points, next to the bracket, where it stops.
    const scanAlf = [];
    const scanJ = [];
    const pairs = detail.scan.length / 2;
    const first = Math.max(0, pairs - NEAR_BRACKET);
    for (let i = first; i < pairs; ++i) {
        scanAlf.push(detail.scan[2 * i]);
        scanJ.push(detail.scan[2 * i + 1]);
    }
    const walked = detail.walked;
    const lastJ = scanJ[scanJ.length - 1];
    const faulted = !Number.isFinite(lastJ);
    const unfinished = !Number.isFinite(row.a);
    const a = unfinished ? scanAlf[Math.max(0, scanAlf.length - 3)] : row.a;
    const b = unfinished ? scanAlf[scanAlf.length - 1] : row.b;
    const logScale = valueScale(scanJ, 0, 1).log ? ' (log scale)' : '';
    const shown = scanAlf.length === 1 ? 'its one point' : scanAlf.length === detail.scanTotal ? `its ${count(scanAlf.length)} points` : `its last ${count(scanAlf.length)} of ${count(detail.scanTotal)} points`;
    let text;
    if (faulted) text = `Scan: J${logScale} at ${shown}, h apart; it stops at a fault: J is ${num(lastJ)} at alf = ${num(scanAlf[scanAlf.length - 1])}`;
    else if (!walked) text = `Scan: ${count(detail.scanTotal)} points, h apart, too many to walk again; the bracket's ends alone`;
    else if (unfinished) text = `Scan: J${logScale} at ${shown}, h apart; the run stopped inside this iteration`;
    else text = `Scan: J${logScale} at ${shown}, h apart; it stops where J rises, and leaves the bracket [a, b] (blue)`;
    scene.captions.push(text);
    const top1 = caption(ctx, text, 10, 4, room, faulted ? C.fault : C.text) + 8;
    const bottom1 = split - 22;
    const s1 = valueScale(scanJ, top1, bottom1);

    // The search's pass shown, whose scale sets the room for labels too.
    const n = cutCount(detail);
    let pass = null;
    if (n) {
        const i = Math.min(Math.max(0, scene.cut), n - 1);
        const cut = cutAt(detail, i);
        const before = i === 0 ? { a1: row.a, b1: row.b } : cutAt(detail, i - 1);
        const searchText = `Search, pass ${i + 1} of ${n}: J on its segment (pale), the part kept (purple), test points (orange)`;
        scene.captions.push(searchText);
        const top2 = caption(ctx, searchText, 10, split + 2, room) + 6;
        const bottom2 = height - 24;
        const pad = (before.b1 - before.a1) * 0.06 || Math.abs(before.a1) * 1e-9 || 1e-9;
        const lo2 = before.a1 - pad;
        const hi2 = before.b1 + pad;
        const samples = 240;
        const alf = Float64Array.from({ length: samples + 1 }, (_, j) => lo2 + ((hi2 - lo2) * j) / samples);
        const values = scene.line([row.fromX, row.fromY], alf);
        const s2 = valueScale([...values, ...cut.tests.map((t) => t[1])], top2 + 14, bottom2 - 14);
        pass = { i, cut, before, top2, bottom2, lo2, hi2, alf, values, s2 };
    }
    const left = labelRoom(ctx, pass ? [s1, pass.s2] : [s1]);
    const finiteAlf = scanAlf.filter(Number.isFinite);
    const lo1 = Math.min(...finiteAlf, Number.isFinite(a) ? a : Infinity);
    const hi1 = Math.max(...finiteAlf, Number.isFinite(b) ? b : -Infinity);
    const x1 = (v) => left + ((v - lo1) / (hi1 - lo1 || 1)) * (right - left);
    if (!faulted && Number.isFinite(a) && Number.isFinite(b)) {
        ctx.fillStyle = scene.highlight === 'bracket' ? 'rgba(245,158,11,0.35)' : C.bracket;
        ctx.fillRect(x1(a), top1, Math.max(4, x1(b) - x1(a)), bottom1 - top1);
        ctx.fillStyle = C.bracketEdge;
        ctx.fillRect(x1(a), top1, 1.5, bottom1 - top1);
        ctx.fillRect(Math.max(x1(a) + 3, x1(b)) - 1.5, top1, 1.5, bottom1 - top1);
    }
    if (scene.highlight === 'scan') {
        ctx.strokeStyle = C.highlight;
        ctx.lineWidth = 3;
        ctx.strokeRect(left - 3, top1 - 3, right - left + 6, bottom1 - top1 + 6);
    }
    ctx.strokeStyle = C.point;
    ctx.lineWidth = 1;
    ctx.beginPath();
    scanAlf.forEach((v, i) => (i ? ctx.lineTo(x1(v), s1.y(scanJ[i])) : ctx.moveTo(x1(v), s1.y(scanJ[i]))));
    ctx.stroke();
    if (scanAlf.length <= NEAR_BRACKET) {
        scanAlf.forEach((v, i) => {
            ctx.fillStyle = Number.isFinite(scanJ[i]) ? C.point : C.fault;
            ctx.beginPath();
            ctx.arc(x1(v), s1.y(scanJ[i]), Number.isFinite(scanJ[i]) ? 2.5 : 4, 0, 2 * Math.PI);
            ctx.fill();
        });
    }
    if (faulted) {
        ctx.fillStyle = C.fault;
        ctx.font = `11px ${FONT}`;
        ctx.textAlign = 'right';
        ctx.textBaseline = 'top';
        ctx.fillText(`J = ${num(lastJ)}`, right, top1 + 2);
    }
    valueTicks(ctx, s1, left - 6);
    axisX(ctx, lo1, hi1, x1(lo1), x1(hi1), bottom1 + 1, Math.round(width / 110));

    // The search, one pass at a time.
    if (!pass) {
        const none = faulted || unfinished ? 'No search: the run ended in the scan.' : 'No search.';
        scene.captions.push(none);
        caption(ctx, none, 10, split + 2, room);
        return;
    }
    const { i, cut, before, top2, bottom2, lo2, hi2, alf, values, s2 } = pass;
    const tests = cut.tests;
    const x2 = (v) => left + ((v - lo2) / (hi2 - lo2)) * (right - left);
    ctx.fillStyle = C.before;
    ctx.fillRect(x2(before.a1), top2, x2(before.b1) - x2(before.a1), bottom2 - top2);
    ctx.fillStyle = C.after;
    ctx.fillRect(x2(cut.a1), top2, Math.max(2, x2(cut.b1) - x2(cut.a1)), bottom2 - top2);
    if (scene.highlight === 'search') {
        ctx.strokeStyle = C.highlight;
        ctx.lineWidth = 3;
        ctx.strokeRect(left - 3, top2 - 3, right - left + 6, bottom2 - top2 + 6);
    }
    ctx.strokeStyle = C.curve;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    alf.forEach((v, j) => (j ? ctx.lineTo(x2(v), s2.y(values[j])) : ctx.moveTo(x2(v), s2.y(values[j]))));
    ctx.stroke();
    // Two test points closer than a pixel are drawn apart, and said to be.
    const at = tests.map(([t]) => x2(t));
    if (at.length === 2 && Math.abs(at[1] - at[0]) < 6) {
        const mid = (at[0] + at[1]) / 2;
        at[0] = mid - 3;
        at[1] = mid + 3;
        ctx.fillStyle = C.test;
        ctx.font = `10px ${FONT}`;
        ctx.textAlign = mid > (left + right) / 2 ? 'right' : 'left';
        ctx.textBaseline = 'top';
        const apart = `  ${num(tests[1][0] - tests[0][0])} apart, drawn apart  `;
        ctx.fillText(apart, mid, top2 + 2);
        scene.captions.push(`The two test points are${apart.trimEnd()}.`);
    }
    tests.forEach(([, J], j) => {
        ctx.strokeStyle = C.test;
        ctx.setLineDash([3, 3]);
        ctx.beginPath();
        ctx.moveTo(at[j], top2);
        ctx.lineTo(at[j], bottom2);
        ctx.stroke();
        ctx.setLineDash([]);
        ctx.fillStyle = C.test;
        ctx.beginPath();
        ctx.arc(at[j], s2.y(J), 4, 0, 2 * Math.PI);
        ctx.fill();
    });
    const kx = x2(cut.kept);
    ctx.fillStyle = C.kept;
    ctx.beginPath();
    ctx.moveTo(kx, bottom2 - 12);
    ctx.lineTo(kx + 6, bottom2 - 6);
    ctx.lineTo(kx, bottom2);
    ctx.lineTo(kx - 6, bottom2 - 6);
    ctx.fill();
    if (i === n - 1) {
        ctx.strokeStyle = C.step;
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(x2(detail.step), top2);
        ctx.lineTo(x2(detail.step), bottom2);
        ctx.stroke();
    }
    valueTicks(ctx, s2, left - 6);
    axisX(ctx, lo2, hi2, left, right, bottom2 + 1, Math.round(width / 130));
}

// The words under the plot for the pass shown.
export function passText(detail, i, search) {
    const n = cutCount(detail);
    if (!n || !detail.row) return '';
    const row = detail.row;
    const cut = cutAt(detail, i);
    const before = i === 0 ? { a1: row.a, b1: row.b } : cutAt(detail, i - 1);
    const tests = cut.tests.map(([t, J]) => `J(${num(t)}) = ${num(J)}`).join(' and ');
    const gone = cut.a1 !== before.a1 ? 'the part left of the new a1 goes' : 'the part right of the new b1 goes';
    const keptWord = search === 'dichotomy' ? 'the middle of the pair' : 'the point kept, the lowest so far';
    let text = `Pass ${i + 1}: ${tests}; ${gone}: [a1, b1] = [${num(cut.a1)}, ${num(cut.b1)}]; ${keptWord}: ${num(cut.kept)} (purple).`;
    if (i === n - 1) text += ` The search ends here and hands back alp = ${num(detail.step)} (green).`;
    return text;
}
