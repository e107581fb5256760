// Numbers as the page writes them: a double as its shortest text that reads
// back as the same double, made by the library as the trace writes it
// ("1e-06", "inf", "-nan"), and counts with their thousands apart. A text
// that the reader typed is shown as typed, elsewhere.

let shortest = (x) => String(x);

// Set once the library is open: its own shortest text.
export function useNumberText(text) {
    shortest = text;
}

export function num(x) {
    return shortest(x);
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
// have the page laid out again.
const made = new WeakMap(); // element -> the text this gave it last
export function setWords(el, text) {
    if (made.get(el) === text && el.textContent === text) return;
    made.set(el, text);
    el.textContent = '';
    let at = 0;
    for (const m of text.matchAll(NUMBER)) {
        if (m.index > at) el.append(text.slice(at, m.index));
        const span = el.ownerDocument.createElement('span');
        span.className = 'number';
        span.textContent = m[0];
        el.append(span);
        at = m.index + m[0].length;
    }
    if (at < text.length) el.append(text.slice(at));
}
