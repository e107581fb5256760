// The page's state and its place in the URL hash: the five parameters as
// the reader typed them, the search, the view, the map and its size, the
// iteration looked at, the speed of play and the pinned runs, for example
//   #e=1e-6&h=0.001&uoo=1000&u0=7,1&search=golden&view=2.5,0.75,11&map=1&it=3
// Opening such a link, or changing the hash of an open page, goes through
// the same reading: what cannot be read is refused with a message, never
// dropped in silence. The hash follows every change.

export const DEFAULT_STATE = Object.freeze({
    e: '1e-6',
    h: '0.001',
    uoo: '1000',
    x: '7',
    y: '1',
    search: 'golden',
    view: null, // { cx, cy, span }: the centre and the width of the plane shown; null for the home view
    map: false,
    mapSize: 256, // cells on a side of the map
    it: 1, // the iteration looked at, 1 the first
    speed: 4, // iterations a second while playing
    pins: [], // runs kept on the plane: { e, h, uoo, x, y, search } as typed
});

export const FIELDS = ['e', 'h', 'uoo', 'x', 'y'];
export const SEARCHES = ['golden', 'dichotomy'];
// The map's sizes offered, cells on a side; the last is the bound.
export const MAP_SIZES = [64, 128, 256, 512, 1024];
export const PIN_LIMIT = 4;
export const SPEEDS = [0.5, 1, 2, 4, 8, 15, 30, 60];

export function searchNumber(search) {
    return search === 'dichotomy' ? 1 : 0;
}

// A value's text as a field takes it: the white space round it goes, as
// descent's dialogue skips it.
export function fieldText(text) {
    return String(text).trim();
}

// A part of the hash as text, or null where a %-escape in it is bad.
function decoded(text) {
    try {
        return decodeURIComponent(text);
    } catch {
        return null;
    }
}

// A list of texts joined by commas, where a comma inside a text is escaped.
function splitList(text) {
    return text.split(',').map(decoded);
}

const shorten = (text) => (text.length > 40 ? text.slice(0, 24) + '…' + text.slice(-10) : text);

// Reads a hash: { state, refused }. refused maps a field to the message it
// shows (its text is put in the field as given, so that nothing runs until
// it is fixed), and holds under 'link' the messages about the other parts,
// which keep their defaults.
export function readHash(hash) {
    const state = { ...DEFAULT_STATE, pins: [] };
    const refused = { link: [] };
    const bad = (part, why) => refused.link.push(`The link's “${shorten(part)}” ${why}; it was not used.`);
    const badEscape = 'has a bad %-escape';
    const text = hash.replace(/^#/, '');
    for (const part of text ? text.split('&') : []) {
        const eq = part.indexOf('=');
        if (eq < 0) {
            if (part) bad(part, 'has no value');
            continue;
        }
        const key = part.slice(0, eq);
        const raw = part.slice(eq + 1);
        if (key === 'e' || key === 'h' || key === 'uoo') {
            const value = decoded(raw);
            state[key] = value === null ? raw : fieldText(value);
            if (value === null) refused[key] = `The link's value “${shorten(raw)}” ${badEscape}.`;
        } else if (key === 'u0') {
            const pair = splitList(raw);
            const texts = raw.split(',');
            if (pair.length !== 2) {
                state.x = texts[0];
                state.y = texts.slice(1).join(',');
                refused.x = `The link's u0 “${shorten(raw)}” is not one pair x,y.`;
                continue;
            }
            ['x', 'y'].forEach((name, i) => {
                state[name] = pair[i] === null ? texts[i] : fieldText(pair[i]);
                if (pair[i] === null) refused[name] = `The link's value “${shorten(texts[i])}” ${badEscape}.`;
            });
        } else if (key === 'search') {
            if (SEARCHES.includes(raw)) state.search = raw;
            else bad(part, 'names no search (golden or dichotomy)');
        } else if (key === 'view') {
            const v = raw.split(',').map((t) => (/^[-+0-9.eE]+$/.test(t) ? Number(t) : NaN));
            if (v.length === 3 && v.every(Number.isFinite) && v[2] > 0) state.view = { cx: v[0], cy: v[1], span: v[2] };
            else bad(part, 'is not a view cx,cy,span');
        } else if (key === 'map') {
            if (raw === '1' || raw === '0') state.map = raw === '1';
            else bad(part, 'is not 1 or 0');
        } else if (key === 'mapsize') {
            const n = /^\d+$/.test(raw) ? Number(raw) : NaN;
            if (MAP_SIZES.includes(n)) state.mapSize = n;
            else bad(part, `is not a size of the map (${MAP_SIZES.join(', ')})`);
        } else if (key === 'it') {
            // Clamped to the run's iterations once it is known, and written back.
            if (/^[-+]?\d+$/.test(raw)) state.it = Math.max(1, Math.min(Number(raw), 2 ** 31 - 1));
            else bad(part, 'is not an iteration');
        } else if (key === 'speed') {
            const s = Number(raw);
            if (/^[0-9.]+$/.test(raw) && SPEEDS.includes(s)) state.speed = s;
            else bad(part, `is not a speed (${SPEEDS.join(', ')} a second)`);
        } else if (key === 'pin') {
            const values = splitList(raw);
            if (values.length !== 6 || values.some((v) => v === null) || !SEARCHES.includes(values[5])) {
                bad(part, 'is not a pinned run e,h,uoo,x,y,search');
            } else if (state.pins.length >= PIN_LIMIT) {
                bad(part, `is one pin too many (at most ${PIN_LIMIT})`);
            } else {
                const [e, h, uoo, x, y, search] = values;
                state.pins.push({ e: fieldText(e), h: fieldText(h), uoo: fieldText(uoo), x: fieldText(x), y: fieldText(y), search });
            }
        } else {
            bad(part, 'is not a part of this page');
        }
    }
    return { state, refused };
}

// A text for the hash: escaped, with its commas too where it stands in a
// list, and with the commas between values kept readable.
const encode = (text) => encodeURIComponent(text);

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
    if (state.mapSize !== DEFAULT_STATE.mapSize) parts.push(`mapsize=${state.mapSize}`);
    if (state.it !== 1) parts.push(`it=${state.it}`);
    if (state.speed !== DEFAULT_STATE.speed) parts.push(`speed=${state.speed}`);
    for (const p of state.pins) parts.push(`pin=${[p.e, p.h, p.uoo, p.x, p.y].map(encode).join(',')},${p.search}`);
    return '#' + parts.join('&');
}
