// The keyboard: the arrows step through the iterations (and, on the plot of
// one iteration, through its passes), Home and End go to the first and the
// last, + and - zoom the plane, and space plays or pauses.

// hooks: { plane, line: the two canvases, passes(): the passes of the
// iteration shown, pass(i): shows pass i (clamped), currentPass(),
// step(d): moves d iterations, first(), last(), zoom(factor), toggle() }.
export function bindKeys(doc, hooks) {
    doc.addEventListener('keydown', (event) => {
        const target = event.target;
        if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLButtonElement) return;
        const onLine = target === hooks.line;
        const n = hooks.passes();
        const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
        if (step && onLine && n) hooks.pass(hooks.currentPass() + step);
        else if (step || event.key === 'ArrowUp' || event.key === 'ArrowDown') hooks.step(step ?? (event.key === 'ArrowUp' ? 1 : -1));
        else if (event.key === 'Home' || event.key === 'End') {
            if (onLine && n) hooks.pass(event.key === 'Home' ? 0 : n - 1);
            else if (event.key === 'Home') hooks.first();
            else hooks.last();
        } else if ((event.key === '+' || event.key === '-') && target === hooks.plane) hooks.zoom(event.key === '+' ? 1 / 1.2 : 1.2);
        else if (event.key === ' ' && (target === hooks.plane || onLine)) hooks.toggle();
        else return;
        event.preventDefault();
    });
}
