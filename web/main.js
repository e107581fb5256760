// The explorer page: it reads the state from the URL hash (on load and on
// every change of the hash alike), reads the function as descent reads it
// (a text that cannot be read is marked, and the page goes on with the
// function it had), runs the descent of its parameters on the function in a
// worker whenever an input changes (session.js), and has what changed drawn
// at the next frame (views.js, frames.js): the plane, the colour bar, the
// iteration looked at, the convergence and the texts. The map's rows and the
// pinned runs come from a pool of workers. This module holds the state and
// ties the inputs, the pointer, the keyboard and the buttons to it.
import { moduleSource, workerSource } from './sources.js';
import { openLibrary } from './library.js';
import { DescentRunner, WorkerPool } from './workers.js';
import { readHash, writeHash, searchNumber, FIELDS, PIN_LIMIT, DEFAULT_STATE } from './state.js';
import { toPixel, toPlane, zoomed, panned } from './view.js';
import { bindInputs, bindMapInputs } from './inputs.js';
import { cutCount } from './lineplot.js';
import { MapLayer } from './map.js';
import { Pins } from './pins.js';
import { Player } from './play.js';
import { Session } from './session.js';
import { createViews, CANVAS_OF } from './views.js';
import { Frames } from './frames.js';
import { bindPointer } from './pointer.js';
import { bindKeys } from './keys.js';
import { useNumberText, num } from './numbers.js';
import { problemOf, homeWindow } from './problem.js';
import { bindFunction } from './function.js';
import { bindDownloads } from './downloads.js';
import { bindExplanation } from './explain.js';
import { onResized } from './canvas.js';
import { pageProbe } from './probe.js';

const doc = document;
const $ = (id) => doc.getElementById(id);
const HASH_MS = 100;

// The library's module, made from its text here as in every worker.
const createExplorer = new Function(moduleSource + '\nreturn createExplorer;')();
const workerText = moduleSource + '\n' + workerSource;

// A coordinate picked with the pointer: as many decimals as a pixel is worth.
function pickedText(value, perPixel) {
    const decimals = Math.min(15, Math.max(0, Math.ceil(-Math.log10(perPixel))));
    return String(Number(value.toFixed(decimals)));
}

class Explorer {
    constructor(library) {
        this.library = library;
        this.state = { ...DEFAULT_STATE };
        // The function descended: the texts last read well, and what the library made of them.
        this.fn = { f: DEFAULT_STATE.f, g: DEFAULT_STATE.g };
        library.setFunction(this.fn.f, this.fn.g);
        this.problem = problemOf(library.about(), this.fn);
        this.tried = null; // the texts of the function read last, well or not
        this.functionRefusal = null;
        this.home = homeWindow(this.problem, [NaN, NaN]); // the window that the view without one shows
        this.linkRefused = {}; // field -> { text, message } refused by the link, until the field changes
        this.read = null; // the fields as the library read them
        this.cut = 0; // the pass of the search shown
        this.highlight = null; // the part of the figures the explanation points at
        this.mapAfterZoom = 0;
        this.plane = $('plane');
        this.hashTimer = 0; // the write of the hash to come, if any
        this.hashWritten = -Infinity;

        const failed = (text) => ($('worker-message').textContent = `A worker of the page failed (${text}); a fresh one took its place.`);
        this.runner = new DescentRunner(workerText, failed);
        this.pool = null;
        this.poolOf = () => (this.pool ??= new WorkerPool(workerText, Math.max(1, navigator.hardwareConcurrency || 4), failed));
        // The pool starts with the first task that needs it: the map or a pin.
        const pool = { clear: (tag) => this.pool?.clear(tag), add: (m, d, tag) => this.poolOf().add(m, d, tag) };
        this.session = new Session(this.runner, { changed: (parts) => this.redraw(parts) });
        this.map = new MapLayer(library, pool, () => this.redraw(['plane', 'texts']));
        this.pins = new Pins(doc, library, pool, () => this.redraw(['plane', 'texts']));
        this.views = createViews({
            doc,
            library,
            problem: () => this.problem,
            home: () => this.home,
            session: this.session,
            map: this.map,
            pins: this.pins,
            player: () => this.player,
            state: () => this.state,
            read: () => this.read,
            highlight: () => this.highlight,
            cut: () => this.cut,
            unpin: (i) => this.unpin(i),
        });
        // A run that has not reported yet is waited for, so that a short one is drawn once.
        // A part out of view waits for a frame with nothing in view to draw.
        this.frames = new Frames(
            this.views.draw,
            () => this.ensureDetail(),
            () => Boolean(this.session.streaming && !this.session.streaming.progress),
            (part) => this.views.inView(part),
        );
        this.inputs = bindInputs(doc, (texts) => this.change(texts));
        this.functionInputs = bindFunction(doc, library.classics(), (texts) => {
            this.state = { ...this.state, ...texts };
            this.update(true);
        });
        this.showFunction();
        this.player = new Player(doc, {
            go: (k) => this.pickIteration(k),
            current: () => this.state.it,
            last: () => this.views.lastIteration(),
            speed: () => this.state.speed,
            setSpeed: (s) => this.change({ speed: s }, false),
        });
        this.bindPlane();
        this.bindButtons();
    }

    // Changes the state; with rerun, the fields are read and run again.
    change(part, rerun = true) {
        this.state = { ...this.state, ...part };
        if (rerun) this.update();
        else this.writeState();
    }

    // The hash follows the state, written at most every HASH_MS, the last
    // state always: each write is a navigation of its own for the browser,
    // and typing or dragging would make dozens of them a second.
    writeState() {
        if (this.hashTimer) return; // the write to come takes the state as it is then
        const since = performance.now() - this.hashWritten;
        if (since >= HASH_MS) this.writeHashNow();
        else this.hashTimer = setTimeout(() => this.writeHashNow(), HASH_MS - since);
    }

    writeHashNow() {
        this.hashTimer = 0;
        this.hashWritten = performance.now();
        history.replaceState(null, '', writeHash(this.state));
    }

    redraw(parts) {
        this.frames.redraw(parts && parts.includes('plane') ? [...parts, 'bar'] : parts);
    }

    // ---- The state, from the hash or the inputs

    load(hash) {
        const { state, refused } = readHash(hash);
        this.state = state;
        this.linkRefused = {};
        for (const f of [...FIELDS, 'f', 'g']) if (refused[f]) this.linkRefused[f] = { text: state[f], message: refused[f] };
        $('link-message').textContent = refused.link.join(' ');
        this.inputs.show(state);
        this.inputs.showMap(state);
        this.functionInputs.show(state);
        if (!state.map) this.map.stop();
        this.tried = null;
        this.player.pause();
        this.cut = 0;
        this.update(false, true);
    }

    // Reads the function's texts where they changed; true where the
    // function descended changed. A text that cannot be read is marked at
    // its box, and the function stays the one read last.
    readFunction() {
        const { f, g } = this.state;
        if (this.tried && this.tried.f === f && this.tried.g === g) return false;
        this.tried = { f, g };
        // A part of the link that could not be read is refused as it came.
        for (const part of ['f', 'g']) {
            const link = this.linkRefused[part];
            if (link && link.text === this.state[part]) {
                this.functionRefusal = { message: link.message, part: part === 'f' ? 'function' : 'gradient', column: 0 };
                this.functionInputs.mark(this.functionRefusal);
                return false;
            }
            delete this.linkRefused[part];
        }
        const read = this.library.setFunction(f, g);
        this.functionRefusal = read.ok ? null : read;
        this.functionInputs.mark(this.functionRefusal);
        if (!read.ok || (f === this.fn.f && g === this.fn.g)) return false;
        this.fn = { f, g };
        this.problem = problemOf(this.library.about(), this.fn);
        this.showFunction();
        return true;
    }

    // The function's name and formula wherever the page names it.
    showFunction() {
        const p = this.problem;
        $('formula').innerHTML = p.titleHtml;
        for (const el of doc.querySelectorAll('.fname')) el.innerHTML = p.nameHtml;
        this.functionInputs.describe(p);
    }

    // The start as the fields read it, or none.
    fieldStart() {
        const read = this.read;
        return read && !read.messages[3] && !read.messages[4] ? [read.values[3], read.values[4]] : [NaN, NaN];
    }

    // The function and the fields read and checked as descent would; a run
    // of what they say where it is not the one shown already. A function
    // picked or typed anew opens on its home view (byUser); a link keeps
    // its view (loaded).
    update(byUser = false, loaded = false) {
        const { session } = this;
        const changed = this.readFunction();
        this.read = this.library.readFields(FIELDS.map((f) => this.state[f]));
        if (changed || loaded) {
            this.home = homeWindow(this.problem, this.fieldStart());
            if (changed && byUser) this.state = { ...this.state, view: null };
        }
        if (changed || loaded) this.pins.set(this.state.pins, this.fn);
        const state = this.state;
        this.writeState();
        const messages = FIELDS.map((f, i) => {
            const link = this.linkRefused[f];
            if (link && link.text === state[f]) return link.message;
            delete this.linkRefused[f];
            return this.read.messages[i];
        });
        this.inputs.mark(messages);
        this.inputs.place(this.read.values, messages);
        if (messages.some(Boolean)) {
            // Nothing runs until the marked field is fixed; a run going on is given up.
            session.clear();
            this.player.pause();
            this.redraw();
            return;
        }
        const [e, h, uoo, x, y] = this.read.values;
        const next = { e, h, uoo, x, y, search: searchNumber(state.search), f: this.fn.f, g: this.fn.g };
        if (!session.holds(next) || session.failure) this.run(next);
        else this.clampIteration();
        if (state.map) this.map.show(session.params, this.views.planeWindow(), state.mapSize);
        this.redraw();
    }

    run(params) {
        const { session } = this;
        this.player.pause();
        session.run(params, this.state.it).then(() => {
            this.clampIteration();
            if (!session.failure) $('worker-message').textContent = '';
            if (session.detail) this.cut = Math.min(this.cut, Math.max(0, cutCount(session.detail) - 1));
            this.redraw();
        });
        // The time of a run going on, in its note.
        const ticker = setInterval(() => {
            if (!session.streaming) clearInterval(ticker);
            else this.redraw(['texts']);
        }, 200);
    }

    moveStart(xText, yText) {
        this.state = { ...this.state, x: xText, y: yText };
        this.inputs.show(this.state);
        this.update();
    }

    // ---- The iteration looked at

    // `it` within 1 to N, written back where it was not.
    clampIteration() {
        const last = this.views.lastIteration();
        if (!last) return;
        const k = Math.min(Math.max(1, this.state.it), last);
        if (k !== this.state.it) this.change({ it: k }, false);
    }

    // Asks for the line search of the iteration looked at, where it is not the one shown.
    ensureDetail() {
        const { session, state } = this;
        if (!session.trace || session.shown !== session.params || session.trace.iterations < 1) return;
        if ((session.detail && session.detail.k === state.it) || session.busy) return;
        session.iteration(state.it).then(() => {
            if (session.detail && session.detail.k === this.state.it) this.cut = Math.min(this.cut, Math.max(0, cutCount(session.detail) - 1));
            this.redraw(['plane', 'line', 'convergence']);
        });
    }

    // Shows iteration k (within 1 to N); resolves once it is drawn.
    pickIteration(k) {
        const last = this.views.lastIteration();
        if (!last) return Promise.resolve();
        const next = Math.min(Math.max(1, k), last);
        if (next !== this.state.it) {
            this.cut = 0;
            this.change({ it: next }, false);
        }
        this.redraw(['plane', 'line', 'convergence']);
        return new Promise((resolve) => {
            const wait = () => {
                const d = this.session.detail;
                if (this.state.it !== next || (d && d.k === next && !this.frames.pending())) resolve();
                else setTimeout(wait, 5);
            };
            wait();
        });
    }

    showPass(i) {
        this.cut = Math.min(Math.max(0, i), Math.max(0, cutCount(this.session.detail) - 1));
        this.redraw(['line']);
    }

    // ---- The plane and the pins

    zoomBy(factor, px, py) {
        this.change({ view: zoomed(this.views.view(), ...this.views.planeSize(), factor, px, py) }, false);
        this.redraw(['plane']);
        if (this.state.map) {
            // The map is made again for the new view once the wheel rests.
            clearTimeout(this.mapAfterZoom);
            this.mapAfterZoom = setTimeout(() => this.update(), 250);
        }
    }

    pin() {
        if (!this.session.params || this.state.pins.length >= PIN_LIMIT) return;
        const texts = Object.fromEntries([...FIELDS, 'search'].map((k) => [k, this.state[k]]));
        this.change({ pins: [...this.state.pins, texts] }, false);
        this.pins.set(this.state.pins, this.fn);
        this.redraw(['plane', 'texts']);
    }

    unpin(i) {
        this.change({ pins: this.state.pins.filter((_, j) => j !== i) }, false);
        this.pins.set(this.state.pins, this.fn);
        this.redraw(['plane', 'texts']);
    }

    // The plane's pointer and the keyboard.
    bindPlane() {
        const { plane, views } = this;
        const size = () => views.planeSize();
        const at = (px, py) => toPlane(views.planeWindow(), ...size(), px, py);
        const perPixel = () => views.view().span / size()[0];
        bindPointer(plane, {
            view: views.view,
            startPixel: () => toPixel(views.planeWindow(), ...size(), ...views.startPoint()),
            pathPixels: () => {
                const win = views.planeWindow();
                const p = views.shownPath().path;
                const out = [];
                for (let i = 0; i < p.n; ++i) out.push([...toPixel(win, ...size(), p.x[i], p.y[i]), p.iteration[i]]);
                return out;
            },
            drag: (px, py) => {
                const [x, y] = at(px, py);
                this.moveStart(pickedText(x, perPixel()), pickedText(y, perPixel()));
            },
            click: (px, py) => {
                const [x, y] = at(px, py);
                const map = this.map;
                const cell = this.state.map && map.complete() ? map.cellAt(x, y) : null;
                if (cell) {
                    const [cx, cy] = this.library.cellStart(map.window, map.size, map.size, cell.row, cell.col);
                    this.moveStart(num(cx), num(cy));
                } else {
                    this.moveStart(pickedText(x, perPixel()), pickedText(y, perPixel()));
                }
            },
            pick: (k) => this.pickIteration(k),
            pan: (dx, dy, from) => {
                this.change({ view: panned(from, ...size(), dx, dy) }, false);
                this.redraw(['plane']);
            },
            panned: () => this.state.map && this.update(),
            zoom: (factor, px, py) => this.zoomBy(factor, px, py),
        });
        bindKeys(doc, {
            plane,
            line: $('line'),
            passes: () => (this.session.detail ? cutCount(this.session.detail) : 0),
            pass: (i) => this.showPass(i),
            currentPass: () => this.cut,
            step: (d) => {
                this.player.pause();
                this.pickIteration(this.state.it + d);
            },
            first: () => this.pickIteration(1),
            last: () => this.pickIteration(views.lastIteration()),
            zoom: (factor) => this.zoomBy(factor, size()[0] / 2, size()[1] / 2),
            toggle: () => (this.player.playing ? this.player.pause() : this.player.play()),
        });
    }

    bindButtons() {
        $('previous-cut').addEventListener('click', () => this.showPass(this.cut - 1));
        $('next-cut').addEventListener('click', () => this.showPass(this.cut + 1));
        $('reset-view').addEventListener('click', () => {
            this.home = homeWindow(this.problem, this.fieldStart());
            this.change({ view: null });
        });
        bindMapInputs(doc, (on, size) => {
            if (!on) this.map.stop();
            this.change({ map: on, mapSize: size });
        });
        $('pin').addEventListener('click', () => this.pin());
        $('run-again').addEventListener('click', () => {
            this.session.failure = '';
            this.session.params = null;
            this.update();
        });
        bindExplanation(doc, (part) => {
            this.highlight = part;
            this.redraw(['plane', 'line', 'convergence']);
        });
        bindDownloads(doc, this.runner, this.session, () => this.state);
        // A canvas whose size changed with the layout is drawn again at its size.
        const parts = Object.fromEntries(Object.entries(CANVAS_OF).map(([part, id]) => [id, part]));
        onResized((el) => parts[el.id] && this.redraw([parts[el.id]]));
        window.addEventListener('resize', () => {
            if (this.state.map) this.update();
            this.redraw();
        });
        // A hash changed on the open page goes through the same reading as a fresh load.
        window.addEventListener('hashchange', () => {
            if (location.hash !== writeHash(this.state)) this.load(location.hash);
        });
    }

    // The page's window for its tests and benchmark.
    probe() {
        const { plane, views } = this;
        return pageProbe({
            state: () => this.state,
            cut: () => this.cut,
            hashPending: () => this.hashTimer !== 0,
            session: this.session,
            map: this.map,
            pins: this.pins,
            frames: this.frames,
            views,
            runner: this.runner,
            poolOf: this.poolOf,
            ensureDetail: () => this.ensureDetail(),
            problem: () => this.problem,
            functionRefusal: () => this.functionRefusal,
            clientPoint: (x, y) => {
                const r = plane.getBoundingClientRect();
                const [px, py] = toPixel(views.planeWindow(), ...views.planeSize(), x, y);
                return [r.left + px, r.top + py];
            },
        });
    }
}

async function start() {
    const library = await openLibrary(createExplorer);
    useNumberText(library.numberText);
    const explorer = new Explorer(library);
    explorer.load(location.hash);
    window.explorer = explorer.probe();
    doc.body.dataset.ready = 'true';
}

start();
