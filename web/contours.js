// The contour lines of the plane as descent-plot draws them. Where the
// function's values over the view are at least 0 and span a decade or more
// (Jn's always are), levels 10^(k/2), two a decade (four in a close-up),
// from the grid's top down to a floor nine decades below it, on a
// logarithmic scale; where it takes negative values or spans less than a
// decade, even levels at a round step (1, 2 or 5 times a power of ten) that
// gives about twenty lines. Coloured from blue in the valley to red on the
// walls. The function at the grid's points comes from the library; this
// module finds where the grid crosses each level, by marching squares.

export const GRID = 160; // cells across for the contours

// descent-plot's colour of position t in [0, 1] of the scale.
export function levelColour(t) {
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

// About this many even levels over a view.
const EVEN_LINES = 20;

// The levels of a grid as descent-plot chooses them: k from first to last,
// the level 10^(k / perDecade) on a logarithmic ladder (log), or k * step on
// an even one. kind: 'log' or 'even' where the caller chooses it (Jn's is
// always 'log'; a close-up's is its view's), otherwise the values choose.
// None where the grid has no value above 0 (log), or is constant (even).
export function levelsOf(values, perDecade = 2, kind = undefined) {
    const { low, top } = extremes(values);
    const floor = Math.max(low, top * 1e-9, 1e-12);
    const log = kind ? kind === 'log' : low >= 0 && top > 0 && top >= 10 * floor;
    if (log) {
        if (!(top > 0)) return { log, perDecade, first: 0, last: -1 };
        return { log, perDecade, first: Math.ceil(perDecade * Math.log10(floor)), last: Math.floor(perDecade * Math.log10(top)) };
    }
    const none = { log, step: 1, first: 0, last: -1 };
    const span = top - low;
    if (!(span > 0) || !Number.isFinite(span)) return none;
    const raw = span / EVEN_LINES;
    const unit = 10 ** Math.floor(Math.log10(raw));
    const step = raw <= unit ? unit : raw <= 2 * unit ? 2 * unit : raw <= 5 * unit ? 5 * unit : 10 * unit;
    // Values that differ only in their last digits have no lines to show.
    if (!(Math.max(Math.abs(low), Math.abs(top)) / step < 1e8)) return none;
    return { log, step, first: Math.ceil(low / step), last: Math.floor(top / step) };
}

// Level k of levels, and its place on the colour scale: its log10, or itself.
export const levelAt = (levels, k) => (levels.log ? 10 ** (k / levels.perDecade) : k * levels.step);
export const placeOf = (levels, k) => (levels.log ? k / levels.perDecade : k * levels.step);

// The colour scale of levels, the places of its lowest and highest level.
export function scaleOf(levels) {
    let lo = placeOf(levels, levels.first);
    let hi = placeOf(levels, levels.last);
    if (!(hi - lo > 1e-9)) {
        lo -= 0.5;
        hi += 0.5;
    }
    return { lo, hi };
}

// Segments where the grid crosses each of the levels (ascending), by
// marching squares, in grid units: emit(n, ...) for level n. A cell crosses
// the levels above its lowest corner up to its highest, found by bisection,
// so that the grid is gone over once however many levels there are; each
// level's segments come in the order of the cells, as they would level by
// level.
function isolines(values, gw, gh, levels, emit) {
    const cx = [0, 1, 1, 0];
    const cy = [0, 0, 1, 1];
    const c = [0, 0, 0, 0];
    const pts = [];
    for (let j = 0; j + 1 < gh; ++j)
        for (let i = 0; i + 1 < gw; ++i) {
            c[0] = values[j * gw + i];
            c[1] = values[j * gw + i + 1];
            c[2] = values[(j + 1) * gw + i + 1];
            c[3] = values[(j + 1) * gw + i];
            // A cell with a corner where the function has no value draws no line.
            if (Number.isNaN(c[0] + c[1] + c[2] + c[3])) continue;
            const low = Math.min(c[0], c[1], c[2], c[3]);
            const high = Math.max(c[0], c[1], c[2], c[3]);
            // The first level above the lowest corner: a level at or below it
            // has every corner at or above it, and no line.
            let n = 0;
            for (let top = levels.length; n < top; ) {
                const mid = (n + top) >> 1;
                if (levels[mid] > low) top = mid;
                else n = mid + 1;
            }
            // Up to the highest corner: a level above it has every corner below it.
            for (; n < levels.length && levels[n] <= high; ++n) {
                const level = levels[n];
                pts.length = 0;
                for (let s = 0; s < 4; ++s) {
                    const p = c[s];
                    const q = c[(s + 1) % 4];
                    if (p < level !== q < level) {
                        const w = Number.isFinite(q - p) ? (level - p) / (q - p) : 0.5;
                        pts.push(i + cx[s] + w * (cx[(s + 1) % 4] - cx[s]), j + cy[s] + w * (cy[(s + 1) % 4] - cy[s]));
                    }
                }
                for (let s = 0; s + 3 < pts.length; s += 4) emit(n, pts[s], pts[s + 1], pts[s + 2], pts[s + 3]);
            }
        }
}

// The contour lines over the grid of values (row 0 at the top, gw by gh
// cell centres over a plot of width by height pixels) on the colour scale
// (scaleOf): a list of { k, colour, segments } in pixels.
export function contourLines(values, gw, gh, width, height, levels, scale) {
    const lines = [];
    const at = [];
    const sx = width / gw;
    const sy = height / gh;
    for (let k = levels.first; k <= levels.last; ++k) {
        const place = placeOf(levels, k);
        lines.push({ k, place, colour: levelColour((place - scale.lo) / (scale.hi - scale.lo)), segments: [] });
        at.push(levelAt(levels, k));
    }
    isolines(values, gw, gh, at, (n, ax, ay, bx, by) => lines[n].segments.push((ax + 0.5) * sx, (ay + 0.5) * sy, (bx + 0.5) * sx, (by + 0.5) * sy));
    return lines;
}
