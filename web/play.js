// Play, pause and step through the iterations at the speed the reader sets.
// Each step waits until the iteration it shows is drawn, so that play never
// runs ahead of the worker that does the line searches again.
import { SPEEDS } from './state.js';
import { setText, setAttr, setProp } from './numbers.js';

export class Player {
    // hooks: { go(k): shows iteration k and resolves once it is drawn,
    // current(): k, last(): the last iteration, speed(): iterations a second,
    // setSpeed(s) }.
    constructor(doc, hooks) {
        this.doc = doc;
        this.hooks = hooks;
        this.playing = false;
        this.turn = 0;
        const $ = (id) => doc.getElementById(id);
        this.toggle = $('play-toggle');
        const speed = $('play-speed');
        for (const s of SPEEDS) {
            const option = doc.createElement('option');
            option.value = String(s);
            option.textContent = `${s} a second`;
            speed.append(option);
        }
        speed.addEventListener('change', () => hooks.setSpeed(Number(speed.value)));
        this.speed = speed;
        this.toggle.addEventListener('click', () => (this.playing ? this.pause() : this.play()));
        $('play-first').addEventListener('click', () => (this.pause(), hooks.go(1)));
        $('play-back').addEventListener('click', () => (this.pause(), hooks.go(hooks.current() - 1)));
        $('play-step').addEventListener('click', () => (this.pause(), hooks.go(hooks.current() + 1)));
        $('play-last').addEventListener('click', () => (this.pause(), hooks.go(hooks.last())));
    }

    async play() {
        const h = this.hooks;
        if (h.last() < 1) return;
        if (h.current() >= h.last()) await h.go(1);
        this.playing = true;
        const turn = ++this.turn;
        this.show();
        while (this.playing && turn === this.turn && h.current() < h.last()) {
            const began = performance.now();
            await h.go(h.current() + 1);
            const wait = 1000 / h.speed() - (performance.now() - began);
            if (wait > 0) await new Promise((r) => setTimeout(r, wait));
        }
        if (turn === this.turn) this.pause();
    }

    pause() {
        this.playing = false;
        ++this.turn;
        this.show();
    }

    // The buttons as the state has them.
    show() {
        const h = this.hooks;
        const k = h.current();
        const last = h.last();
        setText(this.toggle, this.playing ? 'Pause' : 'Play');
        setAttr(this.toggle, 'aria-pressed', this.playing ? 'true' : 'false');
        setProp(this.toggle, 'disabled', last < 1);
        setProp(this.doc.getElementById('play-first'), 'disabled', last < 1 || k <= 1);
        setProp(this.doc.getElementById('play-back'), 'disabled', last < 1 || k <= 1);
        setProp(this.doc.getElementById('play-step'), 'disabled', last < 1 || k >= last);
        setProp(this.doc.getElementById('play-last'), 'disabled', last < 1 || k >= last);
        if (this.speed.value !== String(h.speed())) this.speed.value = String(h.speed());
    }
}
