// The hyphenation benchmark's baseline: lays out every FOLDER/NAME.json (a book.json) with the
// peer typesetter and book.typ, into FOLDER/NAME.peer.pdf, and prints the time each took.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { NodeCompiler } from '@myriaddreamin/typst-ts-node-compiler';

const here = dirname(fileURLToPath(import.meta.url));
const [folder, ...fontFolders] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node typeset.mjs FOLDER FONT_FOLDER...');
  process.exit(2);
}
const template = readFileSync(join(here, 'book.typ'), 'utf8');
const workspace = resolve(folder);
const compiler = NodeCompiler.create({ workspace, fontArgs: [{ fontPaths: fontFolders.map((f) => resolve(f)) }] });
for (const name of readdirSync(folder).filter((f) => f.endsWith('.json')).sort()) {
  const stem = name.slice(0, -'.json'.length);
  compiler.mapShadow(join(workspace, 'book.json'), readFileSync(join(folder, name)));
  const start = performance.now();
  const result = compiler.compile({ mainFileContent: template });
  const document = result.result;
  if (!document) {
    console.error(`${stem}:`, JSON.stringify(result.takeDiagnostics()?.shortDiagnostics ?? result));
    process.exit(1);
  }
  const pdf = compiler.pdf(document);
  console.log(`${stem}: ${(performance.now() - start).toFixed(0)} ms`);
  writeFileSync(join(folder, `${stem}.peer.pdf`), pdf);
  compiler.evictCache(10);
}
