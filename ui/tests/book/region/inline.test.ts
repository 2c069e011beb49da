// A place's title and its rich-text fields keep their marks in the Markdown and HTML forms.
import { describe, expect, it } from "vitest";
import { REGION, type RegionBlock } from "../../../src/book/region/block.svelte";
import { regionExtension } from "../../../src/book/region/extension";
import { paragraphExtension, richTextExtension, Wyst } from "../../../src/wyst";
import { regionEditor } from "../engine";

const TYPES = { chapter: { level: 2, fields: { summary: "richtext" } } };
const TITLE = [
  { insert: "The " },
  { insert: "dark", attributes: { bold: true } },
  { insert: "\nroad" },
  { insert: "*", attributes: { italic: true } },
];

async function chapter(fields: Record<string, unknown> = {}): Promise<RegionBlock> {
  const { wyst } = regionEditor(TYPES);
  const block = wyst.insertPending(REGION, { regionType: "chapter", fields, delta: TITLE }) as RegionBlock;
  await wyst.transact(() => undefined);
  return block;
}

describe("titles and rich-text fields", () => {
  it("writes the title as inline Markdown on one line and the field as inline Markdown", async () => {
    const block = await chapter({
      summary: [{ insert: "see " }, { insert: "here", attributes: { link: "https://example.org", italic: true } }],
    });
    expect(block.serialize("markdown")).toBe(
      '<!-- region:chapter {"summary":"see [*here*](https://example.org)"} -->\n## The **dark** road*\\**',
    );
  });

  it("writes the title as inline HTML and leaves out a field whose Markdown is empty", async () => {
    const block = await chapter({ summary: [] });
    expect(block.serialize("html")).toBe(
      '<section data-wyst-region="chapter" data-wyst-fields="{}"><h2>The <strong>dark</strong> road<em>*</em></h2></section>',
    );
  });
});

describe("marker text in the engine's own paragraphs", () => {
  it("is still escaped after the paragraph's inline Markdown", async () => {
    const wyst = new Wyst({
      stableIds: true,
      extensions: [paragraphExtension, richTextExtension, regionExtension({ types: TYPES })],
    });
    wyst.children[0]!.destroy();
    for (const text of ["<!-- /region -->", '<!-- region:chapter {"a":1} -->', "*not* a marker"])
      wyst.insertPending("paragraph", { text });
    await wyst.transact(() => undefined);
    expect(wyst.serialize("markdown")).toBe(
      ["\\<!-- /region -->", '\\<!-- region:chapter {"a":1} -->', "\\*not\\* a marker"].join("\n\n"),
    );
    wyst.destroy();
  });
});
