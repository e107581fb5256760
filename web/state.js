// The page's state and its place in the URL hash: the five parameters as
// the reader typed them, the search, the view, the map switch and the
// iteration looked at, for example
//   #e=1e-6&h=0.001&uoo=1000&u0=7,1&search=golden&view=2.5,0.75,11&map=1&it=3
// Opening such a link shows that state; the hash follows every change.

export const DEFAULT_STATE = Object.freeze({
    e: '1e-6',
    h: '0.001',
    uoo: '1000',
    x: '7',
    y: '1',
    search: 'golden',
    view: null, // { cx, cy, span }: the centre and the width of the plane shown; null for the home view
    map: false,
    it: 1, // the iteration looked at, 1 the first
});

const SEARCHES = ['golden', 'dichotomy'];

export function searchNumber(search) {
    return search === 'dichotomy' ? 1 : 0;
}

export function readHash(hash) {
    const state = { ...DEFAULT_STATE };
    for (const part of hash.replace(/^#/, '').split('&')) {
        const eq = part.indexOf('=');
        if (eq < 0) continue;
        const key = part.slice(0, eq);
        let value;
        try {
            value = decodeURIComponent(part.slice(eq + 1));
        } catch {
            continue;
        }
        if (key === 'e' || key === 'h' || key === 'uoo') {
            state[key] = value;
        } else if (key === 'u0') {
            const comma = value.indexOf(',');
            if (comma >= 0) {
                state.x = value.slice(0, comma).trim();
                state.y = value.slice(comma + 1).trim();
            }
        } else if (key === 'search' && SEARCHES.includes(value)) {
            state.search = value;
        } else if (key === 'view') {
            const v = value.split(',').map(Number);
            if (v.length === 3 && v.every(Number.isFinite) && v[2] > 0) state.view = { cx: v[0], cy: v[1], span: v[2] };
        } else if (key === 'map') {
            state.map = value === '1';
        } else if (key === 'it') {
            const k = Number.parseInt(value, 10);
            if (k >= 1) state.it = k;
        }
    }
    return state;
}

// Keeps commas readable in the hash.
const encode = (text) => encodeURIComponent(text).replace(/%2C/g, ',');

export function writeHash(state) {
    const parts = [
        `e=${encode(state.e)}`,
        `h=${encode(state.h)}`,
        `uoo=${encode(state.uoo)}`,
        `u0=${encode(state.x)},${encode(state.y)}`,
        `search=${state.search}`,
    ];
    if (state.view) parts.push(`view=${[state.view.cx, state.view.cy, state.view.span].map(String).join(',')}`);
    if (state.map) parts.push('map=1');
    if (state.it !== 1) parts.push(`it=${state.it}`);
    return '#' + parts.join('&');
}
