// The part of the plane that a plot shows: its centre and width, fitted to
// the plot's shape with equal scales on both axes, the moves of the wheel
// (zoom about the pointer) and of a drag (pan), and the ticks of the axes.

// The window of the plane for a plot of width by height pixels.
export function windowOf(view, width, height) {
    const half = view.span / 2;
    const halfY = (half * height) / width;
    return { x0: view.cx - half, x1: view.cx + half, y0: view.cy - halfY, y1: view.cy + halfY };
}

// Pixel from plane point, and back; y grows upwards on the plane.
export function toPixel(win, width, height, x, y) {
    return [((x - win.x0) / (win.x1 - win.x0)) * width, ((win.y1 - y) / (win.y1 - win.y0)) * height];
}

export function toPlane(win, width, height, px, py) {
    return [win.x0 + (px / width) * (win.x1 - win.x0), win.y1 - (py / height) * (win.y1 - win.y0)];
}

// Zoomed by factor (below 1: in) about the pixel (px, py), which stays put.
export function zoomed(view, width, height, factor, px, py) {
    const win = windowOf(view, width, height);
    const [x, y] = toPlane(win, width, height, px, py);
    return { cx: x + (view.cx - x) * factor, cy: y + (view.cy - y) * factor, span: view.span * factor };
}

// Moved by a drag of (dx, dy) pixels.
export function panned(view, width, height, dx, dy) {
    const perPixel = view.span / width;
    return { cx: view.cx - dx * perPixel, cy: view.cy + dy * perPixel, span: view.span };
}

// The view of a window: its centre and width.
export function viewOf(win) {
    return { cx: (win.x0 + win.x1) / 2, cy: (win.y0 + win.y1) / 2, span: win.x1 - win.x0 };
}

// Round tick values across [lo, hi], about `count` of them: 1, 2 or 5 times a power of ten apart.
export function ticks(lo, hi, count) {
    if (!(hi > lo) || !Number.isFinite(hi - lo)) return { values: [], step: 1 };
    const raw = (hi - lo) / Math.max(1, count);
    const power = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? 10 * power;
    const out = [];
    for (let k = Math.ceil(lo / step); k * step <= hi + step * 1e-9 && out.length < 100; ++k) out.push(k === 0 ? 0 : k * step);
    return { values: out, step };
}

// A tick label: as few digits as its step needs.
export function tickText(value, step) {
    if (value === 0) return '0';
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    if (Math.abs(value) >= 1e5 || Math.abs(value) < 1e-4) {
        const mantissa = Math.max(0, Math.min(6, Math.round(Math.log10(Math.abs(value) / step))));
        return value.toExponential(mantissa).replace(/\.?0+e/, 'e').replace('e+', 'e');
    }
    return value.toFixed(Math.min(digits, 20));
}

const SUPERSCRIPT = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// "10⁻⁶": the power of ten of exponent k, "1" and "10" as they are.
export function powerText(k) {
    if (k === 0) return '1';
    if (k === 1) return '10';
    return '10' + String(k).replace(/./g, (c) => SUPERSCRIPT[c]);
}

// The decades in [lo, hi] of log10, every n-th so that about `count` of them show.
export function decades(lo, hi, count) {
    if (!(hi >= lo) || !Number.isFinite(hi - lo)) return [];
    const first = Math.ceil(lo - 1e-9);
    const last = Math.floor(hi + 1e-9);
    const every = Math.max(1, Math.ceil((last - first + 1) / Math.max(1, count)));
    const out = [];
    for (let k = Math.ceil(first / every) * every; k <= last; k += every) out.push(k);
    return out;
}
