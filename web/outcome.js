// What descent would print for the run: its result line, how the run ended
// with the program's own message, and the work of the method.

const count = (n) => Number(n).toLocaleString('en-US');

export function showOutcome(doc, trace) {
    doc.getElementById('result').textContent = trace.result;
    const ending = doc.getElementById('ending');
    ending.className = trace.ending;
    const lines = [trace.endingText];
    if (trace.message) lines.push(trace.message);
    if (!trace.result) lines.push('descent prints no result line for this run.');
    ending.textContent = lines.join('\n');
    doc.getElementById('iterations').textContent = `N = ${trace.iterations} iteration${trace.iterations === 1 ? '' : 's'};`;
    doc.getElementById('evaluations').textContent =
        `the method evaluates the line function ${count(trace.evaluations)} times (the program made ${count(trace.made)}).`;
}

export function showWaiting(doc, text) {
    const ending = doc.getElementById('ending');
    ending.className = 'waiting';
    ending.textContent = text;
}

// Nothing runs while a field holds a value that descent refuses.
export function showRefused(doc) {
    doc.getElementById('result').textContent = '';
    doc.getElementById('ending').className = 'stopped';
    doc.getElementById('ending').textContent = 'Nothing runs until the marked field holds a value that descent takes.';
    doc.getElementById('iterations').textContent = '';
    doc.getElementById('evaluations').textContent = '';
}
