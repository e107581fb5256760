// The page's frames: each part of the page (a plot, the texts) is drawn at
// the next frame after it changed, once however often it changed. The parts
// go in a fixed order, the canvases before the texts; where a frame has
// taken half of its time, the parts left wait for the next one, so that no
// frame runs long. A part out of view waits while a part in view has
// something to draw, and is drawn at the first frame that has nothing else
// to draw.
//
// While a run just asked for has not answered, the frames wait for it, up
// to HOLD_MS from the first change not drawn: a short run is then drawn
// once, with its result, and the page does not flash the empty path of a
// run going on. An answer that a frame waited for is drawn as soon as its
// task ends, between frames, and the next frame shows that drawing as it
// is: an answer that comes before that frame waits for the one after. So
// where changes come at the display's rate, typed or dragged, and each
// answers just after a frame, each is still shown, a frame later.

const HOLD_MS = 100;

// Calls f in a task of its own, as soon as the one going on has ended.
const channel = new MessageChannel();
const calls = [];
channel.port1.onmessage = () => calls.shift()();
function afterThisTask(f) {
    calls.push(f);
    channel.port2.postMessage(0);
}

export class Frames {
    // draw: { part: () => draws it }, in the order they go; after(): called
    // once a frame has drawn; waiting(): true while a run's answer is due;
    // inView(part): false where the part is out of view.
    constructor(draw, after = () => {}, waiting = () => false, inView = () => true) {
        this.draw = draw;
        this.order = Object.keys(draw);
        this.after = after;
        this.waiting = waiting;
        this.inView = inView;
        this.dirty = new Set();
        this.frame = 0;
        this.since = 0; // when the oldest change since the last frame that drew came, or 0
        this.held = false; // true where a frame went by waiting for a run's answer
        this.soon = false; // true while the answer's drawing waits for the end of its task
        this.early = false; // true from a drawing between frames until the frame after the next one
        this.earlyAt = null; // the time of the next frame after that drawing, once it has come
        this.timings = {}; // how long each part took to draw last, in ms
        this.drawn = {}; // how many times each part was drawn
    }

    // Draws the parts (all of them without any) at the next frame.
    redraw(parts = this.order) {
        if (!this.since) this.since = performance.now();
        for (const p of parts) this.dirty.add(p);
        if (this.held && !this.waiting()) this.drawBetween();
        this.schedule();
    }

    // Draws what is due once the task going on has ended, between frames:
    // the answer's other changes come in the same task, and are drawn with
    // it. The next frame shows this drawing as it is; an answer that comes
    // before it is drawn after it.
    drawBetween() {
        if (this.soon) return;
        this.soon = true;
        afterThisTask(() => {
            this.soon = false;
            if (!this.held || this.waiting()) {
                if (this.dirty.size) this.schedule();
                return;
            }
            cancelAnimationFrame(this.frame);
            this.frame = 0;
            this.run();
            // The next frame notes its time, which every callback of it
            // has, whichever runs first. No drawing between frames comes
            // before that frame: the answer drawn has left nothing held.
            this.early = true;
            this.earlyAt = null;
            requestAnimationFrame((t) => (this.earlyAt = t));
        });
    }

    schedule() {
        if (!this.frame) this.frame = requestAnimationFrame((t) => this.onFrame(t));
    }

    // True while some part waits for its frame.
    pending() {
        return this.frame !== 0;
    }

    // A frame, at time t: it draws what is due unless it shows a drawing
    // made between frames, or waits for a run's answer.
    onFrame(t) {
        this.frame = 0;
        if (this.early) {
            if (this.earlyAt === null || this.earlyAt === t) {
                if (!this.dirty.size) return;
                // A run asked for since then answers after this frame: drawn as it comes, it too.
                if (this.waiting()) this.held = true;
                this.schedule();
                return;
            }
            this.early = false;
        }
        if (this.waiting() && performance.now() - this.since < HOLD_MS) {
            this.held = true;
            this.schedule();
            return;
        }
        this.run();
    }

    // Draws what is due; with all, every part, out of view too, and with no
    // frame's time limit.
    run(all = false) {
        const began = performance.now();
        this.held = false;
        this.since = 0;
        const due = this.order.filter((part) => this.dirty.has(part));
        const seen = due.filter((part) => this.inView(part));
        for (const part of all || !seen.length ? due : seen) {
            if (!all && performance.now() - began > 8) break;
            this.dirty.delete(part);
            const t = performance.now();
            this.draw[part]();
            this.timings[part] = performance.now() - t;
            this.drawn[part] = (this.drawn[part] ?? 0) + 1;
        }
        if (this.dirty.size) this.schedule();
        this.after();
    }

    // Draws every part that waits now, in this task: for the benchmark.
    now() {
        if (this.frame) cancelAnimationFrame(this.frame);
        this.frame = 0;
        this.run(true);
    }
}
