// The plane: contour lines of Jn two a decade (as descent-plot draws them),
// the map behind them when it is on, axes with ticks, both minima and the
// saddle, the boundary of the definitions area, and the path of the descent
// with its start, its end and the iteration looked at. Jn at the grid
// points comes from the library; this module only draws.
import { windowOf, toPixel, ticks, tickText } from './view.js';

export const GRID = 160; // cells across for the contours

const COLOURS = {
    start: '#c2410c',
    end: '#c0392b',
    path: '#111827',
    minimum: '#2c3e50',
    saddle: '#7f8c8d',
    area: '#27ae60',
    picked: '#7c3aed',
    axis: '#6b7280',
    gridLine: 'rgba(0,0,0,0.07)',
};

// descent-plot's colours of log10 Jn on [lo, hi]: blue in the valley, red on the walls.
function levelColour(t) {
    const c = Math.min(1, Math.max(0, t));
    return `rgb(${Math.trunc(40 + 200 * c)},${Math.trunc(90 + 60 * (1 - c))},${Math.trunc(200 - 150 * c)})`;
}

// The grid's extremes over its finite values.
function extremes(values) {
    let low = Infinity;
    let top = -Infinity;
    for (const v of values)
        if (Number.isFinite(v)) {
            low = Math.min(low, v);
            top = Math.max(top, v);
        }
    return { low, top };
}

// Segments where the grid crosses level, by marching squares, in grid units.
function isoline(values, gw, gh, level, emit) {
    for (let j = 0; j + 1 < gh; ++j)
        for (let i = 0; i + 1 < gw; ++i) {
            const c = [values[j * gw + i], values[j * gw + i + 1], values[(j + 1) * gw + i + 1], values[(j + 1) * gw + i]];
            const cx = [0, 1, 1, 0];
            const cy = [0, 0, 1, 1];
            const pts = [];
            for (let s = 0; s < 4; ++s) {
                const p = c[s];
                const q = c[(s + 1) % 4];
                if (p < level !== q < level) {
                    const w = Number.isFinite(q - p) ? (level - p) / (q - p) : 0.5;
                    pts.push([i + cx[s] + w * (cx[(s + 1) % 4] - cx[s]), j + cy[s] + w * (cy[(s + 1) % 4] - cy[s])]);
                }
            }
            for (let s = 0; s + 1 < pts.length; s += 2) emit(pts[s], pts[s + 1]);
        }
}

// The contour lines over the grid of Jn values (row 0 at the top), as a
// list of { colour, segments } in pixels.
export function contourLines(values, gw, gh, width, height) {
    const { low, top } = extremes(values);
    if (!(top > 0)) return [];
    const floor = Math.max(low, top * 1e-9, 1e-12);
    const first = Math.ceil(2 * Math.log10(floor));
    const last = Math.floor(2 * Math.log10(top));
    const lines = [];
    // Grid point (i, j) is the centre of cell (col i, row j).
    const sx = width / gw;
    const sy = height / gh;
    for (let k = first; k <= last; ++k) {
        const segments = [];
        isoline(values, gw, gh, 10 ** (k / 2), (a, b) =>
            segments.push([(a[0] + 0.5) * sx, (a[1] + 0.5) * sy, (b[0] + 0.5) * sx, (b[1] + 0.5) * sy]));
        lines.push({ colour: levelColour((k - first) / Math.max(1, last - first)), segments, level: 10 ** (k / 2) });
    }
    return lines;
}

function mark(ctx, x, y, shape, colour, size) {
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    ctx.lineWidth = 2;
    ctx.beginPath();
    if (shape === 'cross') {
        ctx.moveTo(x - size, y - size);
        ctx.lineTo(x + size, y + size);
        ctx.moveTo(x + size, y - size);
        ctx.lineTo(x - size, y + size);
        ctx.stroke();
    } else if (shape === 'ring') {
        ctx.fillStyle = '#fff';
        ctx.arc(x, y, size, 0, 2 * Math.PI);
        ctx.fill();
        ctx.lineWidth = 3;
        ctx.stroke();
    } else if (shape === 'square') {
        ctx.fillRect(x - size, y - size, 2 * size, 2 * size);
    } else {
        ctx.arc(x, y, size, 0, 2 * Math.PI);
        ctx.fill();
    }
    ctx.restore();
}

// A label with a white halo, moved in so that it stays on the canvas.
function label(ctx, text, x, y, colour, align = 'left') {
    ctx.save();
    ctx.font = '12px system-ui, sans-serif';
    const w = ctx.measureText(text).width;
    const left = align === 'left' ? x : align === 'right' ? x - w : x - w / 2;
    const limit = ctx.canvas.width / (window.devicePixelRatio || 1);
    x += Math.max(0, 2 - left) - Math.max(0, left + w - (limit - 2));
    ctx.textAlign = align;
    ctx.textBaseline = 'middle';
    ctx.lineWidth = 3;
    ctx.strokeStyle = 'rgba(255,255,255,0.85)';
    ctx.strokeText(text, x, y);
    ctx.fillStyle = colour;
    ctx.fillText(text, x, y);
    ctx.restore();
}

// Draws the plane. scene: { width, height, view, contours, contoursKey, layer
// (a { key, canvas } that keeps the contours drawn), mapImage, mapWindow, uoo,
// points: [[x, y], ...] of the path, picked: the iteration looked at, start: [x, y] }.
export function drawPlane(ctx, scene) {
    const { width, height } = scene;
    const win = windowOf(scene.view, width, height);
    const px = (x, y) => toPixel(win, width, height, x, y);
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);

    if (scene.mapImage && scene.mapWindow) {
        const [x0, y0] = px(scene.mapWindow.x0, scene.mapWindow.y1);
        const [x1, y1] = px(scene.mapWindow.x1, scene.mapWindow.y0);
        ctx.save();
        ctx.imageSmoothingEnabled = false;
        ctx.globalAlpha = 0.85;
        ctx.drawImage(scene.mapImage, x0, y0, x1 - x0, y1 - y0);
        ctx.restore();
    }

    const xt = ticks(win.x0, win.x1, Math.max(2, Math.round(width / 90)));
    const yt = ticks(win.y0, win.y1, Math.max(2, Math.round(height / 70)));
    // The grid lines and the contours change only with the view: drawn once
    // into a layer of their own, which every redraw copies.
    const layer = scene.layer;
    const ratio = ctx.getTransform().a;
    const key = JSON.stringify([scene.view, width, height, ratio, Boolean(scene.mapImage), scene.contoursKey]);
    if (layer.key !== key) {
        layer.key = key;
        layer.canvas.width = Math.round(width * ratio);
        layer.canvas.height = Math.round(height * ratio);
        const c = layer.canvas.getContext('2d');
        c.setTransform(ratio, 0, 0, ratio, 0, 0);
        c.clearRect(0, 0, width, height);
        c.strokeStyle = COLOURS.gridLine;
        c.lineWidth = 1;
        c.beginPath();
        for (const t of xt.values) {
            const [x] = px(t, 0);
            c.moveTo(x, 0);
            c.lineTo(x, height);
        }
        for (const t of yt.values) {
            const [, y] = px(0, t);
            c.moveTo(0, y);
            c.lineTo(width, y);
        }
        c.stroke();
        c.lineWidth = scene.mapImage ? 1.1 : 1;
        for (const line of scene.contours) {
            c.strokeStyle = scene.mapImage ? 'rgba(20,20,20,0.55)' : line.colour;
            c.beginPath();
            for (const s of line.segments) {
                c.moveTo(s[0], s[1]);
                c.lineTo(s[2], s[3]);
            }
            c.stroke();
        }
    }
    ctx.drawImage(layer.canvas, 0, 0, width, height);

    // The axes x = 0 and y = 0 where they are in view, and the tick labels along the edges.
    ctx.strokeStyle = COLOURS.axis;
    ctx.lineWidth = 1;
    ctx.beginPath();
    const [ox, oy] = px(0, 0);
    if (ox >= 0 && ox <= width) {
        ctx.moveTo(ox, 0);
        ctx.lineTo(ox, height);
    }
    if (oy >= 0 && oy <= height) {
        ctx.moveTo(0, oy);
        ctx.lineTo(width, oy);
    }
    ctx.stroke();
    for (const t of xt.values) {
        const [x] = px(t, 0);
        if (x > 18 && x < width - 18) label(ctx, tickText(t, xt.step), x, height - 9, COLOURS.axis, 'center');
    }
    for (const t of yt.values) {
        const [, y] = px(0, t);
        if (y > 12 && y < height - 22) label(ctx, tickText(t, yt.step), 4, y, COLOURS.axis);
    }
    label(ctx, 'x', width - 10, height - 24, COLOURS.axis, 'center');
    label(ctx, 'y', 22, 10, COLOURS.axis, 'center');

    // The boundary of the definitions area, the circle of radius Uoo.
    const [cx, cy] = px(0, 0);
    const radius = (scene.uoo / (win.x1 - win.x0)) * width;
    if (Number.isFinite(radius) && radius > 0 && radius < 1e7) {
        ctx.save();
        ctx.setLineDash([6, 4]);
        ctx.strokeStyle = COLOURS.area;
        ctx.lineWidth = 1.5;
        ctx.beginPath();
        ctx.arc(cx, cy, radius, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.restore();
    }

    // The minima's labels stand outside the valley between them, where the paths rarely go.
    for (const m of [
        [-1, 1, 'minimum (−1, 1)', 'right', -9],
        [1, 1, 'minimum (1, 1)', 'left', 9],
    ]) {
        const [x, y] = px(m[0], m[1]);
        mark(ctx, x, y, 'cross', COLOURS.minimum, 5);
        label(ctx, m[2], x + m[4], y + 16, COLOURS.minimum, m[3]);
    }
    mark(ctx, cx, cy, 'cross', COLOURS.saddle, 5);
    label(ctx, 'saddle (0, 0)', cx + 8, cy + 11, COLOURS.saddle);

    // The path: every point the descent reached, joined in order.
    const pts = scene.points.map(([x, y]) => px(x, y));
    if (pts.length) {
        ctx.strokeStyle = COLOURS.path;
        ctx.lineWidth = 1.5;
        ctx.beginPath();
        pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
        ctx.stroke();
        if (pts.length < 3000) for (const [x, y] of pts.slice(1)) mark(ctx, x, y, 'dot', COLOURS.path, 2);
        const k = scene.picked;
        if (k >= 1 && k < pts.length) {
            ctx.strokeStyle = COLOURS.picked;
            ctx.lineWidth = 3.5;
            ctx.beginPath();
            ctx.moveTo(...pts[k - 1]);
            ctx.lineTo(...pts[k]);
            ctx.stroke();
            mark(ctx, ...pts[k], 'dot', COLOURS.picked, 4.5);
            label(ctx, `iteration ${k}`, pts[k][0] + 8, pts[k][1] - 14, COLOURS.picked);
        }
        const end = pts[pts.length - 1];
        mark(ctx, end[0], end[1], 'square', COLOURS.end, 4);
    }
    const [sx, sy] = px(scene.start[0], scene.start[1]);
    mark(ctx, sx, sy, 'ring', COLOURS.start, 7);
    label(ctx, 'start', sx + 11, sy - 11, COLOURS.start);
}

// The pixel of each point of the path, for picking an iteration by a click.
export function pathPixels(scene) {
    const win = windowOf(scene.view, scene.width, scene.height);
    return scene.points.map(([x, y]) => toPixel(win, scene.width, scene.height, x, y));
}
