// The book view's editor on the novel: the book editor the open book makes, with the novel's
// place types, mounted as the book view mounts it.
import { flushSync, mount } from "svelte";
import { defaultServices } from "../../src/app/openBook/services";
import { caretTarget } from "../../src/app/openBook/caret";
import {
  RegionTypes,
  bindRegionTypes,
  createBookEditor,
  drawAround,
  readStoredCaret,
  type StoredCaret,
} from "../../src/book";
import type { EditorBlock, Wyst } from "../../src/wyst";
import WystEditor from "../../src/wyst/view/WystEditor.svelte";

/** The paragraphs in reading order. */
export function paragraphsOf(editor: Wyst): EditorBlock[] {
  const list: EditorBlock[] = [];
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      if (block.type === "paragraph") list.push(block);
      walk(block.visibleChildren);
    }
  };
  walk(editor.children);
  return list;
}

/** The block a stored caret names, for the caller that knows it only once the editor is made. */
export type CaretChoice = (editor: Wyst) => StoredCaret | null;

/**
 * Mounts the book editor made from a book document's snapshot, drawn first around the caret
 * (by default the one stored in the book; the end of the book when none), as the open book draws it.
 */
export function mountBook(
  host: HTMLElement,
  snapshot: Uint8Array,
  caret: CaretChoice = (editor) => readStoredCaret(editor.doc) ?? null,
): { editor: Wyst; root: HTMLElement; middle: EditorBlock } {
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(snapshot, types, defaultServices.editor);
  bindRegionTypes(editor, types);
  drawAround(editor, caretTarget(editor, caret(editor))?.block);
  mount(WystEditor, { target: host, props: { engine: editor, label: "Novel" } });
  flushSync();
  const root = host.querySelector<HTMLElement>("[data-wyst-root]")!;
  const paragraphs = paragraphsOf(editor);
  return { editor, root, middle: paragraphs[Math.floor(paragraphs.length / 2)]! };
}
