// The colour bar of the plane's contours: the colours of the levels on
// their logarithmic scale, a tick at every level drawn, and the decades
// labelled, as descent-plot's figure has it.
import { levelColour } from './contours.js';
import { decades, powerText } from './view.js';
import { xTickLabels, FONT } from './canvas.js';

// scene: { width, height, levels: { perDecade, first, last }, scale: { lo, hi }, name, overMap }.
export function drawColourBar(ctx, scene) {
    const { width, height, levels, scale } = scene;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    const left = 14;
    const right = width - 14;
    const top = 18;
    const bar = 10;
    ctx.font = `12px ${FONT}`;
    ctx.fillStyle = '#1d2430';
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    // The longest title that fits.
    const titles = [
        `${scene.name} at the contour lines, two a decade, on a logarithmic scale${scene.overMap ? ' (drawn white over the map)' : ''}`,
        `${scene.name} at the contour lines, two a decade, log scale`,
        `${scene.name} at the contours, log scale`,
    ];
    ctx.fillText(titles.find((t) => ctx.measureText(t).width <= right - left) ?? titles[titles.length - 1], left, 2);
    if (levels.first > levels.last) return;
    const X = (log) => left + ((log - scale.lo) / (scale.hi - scale.lo)) * (right - left);
    const gradient = ctx.createLinearGradient(left, 0, right, 0);
    for (let i = 0; i <= 16; ++i) gradient.addColorStop(i / 16, levelColour(i / 16));
    ctx.fillStyle = gradient;
    ctx.fillRect(left, top, right - left, bar);
    ctx.strokeStyle = '#888';
    ctx.lineWidth = 0.6;
    ctx.strokeRect(left, top, right - left, bar);
    // A tick at each level drawn.
    ctx.fillStyle = '#444';
    for (let k = levels.first; k <= levels.last; ++k) {
        const x = X(k / levels.perDecade);
        const decade = k % levels.perDecade === 0;
        ctx.fillRect(Math.round(x), top + bar, 1, decade ? 5 : 3);
    }
    const labels = decades(levels.first / levels.perDecade, levels.last / levels.perDecade, Math.max(2, Math.floor((right - left) / 40)));
    xTickLabels(ctx, labels.map((d) => ({ x: X(d), text: powerText(d) })), 1, width - 1, top + bar + 6, '#444');
}
