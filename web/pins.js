// Pinned runs: runs kept on the plane while any parameter or the search
// changes, each in a colour of its own, drawn dashed, and set side by side
// with the run shown in a small legend: its parameters, N, the evaluations
// and how it ended. They live in the hash (pin=e,h,uoo,x,y,search) and are
// run again in the pool's workers when a link opens them. A pin is a set of
// parameters on the function shown: another function runs them again.
import { runRequest, sameParams } from './messages.js';
import { Path } from './path.js';
import { FIELDS, searchNumber } from './state.js';
import { PIN_COLOURS } from './plane.js';
import { count, plural } from './numbers.js';

const sameTexts = (a, b) => [...FIELDS, 'search'].every((k) => a[k] === b[k]);

// The words of a run's parameters, as typed.
export function parametersText(t) {
    return `e=${t.e} h=${t.h} Uoo=${t.uoo} u0=(${t.x}, ${t.y}) ${t.search === 'dichotomy' ? 'dichotomy' : 'golden section'}`;
}

export class Pins {
    constructor(doc, library, pool, onChange) {
        this.doc = doc;
        this.library = library;
        this.pool = pool;
        this.onChange = onChange;
        this.pins = []; // { texts, fn, params, colour, trace, refusal, failure }
        this.next = 1;
        this.fn = { f: 'jn', g: '' }; // the function they run on
        this.legendKey = ''; // the words of the legend shown
    }

    // The pins of the state's texts on the function fn ({ f, g }): those kept
    // already keep their runs, new ones are run.
    set(texts, fn = this.fn) {
        this.fn = fn;
        const kept = [];
        const sameFunction = (p) => p.fn.f === fn.f && p.fn.g === fn.g;
        const before = this.pins.slice();
        for (const t of texts) {
            const old = before.find((p) => sameTexts(p.texts, t) && !kept.includes(p));
            if (old && sameFunction(old)) {
                kept.push(old);
                continue;
            }
            // Run again on another function, in the colour it had.
            const pin = this.make(t);
            if (old) pin.colour = old.colour;
            kept.push(pin);
            if (old) before.splice(before.indexOf(old), 1);
        }
        this.pins = kept;
        // A pin keeps its colour; a new one takes the first that is free.
        const used = new Set();
        for (const p of this.pins) {
            if (p.colour && !used.has(p.colour)) used.add(p.colour);
            else p.colour = '';
        }
        for (const p of this.pins) {
            if (p.colour) continue;
            p.colour = PIN_COLOURS.find((c) => !used.has(c));
            used.add(p.colour);
        }
    }

    make(texts) {
        const pin = { texts, fn: this.fn, params: null, colour: '', trace: null, refusal: '', failure: '', key: `pin${this.next++}` };
        const read = this.library.readFields(FIELDS.map((k) => texts[k]));
        const at = read.messages.findIndex(Boolean);
        if (at >= 0) {
            pin.refusal = read.messages[at];
            return pin;
        }
        const [e, h, uoo, x, y] = read.values;
        pin.params = { e, h, uoo, x, y, search: searchNumber(texts.search), f: this.fn.f, g: this.fn.g };
        this.pool.add(
            runRequest(0, pin.params, 0),
            (answer) => {
                if (!answer) return;
                if (answer.kind === 'failed') pin.failure = answer.text;
                else pin.trace = { ...answer, path: Path.of(answer.rows, answer.moves) };
                this.onChange();
            },
            'pin',
        );
        return pin;
    }

    // Pins whose run has not come yet.
    pending() {
        return this.pins.filter((p) => p.params && !p.trace && !p.failure).length;
    }

    // The paths to draw, in the pins' colours.
    paths() {
        return this.pins.map((p, i) => ({ p, i })).filter(({ p }) => p.trace).map(({ p, i }) => ({ key: p.key, name: `pin ${i + 1}`, colour: p.colour, path: p.trace.path }));
    }

    // Whether the run of params is pinned already.
    holds(params) {
        return this.pins.some((p) => p.params && sameParams(p.params, params));
    }

    // The legend: the run shown and each pin, side by side.
    render(shown, onRemove) {
        const list = this.doc.getElementById('pin-list');
        // A legend of the same words is left as it is: it is set at every
        // frame that draws the texts, while a start is typed or dragged too.
        const cells = (texts, trace, note) => [parametersText(texts), trace ? count(trace.iterations) : '', trace ? count(trace.evaluations) : '', trace ? trace.ending : note];
        const key = JSON.stringify([
            shown ? cells(shown.texts, shown.trace, '…') : null,
            this.pins.map((p) => [p.colour, ...cells(p.texts, p.trace, p.refusal || p.failure || '')]),
        ]);
        if (key === this.legendKey) return;
        this.legendKey = key;
        list.textContent = '';
        if (!this.pins.length) return;
        const table = this.doc.createElement('table');
        const head = table.createTHead().insertRow();
        for (const name of ['', 'run', 'N', 'evaluations', 'ended']) {
            const th = this.doc.createElement('th');
            th.textContent = name;
            head.append(th);
        }
        const body = table.createTBody();
        const line = (swatch, texts, trace, note, remove) => {
            const row = body.insertRow();
            const key = row.insertCell();
            key.className = 'pin-key';
            if (swatch) key.append(swatch);
            row.insertCell().textContent = parametersText(texts);
            row.insertCell().textContent = trace ? count(trace.iterations) : '';
            row.insertCell().textContent = trace ? count(trace.evaluations) : '';
            const ended = row.insertCell();
            ended.textContent = trace ? trace.ending.replace('_', ' ') : note;
            if (remove) {
                const button = this.doc.createElement('button');
                button.type = 'button';
                button.className = 'unpin';
                button.textContent = '×';
                button.setAttribute('aria-label', `Unpin ${parametersText(texts)}`);
                button.addEventListener('click', remove);
                ended.append(' ', button);
            }
        };
        if (shown) {
            const now = this.doc.createElement('span');
            now.className = 'pin-swatch now';
            now.title = 'the run shown';
            line(now, shown.texts, shown.trace, '…', null);
        }
        this.pins.forEach((p, i) => {
            const swatch = this.doc.createElement('span');
            swatch.className = 'pin-swatch';
            swatch.style.borderColor = p.colour;
            swatch.title = `pin ${i + 1}`;
            swatch.textContent = String(i + 1);
            line(swatch, p.texts, p.trace, p.refusal || (p.failure ? `failed: ${p.failure}` : 'running…'), () => onRemove(i));
        });
        list.append(table);
        const caption = table.createCaption();
        caption.textContent = `Side by side: the run shown (solid black on the plane) and ${plural(this.pins.length, 'pinned run')} (dashed).`;
    }
}
