// The document of an import's preview, written by a worker, so that the blocks' writing never
// holds the window.
//
// A content shorter than STREAMED_FROM items is written by a worker of its own, which answers
// with the snapshot and ends: the review shows the whole preview at once. Loading a snapshot
// costs the editor's takeover more time, though (it reads each block's state from the snapshot
// as it meets it), and writing the blocks costs about a tenth of a millisecond each wherever it
// is done. So of a longer content, the page writes only the opening, its first CHUNK_BLOCKS
// blocks, for the review to show at once, while the worker writes the whole document and sends
// its changes every CHUNK_BLOCKS blocks; the page merges each, one short task at a time, into a
// document whose state is then whole, and the review shows it once it is in. Any content where
// no worker can run, or whose worker stops, is written by the page.
import { LoroDoc } from "loro-crdt";
import type { PlaceTypeSet } from "../book/placeTypes.svelte";
import type { BlockId, TextStyle } from "../wyst";
import type { ContentItem } from "./analysis/types";
import { importedDocument, nodeDataOf } from "./fromManuscript";
import { keepReading, type NodeData } from "../wyst/nodeData";

/** The content length from which the preview is streamed: its review is shown sooner, and whole sooner too. */
export const STREAMED_FROM = 10_000;
/** The blocks of a streamed preview's opening, and between two changes streamed: each is merged in one task of the page. */
export const CHUNK_BLOCKS = 1_000;

export interface PreviewRequest {
  kind: "snapshot" | "stream";
  items: readonly ContentItem[];
  types: PlaceTypeSet;
  styles: Record<string, TextStyle>;
}

export type PreviewReply =
  | { kind: "built"; snapshot: Uint8Array; blockIds: [number, BlockId][] }
  | { kind: "update"; update: Uint8Array; data: [BlockId, NodeData][]; written: number; blocks: number }
  | { kind: "streamed"; update: Uint8Array; data: [BlockId, NodeData][]; blockIds: [number, BlockId][] }
  | { kind: "failed"; message: string };

/** The writing of a streamed preview after its opening. */
export interface PreviewRest {
  /** Settles with the whole document and every block's id; fails when the writing did. */
  readonly written: Promise<{ doc: LoroDoc; blockIds: Map<number, BlockId> }>;
  /** Ends the writing; `written` then fails. */
  stop(): void;
  /** Hears, after each change merged, the share of the blocks written so far. */
  onProgress?: (share: number) => void;
}

export interface PreviewDocument {
  /** The snapshot a worker wrote, or a document the page holds: for a streamed one, its opening. */
  source: Uint8Array | LoroDoc;
  /** Content index → the block made from that item; empty for an opening. */
  blockIds: Map<number, BlockId>;
  /** The writing still under way, for the opening of a streamed document. */
  rest?: PreviewRest;
}

/** A worker's answers to a request, in order: the snapshot, or the streamed changes; or the failure. */
export function previewReplies(request: PreviewRequest, send: (reply: PreviewReply) => void): void {
  try {
    const styles = new Map(Object.entries(request.styles));
    if (request.kind === "snapshot") {
      const { doc, blockIds } = importedDocument(request.items, request.types, styles);
      const snapshot = doc.export({ mode: "snapshot" });
      doc.free();
      send({ kind: "built", snapshot, blockIds: [...blockIds] });
      return;
    }
    // Each change goes with its blocks' data as the editor reads it, so that the page need not
    // read the whole document again before its editor takes it over.
    let from: ReturnType<LoroDoc["oplogVersion"]> | undefined;
    let data: [BlockId, NodeData][] = [];
    const changes = (doc: LoroDoc) => {
      const update = doc.export(from ? { mode: "update", from } : { mode: "update" });
      from?.free();
      from = doc.oplogVersion();
      const written = data;
      data = [];
      return { update, data: written };
    };
    const { doc, blockIds } = importedDocument(request.items, request.types, styles, {
      every: CHUNK_BLOCKS,
      wrote: (block, id) => data.push([id, nodeDataOf(block, id)]),
      committed: (soFar, written, blocks) => send({ kind: "update", ...changes(soFar), written, blocks }),
    });
    send({ kind: "streamed", ...changes(doc), blockIds: [...blockIds] });
    from?.free();
    doc.free();
  } catch (error) {
    send({ kind: "failed", message: error instanceof Error ? error.message : String(error) });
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

/** The whole document written by the page, for a worker that could not start or stopped. */
function writtenInstead(
  why: unknown,
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
): { doc: LoroDoc; blockIds: Map<number, BlockId> } {
  console.error("import preview worker, the page writes the preview:", why);
  return importedDocument(items, types, styles);
}

const startWorker = () =>
  new Worker(new URL("./previewWorker.ts", import.meta.url), { type: "module", name: "import preview" });

const errorOf = (error: unknown) => (error instanceof Error ? error : new Error(String(error)));

/** The preview written by a worker and answered as its snapshot. */
function snapshotted(
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
): Promise<PreviewDocument> {
  return new Promise((resolve, reject) => {
    const here = (why: unknown) => {
      try {
        const { doc, blockIds } = writtenInstead(why, items, types, styles);
        resolve({ source: doc, blockIds });
      } catch (error) {
        reject(error);
      }
    };
    let worker: Worker;
    try {
      worker = startWorker();
    } catch (error) {
      here(error);
      return;
    }
    worker.onmessage = ({ data }: MessageEvent<PreviewReply>) => {
      worker.terminate();
      if (data.kind === "built") resolve({ source: data.snapshot, blockIds: new Map(data.blockIds) });
      else reject(new Error(data.kind === "failed" ? data.message : `unexpected ${data.kind}`));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      here(event.message || "the worker stopped");
    };
    const request: PreviewRequest = { kind: "snapshot", items, types, styles: Object.fromEntries(styles) };
    worker.postMessage(request);
  });
}

/**
 * The opening written here at once, and the whole document streamed by a worker and merged here
 * change by change, into a document of its own: an editor following the changes as they come
 * would cost several times their merge.
 */
function streamed(
  items: readonly ContentItem[],
  types: PlaceTypeSet,
  styles: ReadonlyMap<string, TextStyle>,
): PreviewDocument {
  const opening = importedDocument(items, types, styles, undefined, CHUNK_BLOCKS).doc;
  let stop = () => {};
  const rest: PreviewRest = {
    written: new Promise((resolve, reject) => {
      const doc = new LoroDoc();
      const reading = new Map<BlockId, NodeData>();
      let over = false;
      let worker: Worker | undefined;
      const end = () => {
        over = true;
        worker?.terminate();
        doc.free();
      };
      const failed = (error: Error) => {
        if (over) return;
        end();
        reject(error);
      };
      // A worker that cannot start or stops leaves the whole document to the page.
      const here = (why: unknown) => {
        if (over) return;
        end();
        try {
          resolve(writtenInstead(why, items, types, styles));
        } catch (error) {
          reject(error);
        }
      };
      stop = () => failed(new Error("the preview's writing was stopped"));
      try {
        worker = startWorker();
      } catch (error) {
        // After the opening is shown.
        setTimeout(() => here(error));
        return;
      }
      worker.onmessage = ({ data }: MessageEvent<PreviewReply>) => {
        if (over) return;
        if (data.kind === "failed") return failed(new Error(data.message));
        if (data.kind === "built") return failed(new Error("the worker answered a snapshot"));
        try {
          doc.import(data.update);
        } catch (error) {
          return failed(errorOf(error));
        }
        for (const [id, node] of data.data) reading.set(id, node);
        if (data.kind === "update") return rest.onProgress?.(data.written / data.blocks);
        over = true;
        worker?.terminate();
        keepReading(doc, reading);
        resolve({ doc, blockIds: new Map(data.blockIds) });
      };
      worker.onerror = (event) => {
        event.preventDefault();
        here(event.message || "the worker stopped");
      };
      const request: PreviewRequest = { kind: "stream", items, types, styles: Object.fromEntries(styles) };
      worker.postMessage(request);
    }),
    stop: () => stop(),
  };
  return { source: opening, blockIds: new Map(), rest };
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
  if (typeof Worker !== "function") return Promise.resolve(writtenHere(items, types, styles));
  if (items.length < STREAMED_FROM) return snapshotted(items, types, styles);
  return Promise.resolve(streamed(items, types, styles));
}
