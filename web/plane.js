// The plane: the contour lines of the function (drawn once per view into a
// layer of their own), the map behind them when it is on, axes with ticks,
// the landmarks, the boundary of the definitions area, the pinned runs, and
// the path of the descent with its start, its end and the iteration looked
// at, the turn of its zigzag there, and a close-up of the path's end where
// the view is too coarse for it, as descent-plot draws one. Every number
// drawn comes from the library; this module only draws.
import { windowOf, toPixel, ticks, tickText } from './view.js';
import { layerCanvas, settleLayer, drawThroughLayer, Labels, groundText, xTickLabels, yTickLabels, FONT, textWidth } from './canvas.js';

export const COLOURS = {
    path: '#000000',
    casing: 'rgba(255,255,255,0.9)',
    start: '#c2410c',
    end: '#c0392b',
    minimum: '#2c3e50',
    saddle: '#4b5563',
    maximum: '#7d6608',
    area: '#15803d',
    picked: '#7c3aed',
    axis: '#6b7280',
    gridLine: 'rgba(0,0,0,0.07)',
    closeUp: '#8e44ad',
    highlight: '#f59e0b',
};
// The marks of the function's known points, by their kind.
const LANDMARK_SHAPES = { minimum: 'cross', saddle: 'diamond', maximum: 'triangle' };
// The pinned runs' colours: none of them is a colour of the contours' scale.
export const PIN_COLOURS = ['#16a34a', '#c026d3', '#d97706', '#0f766e'];

const inside = (x, y, w, h, margin = 0) => x >= -margin && x <= w + margin && y >= -margin && y <= h + margin;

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
    } else if (shape === 'triangle') {
        ctx.moveTo(x, y - size);
        ctx.lineTo(x + size, y + size * 0.8);
        ctx.lineTo(x - size, y + size * 0.8);
        ctx.closePath();
        ctx.fill();
    } else if (shape === 'diamond') {
        ctx.moveTo(x, y - size);
        ctx.lineTo(x + size, y);
        ctx.lineTo(x, y + size);
        ctx.lineTo(x - size, y);
        ctx.fill();
    } else {
        ctx.arc(x, y, size, 0, 2 * Math.PI);
        ctx.fill();
    }
    ctx.restore();
}

// Dots at the pixels, in one fill.
function dots(ctx, pixels, colour, r) {
    ctx.fillStyle = colour;
    ctx.beginPath();
    for (const [x, y] of pixels) {
        ctx.moveTo(x + r, y);
        ctx.arc(x, y, r, 0, 2 * Math.PI);
    }
    ctx.fill();
}

// The contours and the grid lines of a view, into their layer.
function drawBase(layer, scene, xt, yt, px) {
    const { width, height, ratio } = scene;
    const c = layerCanvas(layer, width, height, ratio);
    c.strokeStyle = COLOURS.gridLine;
    c.lineWidth = 1;
    c.beginPath();
    for (const t of xt.values) {
        const [x] = px(t, 0);
        c.moveTo(Math.round(x) + 0.5, 0);
        c.lineTo(Math.round(x) + 0.5, height);
    }
    for (const t of yt.values) {
        const [, y] = px(0, t);
        c.moveTo(0, Math.round(y) + 0.5);
        c.lineTo(width, Math.round(y) + 0.5);
    }
    c.stroke();
    drawContours(c, scene.contours, scene.mapOn);
}

function drawContours(c, lines, overMap, scale = 1) {
    c.lineWidth = overMap ? 1.2 : 1;
    for (const line of lines) {
        // Over the map's hues the lines are white, so that the path stays the only dark line.
        c.strokeStyle = overMap ? 'rgba(255,255,255,0.75)' : line.colour;
        c.beginPath();
        const s = line.segments;
        for (let i = 0; i < s.length; i += 4) {
            c.moveTo(s[i] * scale, s[i + 1] * scale);
            c.lineTo(s[i + 2] * scale, s[i + 3] * scale);
        }
        c.stroke();
    }
}

// The pixels of a path's points from the first on, as the lines to draw:
// a point within half a pixel of the one before adds nothing, and a move
// drawn already (a descent that hops back and forth) is not drawn again,
// so that a long path costs what it shows. Returns { pieces, dots }.
function pixelsOf(path, px, first = 0) {
    const pieces = [];
    const dots = [];
    const drawn = new Set();
    const seen = new Set();
    const cell = (v) => Math.round(v * 2);
    let piece = null;
    let last = null;
    for (let i = first; i < path.n; ++i) {
        const p = px(path.x[i], path.y[i]);
        if (!Number.isFinite(p[0]) || !Number.isFinite(p[1])) continue;
        const here = cell(p[0]) + ',' + cell(p[1]);
        if (!seen.has(here)) {
            seen.add(here);
            dots.push(p);
        }
        if (last && Math.abs(p[0] - last.p[0]) < 0.5 && Math.abs(p[1] - last.p[1]) < 0.5) continue;
        if (last) {
            const move = last.key < here ? last.key + ';' + here : here + ';' + last.key;
            if (drawn.has(move)) {
                piece = null;
            } else {
                drawn.add(move);
                if (!piece) {
                    piece = [last.p];
                    pieces.push(piece);
                }
                piece.push(p);
            }
        }
        last = { p, key: here };
    }
    return { pieces, dots };
}

// Lines through the pixels of the pieces, with a white casing so that they
// read over every contour: all of the casing first, then the line, each in
// short strokes, since one stroke of thousands of moves costs the browser
// far more to fill than short ones do.
const PIECE = 64;
function strokePath(ctx, drawn, colour, width, dash = []) {
    ctx.save();
    ctx.lineJoin = 'round';
    ctx.setLineDash(dash);
    for (const [stroke, w] of [
        [COLOURS.casing, width + 2.5],
        [colour, width],
    ]) {
        ctx.strokeStyle = stroke;
        ctx.lineWidth = w;
        for (const pixels of drawn.pieces)
            for (let from = 0; from + 1 < pixels.length; from += PIECE) {
                ctx.beginPath();
                ctx.moveTo(pixels[from][0], pixels[from][1]);
                for (let i = from + 1; i <= Math.min(from + PIECE, pixels.length - 1); ++i) ctx.lineTo(pixels[i][0], pixels[i][1]);
                ctx.stroke();
            }
    }
    ctx.restore();
}

// The path and its points, in the plane's pixels.
function drawPathLayer(c, scene) {
    for (const pin of scene.pins) {
        strokePath(c, pixelsOf(pin.path, scene.px), pin.colour, 2, [7, 4]);
        const end = pin.path.last();
        if (end) mark(c, ...scene.px(end.x, end.y), 'square', pin.colour, 4);
    }
    const drawn = pixelsOf(scene.path, scene.px);
    strokePath(c, drawn, COLOURS.path, 1.5);
    if (drawn.dots.length < 3000) dots(c, drawn.dots.slice(1), COLOURS.path, 2);
}

// The angles of the arc of the circle round (ox, oy) of radius r that can
// cross the plot, or null where none of it does.
function arcInView(ox, oy, r, width, height) {
    if (!(Number.isFinite(r) && r > 0)) return null;
    const corners = [
        [0, 0],
        [width, 0],
        [0, height],
        [width, height],
    ];
    const far = Math.max(...corners.map(([x, y]) => Math.hypot(x - ox, y - oy)));
    const near = Math.hypot(Math.max(0, -ox, ox - width), Math.max(0, -oy, oy - height));
    if (r > far + 2 || r < near - 2) return null;
    if (near === 0 || r < 2 * (width + height)) return [0, 2 * Math.PI];
    // The centre lies outside: the plot is seen from it within less than half a turn.
    const towards = Math.atan2(height / 2 - oy, width / 2 - ox);
    const turns = corners.map(([x, y]) => {
        let d = Math.atan2(y - oy, x - ox) - towards;
        while (d <= -Math.PI) d += 2 * Math.PI;
        while (d > Math.PI) d -= 2 * Math.PI;
        return d;
    });
    return [towards + Math.min(...turns) - 0.01, towards + Math.max(...turns) + 0.01];
}

// The close-up: a square of the plane round the path after its first
// step, at its own scale with its own contours, in a corner of the plane.
function drawCloseUp(ctx, scene, box, labels, layer) {
    const c = scene.closeUp;
    const { x, y, side } = box;
    const px = (u, v) => toPixel(c.win, side, side, u, v);
    // Its contours, and its path over them, each drawn once into a layer
    // of its own: a start moved a little changes the path alone.
    const baseKey = JSON.stringify([c.contoursKey, side, scene.ratio]);
    if (layer.base.key !== baseKey) {
        layer.base.key = baseKey;
        const l = layerCanvas(layer.base, side, side, scene.ratio);
        l.fillStyle = '#fff';
        l.fillRect(0, 0, side, side);
        // Its contours were traced for a square of c.side pixels; a smaller one shows them scaled.
        drawContours(l, c.contours, false, side / c.side);
        settleLayer(layer.base);
    }
    const pathKey = JSON.stringify([scene.pathKey, c.win, side, scene.ratio, scene.pins.map((p) => p.key)]);
    ctx.drawImage(layer.base.canvas, x, y, side, side);
    drawThroughLayer(ctx, layer.path, pathKey, { x, y, width: side, height: side, ratio: scene.ratio }, (l) => {
        for (const pin of scene.pins) strokePath(l, pixelsOf(pin.path, px, 1), pin.colour, 2, [7, 4]);
        const drawn = pixelsOf(c.path, px, 1);
        strokePath(l, drawn, COLOURS.path, 1.5);
        if (drawn.dots.length < 3000) dots(l, drawn.dots, COLOURS.path, 1.8);
    });
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, side, side);
    ctx.clip();
    ctx.translate(x, y);
    if (scene.picked && scene.picked.to) {
        const a = px(...scene.picked.from);
        const b = px(...scene.picked.to);
        ctx.strokeStyle = COLOURS.picked;
        ctx.lineWidth = 3;
        ctx.beginPath();
        ctx.moveTo(...a);
        ctx.lineTo(...b);
        ctx.stroke();
        mark(ctx, ...b, 'dot', COLOURS.picked, 3.5);
    }
    if (scene.end) mark(ctx, ...px(...scene.end), 'square', COLOURS.end, 3.5);
    ctx.restore();
    ctx.save();
    ctx.strokeStyle = COLOURS.closeUp;
    ctx.lineWidth = 1.5;
    ctx.strokeRect(x + 0.5, y + 0.5, side - 1, side - 1);
    ctx.restore();
    // Its scale: the width of the square of the plane it shows.
    labels.block({ x, y, w: side, h: side });
    // A small close-up keeps its width alone, as wide as its square.
    ctx.save();
    ctx.font = `11px ${FONT}`;
    const long = `close-up, ${c.widthText} wide`;
    const scale = textWidth(ctx, long) <= side - 10 ? long : `${c.widthText} wide`;
    ctx.restore();
    // Just outside the square, on the side away from the plane's edge, so
    // that it covers none of the path inside.
    const atTop = y < scene.height / 2;
    labels.block(groundText(ctx, scale, x + 1, atTop ? y + side + 8 : y - 8, COLOURS.closeUp, { size: 11 }));
}

// The corner of the plane for the close-up: one that covers none of the
// points that must stay in view (the landmarks, the start, the end), at
// its full size or made smaller, down to under half of it but not below
// 64 pixels; where every corner covers one at every size, the corner of
// full size that covers the fewest.
function closeUpBox(scene, keep) {
    const full = Math.round(Math.min(scene.width * 0.38, scene.height * 0.45, 300));
    const m = 8;
    const corners = (side) => [
        { x: scene.width - side - m, y: m },
        { x: m, y: m },
        { x: scene.width - side - m, y: scene.height - side - 28 },
        { x: 46, y: scene.height - side - 28 },
    ];
    // The square with a margin, and its caption's band outside it (drawCloseUp).
    const covered = (corner, side) => {
        const top = corner.y < scene.height / 2;
        const [y0, y1] = [corner.y - (top ? 12 : 20), corner.y + side + (top ? 20 : 12)];
        return keep.filter(([px, py]) => px >= corner.x - 12 && px <= corner.x + side + 12 && py >= y0 && py <= y1).length;
    };
    const sides = [...new Set([1, 0.82, 0.66, 0.54, 0.45].map((f, i) => (i === 0 ? full : Math.max(64, Math.round(full * f)))))];
    for (const side of sides) {
        const free = corners(side).find((corner) => covered(corner, side) === 0);
        if (free) return { ...free, side };
    }
    let best = null;
    let least = Infinity;
    for (const corner of corners(full)) {
        const n = covered(corner, full);
        if (n < least) {
            least = n;
            best = corner;
        }
    }
    return { ...best, side: full };
}

// Draws the plane. scene: { width, height, ratio, view, contours (lines of
// contours.js), contoursKey, mapOn, map: { canvas, window } or null, uoo,
// landmarks, path (path.js), pathKey, start, end, endLabel,
// picked: { from, to, nextG, angleText, label } of the iteration looked at,
// pins: [{ key, colour, path }], closeUp: { win, contours (traced for a square of side pixels), contoursKey, side, path, widthText } or null,
// highlight: the part the explanation points at }.
// layers: { base, path, closeUp: { base, path } }, canvases kept between frames.
export function drawPlane(ctx, scene, layers) {
    const { width, height } = scene;
    const win = windowOf(scene.view, width, height);
    const px = (x, y) => toPixel(win, width, height, x, y);
    scene.px = px;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);

    if (scene.map) {
        const [x0, y0] = px(scene.map.window.x0, scene.map.window.y1);
        const [x1, y1] = px(scene.map.window.x1, scene.map.window.y0);
        ctx.save();
        ctx.imageSmoothingEnabled = false;
        ctx.globalAlpha = 0.85;
        ctx.drawImage(scene.map.canvas, x0, y0, x1 - x0, y1 - y0);
        ctx.restore();
    }

    const xt = ticks(win.x0, win.x1, Math.max(2, Math.round(width / 90)));
    const yt = ticks(win.y0, win.y1, Math.max(2, Math.round(height / 70)));
    const baseKey = JSON.stringify([scene.view, width, height, scene.ratio, scene.mapOn, scene.contoursKey]);
    if (layers.base.key !== baseKey) {
        layers.base.key = baseKey;
        drawBase(layers.base, scene, xt, yt, px);
        settleLayer(layers.base);
    }
    ctx.drawImage(layers.base.canvas, 0, 0, width, height);

    // The axes x = 0 and y = 0 where they are in view.
    ctx.strokeStyle = COLOURS.axis;
    ctx.lineWidth = 1;
    ctx.beginPath();
    const [ox, oy] = px(0, 0);
    if (ox >= 0 && ox <= width) {
        ctx.moveTo(Math.round(ox) + 0.5, 0);
        ctx.lineTo(Math.round(ox) + 0.5, height);
    }
    if (oy >= 0 && oy <= height) {
        ctx.moveTo(0, Math.round(oy) + 0.5);
        ctx.lineTo(width, Math.round(oy) + 0.5);
    }
    ctx.stroke();

    // The boundary of the definitions area, the circle of radius Uoo: only
    // the arc that crosses the view, since a dashed circle far larger than
    // the view costs its whole length to draw.
    const radius = (scene.uoo / (win.x1 - win.x0)) * width;
    const arc = arcInView(ox, oy, radius, width, height);
    if (arc) {
        ctx.save();
        ctx.setLineDash([6, 4]);
        ctx.strokeStyle = COLOURS.area;
        ctx.lineWidth = scene.highlight === 'area' ? 4 : 1.5;
        ctx.beginPath();
        ctx.arc(ox, oy, radius, arc[0], arc[1]);
        ctx.stroke();
        ctx.restore();
    }

    // The path and the pinned runs, from their layer.
    const pathKey = JSON.stringify([scene.pathKey, scene.view, width, height, scene.ratio, scene.pins.map((p) => p.key)]);
    drawThroughLayer(ctx, layers.path, pathKey, { width, height, ratio: scene.ratio }, (c) => drawPathLayer(c, scene));

    // The labels: the tick labels first, on a white ground that no line
    // crosses, then the marks' labels where they meet none of them.
    const labels = new Labels(ctx, width, height);
    const xTicks = xt.values.map((t) => ({ x: px(t, 0)[0], text: tickText(t, xt.step) }));
    ctx.fillStyle = '#fff';
    ctx.globalAlpha = 0.85;
    ctx.fillRect(0, height - 17, width, 17);
    ctx.globalAlpha = 1;
    ctx.fillStyle = COLOURS.axis;
    xTickLabels(ctx, xTicks, 14, width - 14, height - 15, COLOURS.axis);
    labels.block({ x: 0, y: height - 17, w: width, h: 17 });
    const yTicks = yt.values.map((t) => ({ y: px(0, t)[1], text: tickText(t, yt.step) }));
    yTickLabels(ctx, yTicks, 3, 14, height - 20, COLOURS.axis, { align: 'left', ground: true });
    const yWidth = Math.max(0, ...yTicks.map((t) => textWidth(ctx, t.text, `11px ${FONT}`)));
    labels.block({ x: 0, y: 0, w: yWidth + 8, h: height });
    groundText(ctx, 'x', width - 10, height - 26, COLOURS.axis, { size: 12, align: 'center' });
    groundText(ctx, 'y', yWidth + 14, 10, COLOURS.axis, { size: 12, align: 'center' });

    // The marks, kept clear of the labels.
    const [sx, sy] = px(...scene.start);
    const startShown = inside(sx, sy, width, height);
    const end = scene.end ? px(...scene.end) : null;
    const endShown = end && inside(end[0], end[1], width, height);
    const shownLandmarks = scene.landmarks
        .map((m) => ({ ...m, at: px(m.x, m.y) }))
        .filter((m) => inside(m.at[0], m.at[1], width, height));
    for (const m of shownLandmarks) labels.blockMark(m.at[0], m.at[1], 6);
    if (startShown) labels.blockMark(sx, sy, 9);
    if (endShown) labels.blockMark(end[0], end[1], 5);

    // The iteration looked at: its move, the point it reached and the turn to the next move.
    const picked = scene.picked;
    let pickedAt = null;
    if (picked) {
        const a = px(...picked.from);
        ctx.save();
        if (picked.to) {
            const b = px(...picked.to);
            pickedAt = b;
            ctx.strokeStyle = scene.highlight === 'ray' ? COLOURS.highlight : COLOURS.picked;
            ctx.lineWidth = scene.highlight === 'ray' ? 5 : 3.5;
            ctx.beginPath();
            ctx.moveTo(...a);
            ctx.lineTo(...b);
            ctx.stroke();
            mark(ctx, ...b, 'dot', COLOURS.picked, 4.5);
            labels.blockMark(b[0], b[1], 6);
            if (picked.nextG && Number.isFinite(picked.nextG[0]) && picked.angleText) {
                // The turn: from the way back along this move to the way the next one goes.
                const back = Math.atan2(a[1] - b[1], a[0] - b[0]);
                const on = Math.atan2(picked.nextG[1], -picked.nextG[0]);
                const r = 16;
                let sweep = on - back;
                while (sweep <= -Math.PI) sweep += 2 * Math.PI;
                while (sweep > Math.PI) sweep -= 2 * Math.PI;
                ctx.strokeStyle = COLOURS.picked;
                ctx.lineWidth = 1.5;
                ctx.beginPath();
                ctx.arc(b[0], b[1], r, back, back + sweep, sweep < 0);
                ctx.stroke();
                ctx.setLineDash([3, 3]);
                ctx.beginPath();
                ctx.moveTo(...b);
                ctx.lineTo(b[0] + 2.2 * r * Math.cos(on), b[1] + 2.2 * r * Math.sin(on));
                ctx.stroke();
            }
        } else if (inside(a[0], a[1], width, height)) {
            // An iteration the run ended in: it has its start alone.
            ctx.strokeStyle = COLOURS.picked;
            ctx.lineWidth = 2.5;
            ctx.beginPath();
            ctx.arc(a[0], a[1], 8, 0, 2 * Math.PI);
            ctx.stroke();
            pickedAt = a;
        }
        ctx.restore();
    }

    for (const m of shownLandmarks) mark(ctx, m.at[0], m.at[1], LANDMARK_SHAPES[m.kind], COLOURS[m.kind], 5);
    if (endShown) mark(ctx, end[0], end[1], 'square', COLOURS.end, 4);
    if (startShown) mark(ctx, sx, sy, 'ring', COLOURS.start, 7);

    // The close-up, where the path's end is crowded in the view.
    let box = null;
    if (scene.closeUp) {
        const keep = [...shownLandmarks.map((m) => m.at), [sx, sy], ...(end ? [end] : [])];
        box = closeUpBox(scene, keep);
        // Its region in the plane, and the lines that join it to the close-up.
        const [rx0, ry0] = px(scene.closeUp.win.x0, scene.closeUp.win.y1);
        const [rx1, ry1] = px(scene.closeUp.win.x1, scene.closeUp.win.y0);
        ctx.save();
        ctx.strokeStyle = COLOURS.closeUp;
        ctx.lineWidth = 1;
        ctx.strokeRect(rx0, ry0, Math.max(2, rx1 - rx0), Math.max(2, ry1 - ry0));
        ctx.setLineDash([2, 3]);
        ctx.beginPath();
        const near = [box.x + (box.x > rx1 ? 0 : box.side), box.y + (box.y > ry1 ? 0 : box.side)];
        ctx.moveTo((rx0 + rx1) / 2, (ry0 + ry1) / 2);
        ctx.lineTo(...near);
        ctx.stroke();
        ctx.restore();
        drawCloseUp(ctx, scene, box, labels, layers.closeUp);
    }

    // The labels, in the order of their importance: the start, the
    // iteration looked at, the end, the landmarks.
    if (startShown) labels.place('start', sx, sy, COLOURS.start, 8);
    if (pickedAt && picked.label) labels.place(picked.label, pickedAt[0], pickedAt[1], COLOURS.picked, 6);
    if (endShown && scene.endLabel) labels.place(scene.endLabel, end[0], end[1], COLOURS.end, 5);
    scene.pins.forEach((pin) => {
        const end = pin.path.last();
        if (!end) return;
        const [x, y] = px(end.x, end.y);
        if (inside(x, y, width, height)) labels.place(pin.name, x, y, pin.colour, 5);
    });
    for (const m of shownLandmarks) labels.place(m.text, m.at[0], m.at[1], COLOURS[m.kind], 6);
    return { closeUpBox: box };
}
