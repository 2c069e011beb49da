// Test page: the book view's editor on a novel of 3 parts, 30 chapters and 123 scenes in the
// book view's sheet; "?caret=<block ref>:<offset>" opens it at that stored caret, as the open
// book does.
import { placeCaret } from "../../../src/app/openBook/caret";
import { blockRef } from "../../../src/book";
import { mountBook, paragraphsOf } from "../../../bench/novel/book";
import { novel, novelSnapshot } from "../../../bench/novel/novel";
import { manuscriptHost } from "../../../bench/novel/sheet";

const { editor } = mountBook(manuscriptHost(), novelSnapshot(novel()));
const query = new URLSearchParams(location.search);
const stored = query.get("caret");
const part = editor.children[0]!;
/** Stand-ins in the query for the blocks whose ids the test cannot know. */
const refs: Record<string, string> = {
  part: blockRef(part),
  "middle-paragraph": blockRef(paragraphsOf(editor)[2000]!),
};

if (stored !== null) {
  const [name, offset] = stored.split(":");
  await placeCaret(editor, { block: refs[name!] ?? name!, offset: Number(offset) }, () => editor);
}

const novelTest = {
  /** Paragraph elements: how many there are and how many the browser skips drawing. */
  paragraphs() {
    const elements = paragraphsOf(editor).map((block) => block.element!);
    const skipped = elements.filter((element) => !element.checkVisibility({ contentVisibilityAuto: true }));
    return { total: elements.length, skipped: skipped.length };
  },
  /** Where the DOM caret is: its block's reference, offset, and whether that block is on screen. */
  caret() {
    const selection = document.getSelection()!;
    const block = selection.anchorNode ? editor.selection.blockAt(selection.anchorNode) : undefined;
    const box = block?.element?.getBoundingClientRect();
    return {
      block: block ? blockRef(block) : null,
      offset: block?.selection?.from ?? null,
      collapsed: selection.isCollapsed,
      focused: document.activeElement === editor.selection.root,
      onScreen: box ? box.top >= 0 && box.bottom <= window.innerHeight : false,
      firstParagraph: blockRef(paragraphsOf(editor)[0]!),
      middleParagraph: refs["middle-paragraph"],
    };
  },
  /** Focuses at a lone `from` while a selection is elsewhere: answers where the caret is. */
  async focusFrom(offset: number) {
    const [first, second] = paragraphsOf(editor);
    editor.selection.setBaseAndExtent(second!.element!.firstChild!, 1, second!.element!.firstChild!, 4);
    await editor.focus({ from: { block: first!, offset } });
    return novelTest.caret();
  },
  /** Puts the stored caret back while the writer, having set the caret at `offset` in the first
   *  paragraph, presses a key: answers where the caret is then. */
  async placeWhileWriterTypes(offset: number) {
    const first = paragraphsOf(editor)[0]!;
    editor.selection.setCursor(first, offset);
    const placing = placeCaret(editor, { block: refs["middle-paragraph"]!, offset: 12 }, () => editor);
    editor.selection.root!.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    await placing;
    return novelTest.caret();
  },
};

Object.assign(window, { novelTest, novelReady: true });
