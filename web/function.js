// The function's inputs: the menu of the classics, the box for the
// function (a classic's name or an expression of x and y) and the box for
// its gradient ('GX; GY', empty for the gradient derived), and beside them
// the function the page descends on as the library prints it. A text that
// cannot be read is marked with descent's message and an excerpt of the
// text with the byte at its column marked.
import { setWords } from './numbers.js';

// The menu's entry for a function typed in.
const TYPED = '';

// Up to this many bytes of a long text are shown on each side of the column.
const AROUND = 24;

// An excerpt of text round column (from 1; one past the end where the
// reader wanted more), as elements of doc: the byte there in a <mark>.
function excerpt(doc, text, column) {
    const code = doc.createElement('code');
    code.className = 'excerpt';
    const at = Math.min(Math.max(0, column - 1), text.length);
    const from = Math.max(0, at - AROUND);
    const to = Math.min(text.length, at + 1 + AROUND);
    const mark = doc.createElement('mark');
    // Where the text ended too soon, a blank marks the place after it.
    mark.textContent = at < text.length ? text[at] : ' ';
    code.append((from > 0 ? '…' : '') + text.slice(from, at), mark, text.slice(at + 1, to) + (to < text.length ? '…' : ''));
    code.dataset.column = String(column);
    return code;
}

// classics: [{ name, formula }]; onChange({ f, g }) hears every change.
export function bindFunction(doc, classics, onChange) {
    const $ = (id) => doc.getElementById(id);
    const menu = $('classic');
    const box = $('function');
    const gradient = $('gradient');
    for (const c of classics) {
        const option = doc.createElement('option');
        option.value = c.name;
        option.textContent = c.name;
        option.title = c.formula;
        menu.append(option);
    }
    const typed = doc.createElement('option');
    typed.value = TYPED;
    typed.textContent = 'typed in';
    menu.append(typed);
    const names = new Set(classics.map((c) => c.name));
    const follow = () => (menu.value = names.has(box.value) ? box.value : TYPED);

    box.addEventListener('input', () => {
        follow();
        onChange({ f: box.value, g: gradient.value });
    });
    gradient.addEventListener('input', () => onChange({ f: box.value, g: gradient.value }));
    // A classic picked: its name in the box, and its gradient derived.
    menu.addEventListener('change', () => {
        if (menu.value === TYPED) {
            box.focus();
            return;
        }
        box.value = menu.value;
        gradient.value = '';
        onChange({ f: box.value, g: '' });
    });

    return {
        // Shows the state's texts, without firing.
        show(state) {
            if (box.value !== state.f) box.value = state.f;
            if (gradient.value !== state.g) gradient.value = state.g;
            follow();
        },
        // The refusal of the function or of the gradient ({ message, part,
        // column }), or none (null); a link's refusal has no column.
        mark(refusal) {
            for (const [part, input] of [
                ['function', box],
                ['gradient', gradient],
            ]) {
                const message = $(`${part}-message`);
                const mine = refusal && refusal.part === part;
                setWords(message, mine ? refusal.message : '');
                if (mine && refusal.column > 0) message.append(doc.createElement('br'), excerpt(doc, input.value, refusal.column));
                input.setAttribute('aria-invalid', mine ? 'true' : 'false');
            }
        },
        // The function descended (problem.js), as the library prints it.
        describe(problem) {
            const out = $('function-formula');
            out.textContent = '';
            const line = (label, text, note = '') => {
                const p = doc.createElement('p');
                const code = doc.createElement('code');
                code.textContent = text;
                p.append(`${label} = `, code, note);
                out.append(p);
            };
            const how = problem.builtIn ? ', built in' : problem.gradientGiven ? ', as given' : ', derived';
            line('f(x, y)', problem.formula, problem.builtIn ? ', built in (Jn)' : '');
            line('df/dx', problem.gradient[0], how);
            line('df/dy', problem.gradient[1], how);
            if (problem.description) {
                const p = doc.createElement('p');
                p.textContent = `${problem.name}: ${problem.description}.`;
                out.append(p);
            }
            if (!problem.builtIn) {
                const details = doc.createElement('details');
                const summary = doc.createElement('summary');
                summary.textContent = 'How it is computed, one rounded operation a line';
                const pre = doc.createElement('pre');
                pre.textContent = problem.explanation.split('\n\n').slice(1).join('\n\n');
                details.append(summary, pre);
                out.append(details);
            }
        },
    };
}
