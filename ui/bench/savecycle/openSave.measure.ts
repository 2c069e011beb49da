// Opening and saving a 200,000-word book, as ratios to the bare work on the same bytes.
//   cd ui && npx vitest run --config bench/savecycle/vitest.config.ts
// Time to editable: the open book's whole opening (snapshot and 2,000 journal updates assembled,
// migrated, the editor built, the journal replayed) against the bare loro-crdt import of the
// same snapshot and updates. One save: the save after one typed key (caret, snapshot, manifest
// with the word count and last sentence, the body framed and written to a file with fsync by a
// stand-in back end) against the bare snapshot export plus the plain write of the same bytes.
// Medians of 7 rounds; the tasks take turns within a round.
import { closeSync, fsyncSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LoroDoc, LoroText } from "loro-crdt";
import { it } from "vitest";
import { OpenBook } from "../../src/app/openBook/openBook.svelte";
import { defaultServices } from "../../src/app/openBook/services";
import { RootStore } from "../../src/app/root.svelte";
import type { Backend, LibraryEntry } from "../../src/backend/backend";
import type { FramedSave } from "../../src/backend/framing";
import { unframe } from "../../tests/backend/unframe";
import { paragraphExtension } from "../../tests/book/engine";
import { buildBook } from "../book/book";

const ROUNDS = 7;
const folder = mkdtempSync(join(tmpdir(), "tansel-bench-"));
const bookFile = join(folder, "book.bin");

function writeDurably(bytes: Uint8Array): void {
  const fd = openSync(bookFile, "w");
  try {
    writeSync(fd, bytes);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
}

const book = buildBook(200_000, 2_000);
const entry: LibraryEntry = {
  id: "bench",
  path: bookFile,
  manifest: { format: 1, id: "bench", title: "Bench" },
  missing: false,
  tooNew: false,
};
const fakeBackend = {
  openBook: async () => book.snapshot,
  journalRead: async () => book.updates,
  journalAppend: async () => {},
  journalTrim: async () => {},
  keepBeforeFormat: async () => {},
  sendSave: async (save: FramedSave) => {
    writeDurably(save.body);
    return { ...entry, manifest: unframe(save).manifest };
  },
} as unknown as Backend;
const services = { ...defaultServices, editor: { preset: [paragraphExtension] }, appVersion: async () => "bench" };

const median = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)]!;

async function timed(run: () => Promise<unknown> | unknown): Promise<number> {
  const start = performance.now();
  await run();
  return performance.now() - start;
}

it("opens and saves a 200,000-word book", async () => {
  const samples = { import: [] as number[], open: [] as number[], bare: [] as number[], save: [] as number[] };
  for (let round = 0; round < ROUNDS + 1; round += 1) {
    const imported = await timed(() => new LoroDoc().importBatch([book.snapshot, ...book.updates]));
    const open = new OpenBook(new RootStore(), entry, fakeBackend, services);
    const opening = await timed(() => open.open());
    await open.save();
    const doc = open.engine!.doc;
    const bare = await timed(() => writeDurably(doc.export({ mode: "snapshot" })));
    const text = doc
      .getTree("blocks")
      .getNodes()
      .map((node) => node.data.get("text"))
      .find((each) => each instanceof LoroText) as LoroText;
    text.insert(0, "x");
    doc.commit();
    const saving = await timed(() => open.save());
    open.release();
    if (round === 0) continue;
    samples.import.push(imported);
    samples.open.push(opening);
    samples.bare.push(bare);
    samples.save.push(saving);
  }
  const line = (name: string, ms: number, base: number) =>
    `${name}: ${ms.toFixed(1)} ms, ${(ms / base).toFixed(2)}x the baseline`;
  const [imported, opening, bare, saving] = [samples.import, samples.open, samples.bare, samples.save].map(median) as [
    number,
    number,
    number,
    number,
  ];
  console.log(`bare import of the snapshot and 2,000 updates: ${imported.toFixed(1)} ms (baseline)`);
  console.log(line("open book, time to editable", opening, imported));
  console.log(`bare snapshot export and durable write of its bytes: ${bare.toFixed(1)} ms (baseline)`);
  console.log(line("one save with the book file written", saving, bare));
  rmSync(folder, { recursive: true, force: true });
});
