#!/usr/bin/env node
// Writes into the folder named on the command line what the keystroke benchmark of the program
// needs, made by the front end's own modules (loaded in Node through Vite) from the novel of
// ui/bench/novel: book.body, the `book_create` command's body (framed manifest and snapshot),
// and page.json (the same text for the bare baseline, the keystroke measure's source).
// Usage: node bench/novel/novel_book.mjs <output folder> [title]
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = join(here, "../../ui");
const require = createRequire(join(ui, "package.json"));
/** A package of the front end, imported from its ES module entry. */
const load = (path) => import(pathToFileURL(path).href);
const vitePackage = require.resolve("vite/package.json");
const { createServer } = await load(join(dirname(vitePackage), require(vitePackage).exports["."]));
const { svelte } = await load(require.resolve("@sveltejs/vite-plugin-svelte"));

const [output, title = "Novel"] = process.argv.slice(2);
if (!output) throw new Error("usage: novel_book.mjs <output folder> [title]");
// Not the page's configuration, which picks the CRDT engine's browser build: Node resolves its own.
const server = await createServer({
  configFile: false,
  plugins: [svelte()],
  root: ui,
  logLevel: "warn",
  appType: "custom",
  server: { middlewareMode: true, hmr: false, ws: false },
});
try {
  const { novelBookMessage, pageData } = await server.ssrLoadModule(join(here, "novel_book.ts"));
  writeFileSync(join(output, "book.body"), await novelBookMessage(title));
  writeFileSync(join(output, "page.json"), JSON.stringify(pageData()));
} finally {
  await server.close();
}
