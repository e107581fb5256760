// The colour bar of the plane's contours: the colours of the levels on
// their scale, a tick at every level drawn, and the decades of a
// logarithmic scale or the round values of an even one labelled, as
// descent-plot's figure has it.
import { levelColour, placeOf } from './contours.js';
import { decades, powerText, ticks, tickText } from './view.js';
import { num } from './numbers.js';
import { xTickLabels, FONT, textWidth } from './canvas.js';

// scene: { width, height, levels (contours.js), scale: { lo, hi }, name, overMap }.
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
    const white = scene.overMap ? ' (drawn white over the map)' : '';
    const titles = levels.log
        ? [
              `${scene.name} at the contour lines, two a decade, on a logarithmic scale${white}`,
              `${scene.name} at the contour lines, two a decade, log scale`,
              `${scene.name} at the contours, log scale`,
          ]
        : levels.first > levels.last
          ? [`${scene.name} is constant over the view: no contour lines`, `${scene.name}: no contour lines`]
          : [
                `${scene.name} at the contour lines, every ${num(levels.step)}${white}`,
                `${scene.name} at the contour lines, every ${num(levels.step)}`,
                `${scene.name} every ${num(levels.step)}`,
            ];
    ctx.fillText(titles.find((t) => textWidth(ctx, t) <= right - left) ?? titles[titles.length - 1], left, 2);
    if (levels.first > levels.last) return;
    const X = (place) => left + ((place - scale.lo) / (scale.hi - scale.lo)) * (right - left);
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
        const x = X(placeOf(levels, k));
        const long = levels.log ? k % levels.perDecade === 0 : true;
        ctx.fillRect(Math.round(x), top + bar, 1, long ? 5 : 3);
    }
    const most = Math.max(2, Math.floor((right - left) / 40));
    if (levels.log) {
        const labels = decades(placeOf(levels, levels.first), placeOf(levels, levels.last), most);
        xTickLabels(ctx, labels.map((d) => ({ x: X(d), text: powerText(d) })), 1, width - 1, top + bar + 6, '#444');
    } else {
        const t = ticks(scale.lo, scale.hi, Math.min(most, 8));
        xTickLabels(ctx, t.values.map((v) => ({ x: X(v), text: tickText(v, t.step) })), 1, width - 1, top + bar + 6, '#444');
    }
}
