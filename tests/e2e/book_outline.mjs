// Reads a book file's document (book.loro, given as the first argument) and writes to standard
// output, as JSON, its blocks in reading order: [depth, type, place type or null, text].
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { LoroDoc } = require("loro-crdt");

const doc = new LoroDoc();
doc.import(new Uint8Array(readFileSync(process.argv[2])));
const rows = [];
const walk = (nodes, depth) => {
  for (const node of nodes) {
    const text = node.data.get("text");
    rows.push([depth, node.data.get("type"), node.data.get("regionType") ?? null, text ? text.toString() : ""]);
    walk(node.children() ?? [], depth + 1);
  }
};
walk(doc.getTree("blocks").roots(), 0);
process.stdout.write(JSON.stringify(rows));
