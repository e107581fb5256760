// Numbers as the page writes them: a double as its shortest text that reads
// back as the same double, as the library writes it in the trace ("1e-06",
// "inf", "-nan"), and counts with their thousands apart. A text that the
// reader typed is shown as typed, elsewhere.

let library = (x) => String(x);

// Set once the library is open: its own shortest text, for NaN, whose sign
// the library reads from its bits.
export function useNumberText(text) {
    library = text;
}

// The library's shortest text, made here: a frame writes dozens of numbers,
// and a call into the module for each costs more than the drawing. The
// digits are JavaScript's own, the fewest that read back and the closest of
// them (the even one of two as close), as the library finds them; they are
// then laid out as the library lays them out: in fixed or in exponent
// notation, whichever is shorter (fixed on a tie), the exponent with two
// digits at least, and an integer with more places than digits in full as
// its exact value. The page's tests hold it to the library's text.
export function num(x) {
    if (Number.isNaN(x)) return library(x);
    if (x === 0) return Object.is(x, -0) ? '-0' : '0';
    if (!Number.isFinite(x)) return x < 0 ? '-inf' : 'inf';
    const m = Math.abs(x);
    const t = String(m); // "123.45", "0.000001", "1e-7", "1.5e+300"
    const e = t.indexOf('e');
    const mantissa = e < 0 ? t : t.slice(0, e);
    const dot = mantissa.indexOf('.');
    const whole = dot < 0 ? mantissa : mantissa.slice(0, dot);
    let digits = whole + (dot < 0 ? '' : mantissa.slice(dot + 1));
    let exponent = whole.length - 1 + (e < 0 ? 0 : Number(t.slice(e + 1)));
    const lead = digits.length - digits.replace(/^0+/, '').length;
    digits = digits.slice(lead).replace(/0+$/, '');
    exponent -= lead;
    const n = digits.length;
    let fixed;
    if (exponent >= n - 1) fixed = BigInt(m).toString();
    else if (exponent >= 0) fixed = digits.slice(0, exponent + 1) + '.' + digits.slice(exponent + 1);
    else fixed = '0.' + '0'.repeat(-exponent - 1) + digits;
    const power = String(Math.abs(exponent)).padStart(2, '0');
    const scientific = digits[0] + (n > 1 ? '.' + digits.slice(1) : '') + 'e' + (exponent < 0 ? '-' : '+') + power;
    return (x < 0 ? '-' : '') + (fixed.length <= scientific.length ? fixed : scientific);
}

export function count(n) {
    const digits = String(Math.trunc(Math.abs(n)));
    const grouped = digits.replace(/\B(?=(\d{3})+$)/g, ',');
    return (n < 0 ? '-' : '') + grouped;
}

// "1 iteration", "2 iterations".
export function plural(n, word) {
    return `${count(n)} ${word}${n === 1 ? '' : 's'}`;
}

// A long text shortened in its middle, for a message that quotes it.
export function shortened(text, most = 32) {
    return text.length > most ? text.slice(0, most - 12) + '…' + text.slice(-10) : text;
}

// Sets an element's text with each number and each point in it kept on
// one line: a line breaks between words, never inside "1e-06", "-0.5" or
// "(3, 2)".
const DECIMAL = String.raw`[-+]?(?:\d[\d,]*\.?\d*|\.\d+)(?:e[-+]?\d+)?`;
const NUMBER = new RegExp(String.raw`\(${DECIMAL}, ${DECIMAL}\)|${DECIMAL}|-?\b(?:inf|nan)\b`, 'g');
// An element that already shows text, as this made it, is left as it is:
// each frame sets its texts again, and a text rebuilt unchanged would still
// have the page laid out again. A text of the same words with other numbers,
// as a moved start gives, changes only the texts of its numbers, in the
// nodes it has already.
const made = new WeakMap(); // element -> { text, parts: [{ number, text, node }] } as this made it last

function partsOf(text) {
    const parts = [];
    let at = 0;
    for (const m of text.matchAll(NUMBER)) {
        if (m.index > at) parts.push({ number: false, text: text.slice(at, m.index) });
        parts.push({ number: true, text: m[0] });
        at = m.index + m[0].length;
    }
    if (at < text.length) parts.push({ number: false, text: text.slice(at) });
    return parts;
}

export function setWords(el, text) {
    const was = made.get(el);
    const shows = was && el.textContent === was.text;
    if (shows && was.text === text) return;
    const parts = partsOf(text);
    const holds = (q) => (q.number ? q.node.parentNode?.parentNode : q.node.parentNode) === el;
    if (shows && was.parts.length === parts.length && parts.every((p, i) => p.number === was.parts[i].number && holds(was.parts[i]))) {
        parts.forEach((p, i) => {
            p.node = was.parts[i].node;
            if (p.node.data !== p.text) p.node.data = p.text;
        });
        made.set(el, { text, parts });
        return;
    }
    el.textContent = '';
    for (const p of parts) {
        p.node = el.ownerDocument.createTextNode(p.text);
        if (p.number) {
            const span = el.ownerDocument.createElement('span');
            span.className = 'number';
            span.append(p.node);
            el.append(span);
        } else {
            el.append(p.node);
        }
    }
    made.set(el, { text, parts });
}

// An element's text, attribute or property set only where it differs: a
// write of the same value would still have the page styled or laid out again.
export function setText(el, text) {
    if (el.textContent !== text) el.textContent = text;
}

export function setAttr(el, name, value) {
    if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

export function setProp(el, name, value) {
    if (el[name] !== value) el[name] = value;
}
