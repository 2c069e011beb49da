// Test page: the import preview's document written by a real worker, and by the page when the
// worker cannot start or when it stops without answering; a long content streamed by the worker,
// its opening first.
import type { LoroDoc } from "loro-crdt";
import type { ContentItem } from "../../../src/import/analysis/types";
import { createBookEditor } from "../../../src/book/editor";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { importedDocument } from "../../../src/import/fromManuscript";
import { CHUNK_BLOCKS, STREAMED_FROM, previewDocument } from "../../../src/import/previewDocument";
import { readTree } from "../../../src/wyst/nodeData";
import type { BlockId } from "../../../src/wyst";
import { fullPreset } from "../../../src/wyst/presets";
import { novelContent } from "../../import/previewContent";
import { withoutIds } from "../../import/withoutIds";

export type Road = "worker" | "no worker" | "worker stops" | "long" | "long, stopped" | "long, worker stops";

const types = RegionTypes.fromTemplate("novel");
const editorOf = (source: Uint8Array | LoroDoc) => createBookEditor(source, types, { preset: fullPreset });
const styles = (() => {
  const editor = editorOf(new Uint8Array());
  const found = new Map(editor.textStyles);
  editor.destroy();
  return found;
})();

/** The serialised book and, for each content index, the text (a place's title) of its block. */
function contentOf(source: Uint8Array | LoroDoc, blockIds: ReadonlyMap<number, BlockId>) {
  const editor = editorOf(source);
  const texts = [...blockIds].map(([index, id]) => {
    const block = editor.blocks.get(id);
    return [index, block instanceof RegionBlock ? block.title : block?.textBehavior?.text];
  });
  const book = withoutIds(editor.serialize("json"));
  editor.destroy();
  return { book, texts };
}

/** Workers that count their starts, or that fail as the road asks. */
function workersFor(road: Road, started: { count: number }): typeof Worker {
  const Real = window.Worker;
  if (road === "no worker")
    return class {
      constructor() {
        started.count += 1;
        throw new Error("planted: no worker here");
      }
    } as unknown as typeof Worker;
  if (road.endsWith("worker stops"))
    return class {
      onerror: ((event: ErrorEvent) => void) | null = null;
      constructor() {
        started.count += 1;
        setTimeout(() => this.onerror?.(new ErrorEvent("error", { message: "planted: the worker stopped" })));
      }
      postMessage() {}
      terminate() {}
    } as unknown as typeof Worker;
  return class extends Real {
    constructor(url: string | URL, options?: WorkerOptions) {
      super(url, options);
      started.count += 1;
    }
  };
}

/** A long content of lines, under chapters of a hundred. */
const longContent = (): ContentItem[] =>
  Array.from({ length: STREAMED_FROM }, (_, at) =>
    at % 100 === 0
      ? { type: "heading", role: "chapter", placeType: "chapter", label: "", title: `Chapter ${at / 100 + 1}` }
      : { type: "paragraph", runs: [{ text: `Line ${at}.` }] },
  );

const previewTest = {
  async written(road: Road) {
    const long = road.startsWith("long");
    const items = long ? longContent() : novelContent(3);
    const started = { count: 0 };
    const Real = window.Worker;
    window.Worker = workersFor(road, started);
    try {
      const { source, blockIds, rest } = await previewDocument(items, types.types, styles);
      const fromSnapshot = source instanceof Uint8Array;
      const page = importedDocument(items, types.types, styles);
      if (!long) {
        return {
          fromSnapshot,
          started: started.count,
          streamed: rest !== undefined,
          written: contentOf(source, blockIds),
          expected: contentOf(page.doc, page.blockIds),
        };
      }
      const opening = readTree(source as LoroDoc).ids.length;
      if (road === "long, stopped") {
        rest!.stop();
        const failure = await rest!.written.then(
          () => "written",
          (error: Error) => error.message,
        );
        return { fromSnapshot, started: started.count, streamed: true, opening, failure };
      }
      const whole = await rest!.written;
      return {
        fromSnapshot,
        started: started.count,
        streamed: true,
        opening,
        chunk: CHUNK_BLOCKS,
        written: contentOf(whole.doc, whole.blockIds),
        expected: contentOf(page.doc, page.blockIds),
      };
    } finally {
      window.Worker = Real;
    }
  },
};
Object.assign(window, { previewTest, previewReady: true });
