// What the plots share: a canvas drawn at the screen's resolution, texts on
// a white ground that nothing crosses, labels placed where they meet no
// other label and stay inside the plot, and axes whose tick labels are
// never clipped.

export const FONT = 'system-ui, -apple-system, "Segoe UI", Roboto, sans-serif';

// The size of each element drawn on, in CSS pixels (clientWidth and
// clientHeight), as the page's last layout left it. It is read where a
// ResizeObserver reports it, after the layout, and not while a frame draws:
// there a text just written would have the page laid out again. Where a size
// changes, resized(element) hears of it, to draw that element again.
const sizes = new WeakMap();
let resized = () => {};
const observer =
    typeof ResizeObserver === 'function'
        ? new ResizeObserver((entries) => {
              for (const { target } of entries) {
                  const was = sizes.get(target);
                  const now = { width: target.clientWidth, height: target.clientHeight };
                  sizes.set(target, now);
                  if (was && (was.width !== now.width || was.height !== now.height)) resized(target);
              }
          })
        : null;

export function onResized(hook) {
    resized = hook;
}

export function sizeOf(el) {
    let size = sizes.get(el);
    if (!size || !observer) {
        size = { width: el.clientWidth, height: el.clientHeight };
        sizes.set(el, size);
        if (observer) observer.observe(el);
    }
    return size;
}

// Whether an element is in the view, as an IntersectionObserver last saw
// it; an element it has not reported on yet counts as in view.
const seen = new WeakMap();
const watcher =
    typeof IntersectionObserver === 'function'
        ? new IntersectionObserver((entries) => {
              for (const { target, isIntersecting } of entries) seen.set(target, isIntersecting);
          })
        : null;

export function inView(el) {
    if (!watcher) return true;
    if (!seen.has(el)) {
        seen.set(el, true);
        watcher.observe(el);
    }
    return seen.get(el);
}

// A canvas drawn at the screen's resolution, in CSS pixels.
export function fit(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const size = sizeOf(canvas);
    const width = Math.max(1, size.width);
    const height = Math.max(1, size.height);
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { ctx, width, height, ratio };
}

// Makes a layer's pixels now: a canvas may keep its drawing as a list of
// operations, which every copy of it would play again.
export function settleLayer(layer) {
    layer.canvas.getContext('2d').getImageData(0, 0, 1, 1);
}

// Draws what a layer holds, draw(ctx) in the layer's CSS pixels, at (x, y)
// of ctx, clipped to the layer's width and height. What is new in this
// frame is drawn straight onto ctx: a path that changes at every frame, as
// one does while its start is typed or dragged, then costs one drawing, not
// a drawing into the layer, the layer's pixels and their copy. What a later
// frame shows again, unchanged, is drawn into the layer once and copied
// from it from then on.
export function drawThroughLayer(ctx, layer, key, { x = 0, y = 0, width, height, ratio }, draw) {
    if (layer.key !== key) {
        layer.key = key;
        layer.kept = false;
        ctx.save();
        ctx.globalAlpha = 1;
        ctx.globalCompositeOperation = 'source-over';
        ctx.setLineDash([]);
        ctx.lineCap = 'butt';
        ctx.lineJoin = 'miter';
        ctx.beginPath();
        ctx.rect(x, y, width, height);
        ctx.clip();
        ctx.translate(x, y);
        draw(ctx);
        ctx.restore();
        return;
    }
    if (!layer.kept) {
        draw(layerCanvas(layer, width, height, ratio));
        settleLayer(layer);
        layer.kept = true;
    }
    ctx.drawImage(layer.canvas, x, y, width, height);
}

// A canvas of its own of the same size, for a layer drawn once and copied.
export function layerCanvas(layer, width, height, ratio) {
    if (!layer.canvas) layer.canvas = document.createElement('canvas');
    const c = layer.canvas;
    if (c.width !== Math.round(width * ratio) || c.height !== Math.round(height * ratio)) {
        c.width = Math.round(width * ratio);
        c.height = Math.round(height * ratio);
    }
    const ctx = c.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    return ctx;
}

// The width of a text in the context's font, in CSS pixels; font, where
// the caller gives it, is the font it set, which spares reading it back. A
// frame measures the same labels and captions as the frame before, and each
// measure shapes the text again: the widths are kept, by font and text.
const widths = new Map(); // font -> text -> width
let kept = 0;
export function textWidth(ctx, text, font = ctx.font) {
    let inFont = widths.get(font);
    if (!inFont) widths.set(font, (inFont = new Map()));
    let w = inFont.get(text);
    if (w === undefined) {
        if (++kept > 4096) {
            widths.clear();
            widths.set(font, (inFont = new Map()));
            kept = 1;
        }
        const was = ctx.font;
        if (was !== font) ctx.font = font;
        w = ctx.measureText(text).width;
        if (was !== font) ctx.font = was;
        inFont.set(text, w);
    }
    return w;
}

const overlap = (a, b, gap = 1) =>
    a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap;

// A text on a white ground, left, centre or right of x, its middle at y.
export function groundText(ctx, text, x, y, colour, { size = 12, align = 'left', alpha = 0.85 } = {}) {
    ctx.save();
    const font = `${size}px ${FONT}`;
    ctx.font = font;
    const w = textWidth(ctx, text, font);
    const left = align === 'left' ? x : align === 'right' ? x - w : x - w / 2;
    ctx.fillStyle = `rgba(255,255,255,${alpha})`;
    ctx.fillRect(left - 2, y - size * 0.62, w + 4, size * 1.24);
    ctx.fillStyle = colour;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, left, y);
    ctx.restore();
    return { x: left - 2, y: y - size * 0.62, w: w + 4, h: size * 1.24 };
}

// The labels of one plot: each goes to the first place round its mark where
// it stays inside the plot and meets no label or mark placed before;
// where there is none it is left out.
export class Labels {
    constructor(ctx, width, height, size = 12) {
        this.ctx = ctx;
        this.width = width;
        this.height = height;
        this.size = size;
        this.boxes = [];
    }

    // Keeps the box clear for the labels to come.
    block(box) {
        this.boxes.push(box);
    }

    // A mark at (x, y) of the given radius, kept clear.
    blockMark(x, y, r) {
        this.block({ x: x - r, y: y - r, w: 2 * r, h: 2 * r });
    }

    free(box) {
        return (
            box.x >= 1 &&
            box.y >= 1 &&
            box.x + box.w <= this.width - 1 &&
            box.y + box.h <= this.height - 1 &&
            !this.boxes.some((b) => overlap(b, box))
        );
    }

    // The label of a mark at (x, y) of radius r; true where it was placed.
    place(text, x, y, colour, r = 6) {
        const ctx = this.ctx;
        const w = textWidth(ctx, text, `${this.size}px ${FONT}`) + 4;
        const h = this.size * 1.24;
        const d = r + 3;
        const places = [
            [x + d, y - d - h],
            [x + d, y + d],
            [x - d - w, y - d - h],
            [x - d - w, y + d],
            [x + d, y - h / 2],
            [x - d - w, y - h / 2],
            [x - w / 2, y - d - h],
            [x - w / 2, y + d],
            [x + 2 * d, y - 2 * d - h],
            [x - 2 * d - w, y + 2 * d],
        ];
        for (const [bx, by] of places) {
            const box = { x: bx, y: by, w, h };
            if (!this.free(box)) continue;
            groundText(ctx, text, bx + 2, by + h / 2, colour, { size: this.size });
            this.block(box);
            return true;
        }
        return false;
    }
}

// Tick labels along a horizontal axis at the pixels xs, under y; a label that
// would leave [left, right] or meet the one before is left out.
export function xTickLabels(ctx, labels, left, right, y, colour, size = 11) {
    ctx.save();
    const font = `${size}px ${FONT}`;
    ctx.font = font;
    ctx.fillStyle = colour;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    let end = -Infinity;
    const drawn = [];
    for (const { x, text } of labels) {
        const w = textWidth(ctx, text, font);
        const start = x - w / 2;
        if (start < left || start + w > right || start < end + 6) continue;
        ctx.fillRect(x - 0.5, y - 4, 1, 4);
        ctx.fillText(text, start, y + 1);
        end = start + w;
        drawn.push(text);
    }
    ctx.restore();
    return drawn;
}

// Tick labels along a vertical axis at the pixels ys, right-aligned at x
// (or left-aligned from x); a label that would leave [top, bottom] or meet
// the one before is left out.
export function yTickLabels(ctx, labels, x, top, bottom, colour, { size = 11, align = 'right', ground = false } = {}) {
    ctx.save();
    ctx.font = `${size}px ${FONT}`;
    let last = Infinity;
    for (const { y, text } of [...labels].sort((a, b) => b.y - a.y)) {
        const h = size * 1.2;
        if (y - h / 2 < top || y + h / 2 > bottom || y + h / 2 > last - 2) continue;
        if (ground) groundText(ctx, text, x, y, colour, { size, align, alpha: 0.9 });
        else {
            ctx.fillStyle = colour;
            ctx.textAlign = align;
            ctx.textBaseline = 'middle';
            ctx.fillText(text, x, y);
        }
        last = y - h / 2;
    }
    ctx.restore();
}

// The words of a text between which a line may break: at blanks, but not
// inside parentheses or brackets, so that "[a, b]" and "(3, 2)" stay whole.
function unbroken(text) {
    const words = [];
    let depth = 0;
    let word = '';
    for (const c of text) {
        if (c === ' ' && depth === 0) {
            words.push(word);
            word = '';
            continue;
        }
        if (c === '(' || c === '[') ++depth;
        if ((c === ')' || c === ']') && depth > 0) --depth;
        word += c;
    }
    words.push(word);
    return words;
}

// A caption: on one line where it fits, otherwise in a smaller font broken
// between words onto as many lines as it takes. Returns the y below it.
export function caption(ctx, text, x, y, room, colour = '#1d2430') {
    ctx.save();
    ctx.fillStyle = colour;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    let font = `12px ${FONT}`;
    ctx.font = font;
    let size = 12;
    let lines = [text];
    if (textWidth(ctx, text, font) > room) {
        size = 11;
        font = `${size}px ${FONT}`;
        ctx.font = font;
        lines = [];
        let line = '';
        for (const word of unbroken(text)) {
            const next = line ? line + ' ' + word : word;
            if (line && textWidth(ctx, next, font) > room) {
                lines.push(line);
                line = word;
            } else {
                line = next;
            }
        }
        if (line) lines.push(line);
    }
    lines.forEach((l, i) => ctx.fillText(l, x, y + i * (size + 2)));
    ctx.restore();
    return y + lines.length * (size + 2);
}
