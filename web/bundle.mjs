// Puts the explorer page together in a folder of its own: index.html and
// style.css as they are, and explorer.js, which holds the page's ES modules,
// the workers' modules as a text to start them from, and the WebAssembly
// module's text. A page opened from file:// may load a classic script but no
// module and fetch nothing, so everything it runs is in that one script.
//
// Each module is kept in a function scope of its own, its imports taken from
// the modules before it and its exports handed on. The modules keep to two
// forms: "import { a, b } from './name.js';" on one line, and "export" before
// a function, class, const or let. The module './sources.js' is made here:
// it exports moduleSource (the WebAssembly module's text) and workerSource.
//
// Usage: node bundle.mjs SOURCE_DIR MODULE_JS OUT_DIR
import fs from 'node:fs';
import path from 'node:path';

const [sourceDir, moduleFile, outDir] = process.argv.slice(2);
if (!outDir) {
    console.error('usage: node bundle.mjs SOURCE_DIR MODULE_JS OUT_DIR');
    process.exit(1);
}

const importLine = /^import \{([^}]*)\} from '\.\/([\w-]+)\.js';$/;
const exportDecl = /^export (async function|function|class|const|let) ([\w$]+)/;

// The modules reachable from entry, each after those it imports.
function ordered(entry, made) {
    const order = [];
    const seen = new Set();
    const visit = (name) => {
        if (seen.has(name)) return;
        seen.add(name);
        const text = made[name] ?? fs.readFileSync(path.join(sourceDir, name + '.js'), 'utf8');
        const imports = [];
        const body = [];
        const exports = [];
        for (const line of text.split('\n')) {
            const i = line.match(importLine);
            if (i) {
                imports.push({ names: i[1].trim(), from: i[2] });
                continue;
            }
            if (line.startsWith('import ')) throw new Error(`${name}.js: an import the bundle cannot take: ${line}`);
            const e = line.match(exportDecl);
            if (e) exports.push(e[2]);
            else if (line.startsWith('export ')) throw new Error(`${name}.js: an export the bundle cannot take: ${line}`);
            body.push(e ? line.slice('export '.length) : line);
        }
        for (const i of imports) visit(i.from);
        order.push({ name, imports, body: body.join('\n'), exports });
    };
    visit(entry);
    return order;
}

const scope = (name) => '$' + name.replace(/\W/g, '_');

function bundle(entry, made) {
    const parts = ['"use strict";'];
    for (const m of ordered(entry, made)) {
        const imports = m.imports.map((i) => `const { ${i.names} } = ${scope(i.from)};`).join('\n');
        parts.push(`// ${m.name}.js\nconst ${scope(m.name)} = (() => {\n${imports}\n${m.body}\nreturn { ${m.exports.join(', ')} };\n})();`);
    }
    return parts.join('\n');
}

const moduleSource = fs.readFileSync(moduleFile, 'utf8');
const workerSource = bundle('worker', {});
const sources = `export const moduleSource = ${JSON.stringify(moduleSource)};\n` +
    `export const workerSource = ${JSON.stringify(workerSource)};\n`;
const page = `// The explorer page, put together by bundle.mjs from the modules in web/.\n(() => {\n${bundle('main', { sources })}\n})();\n`;

fs.mkdirSync(outDir, { recursive: true });
for (const file of ['index.html', 'style.css'])
    fs.copyFileSync(path.join(sourceDir, file), path.join(outDir, file));
fs.writeFileSync(path.join(outDir, 'explorer.js'), page);
