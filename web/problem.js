// The function the page descends on, as the library read it: its name and
// formula as the title, the function box and the explanation show them,
// its landmarks (minima, saddles and maxima) as the plane marks them, and
// the window that shows them. Jn keeps the home view it has always had.

// The home view of Jn: the default start (7, 1), both minima and the saddle.
const JN_HOME = Object.freeze({ cx: 2.75, cy: 0.9, span: 11.5 });

// A formula of the language as a title sets it: whole powers raised
// ("x^2" as "x²", "x^-3" as "x⁻³"), minus signs as minus signs, and the
// blanks inside parentheses kept from breaking, so that a long formula
// breaks between its terms only.
const RAISED = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };
export function formulaHtml(text) {
    const raised = text.replace(/\^(-?\d+)(?![\d.eE])/g, (_, k) => k.replace(/./g, (c) => RAISED[c]));
    let depth = 0;
    let out = '';
    for (const c of raised) {
        if (c === '(') ++depth;
        if (c === ')') --depth;
        out += c === ' ' && depth > 0 ? '\u00a0' : c === '-' ? '−' : c === '&' ? '&amp;' : c === '<' ? '&lt;' : c;
    }
    return out;
}

// The problem of the function the library holds (library.about()) as typed
// in texts: { f, g }.
export function problemOf(about, texts) {
    const jn = about.name === 'jn';
    const builtIn = jn && !about.gradientGiven;
    const name = jn ? 'Jn' : about.name || 'f';
    const html = formulaHtml(about.formula);
    return Object.freeze({
        texts: { f: texts.f, g: texts.g },
        // The name the texts give it: Jn, the classic's name, or f.
        name,
        nameHtml: jn ? 'J<sub>n</sub>' : name,
        builtIn,
        formula: about.formula,
        gradient: about.gradient,
        gradientGiven: about.gradientGiven,
        description: about.description,
        explanation: about.explanation,
        mayDiffer: about.mayDiffer,
        // The title's formula in HTML.
        titleHtml: jn ? `J<sub>n</sub>(x,\u00a0y) = ${html}` : about.name ? `${name}, f(x,\u00a0y) = ${html}` : `f(x,\u00a0y) = ${html}`,
        landmarks: about.landmarks,
        window: about.window,
    });
}

// The window the page opens on for the function: Jn's own view; a classic's
// window, grown where the start lies outside it so that the path is seen
// from its start; for a function typed in, Jn's view, which holds the
// default start and the origin. In plane coordinates, { x0, x1, y0, y1 }.
export function homeWindow(problem, start) {
    const w = problem.window;
    if (problem.name === 'Jn' || !w) {
        const half = JN_HOME.span / 2;
        return { x0: JN_HOME.cx - half, x1: JN_HOME.cx + half, y0: JN_HOME.cy - half, y1: JN_HOME.cy + half, view: JN_HOME };
    }
    const [x, y] = start;
    if (!Number.isFinite(x) || !Number.isFinite(y) || (x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1)) return { ...w };
    // Grown to the start, with a margin of a twentieth of the side beyond it.
    const margin = Math.max(w.x1 - w.x0, w.y1 - w.y0) / 20;
    return {
        x0: Math.min(w.x0, x - margin),
        x1: Math.max(w.x1, x + margin),
        y0: Math.min(w.y0, y - margin),
        y1: Math.max(w.y1, y + margin),
    };
}

// The view that shows a window whole in a plot of width by height pixels,
// centred on it; Jn's home view as it is.
export function viewOfWindow(win, width, height) {
    if (win.view) return win.view;
    const spanX = win.x1 - win.x0;
    const spanY = ((win.y1 - win.y0) * width) / Math.max(1, height);
    return { cx: (win.x0 + win.x1) / 2, cy: (win.y0 + win.y1) / 2, span: Math.max(spanX, spanY) * 1.04 };
}
