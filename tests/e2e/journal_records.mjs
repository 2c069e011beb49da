// Reads a writing journal (a book file's journals/<id>.loro, given as the first argument) and
// writes to standard output, as JSON, its records exactly as stored and its header.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { LoroDoc } = require("loro-crdt");

const doc = new LoroDoc();
doc.import(new Uint8Array(readFileSync(process.argv[2])));
process.stdout.write(JSON.stringify({ records: doc.getList("records").toJSON(), header: doc.getMap("header").toJSON() }));
