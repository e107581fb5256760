// The contour lines of the plane as descent-plot draws them: levels
// 10^(k/2), two a decade (four in a close-up) from the grid's top down to a
// floor nine decades below it, coloured on a logarithmic scale from blue in
// the valley to red on the walls. Jn at the grid's points comes from the library; this module
// finds where the grid crosses each level, by marching squares.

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

// The levels of a grid: k from first to last, the level 10^(k / perDecade),
// as descent-plot chooses them; none where the grid has no value above 0.
export function levelsOf(values, perDecade = 2) {
    const { low, top } = extremes(values);
    if (!(top > 0)) return { perDecade, first: 0, last: -1 };
    const floor = Math.max(low, top * 1e-9, 1e-12);
    return {
        perDecade,
        first: Math.ceil(perDecade * Math.log10(floor)),
        last: Math.floor(perDecade * Math.log10(top)),
    };
}

// The colour scale of levels, log10 of its lowest and highest level.
export function scaleOf(levels) {
    let lo = levels.first / levels.perDecade;
    let hi = levels.last / levels.perDecade;
    if (!(hi - lo > 1e-9)) {
        lo -= 0.5;
        hi += 0.5;
    }
    return { lo, hi };
}

// Segments where the grid crosses level, by marching squares, in grid units.
function isoline(values, gw, gh, level, emit) {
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
            const below = (c[0] < level) + (c[1] < level) + (c[2] < level) + (c[3] < level);
            if (below === 0 || below === 4) continue;
            pts.length = 0;
            for (let s = 0; s < 4; ++s) {
                const p = c[s];
                const q = c[(s + 1) % 4];
                if (p < level !== q < level) {
                    const w = Number.isFinite(q - p) ? (level - p) / (q - p) : 0.5;
                    pts.push(i + cx[s] + w * (cx[(s + 1) % 4] - cx[s]), j + cy[s] + w * (cy[(s + 1) % 4] - cy[s]));
                }
            }
            for (let s = 0; s + 3 < pts.length; s += 4) emit(pts[s], pts[s + 1], pts[s + 2], pts[s + 3]);
        }
}

// The contour lines over the grid of values (row 0 at the top, gw by gh
// cell centres over a plot of width by height pixels) on the colour scale
// (scaleOf): a list of { k, colour, segments } in pixels.
export function contourLines(values, gw, gh, width, height, levels, scale) {
    const lines = [];
    const sx = width / gw;
    const sy = height / gh;
    for (let k = levels.first; k <= levels.last; ++k) {
        const segments = [];
        const log = k / levels.perDecade;
        isoline(values, gw, gh, 10 ** log, (ax, ay, bx, by) =>
            segments.push((ax + 0.5) * sx, (ay + 0.5) * sy, (bx + 0.5) * sx, (by + 0.5) * sy),
        );
        lines.push({ k, log, colour: levelColour((log - scale.lo) / (scale.hi - scale.lo)), segments });
    }
    return lines;
}
