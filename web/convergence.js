// The convergence of the run on log scales: the function at each iteration
// and the length of each move, against the iteration, with the threshold e
// that the move's length is tested against, and the iteration looked at. A
// function that takes values of 0 or below has them on an even scale of its
// own, at the right. The values are the library's: the trace's values of the
// function and the descent's own distances.
import { decades, powerText, ticks, tickText } from './view.js';
import { xTickLabels, yTickLabels, groundText, drawThroughLayer, FONT, textWidth } from './canvas.js';
import { count } from './numbers.js';

const C = { jn: '#0b62a4', move: '#c2410c', e: '#15803d', axis: '#6b7280', picked: '#7c3aed', text: '#1d2430', highlight: '#f59e0b' };

// The scale of the plot: where an iteration and a value are drawn.
function scaleOf(scene) {
    const { width, height, path } = scene;
    // The function's values on the log scale where they are all above 0.
    let even = false;
    let jlo = Infinity;
    let jhi = -Infinity;
    for (let i = 0; i < path.n; ++i) {
        const v = path.jn[i];
        if (!Number.isFinite(v) || path.iteration[i] < 1) continue;
        if (v <= 0) even = true;
        jlo = Math.min(jlo, v);
        jhi = Math.max(jhi, v);
    }
    const left = 46;
    const right = width - (even ? 52 : 12);
    const top = 24;
    const bottom = height - 22;
    // Log10 of the values shown; 0 and what is not finite stay off the scale.
    let lo = Infinity;
    let hi = -Infinity;
    const take = (v) => {
        if (v > 0 && Number.isFinite(v)) {
            const l = Math.log10(v);
            lo = Math.min(lo, l);
            hi = Math.max(hi, l);
        }
    };
    for (let i = 0; i < path.n; ++i) {
        if (!even) take(path.jn[i]);
        take(path.move[i]);
    }
    take(scene.e);
    if (!(hi - lo > 0.5)) {
        lo = (Number.isFinite(lo) ? lo : 0) - 0.5;
        hi = (Number.isFinite(hi) ? hi : 0) + 0.5;
    }
    const pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
    const lastK = path.iteration[path.n - 1];
    const kHi = Math.log10(Math.max(2, lastK));
    if (!(jhi > jlo)) {
        const pad = Math.abs(jlo) * 1e-9 || 1;
        jlo -= pad;
        jhi += pad;
    }
    const jpad = (jhi - jlo) * 0.05;
    jlo -= jpad;
    jhi += jpad;
    const Y = (v) => bottom - ((Math.log10(v) - lo) / (hi - lo)) * (bottom - top);
    const YJ = (v) => bottom - ((v - jlo) / (jhi - jlo)) * (bottom - top);
    return {
        even,
        jlo,
        jhi,
        YJ: even ? YJ : Y,
        left,
        right,
        top,
        bottom,
        lo,
        hi,
        kHi,
        lastK,
        X: (k) => left + (Math.log10(Math.max(1, k)) / kHi) * (right - left),
        Y,
    };
}

// scene: { width, height, ratio, path (path.js), pathKey, name of the
// function, e, eText, picked: k or 0, highlight }; layer keeps all but the
// iteration looked at.
export function drawConvergence(ctx, scene, layer) {
    const { width, height } = scene;
    if (scene.path.n < 2) {
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, width, height);
        ctx.font = `12px ${FONT}`;
        ctx.fillStyle = C.text;
        ctx.textBaseline = 'top';
        ctx.fillText('The convergence plot needs an iteration.', 10, 6);
        return;
    }
    const s = scaleOf(scene);
    const key = JSON.stringify([scene.pathKey, width, height, scene.ratio, scene.e, scene.highlight === 'e']);
    drawThroughLayer(ctx, layer, key, { width, height, ratio: scene.ratio }, (c) => drawSeries(c, scene, s));
    if (scene.picked >= 1) {
        ctx.fillStyle = C.picked;
        ctx.fillRect(s.X(scene.picked) - 1, s.top, 2, s.bottom - s.top);
    }
}

function drawSeries(ctx, scene, s) {
    const { width, path } = scene;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, scene.height);
    const { left, right, top, bottom, lo, hi, kHi, lastK, X, Y } = s;
    // Decades on both axes, with their grid lines.
    const yDecades = decades(lo, hi, Math.max(2, Math.floor((bottom - top) / 20)));
    const xDecades = decades(0, kHi, Math.max(2, Math.floor((right - left) / 50)));
    ctx.strokeStyle = 'rgba(0,0,0,0.07)';
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (const d of yDecades) {
        const y = Math.round(Y(10 ** d)) + 0.5;
        ctx.moveTo(left, y);
        ctx.lineTo(right, y);
    }
    for (const d of xDecades) {
        const x = Math.round(X(10 ** d)) + 0.5;
        ctx.moveTo(x, top);
        ctx.lineTo(x, bottom);
    }
    ctx.stroke();
    ctx.strokeStyle = C.axis;
    ctx.strokeRect(left + 0.5, top + 0.5, right - left, bottom - top);
    yTickLabels(ctx, yDecades.map((d) => ({ y: Y(10 ** d), text: powerText(d) })), left - 4, top - 8, bottom + 8, C.axis, { size: 10 });
    xTickLabels(ctx, xDecades.map((d) => ({ x: X(10 ** d), text: powerText(d) })), 1, width - 1, bottom + 4, C.axis);

    // The threshold e: a move shorter than it ends the descent.
    if (scene.e > 0 && Math.log10(scene.e) >= lo && Math.log10(scene.e) <= hi) {
        const y = Y(scene.e);
        ctx.save();
        ctx.strokeStyle = C.e;
        ctx.setLineDash([5, 3]);
        ctx.lineWidth = scene.highlight === 'e' ? 3 : 1.5;
        ctx.beginPath();
        ctx.moveTo(left, y);
        ctx.lineTo(right, y);
        ctx.stroke();
        ctx.restore();
        groundText(ctx, `e = ${scene.eText}`, left + 6, y - 9, C.e, { size: 11 });
    }

    const series = (values, colour, at = Y, even = false) => {
        ctx.strokeStyle = colour;
        ctx.lineWidth = 1.5;
        ctx.beginPath();
        let on = false;
        for (let i = 0; i < path.n; ++i) {
            const k = path.iteration[i];
            const v = values[i];
            if (!((even || v > 0) && Number.isFinite(v)) || k < 1) {
                on = false;
                continue;
            }
            const x = X(k);
            const y = Math.min(bottom, Math.max(top, at(v)));
            if (on) ctx.lineTo(x, y);
            else ctx.moveTo(x, y);
            on = true;
        }
        ctx.stroke();
    };
    series(path.jn, C.jn, s.YJ, s.even);
    series(path.move, C.move);
    if (s.even) {
        // The function's own even scale, at the right, in its colour.
        const t = ticks(s.jlo, s.jhi, Math.max(2, Math.floor((bottom - top) / 24)));
        const at = (v) => s.YJ(v);
        yTickLabels(ctx, t.values.map((v) => ({ y: at(v), text: tickText(v, t.step) })), right + 4, top - 8, bottom + 8, C.jn, { size: 10, align: 'left' });
    }

    // The key, in the colours of the lines.
    ctx.font = `12px ${FONT}`;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    ctx.fillStyle = C.jn;
    const key = `${scene.name} at each iteration${s.even ? ' (right scale)' : ''}`;
    ctx.fillText(key, 10, 5);
    const w = textWidth(ctx, key);
    ctx.fillStyle = C.move;
    ctx.fillText('the length of each move', 10 + w + 14, 5);
    const w2 = textWidth(ctx, 'the length of each move');
    ctx.fillStyle = C.axis;
    const note = `against the iteration (log scales; the last ${count(lastK)})`;
    if (10 + w + 14 + w2 + 14 + textWidth(ctx, note) < width) ctx.fillText(note, 10 + w + 14 + w2 + 14, 5);
}
