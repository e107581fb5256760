// The page's frames: each part of the page (a plot, the texts) is drawn at
// the next frame after it changed, once however often it changed. The parts
// go in a fixed order, the canvases before the texts so that reading their
// sizes finds the layout done; where a frame has taken half of its time, the
// parts left wait for the next one, so that no frame runs long.

export class Frames {
    // draw: { part: () => draws it }, in the order they go; after(): called
    // once a frame has drawn.
    constructor(draw, after = () => {}) {
        this.draw = draw;
        this.order = Object.keys(draw);
        this.after = after;
        this.dirty = new Set();
        this.frame = 0;
        this.timings = {}; // how long each part took to draw last, in ms
    }

    // Draws the parts (all of them without any) at the next frame.
    redraw(parts = this.order) {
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
        for (const part of this.order) {
            if (!this.dirty.has(part)) continue;
            if (!all && performance.now() - began > 8) break;
            this.dirty.delete(part);
            const t = performance.now();
            this.draw[part]();
            this.timings[part] = performance.now() - t;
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
