// The function the page descends on: its formula as the title and the
// explanation show it, its landmarks (minima and saddles) as the plane marks
// them, the view that shows them, and the names of the map's hues. Today it
// is Jn alone; a box for a typed function and a menu of classics would hand
// the rest of the page another such description.

export const JN = Object.freeze({
    name: 'Jn',
    // The formula in HTML, kept whole on one line.
    formulaHtml: 'J<sub>n</sub>(x, y) = (y − x²)² + (1 − x²)²',
    formulaText: 'Jn(x, y) = (y − x²)² + (1 − x²)²',
    landmarks: [
        { x: -1, y: 1, kind: 'minimum', text: 'minimum (−1, 1)' },
        { x: 1, y: 1, kind: 'minimum', text: 'minimum (1, 1)' },
        { x: 0, y: 0, kind: 'saddle', text: 'saddle (0, 0)' },
    ],
    // The home view: the default start (7, 1), both minima and the saddle.
    home: Object.freeze({ cx: 2.75, cy: 0.9, span: 11.5 }),
    // The map's hues, in the order of descent-map's destinations, as the legend names them.
    hues: ['blue: to (−1, 1)', 'vermilion: to (1, 1)', 'green: elsewhere', 'grey: out of the area', 'purple: stopped', 'yellow: a fault'],
});

export function currentProblem() {
    return JN;
}
