// Test page: the book view's editor on a novel of 3 parts, 30 chapters and 123 scenes in the
// book view's sheet; "?caret=<block ref>:<offset>" opens it at that stored caret, as the open
// book does.
// "&far" leaves the drawing of the far places waiting, for the test to look at them undrawn.
import { placeCaret } from "../../../src/app/openBook/caret";
import { blockRef, drawingOf, type StoredCaret } from "../../../src/book";
import type { Wyst } from "../../../src/wyst";
import { mountBook, paragraphsOf } from "../../../bench/novel/book";
import { novel, novelSnapshot } from "../../../bench/novel/novel";
import { manuscriptHost } from "../../../bench/novel/sheet";

const query = new URLSearchParams(location.search);
/** Stand-ins in the query for the blocks whose ids the test cannot know. */
const refsOf = (editor: Wyst): Record<string, string> => ({
  part: blockRef(editor.children[0]!),
  "middle-paragraph": blockRef(paragraphsOf(editor)[2000]!),
  "last-paragraph": blockRef(paragraphsOf(editor).at(-1)!),
});
let stored: StoredCaret | null = null;
const storedIn = (editor: Wyst): StoredCaret | null => {
  const [name, offset] = query.get("caret")?.split(":") ?? [];
  if (name === undefined) return null;
  return (stored = { block: refsOf(editor)[name] ?? name, offset: Number(offset) });
};
const { editor } = mountBook(manuscriptHost(), novelSnapshot(novel()), storedIn);
const refs = refsOf(editor);
const drawing = drawingOf(editor);
if (query.has("far")) drawing?.stop();
/** The paragraphs the view holds at opening, before the far places are drawn. */
const drawnAtOpening = paragraphsOf(editor).filter((block) => block.element?.isConnected).length;

// Off the module's evaluation, so that the page's load does not wait for the drawing.
async function settle(): Promise<void> {
  if (stored !== null) await placeCaret(editor, stored, () => editor);
  if (!query.has("far")) await drawing?.done;
}

const novelTest = {
  /**
   * Paragraphs: how many there are, how many the view held at opening and holds now, and how
   * many of those the browser skips drawing.
   */
  paragraphs() {
    const elements = paragraphsOf(editor).flatMap((block) => (block.element?.isConnected ? [block.element] : []));
    const skipped = elements.filter((element) => !element.checkVisibility({ contentVisibilityAuto: true }));
    return {
      total: paragraphsOf(editor).length,
      atOpening: drawnAtOpening,
      drawn: elements.length,
      skipped: skipped.length,
    };
  },
  /** Puts the caret in a paragraph by its stand-in, as a jump to a place does. */
  caretTo(name: string) {
    const block = paragraphsOf(editor).find((each) => blockRef(each) === refs[name]);
    return block ? editor.selection.setCursor(block, 0) : false;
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
      lastParagraph: refs["last-paragraph"],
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

void settle().then(() => Object.assign(window, { novelTest, novelReady: true }));
