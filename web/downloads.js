// The downloads: the trace as descent-plot writes it in CSV, and its figure
// in SVG, both made by the library in the descent worker, handed to the
// reader as a file.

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
