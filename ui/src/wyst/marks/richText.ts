// The marks of rich text: the five the run renderer draws, in the order their classes are
// listed, and the link, whose anchor is drawn apart. Every mark expands at none of its edges:
// typed text takes a mark only when both neighbours carry it (the text behaviour settles that).
// The extension brings the actions that format the selected spans, the key-bound commands and
// the hooks that keep the browser's own formatting out of the document.
import "./marks.css";
import { restoreBookmark, takeBookmark } from "../bookmarks";
import type { BlockSelection, EditorBlock } from "../block.svelte";
import { extension, type Action, type MarkDefinition } from "../extension";
import { checkAddress } from "../links";
import { TextBehavior } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";

export const richTextMarks: readonly MarkDefinition[] = Object.freeze([
  { name: "bold", className: "wyst-bold", markdown: "**", htmlRules: [{ selector: "strong" }, { selector: "b" }] },
  { name: "italic", className: "wyst-italic", markdown: "*", htmlRules: [{ selector: "em" }, { selector: "i" }] },
  { name: "underline", className: "wyst-underline", htmlRules: [{ selector: "u" }] },
  { name: "code", className: "wyst-inline-code", markdown: "`", htmlRules: [{ selector: "code" }] },
  {
    name: "strikethrough",
    className: "wyst-strikethrough",
    markdown: "~~",
    htmlRules: [{ selector: "s" }, { selector: "del" }],
  },
]);

/** The marks that are on or off; the remove-format input clears these and keeps links. */
const BOOLEAN_MARKS = ["bold", "italic", "underline", "strikethrough", "code"] as const;

/** One block's part of the selection that formatting acts on. */
interface SelectedSpan {
  text: TextBehavior;
  range: BlockSelection;
}

/** Every selected text block that takes marks and whose own selection is not collapsed. */
export function selectedSpans(wyst: Wyst): SelectedSpan[] {
  const spans: SelectedSpan[] = [];
  for (const block of wyst.selection.blocks) {
    const text = block.behaviors.get("text");
    const range = block.selection;
    if (block.marksEnabled === false || !(text instanceof TextBehavior) || !range || range.from === range.to) continue;
    spans.push({ text, range });
  }
  return spans;
}

/** Changes every span in one transaction; the same text stays selected afterwards. */
async function formatSpans(
  wyst: Wyst,
  spans: readonly SelectedSpan[],
  change: (span: SelectedSpan) => void,
): Promise<void> {
  const bookmark = takeBookmark(wyst);
  await wyst.transact(() => spans.forEach(change));
  if (bookmark) await restoreBookmark(wyst, bookmark, { scroll: false });
}

/** The caret's text block, when it takes marks (a code block takes none, not even stored ones). */
const textAnchor = (wyst: Wyst): EditorBlock | undefined => {
  const block = wyst.selection.anchorBlock;
  return block?.behaviors.get("text") instanceof TextBehavior && block.marksEnabled !== false ? block : undefined;
};

/** Toggles the mark over the selected spans, or as a stored mark at a collapsed caret. */
export function toggleMark(wyst: Wyst, mark: string): boolean {
  const spans = selectedSpans(wyst);
  if (spans.length === 0) {
    if (textAnchor(wyst)) wyst.toggleStoredMark(mark);
    return false;
  }
  const active = spans.every(({ text, range }) => text.isMarkActive(mark, range));
  void formatSpans(wyst, spans, ({ text, range }) =>
    active ? text.removeMark(mark, range) : text.applyMark(mark, true, range),
  );
  return true;
}

function applyMark(wyst: Wyst, mark: string, value: unknown): boolean {
  const spans = selectedSpans(wyst);
  if (spans.length === 0) return false;
  void formatSpans(wyst, spans, ({ text, range }) => text.applyMark(mark, value, range));
  return true;
}

function removeMarks(wyst: Wyst, marks: readonly string[]): boolean {
  const spans = selectedSpans(wyst);
  if (spans.length === 0) return false;
  void formatSpans(wyst, spans, ({ text, range }) => marks.forEach((mark) => text.removeMark(mark, range)));
  return true;
}

/** The address when it may become a link; an unsafe one is logged and refused. */
function linkAddress(wyst: Wyst, href: unknown): string | undefined {
  if (href === undefined || href === null || href === "") return undefined;
  const safe = checkAddress(href, "link");
  if (safe === undefined) wyst.warn("link: refused unsafe href", href);
  return safe;
}

const argument = (data: unknown, name: string): unknown =>
  typeof data === "object" && data !== null ? (data as Record<string, unknown>)[name] : undefined;
const markArgument = (data: unknown) => String(argument(data, "mark") ?? "");

function setLink(wyst: Wyst, href: unknown): boolean {
  const address = linkAddress(wyst, href);
  return address !== undefined && applyMark(wyst, "link", address);
}

function toggleLink(wyst: Wyst, href: unknown): boolean {
  const spans = selectedSpans(wyst);
  if (spans.length === 0) return false;
  if (spans.every(({ text, range }) => text.isMarkActive("link", range))) return removeMarks(wyst, ["link"]);
  return setLink(wyst, href);
}

const actions: Record<string, Action> = {
  "mark:toggle": (wyst, data) => toggleMark(wyst, markArgument(data)),
  "mark:apply": (wyst, data) => applyMark(wyst, markArgument(data), argument(data, "value") ?? true),
  "mark:remove": (wyst, data) => removeMarks(wyst, [markArgument(data)]),
  "link:set": (wyst, data) => setLink(wyst, argument(data, "href")),
  "link:remove": (wyst) => removeMarks(wyst, ["link"]),
  "link:toggle": (wyst, data) => toggleLink(wyst, argument(data, "href")),
  ...Object.fromEntries(BOOLEAN_MARKS.map((mark): [string, Action] => [mark, (wyst) => toggleMark(wyst, mark)])),
};

const COMMANDS = [
  ["bold", "Bold", "Mod-b"],
  ["italic", "Italic", "Mod-i"],
  ["underline", "Underline", "Mod-u"],
  ["code", "Code", "Mod-e"],
  ["strikethrough", "Strikethrough", "Mod-Shift-x"],
] as const;

const commands = Object.fromEntries(
  COMMANDS.map(([mark, label, key]) => [
    `mark:${mark}`,
    {
      label,
      keys: [key],
      run: (wyst: Wyst) => {
        toggleMark(wyst, mark);
        return true;
      },
    },
  ]),
);

const FORMAT_INPUTS: Readonly<Record<string, string>> = {
  formatBold: "bold",
  formatItalic: "italic",
  formatUnderline: "underline",
  formatStrikeThrough: "strikethrough",
};

/** The browser's own formatting never reaches the DOM: its inputs become the engine's marks. */
function formatInput(wyst: Wyst, event: InputEvent): unknown {
  if (!event.inputType.startsWith("format")) return undefined;
  event.preventDefault();
  const mark = FORMAT_INPUTS[event.inputType];
  if (mark) toggleMark(wyst, mark);
  else if (event.inputType === "formatRemove" && !removeMarks(wyst, BOOLEAN_MARKS) && textAnchor(wyst)) {
    wyst.storedMarks = Object.fromEntries(BOOLEAN_MARKS.map((name) => [name, false]));
  }
  return wyst.BREAK;
}

/** Ctrl or Meta with B, I or U that no command took would let the browser format by itself. */
function formattingKey(wyst: Wyst, event: KeyboardEvent): unknown {
  const modified = (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey;
  if (!modified || !["b", "i", "u"].includes(event.key.toLowerCase())) return undefined;
  event.preventDefault();
  return wyst.BREAK;
}

export const richTextExtension = extension("rich-text", {
  marks: [...richTextMarks],
  textStyles: { link: { expand: "none" } },
  actions,
  commands,
  hooks: { onBeforeInput: formatInput, onKeyDown: formattingKey },
});
