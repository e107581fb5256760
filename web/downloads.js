// The downloads: the trace as descent-plot writes it in CSV, and its figure
// in SVG, both made by the library in the descent worker.

export function download(doc, name, type, text) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = doc.createElement('a');
    a.href = url;
    a.download = name;
    doc.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}
