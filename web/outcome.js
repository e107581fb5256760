// What descent would print for the run: its result line, how the run ended
// in the program's own words (said once), and the work of the method with
// only the counts that are known: a run that a limit stopped has no total
// of the plain method, only what descent's budget counted.
import { count, plural, setWords, setProp } from './numbers.js';

function set(doc, id, text, className) {
    const el = doc.getElementById(id);
    if (el.textContent !== text) setWords(el, text);
    if (className !== undefined) setProp(el, 'className', className);
}

// How the run ended: descent's message where it writes one, otherwise the
// sentence of descent-plot's figure.
export function endingWords(trace) {
    const lines = [trace.message || trace.endingText];
    if (!trace.result) lines.push('descent prints no result line for this run.');
    return lines.join('\n');
}

// The counts of the run, none contradicting another.
export function workWords(trace) {
    const n = plural(trace.iterations, 'iteration');
    const made = `the program made ${count(trace.made)}`;
    if (trace.ending === 'stopped')
        return `N = ${n} when the run stopped; descent's budget counted ${count(trace.charged)} of the ${count(trace.budget)} evaluations of the line function it allows (${made}).`;
    if (trace.ending === 'fault')
        return `N = ${n}, the last one ended by the fault; up to it the method evaluated the line function ${plural(trace.evaluations, 'time')} (${made}).`;
    return `N = ${n}; the method evaluates the line function ${plural(trace.evaluations, 'time')} (${made}).`;
}

// Where the result line may not be descent's bit for bit: the function
// calls functions of the C library whose WebAssembly versions the tests did
// not find to agree with the system's (library.js, mayDiffer).
export function differNote(trace, mayDiffer) {
    if (!trace.result || !mayDiffer) return '';
    const names = mayDiffer.split(', ');
    const list = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names[0];
    return `This function calls ${list}, whose WebAssembly version${names.length > 1 ? 's' : ''} can differ from the system's in the last bit, so descent's result line may differ in its last digits.`;
}

export function showOutcome(doc, trace, mayDiffer = '') {
    set(doc, 'result', trace.result);
    set(doc, 'result-note', differNote(trace, mayDiffer));
    set(doc, 'ending', endingWords(trace), trace.ending);
    set(doc, 'work', workWords(trace));
    set(
        doc,
        'thinned',
        trace.keptAll
            ? ''
            : `The path has ${count(trace.iterations + 1)} points; the page keeps the ${count(trace.path.n)} that its figure draws, half a pixel apart, as descent-plot does, with the exact end and the counts.`,
    );
}

export function showProgress(doc, seconds, progress) {
    set(doc, 'result', '');
    set(doc, 'result-note', '');
    const reached = progress
        ? `: ${plural(progress.iterations, 'iteration')}, ${count(progress.evaluations)} evaluations of the line function so far`
        : '';
    set(doc, 'ending', `Running… ${seconds.toFixed(1)} s${reached} (change a value to stop it).`, 'waiting');
    set(doc, 'work', '');
    set(doc, 'thinned', '');
}

// Nothing runs while a field holds a value that descent refuses.
export function showRefused(doc) {
    set(doc, 'result', '');
    set(doc, 'result-note', '');
    set(doc, 'ending', 'Nothing runs until the marked field holds a value that descent takes.', 'stopped');
    set(doc, 'work', '');
    set(doc, 'thinned', '');
}

// A worker that failed: it was replaced, and the run can go again.
export function showFailed(doc, text) {
    set(doc, 'result', '');
    set(doc, 'result-note', '');
    set(doc, 'ending', `The worker that ran the descent failed: ${text}. A fresh worker took its place; change a value, or press “Run again”.`, 'fault');
    set(doc, 'work', '');
    set(doc, 'thinned', '');
}
