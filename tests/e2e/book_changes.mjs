// Reads a book file's document (book.loro, given as the first argument) and writes to standard
// output, as JSON, each change in causal order with its commit message and the text it inserted.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { LoroDoc } = require("loro-crdt");

const doc = new LoroDoc();
doc.import(new Uint8Array(readFileSync(process.argv[2])));
const { changes } = doc.exportJsonUpdates();
changes.sort((a, b) => a.lamport - b.lamport);
const inserted = (ops) =>
  ops.map((op) => (op.content.type === "insert" && typeof op.content.text === "string" ? op.content.text : "")).join("");
process.stdout.write(JSON.stringify(changes.map((change) => ({ msg: change.msg ?? null, text: inserted(change.ops) }))));
