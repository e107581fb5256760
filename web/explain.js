// The explanation of the method: each of its terms points at the part of
// the figures that shows it, outlined while the term is under the pointer or
// has the focus; a click brings that figure into view.

// The figure each part lies in.
const FIGURE = { ray: 'plane', area: 'plane', scan: 'line', bracket: 'line', search: 'line', e: 'convergence' };

// show(part): outline that part of the figures, or none (null).
export function bindExplanation(doc, show) {
    for (const term of doc.querySelectorAll('#explain .term')) {
        const part = term.dataset.show;
        term.addEventListener('mouseenter', () => show(part));
        term.addEventListener('focus', () => show(part));
        term.addEventListener('mouseleave', () => show(null));
        term.addEventListener('blur', () => show(null));
        term.addEventListener('click', () => {
            doc.getElementById(FIGURE[part]).scrollIntoView({ block: 'nearest', behavior: 'smooth' });
            show(part);
        });
    }
}
