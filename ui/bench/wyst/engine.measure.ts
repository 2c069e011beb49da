// Engine benchmark: what the engine adds over the bare CRDT work, as ratios measured in one run.
//   cd ui && npx vitest run --config bench/wyst/vitest.config.ts
// Prints, for a 200,000-word document, the time to build the block mirror from a snapshot and to
// apply 1,000 single-character commits, each divided by the bare loro-crdt operations (import;
// text insert + commit) on the same document. The target is a ratio of at most 2. The commits are
// also compared with the CRDT work that following the tree and keeping undo steps cost by
// themselves (an event batch per commit and an undo step with a value), which the bare loop lacks.
// Each figure is the median of 7 rounds; the tasks take turns within a round, so that a change of
// the machine's load weighs on the engine and its baselines alike.
import { LoroDoc, LoroText, UndoManager } from "loro-crdt";
import { it } from "vitest";
import { ContainerBlock, EditorBlock, extension, Wyst } from "../../src/wyst";

const WORDS = 200_000;
const WORDS_PER_PARAGRAPH = 20;
const PARAGRAPHS_PER_SECTION = 50;
const COMMITS = 1000;
const RUNS = 7;

class Paragraph extends EditorBlock {}
class Section extends ContainerBlock {}
const extensions = [
  extension("paragraph", { block: Paragraph, defaultBlock: true }),
  extension("section", { block: Section }),
];

/** A novel-sized document: sections of paragraphs, each paragraph a text of 20 words. */
function novel(withUids: boolean): Uint8Array {
  const doc = new LoroDoc();
  const tree = doc.getTree("blocks");
  const sentence = Array.from({ length: WORDS_PER_PARAGRAPH }, (_, i) => `word${i}`).join(" ");
  let section = tree.createNode();
  for (let p = 0; p < WORDS / WORDS_PER_PARAGRAPH; p++) {
    if (p % PARAGRAPHS_PER_SECTION === 0) {
      section = tree.createNode();
      section.data.set("type", "section");
      if (withUids) section.data.set("uid", `u:${section.id}`);
    }
    const node = section.createNode();
    node.data.set("type", "paragraph");
    if (withUids) node.data.set("uid", `u:${node.id}`);
    node.data.setContainer("text", new LoroText()).insert(0, sentence);
  }
  doc.commit();
  return doc.export({ mode: "snapshot" });
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

type Task = () => number | Promise<number>;

/** Runs the tasks in turns (so that a change of machine load touches all alike); medians in ms. */
async function rounds<K extends string>(tasks: Record<K, Task>): Promise<Record<K, number>> {
  const samples = Object.fromEntries(Object.keys(tasks).map((name) => [name, [] as number[]])) as Record<K, number[]>;
  for (let r = 0; r < RUNS; r++) {
    for (const name of Object.keys(tasks) as K[]) samples[name].push(await tasks[name]());
  }
  return Object.fromEntries(Object.entries(samples).map(([name, list]) => [name, median(list as number[])])) as Record<
    K,
    number
  >;
}

function timed(run: () => unknown): Task {
  return () => {
    const start = performance.now();
    run();
    return performance.now() - start;
  };
}

/** Reads what any mirror must read: every node of the tree and its type. */
function walk(doc: LoroDoc): number {
  let count = 0;
  const visit = (nodes: ReturnType<ReturnType<LoroDoc["getTree"]>["roots"]>) => {
    for (const node of nodes) {
      count += node.data.get("type") ? 1 : 0;
      visit(node.children() ?? []);
    }
  };
  visit(doc.getTree("blocks").roots());
  return count;
}

function imported(snapshot: Uint8Array): LoroDoc {
  const doc = new LoroDoc();
  doc.import(snapshot);
  return doc;
}

function middleText(doc: LoroDoc): LoroText {
  const tree = doc.getTree("blocks");
  const section = tree.roots()[Math.floor(tree.roots().length / 2)]!;
  return section.children()![0]!.data.get("text") as LoroText;
}

/** Times 1,000 single-character commits into a paragraph in the middle; not the set-up. */
function typing(setUp: () => { doc: LoroDoc; commit: () => unknown }): Task {
  return async () => {
    const { doc, commit } = setUp();
    const text = middleText(doc);
    const start = performance.now();
    for (let i = 0; i < COMMITS; i++) {
      text.insert(i, "a");
      await commit();
    }
    return performance.now() - start;
  };
}

function report(name: string, engine: number, baselines: [string, number][]): void {
  const ratios = baselines.map(([label, ms]) => `${(engine / ms).toFixed(2)}× ${label} (${ms.toFixed(1)} ms)`);
  console.log(`${name}: ${engine.toFixed(1)} ms = ${ratios.join(", ")}`);
}

it("measures the engine against the bare CRDT", async () => {
  const snapshot = novel(false);
  const withUids = novel(true);

  const mirror = await rounds({
    bareImport: timed(() => imported(snapshot)),
    importAndWalk: timed(() => walk(imported(snapshot))),
    engine: timed(() => new Wyst({ snapshot, extensions }).destroy()),
    walkWithUids: timed(() => walk(imported(withUids))),
    engineWithUids: timed(() => new Wyst({ snapshot: withUids, extensions, stableIds: true }).destroy()),
  });
  report("mirror of a 200,000-word snapshot", mirror.engine, [
    ["bare import", mirror.bareImport],
    ["import + tree walk", mirror.importAndWalk],
  ]);
  report("  with stable ids (every node carrying its uid)", mirror.engineWithUids, [
    ["import + tree walk", mirror.walkWithUids],
  ]);

  const commits = await rounds({
    bare: typing(() => {
      const doc = imported(snapshot);
      return { doc, commit: () => doc.commit() };
    }),
    // What the design asks of the CRDT engine on every commit: an event batch whose events the
    // mirror must at least look at, and an undo step with a value.
    required: typing(() => {
      const doc = imported(snapshot);
      doc.subscribe((batch) => {
        for (const event of batch.events) void event.target;
      });
      new UndoManager(doc, {
        mergeInterval: 1000,
        maxUndoSteps: 100,
        excludeOriginPrefixes: ["wyst:silent"],
        onPush: () => ({ value: null, cursors: [] }),
        onPop: () => {},
      });
      return { doc, commit: () => doc.commit() };
    }),
    engine: typing(() => {
      const wyst = new Wyst({ snapshot, extensions });
      return { doc: wyst.doc, commit: () => wyst.transact(() => undefined) };
    }),
  });
  report("1,000 single-character commits", commits.engine, [
    ["bare insert + commit", commits.bare],
    ["insert + commit with the event batch and undo step the design needs", commits.required],
  ]);
});
