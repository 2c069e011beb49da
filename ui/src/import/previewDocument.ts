// The document of an import's preview. The CRDT engine's memory never shrinks, and a document
// written operation by operation holds several times what the same document loaded from its
// snapshot holds (about 110 MB against 30 MB for 20,000 paragraphs), which would stay with the
// window for as long as the review lasts. So a worker of its own writes it and answers with the
// snapshot, and ends. Loading a snapshot costs the editor's takeover more time, though (it reads
// each block's state from the snapshot as it meets it), and the worker exports the snapshot
// first: about a tenth of a millisecond a block in all, 3 s for 20,000 paragraphs, 12 s for a
// million words in 100,000 lines. A content of PAGE_WRITES_FROM items or more is written by the
// page, which then takes it over faster; so is any content where no worker can run.
import type { LoroDoc } from "loro-crdt";
import type { PlaceTypeSet } from "../book/placeTypes.svelte";
import type { BlockId, TextStyle } from "../wyst";
import type { ContentItem } from "./analysis/types";
import { importedDocument } from "./fromManuscript";

/** The content length from which the page writes the preview itself, for time rather than memory. */
export const PAGE_WRITES_FROM = 50_000;

export interface PreviewRequest {
  items: readonly ContentItem[];
  types: PlaceTypeSet;
  styles: Record<string, TextStyle>;
}

export type PreviewReply =
  { kind: "built"; snapshot: Uint8Array; blockIds: [number, BlockId][] } | { kind: "failed"; message: string };

export interface PreviewDocument {
  /** The snapshot a worker wrote, or the document the page wrote. */
  source: Uint8Array | LoroDoc;
  /** Content index → the block made from that item. */
  blockIds: Map<number, BlockId>;
}

/** The worker's answer to a request: the snapshot of the document written, or the failure. */
export function previewReply(request: PreviewRequest): PreviewReply {
  try {
    const { doc, blockIds } = importedDocument(request.items, request.types, new Map(Object.entries(request.styles)));
    const snapshot = doc.export({ mode: "snapshot" });
    doc.free();
    return { kind: "built", snapshot, blockIds: [...blockIds] };
  } catch (error) {
    return { kind: "failed", message: error instanceof Error ? error.message : String(error) };
  }
}

function writtenHere(
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
): PreviewDocument {
  const { doc, blockIds } = importedDocument(items, types, styles);
  return { source: doc, blockIds };
}

/**
 * The preview's document for the items. A worker that cannot start, or stops without answering,
 * leaves the writing to the page; a failure the writing itself reports is the answer.
 */
export function previewDocument(
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
): Promise<PreviewDocument> {
  if (typeof Worker !== "function" || items.length >= PAGE_WRITES_FROM)
    return Promise.resolve(writtenHere(items, types, styles));
  return new Promise((resolve, reject) => {
    const here = (why: unknown) => {
      console.error("import preview worker, the page writes the preview:", why);
      try {
        resolve(writtenHere(items, types, styles));
      } catch (error) {
        reject(error);
      }
    };
    let worker: Worker;
    try {
      worker = new Worker(new URL("./previewWorker.ts", import.meta.url), { type: "module", name: "import preview" });
    } catch (error) {
      here(error);
      return;
    }
    worker.onmessage = ({ data }: MessageEvent<PreviewReply>) => {
      worker.terminate();
      if (data.kind === "built") resolve({ source: data.snapshot, blockIds: new Map(data.blockIds) });
      else reject(new Error(data.message));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      here(event.message || "the worker stopped");
    };
    const request: PreviewRequest = { items, types, styles: Object.fromEntries(styles) };
    worker.postMessage(request);
  });
}
