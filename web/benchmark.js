// The page's own benchmark: the default descent run again and drawn again,
// each time measured with performance.now() from the request to the end of
// the drawing. The median of the reruns is what a learner waits while
// dragging the start.

export async function benchmarkReruns(rerunAndDraw, count = 200) {
    const times = [];
    for (let i = 0; i < count; ++i) {
        const began = performance.now();
        await rerunAndDraw();
        times.push(performance.now() - began);
    }
    times.sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
    return { count, median: at(0.5), min: times[0], p90: at(0.9), max: times[times.length - 1] };
}
