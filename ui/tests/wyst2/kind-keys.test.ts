// The keys of every block kind, in a table: each kind between two paragraphs, the caret at the
// start, the middle or the end of its text, and Enter, Backspace, Delete, Tab or Shift+Tab pressed
// on both roads a key takes (a key press, and input that comes without one: a virtual keyboard,
// dictation). Each row gives the blocks and the caret after the key, as "text|" in its block.
import { afterEach, describe, expect, it, vi } from "vitest";
import { extension } from "../../src/wyst";
import { mountEditor, settle, type Mounted, type Shape } from "./fixtures";
import { list, outline } from "./lists/outline";
import { flatten } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

/** The outline with the caret drawn as "|" in the line of its block. */
function outlineWithCaret(): string[] {
  const lines = outline(editor.wyst);
  const selection = document.getSelection();
  const block = selection?.focusNode ? editor.wyst.selection.blockAt(selection.focusNode) : undefined;
  const text = block?.textBehavior;
  if (!block || !text || !selection?.focusNode) return lines;
  const index = flatten(editor.wyst.children).indexOf(block);
  const offset = text.calculateOffset(selection.focusNode, selection.focusOffset);
  // The outline trims the end of a line: the block's label comes back from it, the text whole.
  const line = lines[index]!;
  const shown = text.text.trimEnd();
  const label = shown === "" ? `${line} ` : line.slice(0, line.length - shown.length);
  lines[index] = `${label}${text.text.slice(0, offset)}|${text.text.slice(offset)}`;
  return lines;
}

const KEYS = {
  Enter: { key: "Enter", input: "insertParagraph" },
  Backspace: { key: "Backspace", input: "deleteContentBackward" },
  Delete: { key: "Delete", input: "deleteContentForward" },
  Tab: { key: "Tab" },
  "Shift+Tab": { key: "Tab", shiftKey: true },
} as const;
type Key = keyof typeof KEYS;

/** A key press as the browser sends it: the keydown, then (when no one took it) its input. */
function press(name: Key): void {
  const { key, ...rest } = KEYS[name];
  const keydown = new KeyboardEvent("keydown", { key, shiftKey: "shiftKey" in rest, bubbles: true, cancelable: true });
  editor.root.dispatchEvent(keydown);
  if (!keydown.defaultPrevented && "input" in rest) editor.input(rest.input);
}

/** The same key as input without a key press; Tab has no input and stays with the key press. */
function inputOnly(name: Key): void {
  const request = KEYS[name];
  if ("input" in request) editor.input(request.input);
  else press(name);
}

const around = (kind: Shape[number]): Shape => [["paragraph", "Above"], kind, ["paragraph", "Below"]];
const P = (text: string) => `paragraph ${text}`;

/** Each kind's document, the caret's block in it, and what each key does there. */
interface KindCase {
  kind: string;
  shape: Shape;
  block: number;
  /** key, caret offset in the block's text, expected outline with the caret. */
  rows: [Key, number, string[]][];
}

const cases: KindCase[] = [
  {
    kind: "paragraph",
    shape: around(["paragraph", "ab"]),
    block: 1,
    rows: [
      ["Enter", 0, [P("Above"), "paragraph", P("|ab"), P("Below")]],
      ["Enter", 1, [P("Above"), P("a"), P("|b"), P("Below")]],
      ["Enter", 2, [P("Above"), P("ab"), "paragraph |", P("Below")]],
      ["Backspace", 0, [P("Above|ab"), P("Below")]],
      ["Backspace", 1, [P("Above"), P("|b"), P("Below")]],
      ["Backspace", 2, [P("Above"), P("a|"), P("Below")]],
      ["Delete", 0, [P("Above"), P("|b"), P("Below")]],
      ["Delete", 1, [P("Above"), P("a|"), P("Below")]],
      ["Delete", 2, [P("Above"), P("ab|Below")]],
      ["Tab", 1, [P("Above"), P("a|b"), P("Below")]],
      ["Shift+Tab", 1, [P("Above"), P("a|b"), P("Below")]],
    ],
  },
  {
    kind: "heading",
    shape: around(["heading", "ab", { level: 2 }]),
    block: 1,
    rows: [
      ["Enter", 0, [P("Above"), "paragraph", "heading |ab", P("Below")]],
      ["Enter", 1, [P("Above"), "heading a", "heading |b", P("Below")]],
      ["Enter", 2, [P("Above"), "heading ab", "paragraph |", P("Below")]],
      ["Backspace", 0, [P("Above"), P("|ab"), P("Below")]],
      ["Backspace", 1, [P("Above"), "heading |b", P("Below")]],
      ["Delete", 2, [P("Above"), "heading ab|Below"]],
      ["Tab", 1, [P("Above"), "heading a|b", P("Below")]],
    ],
  },
  {
    kind: "list item",
    shape: around(list("bullet", ["x", "ab"])),
    block: 3,
    rows: [
      ["Enter", 0, [P("Above"), "list bullet", "  item x", "  item", "  item |ab", P("Below")]],
      ["Enter", 1, [P("Above"), "list bullet", "  item x", "  item a", "  item |b", P("Below")]],
      ["Enter", 2, [P("Above"), "list bullet", "  item x", "  item ab", "  item |", P("Below")]],
      ["Backspace", 0, [P("Above"), "list bullet", "  item x", P("|ab"), P("Below")]],
      ["Backspace", 1, [P("Above"), "list bullet", "  item x", "  item |b", P("Below")]],
      ["Backspace", 2, [P("Above"), "list bullet", "  item x", "  item a|", P("Below")]],
      ["Delete", 0, [P("Above"), "list bullet", "  item x", "  item |b", P("Below")]],
      ["Delete", 2, [P("Above"), "list bullet", "  item x", "  item ab|Below"]],
      ["Tab", 1, [P("Above"), "list bullet", "  item x", "    list bullet", "      item a|b", P("Below")]],
      ["Shift+Tab", 1, [P("Above"), "list bullet", "  item x", "  item a|b", P("Below")]],
    ],
  },
  {
    kind: "empty list item",
    shape: around(list("bullet", ["x", ""])),
    block: 3,
    rows: [["Enter", 0, [P("Above"), "list bullet", "  item x", "paragraph |", P("Below")]]],
  },
  {
    kind: "quote",
    shape: around(["blockquote", "ab"]),
    block: 1,
    rows: [
      ["Enter", 1, [P("Above"), "blockquote a", P("|b"), P("Below")]],
      ["Enter", 2, [P("Above"), "blockquote ab", "paragraph |", P("Below")]],
      ["Backspace", 0, [P("Above"), P("|ab"), P("Below")]],
      ["Backspace", 2, [P("Above"), "blockquote a|", P("Below")]],
      ["Delete", 0, [P("Above"), "blockquote |b", P("Below")]],
      ["Delete", 2, [P("Above"), "blockquote ab|Below"]],
      ["Tab", 1, [P("Above"), "blockquote a|b", P("Below")]],
    ],
  },
  {
    kind: "empty quote",
    shape: around(["blockquote", ""]),
    block: 1,
    rows: [["Enter", 0, [P("Above"), "paragraph |", P("Below")]]],
  },
  {
    kind: "callout",
    shape: around(["callout", "ab", { variant: "tip" }]),
    block: 1,
    rows: [
      ["Enter", 1, [P("Above"), "callout a\n|b", P("Below")]],
      ["Backspace", 0, [P("Above"), "callout |ab", P("Below")]],
      ["Backspace", 2, [P("Above"), "callout a|", P("Below")]],
      ["Delete", 0, [P("Above"), "callout |b", P("Below")]],
      ["Delete", 2, [P("Above"), "callout ab|Below"]],
      ["Tab", 1, [P("Above"), "callout a|b", P("Below")]],
    ],
  },
  {
    kind: "empty callout",
    shape: around(["callout", ""]),
    block: 1,
    rows: [["Backspace", 0, [P("Above"), "paragraph |", P("Below")]]],
  },
  {
    kind: "code",
    shape: around(["code", "ab"]),
    block: 1,
    rows: [
      ["Enter", 0, [P("Above"), "code \n|ab", P("Below")]],
      ["Enter", 1, [P("Above"), "code a\n|b", P("Below")]],
      ["Enter", 2, [P("Above"), "code ab\n|", P("Below")]],
      ["Backspace", 0, [P("Above"), P("|ab"), P("Below")]],
      ["Backspace", 1, [P("Above"), "code |b", P("Below")]],
      ["Delete", 1, [P("Above"), "code a|", P("Below")]],
      ["Delete", 2, [P("Above"), "code ab|Below"]],
      ["Tab", 1, [P("Above"), "code a  |b", P("Below")]],
      ["Tab", 0, [P("Above"), "code   |ab", P("Below")]],
    ],
  },
  {
    kind: "indented code",
    shape: around(["code", "  ab"]),
    block: 1,
    rows: [
      ["Enter", 4, [P("Above"), "code   ab\n  |", P("Below")]],
      ["Enter", 2, [P("Above"), "code   \n  |ab", P("Below")]],
      ["Shift+Tab", 2, [P("Above"), "code |ab", P("Below")]],
    ],
  },
  {
    kind: "dialogue",
    shape: around(["dialogue", "ab"]),
    block: 1,
    rows: [
      ["Enter", 1, [P("Above"), "dialogue a", "dialogue |b", P("Below")]],
      ["Enter", 2, [P("Above"), "dialogue ab", "dialogue |", P("Below")]],
      ["Backspace", 0, [P("Above"), P("|ab"), P("Below")]],
      ["Backspace", 2, [P("Above"), "dialogue a|", P("Below")]],
      ["Delete", 0, [P("Above"), "dialogue |b", P("Below")]],
      ["Delete", 2, [P("Above"), "dialogue ab|Below"]],
      ["Tab", 1, [P("Above"), "dialogue a|b", P("Below")]],
    ],
  },
  {
    kind: "empty dialogue line",
    shape: around(["dialogue", ""]),
    block: 1,
    rows: [["Enter", 0, [P("Above"), "paragraph |", P("Below")]]],
  },
  {
    kind: "paragraph after a divider",
    shape: [
      ["paragraph", "Above"],
      ["divider", ""],
      ["paragraph", "ab"],
      ["divider", ""],
      ["paragraph", "Below"],
    ],
    block: 2,
    rows: [
      ["Backspace", 0, [P("Above"), P("|ab"), "divider", P("Below")]],
      ["Backspace", 1, [P("Above"), "divider", P("|b"), "divider", P("Below")]],
      ["Delete", 2, [P("Above"), "divider", P("ab|"), P("Below")]],
      ["Delete", 1, [P("Above"), "divider", P("a|"), "divider", P("Below")]],
    ],
  },
];

const table = cases.flatMap(({ kind, shape, block, rows }) =>
  rows.map(([key, offset, expected]) => ({ kind, shape, block, key, offset, expected })),
);

describe.each([
  ["a key press", press],
  ["input without a key press", inputOnly],
] as const)("the keys of each kind, by %s", (_, send) => {
  it.each(table)("$kind: $key at $offset", async ({ shape, block, key, offset, expected }) => {
    editor = await mountEditor(shape);
    editor.select([block, offset]);
    send(key);
    await settle();
    expect(outlineWithCaret()).toEqual(expected);
  });
});

describe("input hooks", () => {
  it.each<[string, Shape, string, string?]>([
    ["a typed character", [["paragraph", "a"]], "insertText", "b"],
    ["Enter", [["paragraph", "a"]], "insertParagraph"],
    ["Backspace in a list item", [list("bullet", ["ab"])], "deleteContentBackward"],
    ["Delete in a quote", [["blockquote", "ab"]], "deleteContentForward"],
  ])("see %s once", async (_, shape, inputType, data) => {
    const seen = vi.fn();
    editor = await mountEditor(shape, {
      extensions: [extension("watcher", { hooks: { onBeforeInput: (_wyst, event) => seen(event.inputType) } })],
    });
    const blocks = flatten(editor.wyst.children);
    editor.select([blocks.indexOf(blocks.filter((block) => block.textBehavior !== undefined).at(-1)!), 1]);
    editor.input(inputType, data);
    await settle();
    expect(seen.mock.calls).toEqual([[inputType]]);
  });
});
