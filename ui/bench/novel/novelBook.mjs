// The novel as the program stores a book of it (bench/novel/novel_book.mjs, the front end's own
// modules), and the keystroke measure's source, for the benchmarks and profiles of this folder.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

/** The `book_create` body of the novel, and the source of the measure put into a page. */
export function novelBook() {
  const made = mkdtempSync(join(tmpdir(), "tansel-bench-novel-"));
  try {
    execFileSync("node", [resolve(import.meta.dirname, "../../../bench/novel/novel_book.mjs"), made], {
      stdio: "inherit",
    });
    const bookBody = readFileSync(join(made, "book.body"));
    const { measure } = JSON.parse(readFileSync(join(made, "page.json"), "utf8"));
    return { bookBody, measure };
  } finally {
    rmSync(made, { recursive: true, force: true });
  }
}
