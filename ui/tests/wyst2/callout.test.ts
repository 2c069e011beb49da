// The callout in a bare engine: typed, its icon cycling the variants, Enter as a line break,
// and its Markdown and HTML forms.
import { afterEach, describe, expect, it } from "vitest";
import { Callout, createWyst, type FragmentItem } from "../../src/wyst";
import { mountEditor, settle, type Mounted, type Shape } from "./fixtures";
import { parseInertHtml, readHtml, readMarkdown } from "../../src/wyst";
import { buildDocument } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

describe("callouts", () => {
  it('makes a note of "! " typed at a paragraph\'s start, and its icon cycles the variants', async () => {
    editor = await mountEditor([["paragraph", "Mind"]]);
    editor.select([0, 0]);
    for (const key of "! ") {
      editor.input("insertText", key);
      await settle();
    }
    const callout = editor.blocks()[0] as Callout;
    expect([callout.type, callout.variant, callout.text]).toEqual(["callout", "note", "Mind"]);
    const icon = editor.root.querySelector<HTMLButtonElement>(".wyst-callout-icon")!;
    const seen: string[] = [];
    for (let i = 0; i < 5; i++) {
      icon.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
      await settle();
      seen.push((editor.blocks()[0] as Callout).variant);
    }
    expect(seen).toEqual(["tip", "important", "warning", "caution", "note"]);
    expect(icon.getAttribute("aria-label")).toBe("Change callout type (note)");
  });

  it("takes Enter as a line break and writes every line after the marker", async () => {
    editor = await mountEditor([["callout", "One", { variant: "warning" }]]);
    editor.select([0, 3]);
    editor.input("insertParagraph");
    await settle();
    editor.input("insertText", "T");
    await settle();
    expect(editor.texts()).toEqual(["One\nT"]);
    const markdown = editor.wyst.serialize("markdown") as string;
    expect(markdown).toBe("> [!WARNING]\n> One\n> T");
    expect(readMarkdown(editor.wyst, markdown)).toEqual([
      { type: "callout", props: { variant: "warning" }, delta: [{ insert: "One\nT" }] },
    ]);
  });

  it.each<[string, Shape, string[]]>([
    ["an empty callout becomes a paragraph on Backspace", [["callout", ""]], ["paragraph:"]],
    ["a callout with text stays on Backspace at its start", [["callout", "Kept"]], ["callout:Kept"]],
  ])("%s", async (_, shape, expected) => {
    editor = await mountEditor(shape);
    editor.select([0, 0]);
    editor.input("deleteContentBackward");
    await settle();
    expect(editor.blocks().map((block) => `${block.type}:${block.textBehavior?.text}`)).toEqual(expected);
  });

  it.each<[string, string, FragmentItem[]]>([
    [
      "a marker in any case",
      "> [!tip]\n> Hint",
      [{ type: "callout", props: { variant: "tip" }, delta: [{ insert: "Hint" }] }],
    ],
    ["an empty callout", "> [!NOTE]", [{ type: "callout", props: { variant: "note" }, delta: [] }]],
    [
      "a quote, no callout, from another word",
      "> [!DANGER]\n> x",
      [{ type: "blockquote", delta: [{ insert: "[!DANGER]\nx" }] }],
    ],
  ])("reads %s", (_, markdown, items) => {
    expect(readMarkdown(createWyst(), markdown)).toEqual(items);
  });

  it("reads a marker of another word as a note when it is read anyway", () => {
    expect(Callout.fromMarkdown!(["> [!DANGER]", "> x"], {}, Callout.markdownRules[0]!)).toEqual({
      type: "callout",
      props: { variant: "note" },
      delta: [{ insert: "x" }],
    });
  });

  it("writes and reads its HTML, its line breaks as br", async () => {
    const wyst = createWyst();
    await buildDocument(wyst, [["callout", "Hot & dry\nwind", { variant: "caution" }]]);
    const html = wyst.children[0]!.serialize("html") as string;
    expect(html).toBe('<aside class="callout callout-caution" data-callout="caution">Hot &amp; dry<br>wind</aside>');
    expect(readHtml(parseInertHtml(html).body, wyst)?.blocks).toEqual([
      { type: "callout", props: { variant: "caution" }, delta: [{ insert: "Hot & dry\nwind" }] },
    ]);
    const other = new DOMParser().parseFromString('<aside class="callout callout-odd">x</aside>', "text/html").body
      .firstElementChild!;
    expect((Callout.fromHTML!(other) as FragmentItem).props).toEqual({ variant: "note" });
  });
});
