// Test page: the open book's snapshots taken by a real worker, on a small document whose page
// exports are counted.
import { LoroDoc } from "loro-crdt";
import { snapshotsFor } from "../../../src/app/openBook/snapshots";
import type { FramedSave } from "../../../src/backend/framing";
import { unframe } from "../../backend/unframe";

function countedDoc(): { doc: LoroDoc; exportedHere: () => number } {
  const doc = new LoroDoc();
  let here = 0;
  const own = doc.export.bind(doc);
  doc.export = (mode) => {
    if (mode.mode === "snapshot") here += 1;
    return own(mode);
  };
  return { doc, exportedHere: () => here };
}

/** The text of the save's snapshot and the round its manifest names. */
const readSave = (save: FramedSave) => {
  const { manifest, snapshot } = unframe(save);
  const read = new LoroDoc();
  read.import(snapshot);
  return { held: read.getText("text").toString(), framed: manifest.round as number };
};

const type = (doc: LoroDoc, words: string) => {
  const text = doc.getText("text");
  text.insert(text.length, words);
  doc.commit();
};

/** Resolves at the first console error that names the snapshot worker. */
const workerFailure = new Promise<void>((resolve) => {
  const own = console.error.bind(console);
  console.error = (...args: unknown[]) => {
    if (String(args[0]).startsWith("snapshot worker")) resolve();
    own(...args);
  };
});

const snapshotsTest = {
  /**
   * Takes snapshots while typing on, until one is exported by the worker (a good start) or, once
   * the worker has failed, five times (a broken start); answers, for each take, the text it
   * holds, the text the document held when it was asked for, and whether the worker made it.
   */
  async typed(start: "good" | "broken") {
    const { doc, exportedHere } = countedDoc();
    type(doc, "Once");
    const snapshots = snapshotsFor(
      doc,
      start === "good" ? doc.export({ mode: "snapshot" }) : new Uint8Array([1, 2, 3]),
    );
    if (start === "broken") await workerFailure;
    const takes: { held: string; asked: string; inWorker: boolean; round: number; framed: number }[] = [];
    const until = performance.now() + 20_000;
    const more = () =>
      start === "good" ? !takes.some((take) => take.inWorker) && performance.now() < until : takes.length < 5;
    for (let round = 0; more(); round++) {
      type(doc, ` ${round}`);
      const asked = doc.getText("text").toString();
      const before = exportedHere();
      const taking = snapshots.take({ id: "book", round });
      // Typed while the snapshot is on its way: not in it.
      type(doc, " later");
      takes.push({ ...readSave(await taking), asked, inWorker: exportedHere() === before, round });
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    snapshots.stop();
    return takes;
  },
};

Object.assign(window, { snapshotsTest, snapshotsReady: true });
