// The inputs: number fields for e, h and Uoo, each with a slider on a log
// scale, the start's x and y, the search, and the map's switch and size.
// Their texts go to the library as typed, less the white space round them;
// a message from it is shown at its field.
import { FIELDS, MAP_SIZES, fieldText } from './state.js';
import { setWords, setAttr } from './numbers.js';

const LOGARITHMIC = ['e', 'h', 'uoo'];

// A slider's position as a value's text: three significant digits.
function sliderText(position) {
    const value = 10 ** Number(position);
    return String(Number(value.toPrecision(3)));
}

export function bindInputs(doc, onChange) {
    const field = (name) => doc.getElementById(name);
    const texts = () => ({ ...Object.fromEntries(FIELDS.map((n) => [n, fieldText(field(n).value)])), search: field('search').value });
    const fire = () => onChange(texts());
    for (const name of FIELDS) field(name).addEventListener('input', fire);
    for (const name of LOGARITHMIC) {
        const slider = field(name + '-slider');
        slider.addEventListener('input', () => {
            field(name).value = sliderText(slider.value);
            fire();
        });
    }
    field('search').addEventListener('change', fire);
    field('inputs').addEventListener('submit', (event) => event.preventDefault());

    return {
        // Shows the state's texts, without firing; a field whose text reads
        // as the state's already keeps the text typed.
        show(state) {
            for (const name of FIELDS) if (fieldText(field(name).value) !== state[name]) field(name).value = state[name];
            field('search').value = state.search;
        },
        // Places each slider at its field's value, as the library read it.
        place(values, messages) {
            LOGARITHMIC.forEach((name) => {
                const i = FIELDS.indexOf(name);
                if (!messages[i] && values[i] > 0) field(name + '-slider').value = String(Math.log10(values[i]));
            });
        },
        // The map's switch and size as the state has them.
        showMap(state) {
            field('map-switch').checked = state.map;
            field('map-size').value = String(state.mapSize);
        },
        // The message at each field, '' where the value is usable.
        mark(messages) {
            FIELDS.forEach((name, i) => {
                setWords(field(name + '-message'), messages[i]);
                setAttr(field(name), 'aria-invalid', messages[i] ? 'true' : 'false');
            });
        },
    };
}

// The map's switch and its size, up to the largest of MAP_SIZES: onChange(on, size).
export function bindMapInputs(doc, onChange) {
    const size = doc.getElementById('map-size');
    const on = doc.getElementById('map-switch');
    for (const n of MAP_SIZES) {
        const option = doc.createElement('option');
        option.value = String(n);
        option.textContent = `${n} × ${n}`;
        size.append(option);
    }
    const fire = () => onChange(on.checked, Number(size.value));
    size.addEventListener('change', fire);
    on.addEventListener('change', fire);
}
