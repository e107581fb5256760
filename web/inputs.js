// The inputs: number fields for e, h and Uoo, each with a slider on a log
// scale, the start's x and y, and the search. Their texts go to the library
// as typed; a message from it is shown at its field.

export const FIELDS = ['e', 'h', 'uoo', 'x', 'y'];
const LOGARITHMIC = ['e', 'h', 'uoo'];

// A slider's position as a value's text: three significant digits.
function sliderText(position) {
    const value = 10 ** Number(position);
    const text = value.toPrecision(3);
    return String(Number(text));
}

export function bindInputs(form, onChange) {
    const field = (name) => form.querySelector('#' + name);
    const fire = () =>
        onChange({ ...Object.fromEntries(FIELDS.map((n) => [n, field(n).value.trim()])), search: field('search').value });
    for (const name of FIELDS) field(name).addEventListener('input', fire);
    for (const name of LOGARITHMIC) {
        const slider = field(name + '-slider');
        slider.addEventListener('input', () => {
            field(name).value = sliderText(slider.value);
            fire();
        });
    }
    field('search').addEventListener('change', fire);
    form.addEventListener('submit', (event) => event.preventDefault());

    return {
        // Shows the state's texts, without firing.
        show(state) {
            for (const name of FIELDS) if (field(name).value.trim() !== state[name]) field(name).value = state[name];
            field('search').value = state.search;
        },
        // Places each slider at its field's value, as the library read it.
        place(values, messages) {
            LOGARITHMIC.forEach((name) => {
                const i = FIELDS.indexOf(name);
                if (!messages[i] && values[i] > 0) field(name + '-slider').value = String(Math.log10(values[i]));
            });
        },
        // The library's message at each field, '' where the value is usable.
        mark(messages) {
            FIELDS.forEach((name, i) => {
                field(name + '-message').textContent = messages[i];
                field(name).setAttribute('aria-invalid', messages[i] ? 'true' : 'false');
            });
        },
    };
}
