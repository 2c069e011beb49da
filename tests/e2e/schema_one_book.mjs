// Writes to standard output the snapshot of a book as the first schema left it: one paragraph,
// no schema marks, no stable ids. Made with the CRDT engine the front end uses.
import { createRequire } from "node:module";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { LoroDoc, LoroText } = require("loro-crdt");

const doc = new LoroDoc();
const node = doc.getTree("blocks").createNode();
node.data.set("type", "paragraph");
node.data.setContainer("text", new LoroText()).insert(0, process.argv[2] ?? "");
doc.commit();
process.stdout.write(doc.export({ mode: "snapshot" }));
