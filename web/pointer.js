// The plane's pointer: drag the start, click to move it or to pick an
// iteration (or, with the map, a cell), drag elsewhere to pan, and the
// wheel to zoom about the pointer.

// hooks: { startPixel(): [px, py] of the start, pathPixels(): [[px, py, k]]
// of the points that pick an iteration, drag(px, py): the start dragged
// there, click(px, py): a click off the path, pick(k), pan(dx, dy, from):
// the view moved from the view `from`, panned(): the drag ended, zoom(factor, px, py),
// view(): the view now }.
export function bindPointer(plane, hooks) {
    let gesture = null;
    const local = (event) => {
        const r = plane.getBoundingClientRect();
        return [event.clientX - r.left, event.clientY - r.top];
    };
    plane.addEventListener('pointerdown', (event) => {
        const [px, py] = local(event);
        const [sx, sy] = hooks.startPixel();
        gesture = { x: px, y: py, moved: false, start: Math.hypot(px - sx, py - sy) <= 12, view: hooks.view() };
        plane.setPointerCapture(event.pointerId);
    });
    plane.addEventListener('pointermove', (event) => {
        if (!gesture) return;
        const [px, py] = local(event);
        if (!gesture.moved && Math.hypot(px - gesture.x, py - gesture.y) < 4) return;
        gesture.moved = true;
        if (gesture.start) hooks.drag(px, py);
        else hooks.pan(px - gesture.x, py - gesture.y, gesture.view);
    });
    plane.addEventListener('pointerup', (event) => {
        if (!gesture) return;
        const g = gesture;
        gesture = null;
        const [px, py] = local(event);
        if (g.moved) {
            if (!g.start) hooks.panned();
            return;
        }
        // A click: a point of the path picks its iteration.
        let best = null;
        let bestDistance = 7;
        for (const [x, y, k] of hooks.pathPixels()) {
            const d = Math.hypot(x - px, y - py);
            if (k > 0 && d <= bestDistance) {
                best = k;
                bestDistance = d;
            }
        }
        if (best !== null) hooks.pick(best);
        else hooks.click(px, py);
    });
    plane.addEventListener('pointercancel', () => (gesture = null));
    plane.addEventListener(
        'wheel',
        (event) => {
            event.preventDefault();
            const [px, py] = local(event);
            hooks.zoom(event.deltaY > 0 ? 1.2 : 1 / 1.2, px, py);
        },
        { passive: false },
    );
}
