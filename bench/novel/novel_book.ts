// The novel of ui/bench/novel as the program makes a book of it (the snapshot with the caret
// stored in the middle paragraph and the novel's place types written, with a new book's manifest,
// framed as the front end sends it to `book_create`), and what the benchmark's page needs beside
// it: the same text as titles and paragraphs for the bare baseline, and the keystroke measure.
import { MIDDLE_PARAGRAPH, NOVEL, novel, novelSnapshot } from "../../ui/bench/novel/novel";
import { measure } from "../../ui/bench/wyst2/document";
import { encodeManifestMessage } from "../../ui/src/backend/framing";
import { newBookManifest } from "../../ui/src/book/editor";
import { loadBookDocument } from "../../ui/src/book/migration";
import { RegionTypes } from "../../ui/src/book/placeTypes.svelte";
import { DEFAULT_TYPOGRAPHY, typographyStyle } from "../../ui/src/book/typography.svelte";

const parts = novel();

export async function novelBookMessage(title: string): Promise<Uint8Array> {
  // Read back as the program reads a book, so that this file needs no CRDT engine of its own.
  const { doc } = await loadBookDocument(novelSnapshot(parts, MIDDLE_PARAGRAPH), []);
  RegionTypes.fromTemplate("novel").write(doc);
  const manifest = { ...newBookManifest(title), words: NOVEL.words };
  return encodeManifestMessage(manifest, doc.export({ mode: "snapshot" }));
}

/** A title (level 1 part, 2 chapter, 3 scene) or a paragraph (level 0), in reading order. */
type Line = readonly [level: number, text: string];

export interface PageData {
  readonly lines: readonly Line[];
  /** The paragraph the caret is stored in, counted among the paragraphs. */
  readonly middle: number;
  /** The measuring function's source: it uses only the page's globals. */
  readonly measure: string;
  /** The manuscript's default face, size, leading and column width, for the plain pages. */
  readonly look: { readonly font: string; readonly size: string; readonly leading: string; readonly width: string };
}

export function pageData(): PageData {
  const lines: Line[] = [];
  for (const part of parts) {
    lines.push([1, part.title]);
    for (const chapter of part.chapters) {
      lines.push([2, chapter.title]);
      for (const scene of chapter.scenes) {
        lines.push([3, scene.title]);
        for (const text of scene.paragraphs) lines.push([0, text]);
      }
    }
  }
  const type = typographyStyle(DEFAULT_TYPOGRAPHY);
  const look = { font: type.font, size: type.fontSize, leading: type.leading, width: type.columnWidth };
  return { lines, middle: MIDDLE_PARAGRAPH, measure: measure.toString(), look };
}
