// Typing shortcuts, typed one character at a time as the writer would.
import { afterEach, describe, expect, it } from "vitest";
import { extension, replaceTyped, type InputRule } from "../../src/wyst";
import { mountEditor, settle, type Mounted } from "./fixtures";

let editor: Mounted;
afterEach(() => editor?.destroy());

type Runs = { delta: readonly { insert: unknown; attributes?: Record<string, unknown> }[] };
const runs = () => (editor.blocks()[0] as unknown as Runs).delta;
const B = { bold: true };

async function typeIn(keys: string, start = "", caret = start.length): Promise<void> {
  editor = await mountEditor([["paragraph", start]]);
  editor.select([0, caret]);
  for (const key of keys) {
    editor.input("insertText", key);
    await settle();
  }
}

describe("typing shortcuts", () => {
  it.each<[string, string, Runs["delta"]]>([
    ["an em dash for two hyphens and a space", "a -- b", [{ insert: "a \u2014 b" }]],
    ["the dash right after a letter", "x-- ", [{ insert: "x\u2014 " }]],
    ["three hyphens stay (at a line's start they make a divider)", "x--- ", [{ insert: "x--- " }]],
    ["two hyphens and a letter stay", "--b", [{ insert: "--b" }]],
    ["bold", "It was **dark**", [{ insert: "It was " }, { insert: "dark", attributes: B }]],
    ["italic", "*dark*", [{ insert: "dark", attributes: { italic: true } }]],
    ["bold italic", "***dark***", [{ insert: "dark", attributes: { bold: true, italic: true } }]],
    ["underscore italic", "_dark_ end", [{ insert: "dark", attributes: { italic: true } }, { insert: " end" }]],
    ["underscore bold", "__dark__", [{ insert: "dark", attributes: B }]],
    ["underscore bold italic", "___dark___", [{ insert: "dark", attributes: { bold: true, italic: true } }]],
    ["code", "`two words`", [{ insert: "two words", attributes: { code: true } }]],
    ["strike-through", "~~gone~~", [{ insert: "gone", attributes: { strikethrough: true } }]],
    ["snake case stays", "snake_case_name", [{ insert: "snake_case_name" }]],
    ["an inner space at the start stays", "* word*", [{ insert: "* word*" }]],
    ["a backquote around spaces stays", "`  `", [{ insert: "`  `" }]],
    ["a single tilde pair stays", "~a~", [{ insert: "~a~" }]],
    ["a word between stars after a star", "a **b* c", [{ insert: "a **b* c" }]],
  ])("%s", async (_, keys, expected) => {
    await typeIn(keys);
    expect(runs()).toEqual(expected);
  });

  it("gives two stars and a word, then a star, no italic word", async () => {
    await typeIn("**dark*");
    expect(runs()).toEqual([{ insert: "**dark*" }]);
  });

  it("leaves an underscore typed right before a letter as typed", async () => {
    await typeIn("_", "_wordnext", 5);
    expect(runs()).toEqual([{ insert: "_word_next" }]);
  });

  it("puts the caret after the formatted text", async () => {
    await typeIn("*", "a **b* c", 6);
    expect(runs()).toEqual([{ insert: "a " }, { insert: "b", attributes: B }, { insert: " c" }]);
    expect(editor.caret()?.focus).toEqual([0, 3]);
  });

  it("changes nothing inside inline code", async () => {
    editor = await mountEditor([["paragraph", "xy"]]);
    const block = editor.blocks()[0] as unknown as { behavior: { applyMark(n: string, v: unknown, r: object): void } };
    block.behavior.applyMark("code", true, { from: 0, to: 2 });
    await editor.wyst.transact(() => undefined);
    await settle();
    editor.select([0, 1]);
    for (const key of "*a* -- ") {
      editor.input("insertText", key);
      await settle();
    }
    expect(runs()).toEqual([{ insert: "x*a* -- y", attributes: { code: true } }]);
  });

  it("changes nothing where transforms are off", async () => {
    editor = await mountEditor([["paragraph", ""]]);
    editor.blocks()[0]!.transformsEnabled = false;
    editor.select([0, 0]);
    for (const key of "**a** -- ") {
      editor.input("insertText", key);
      await settle();
    }
    expect(runs()).toEqual([{ insert: "**a** -- " }]);
  });

  it.each([
    ["the bold shortcut", "**dark**", "**dark**"],
    ["the dash", "a -- ", "a -- "],
  ])("gives back the typed characters with one undo of %s", async (_, keys, afterUndo) => {
    await typeIn(keys);
    editor.wyst.undo();
    await settle();
    expect(editor.texts()).toEqual([afterUndo]);
  });

  it("runs the rules that another extension adds", async () => {
    const rule: InputRule = {
      pattern: /\(c\)$/,
      handler: (wyst, block, match, selection) =>
        selection.data === " " &&
        replaceTyped(wyst, block, " ", { from: match.index!, to: selection.from + 1, insert: "\u00a9 " }),
    };
    editor = await mountEditor([["paragraph", ""]], { extensions: [extension("marks-test", { inputRules: [rule] })] });
    editor.select([0, 0]);
    for (const key of "(c) 2026") {
      editor.input("insertText", key);
      await settle();
    }
    expect(editor.texts()).toEqual(["\u00a9 2026"]);
  });
});
