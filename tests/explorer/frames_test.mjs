// The page's frames in node, with a frame clock of the test's own: a run's
// answer that a frame waited for is drawn as it comes, where the next
// change may come before the next frame, and that frame shows it as it is;
// a short run is drawn once, and a
// long one as it goes once the wait is over; a part out of view waits while
// a part in view draws, and is drawn at the first frame with nothing else
// to do, and does not keep the wait going past its end.
// Usage: node frames_test.mjs
import { check, same, finish } from './report.mjs';

let now = 0;
let queued = new Map(); // frame id -> callback
let nextId = 1;
globalThis.performance = { now: () => now };
globalThis.requestAnimationFrame = (f) => (queued.set(nextId, f), nextId++);
globalThis.cancelAnimationFrame = (id) => queued.delete(id);
// A frame: time goes on by 1000/60 ms, and the callbacks asked for run.
const frame = () => {
    now += 1000 / 60;
    const due = queued;
    queued = new Map();
    for (const f of due.values()) f(now);
};

const taskEnded = () => new Promise((resolve) => setTimeout(resolve, 5));

const { Frames } = await import('../../web/frames.js');

// Parts that log their drawing; the run's answer is due while waiting is set.
function page(inView = () => true) {
    const log = [];
    const p = { waiting: false, log };
    const draw = Object.fromEntries(['plane', 'line', 'convergence', 'texts'].map((part) => [part, () => log.push(part)]));
    p.frames = new Frames(draw, () => {}, () => p.waiting, inView);
    return p;
}

{
    // A change asks for a run; its answer comes after a frame that waited for it.
    const p = page();
    p.waiting = true;
    p.frames.redraw();
    frame();
    same(p.log.join(' '), '', 'a frame waits for the answer of a run just asked for');
    now += 3;
    p.waiting = false;
    // The answer's task changes the parts twice, as the page does: they are drawn once, at its end.
    p.frames.redraw();
    p.frames.redraw();
    same(p.log.join(' '), '', 'the answer is drawn once its task has ended');
    await taskEnded();
    same(p.log.join(' '), 'plane line convergence texts', 'an answer a frame waited for is drawn as it comes, once, not a frame later');
    same(p.frames.pending(), false, 'nothing is left for the next frame');
    // The next change, before the next frame: the frame shows the answer drawn, and waits for the new one.
    p.log.length = 0;
    p.waiting = true;
    p.frames.redraw();
    frame();
    same(p.log.join(' '), '', 'the next change waits for its own answer');
}

// A change whose run answers after the next frame: the frame waits, and the answer is drawn as its task ends.
async function answeredAfterAFrame(p) {
    p.waiting = true;
    p.frames.redraw();
    frame();
    p.waiting = false;
    p.frames.redraw();
    await taskEnded();
}

{
    // An answer drawn between frames, and the next answer before the next frame.
    const p = page();
    await answeredAfterAFrame(p);
    p.log.length = 0;
    p.frames.redraw(); // the next change, answered at once
    frame();
    same(p.log.join(' '), '', 'the next frame shows the answer drawn between frames, as it is');
    frame();
    same(p.log.join(' '), 'plane line convergence texts', 'and the later answer is drawn at the frame after');
    // Changes that each answer after the next frame: each is drawn as it comes, and shown.
    frame();
    for (let i = 0; i < 3; ++i) {
        p.log.length = 0;
        p.waiting = true;
        p.frames.redraw();
        frame();
        same(p.log.join(' '), '', `change ${i + 1} of a row: the frame before its answer shows the drawing before`);
        p.waiting = false;
        p.frames.redraw();
        await taskEnded();
        same(p.log.join(' '), 'plane line convergence texts', `change ${i + 1} of a row, answered after the frame, is drawn as it comes`);
    }
    // Once a frame has shown the last of them, a change is drawn at the next frame again.
    p.log.length = 0;
    frame();
    p.frames.redraw(['plane']);
    frame();
    same(p.log.join(' '), 'plane', 'a change after that is drawn at the next frame');
    same(p.frames.pending(), false, 'and nothing is left to draw');
}

{
    // The same with a part out of view, which is left to draw after the drawing between frames.
    const p = page((part) => part !== 'convergence');
    await answeredAfterAFrame(p);
    same(p.log.join(' '), 'plane line texts', 'the answer is drawn between frames, the part out of view left');
    p.log.length = 0;
    p.frames.redraw(['plane', 'texts']); // the next change, answered at once
    frame();
    same(p.log.join(' '), '', 'the next frame shows that drawing as it is');
    frame();
    same(p.log.join(' '), 'plane texts', 'and the frame after draws the later answer, however the callbacks of the frames are ordered');
    frame();
    same(p.log.join(' '), 'plane texts convergence', 'the part out of view is drawn at the frame after that');
    same(p.frames.pending(), false, 'and then nothing waits');
}

{
    // An answer that comes before the frame is drawn at the frame, once.
    const p = page();
    p.waiting = true;
    p.frames.redraw();
    now += 2;
    p.waiting = false;
    p.frames.redraw();
    await taskEnded();
    same(p.log.join(' '), '', 'an answer that no frame waited for waits for the frame');
    frame();
    same(p.log.join(' '), 'plane line convergence texts', 'and is drawn there once');
}

{
    // A long run is drawn as it goes, once the wait is over.
    const p = page();
    p.waiting = true;
    p.frames.redraw();
    let frames = 0;
    while (!p.log.length && frames < 60) frame(), ++frames;
    check(frames >= 6 && frames <= 7, 'a run that does not answer is drawn going on after about 100 ms', `after ${frames} frames`);
}

{
    // The convergence out of view: it waits while the plane and the texts draw.
    let seen = false;
    const p = page((part) => part !== 'convergence' || seen);
    p.frames.redraw();
    frame();
    same(p.log.join(' '), 'plane line texts', 'a part out of view waits while parts in view draw');
    p.log.length = 0;
    frame();
    same(p.log.join(' '), 'convergence', 'it is drawn at the first frame with nothing else to draw');
    same(p.frames.pending(), false, 'and then nothing waits');
    // While changes come at every frame, it waits; once they stop, it is drawn.
    p.log.length = 0;
    for (let i = 0; i < 10; ++i) {
        p.frames.redraw(['plane', 'convergence']);
        frame();
    }
    same(p.log.filter((part) => part === 'convergence').length, 0, 'it waits while the changes go on');
    frame();
    same(p.log[p.log.length - 1], 'convergence', 'and is drawn once they stop');
    // Scrolled into view, it is drawn with the rest.
    seen = true;
    p.log.length = 0;
    p.frames.redraw(['plane', 'convergence']);
    frame();
    same(p.log.join(' '), 'plane convergence', 'in view, it is drawn with the others');
}

{
    // A part out of view left to draw while changes go on does not end the wait for the next answer.
    const p = page((part) => part !== 'convergence');
    for (let i = 0; i < 10; ++i) {
        p.frames.redraw(['plane', 'convergence']);
        frame();
    }
    p.log.length = 0;
    p.waiting = true;
    p.frames.redraw(['plane']);
    frame();
    same(p.log.join(' '), '', 'a change after 10 frames of changes still waits for its answer');
}

finish();
