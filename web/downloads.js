// The downloads: the trace as descent-plot writes it in CSV, and its figure
// in SVG, both made by the library in the descent worker from the run it
// holds, and handed to the reader as a file. A download asked for during a
// run waits for its end, and the page goes on meanwhile; a trace longer
// than the page keeps points at descent-plot, which writes it whole.

// The last file handed to the reader, for the page's tests.
export const downloaded = { name: '', text: '', count: 0 };

export function download(doc, name, type, text) {
    downloaded.name = name;
    downloaded.text = text;
    ++downloaded.count;
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = doc.createElement('a');
    a.href = url;
    a.download = name;
    doc.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// The command line of descent-plot that writes the run of the texts.
export function plotCommand(t, output) {
    const q = (s) => (/^[-+.\w]+$/.test(s) ? s : `'${s.replace(/'/g, "'\\''")}'`);
    return `descent-plot --e ${q(t.e)} --h ${q(t.h)} --uoo ${q(t.uoo)} --u0 ${q(t.x + ',' + t.y)} --search ${t.search} ${output}`;
}

// The buttons: texts() gives the parameters as typed.
export function bindDownloads(doc, runner, session, texts) {
    for (const [id, format, type] of [
        ['download-csv', 'csv', 'text/csv'],
        ['download-svg', 'svg', 'image/svg+xml'],
    ]) {
        doc.getElementById(id).addEventListener('click', async () => {
            const params = session.params;
            if (!params) return;
            const note = doc.getElementById('download-note');
            const typed = { ...texts() };
            const name = format.toUpperCase();
            note.textContent = session.streaming ? `The ${name} will download when the run ends.` : '';
            const answer = await runner.file(params, format);
            if (!answer || answer.kind === 'failed') {
                note.textContent = `The run changed before it ended; the ${name} was not made.`;
                return;
            }
            if (!answer.text) {
                note.textContent = `This trace has more rows than the page keeps; descent-plot writes it whole: ${plotCommand(typed, '--csv trace.csv')}`;
                return;
            }
            note.textContent = '';
            download(doc, `descent-path.${format}`, type, answer.text);
        });
    }
}
