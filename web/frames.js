// The page's frames: each part of the page (a plot, the texts) is drawn at
// the next frame after it changed, once however often it changed. The parts
// go in a fixed order, the canvases before the texts; where a frame has
// taken half of its time, the parts left wait for the next one, so that no
// frame runs long. While a run just asked for has not answered, the frames
// wait for it, up to HOLD_MS from the first change not drawn: a short run
// is then drawn once, with its result, and the page does not flash the
// empty path of a run going on.

const HOLD_MS = 100;

export class Frames {
    // draw: { part: () => draws it }, in the order they go; after(): called
    // once a frame has drawn; waiting(): true while a run's answer is due.
    constructor(draw, after = () => {}, waiting = () => false) {
        this.draw = draw;
        this.order = Object.keys(draw);
        this.after = after;
        this.waiting = waiting;
        this.dirty = new Set();
        this.frame = 0;
        this.since = 0; // when the oldest change not drawn yet came
        this.timings = {}; // how long each part took to draw last, in ms
        this.drawn = {}; // how many times each part was drawn
    }

    // Draws the parts (all of them without any) at the next frame.
    redraw(parts = this.order) {
        if (!this.dirty.size) this.since = performance.now();
        for (const p of parts) this.dirty.add(p);
        if (!this.frame) this.frame = requestAnimationFrame(() => this.run());
    }

    // True while some part waits for its frame.
    pending() {
        return this.frame !== 0;
    }

    run(all = false) {
        this.frame = 0;
        const began = performance.now();
        if (!all && this.waiting() && began - this.since < HOLD_MS) {
            this.frame = requestAnimationFrame(() => this.run());
            return;
        }
        for (const part of this.order) {
            if (!this.dirty.has(part)) continue;
            if (!all && performance.now() - began > 8) break;
            this.dirty.delete(part);
            const t = performance.now();
            this.draw[part]();
            this.timings[part] = performance.now() - t;
            this.drawn[part] = (this.drawn[part] ?? 0) + 1;
        }
        if (this.dirty.size && !this.frame) this.frame = requestAnimationFrame(() => this.run());
        this.after();
    }

    // Draws every part that waits now, in this task: for the benchmark.
    now() {
        if (this.frame) cancelAnimationFrame(this.frame);
        this.run(true);
    }
}
