// The part of the plane that a plot shows: its centre and width, fitted to
// the plot's shape with equal scales on both axes, and the moves of the
// wheel (zoom about the pointer) and of a drag (pan).

// The home view: the default start (7, 1), both minima and the saddle.
export const HOME_VIEW = Object.freeze({ cx: 2.75, cy: 0.9, span: 11.5 });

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

// Round tick values across [lo, hi], about `count` of them: 1, 2 or 5 times a power of ten apart.
export function ticks(lo, hi, count) {
    const raw = (hi - lo) / Math.max(1, count);
    const power = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? 10 * power;
    const out = [];
    for (let k = Math.ceil(lo / step); k * step <= hi + step * 1e-9; ++k) out.push(k === 0 ? 0 : k * step);
    return { values: out, step };
}

// A tick label: as few digits as its step needs.
export function tickText(value, step) {
    if (value === 0) return '0';
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    if (Math.abs(value) >= 1e5 || Math.abs(value) < 1e-4) return value.toExponential(Math.max(0, digits > 0 ? 1 : 0));
    return value.toFixed(digits);
}
