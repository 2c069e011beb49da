// The code block in a bare engine: made by typing a fence, edited as plain text (Enter keeps
// the indentation, Tab and Shift+Tab indent lines, no marks or shortcuts), its language picker,
// and its Markdown, HTML and JSON forms.
import { flushSync } from "svelte";
import { afterEach, describe, expect, it } from "vitest";
import { CLIPBOARD_FORMAT, Code, codeFence, createWyst, type FragmentItem, type TextBlock } from "../../src/wyst";
import { keydown } from "../keys/events";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { readMarkdown } from "../../src/wyst";
import { buildDocument } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

const state = () =>
  editor
    .blocks()
    .map((block) =>
      block instanceof Code
        ? `code(${block.language ?? ""}):${block.text}`
        : `${block.type}:${block.textBehavior?.text}`,
    );
const typing = (text: string): [string, string][] => [...text].map((character) => ["insertText", character]);

describe("typing into and out of code blocks", () => {
  type Step = [string, string?] | (KeyboardEventInit & { key: string });
  it.each<[string, Shape, [End, End?], Step[], string[], [End, End?]]>([
    [
      "three backquotes, a language and Enter make a code block",
      [["paragraph", ""]],
      [[0, 0]],
      [...typing("```js"), ["insertParagraph"]],
      ["code(js):"],
      [[0, 0]],
    ],
    [
      "three backquotes and a space make one without a language",
      [["paragraph", ""]],
      [[0, 0]],
      typing("``` "),
      ["code():"],
      [[0, 0]],
    ],
    [
      "Backspace at the start makes a paragraph of the text, without its language",
      [["code", "let a;", { language: "js" }]],
      [[0, 0]],
      [["deleteContentBackward"]],
      ["paragraph:let a;"],
      [[0, 0]],
    ],
    ["Enter inserts a line break", [["code", "ab"]], [[0, 1]], [["insertParagraph"]], ["code():a\nb"], [[0, 2]]],
    [
      "Enter in an indented line keeps the indentation",
      [["code", "if (a) {\n  b();"]],
      [[0, 15]],
      [["insertParagraph"]],
      ["code():if (a) {\n  b();\n  "],
      [[0, 18]],
    ],
    ["Tab puts two spaces at the caret", [["code", "ab"]], [[0, 1]], [{ key: "Tab" }], ["code():a  b"], [[0, 3]]],
    [
      "Tab over three lines indents the two with text and keeps them selected",
      [["code", "a\n\nb"]],
      [
        [0, 0],
        [0, 4],
      ],
      [{ key: "Tab" }],
      ["code():  a\n\n  b"],
      [
        [0, 0],
        [0, 8],
      ],
    ],
    [
      "Shift+Tab takes that indentation off again",
      [["code", "  a\n\n  b"]],
      [
        [0, 0],
        [0, 8],
      ],
      [{ key: "Tab", shiftKey: true }],
      ["code():a\n\nb"],
      [
        [0, 0],
        [0, 4],
      ],
    ],
    [
      "Shift+Tab as WebKitGTK sends it (key Unidentified, code Tab) outdents too",
      [["code", "  a\n  b"]],
      [
        [0, 0],
        [0, 7],
      ],
      [{ key: "Unidentified", code: "Tab", shiftKey: true }],
      ["code():a\nb"],
      [
        [0, 0],
        [0, 3],
      ],
    ],
    [
      "Shift+Tab takes a tab or up to two spaces off every touched line",
      [["code", "  a\n\tb\n   c"]],
      [
        [0, 3],
        [0, 11],
      ],
      [{ key: "Tab", shiftKey: true }],
      ["code():a\nb\n c"],
      [
        [0, 1],
        [0, 6],
      ],
    ],
    [
      "no mark shortcut, dash or dialogue applies inside",
      [["code", ""]],
      [[0, 0]],
      typing("**a** -- x"),
      ["code():**a** -- x"],
      [[0, 10]],
    ],
  ])("%s", async (_, shape, [anchor, focus], list, expected, [caret, caretFocus = caret]) => {
    editor = await mountEditor(shape);
    editor.select(anchor, focus);
    for (const step of list) {
      if (Array.isArray(step)) editor.input(step[0], step[1]);
      else editor.root.dispatchEvent(keydown(step.key, step));
      await settle();
    }
    expect(state()).toEqual(expected);
    expect(editor.caret()).toEqual({ anchor: caret, focus: caretFocus });
  });

  it("after Escape, lets Tab leave and gives Shift+Tab's focus to the language picker", async () => {
    editor = await mountEditor([["code", "a\nb"]]);
    const picker = editor.root.querySelector<HTMLSelectElement>("select.wyst-code-lang")!;
    const press = (key: string, init: KeyboardEventInit = {}) => {
      const event = keydown(key, init);
      editor.root.dispatchEvent(event);
      return event.defaultPrevented;
    };
    editor.select([0, 1]);
    press("Escape");
    expect(press("Tab")).toBe(false);
    press("Escape");
    expect(press("Tab", { shiftKey: true })).toBe(true);
    expect(document.activeElement).toBe(picker);
    await settle();
    expect(state()).toEqual(["code():a\nb"]);
  });

  it("keeps bold off its text", async () => {
    editor = await mountEditor([["code", "text"]]);
    editor.select([0, 0], [0, 4]);
    editor.root.dispatchEvent(keydown("b", { ctrlKey: true }));
    await settle();
    expect((editor.blocks()[0] as Code).delta).toEqual([{ insert: "text" }]);
  });

  it("offers the built-in languages and the block's own after them, and stores the chosen one", async () => {
    editor = await mountEditor([["code", "x", { language: "elixir" }]]);
    const select = editor.root.querySelector<HTMLSelectElement>("select.wyst-code-lang")!;
    const options = [...select.options].map((option) => option.value);
    expect(options).toEqual([
      "plaintext",
      "javascript",
      "typescript",
      "html",
      "css",
      "json",
      "python",
      "rust",
      "bash",
      "markdown",
      "sql",
      "go",
      "elixir",
    ]);
    expect(select.value).toBe("elixir");
    select.value = "plaintext";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    await settle();
    flushSync();
    const code = editor.blocks()[0] as Code;
    expect(code.language).toBeUndefined();
    expect(code.node.data.get("language")).toBeUndefined();
    expect(options.length - 1).toBe(12);
  });
});

describe("marks in a code block", () => {
  it.each<[string, string]>([
    ["bold", "b"],
    ["italic", "i"],
  ])(
    "stores no %s at a collapsed caret (Ctrl+key or the engine's toggle), so the typed text and the paragraph it becomes carry none",
    async (mark, key) => {
      editor = await mountEditor([["code", "ab"]]);
      editor.select([0, 1]);
      editor.root.dispatchEvent(keydown(key, { ctrlKey: true }));
      editor.wyst.toggleStoredMark(mark);
      expect(editor.wyst.storedMarks).toBeUndefined();
      editor.input("insertText", "x");
      await settle();
      editor.select([0, 0]);
      editor.input("deleteContentBackward");
      await settle();
      expect(editor.blocks()[0]!.type).toBe("paragraph");
      expect((editor.blocks()[0] as TextBlock).delta).toEqual([{ insert: "axb" }]);
    },
  );

  it("types without a mark stored elsewhere", async () => {
    editor = await mountEditor([["code", "ab"]]);
    editor.select([0, 1]);
    editor.wyst.storedMarks = { bold: true };
    editor.input("insertText", "x");
    await settle();
    expect((editor.blocks()[0] as TextBlock).delta).toEqual([{ insert: "axb" }]);
  });
});

describe("the forms of a code block", () => {
  it.each<[string, string, string | undefined, string, string]>([
    [
      "a fence one longer than the longest run of backquotes",
      "a ```` b",
      "js",
      "`````js\na ```` b\n`````",
      '<pre><code class="language-js">a ```` b</code></pre>',
    ],
    [
      "three backquotes at least, the language cleaned of blanks",
      "x < y",
      "c sharp",
      "```csharp\nx < y\n```",
      "<pre><code>x &lt; y</code></pre>",
    ],
    ["no language", "plain", undefined, "```\nplain\n```", "<pre><code>plain</code></pre>"],
  ])("writes %s", async (_, text, language, markdown, html) => {
    const wyst = createWyst();
    await buildDocument(wyst, [["code", text, language ? { language } : {}]]);
    const [code] = wyst.children;
    expect(wyst.serialize("markdown")).toBe(markdown);
    expect(code!.serialize("html")).toBe(html);
    expect(code!.serialize("json")).toEqual({ id: code!.id, type: "code", props: { language }, content: text });
    expect(code!.serialize(CLIPBOARD_FORMAT)).toEqual({
      type: "code",
      partial: false,
      delta: [{ insert: text }],
      props: { language },
    });
  });

  it.each<[string, string, FragmentItem[]]>([
    [
      "a fenced block with its language",
      "```ts extra\nlet a;\n```",
      [{ type: "code", props: { language: "ts" }, delta: [{ insert: "let a;" }] }],
    ],
    ["a tilde fence", "~~~\nx\n~~~", [{ type: "code", props: { language: undefined }, delta: [{ insert: "x" }] }]],
    [
      "a fence closed by a longer one",
      "```\na\n`````",
      [{ type: "code", props: { language: undefined }, delta: [{ insert: "a" }] }],
    ],
    [
      "an indented fence, its body outdented",
      "  ```\n  a\n   b\nc\n  ```",
      [{ type: "code", props: { language: undefined }, delta: [{ insert: "a\n b\nc" }] }],
    ],
    [
      "an unclosed fence to the end",
      "```\na\n\nb",
      [{ type: "code", props: { language: undefined }, delta: [{ insert: "a\n\nb" }] }],
    ],
    [
      "a shorter run inside the block",
      "````\n```\n````",
      [{ type: "code", props: { language: undefined }, delta: [{ insert: "```" }] }],
    ],
    [
      "a fence interrupting a paragraph",
      "Text\n```\nx\n```",
      [
        { type: "paragraph", partial: "both", delta: [{ insert: "Text" }] },
        { type: "code", props: { language: undefined }, delta: [{ insert: "x" }] },
      ],
    ],
    [
      "no fence with a backquote in its info string",
      "```a`b",
      [{ type: "paragraph", partial: "both", delta: [{ insert: "```a`b" }] }],
    ],
    [
      "no code block from an opening fence alone at the end",
      "```js",
      [{ type: "paragraph", partial: "both", delta: [{ insert: "```js" }] }],
    ],
  ])("reads %s", (_, markdown, items) => {
    expect(readMarkdown(createWyst(), markdown)).toEqual(items);
  });

  it("reads back what it writes", async () => {
    const wyst = createWyst();
    await buildDocument(wyst, [["code", "```\n  indented ````", { language: "md" }]]);
    expect(readMarkdown(wyst, wyst.serialize("markdown") as string)).toEqual([
      { type: "code", props: { language: "md" }, delta: [{ insert: "```\n  indented ````" }] },
    ]);
  });

  it.each<[string, string, string | undefined, string]>([
    ["the inner code element's class", '<pre><code class="hljs language-ts">a<br>b</code></pre>', "ts", "a\nb"],
    ["the pre's class", '<pre class="lang-go">x</pre>', "go", "x"],
    ["a data attribute", '<pre data-lang="c++">x</pre>', "c++", "x"],
    ["the parent's class", '<div class="highlight-source-rust"><pre>fn</pre></div>', "rust", "fn"],
    [
      "no language from unusable characters",
      '<pre><code class="language-a&lt;b" data-language="x y">x</code></pre>',
      undefined,
      "x",
    ],
  ])("reads a pre element with the language of %s", (_, html, language, text) => {
    const element = new DOMParser().parseFromString(html, "text/html").body.querySelector("pre")!;
    expect(Code.htmlRules.some((rule) => element.matches(rule.selector))).toBe(true);
    expect(Code.fromHTML!(element)).toEqual({ type: "code", props: { language }, delta: [{ insert: text }] });
  });

  it.each([
    ["", "```"],
    ["a`b``c", "```"],
    ["````", "`````"],
  ])("fences %j with %s", (text, fence) => {
    expect(codeFence(text)).toBe(fence);
  });
});
