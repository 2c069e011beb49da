// Test page: the import preview's document written by a real worker, and by the page when the
// worker cannot start, when it stops without answering, and for a content too long for it.
import type { LoroDoc } from "loro-crdt";
import { createBookEditor } from "../../../src/book/editor";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { importedDocument } from "../../../src/import/fromManuscript";
import { PAGE_WRITES_FROM, previewDocument } from "../../../src/import/previewDocument";
import type { BlockId } from "../../../src/wyst";
import { fullPreset } from "../../../src/wyst/presets";
import { novelContent } from "../../import/previewContent";
import { withoutIds } from "../../import/withoutIds";

export type Road = "worker" | "no worker" | "worker stops" | "long";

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
  if (road === "worker stops")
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

const previewTest = {
  async written(road: Road) {
    const items =
      road === "long"
        ? Array.from({ length: PAGE_WRITES_FROM }, (_, at) => ({
            type: "paragraph" as const,
            runs: [{ text: `Line ${at}.` }],
          }))
        : novelContent(3);
    const started = { count: 0 };
    const Real = window.Worker;
    window.Worker = workersFor(road, started);
    try {
      const { source, blockIds } = await previewDocument(items, types.types, styles);
      const fromSnapshot = source instanceof Uint8Array;
      if (road === "long") return { fromSnapshot, started: started.count, blocks: blockIds.size, items: items.length };
      const page = importedDocument(items, types.types, styles);
      return {
        fromSnapshot,
        started: started.count,
        written: contentOf(source, blockIds),
        expected: contentOf(page.doc, page.blockIds),
      };
    } finally {
      window.Worker = Real;
    }
  },
};
Object.assign(window, { previewTest, previewReady: true });
