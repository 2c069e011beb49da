import { describe, expect, it } from "vitest";
import { chunks, correction, fnv1a, startsChunk } from "../../src/wyst/caret";
import type { EditorBlock } from "../../src/wyst";
import { createWyst, documentPreset, fullPreset, minimalPreset, prosePreset } from "../../src/wyst/presets";

describe("caret correction", () => {
  it.each([
    ["inside the band", 50, 60, 0, 100, 0],
    ["below the bottom margin", 95, 105, 0, 100, 13],
    ["above the top margin", 2, 12, 0, 100, -6],
    ["in a small band, with half the slack as the margin", 0, 10, 0, 14, -2],
    ["taller than the band, aligned at its top", 10, 40, 20, 30, -10],
    ["a sub-pixel correction is not made", 87.7, 91.6, 0, 100, 0],
  ])("%s", (_, a, b, s, e, expected) => {
    expect(correction(a, b, s, e)).toBeCloseTo(expected);
  });
});

describe("chunks", () => {
  const block = (id: string) => ({ id }) as unknown as EditorBlock;
  /** Ids of the form "n@1" of which some start a chunk. */
  const ids = Array.from({ length: 400 }, (_, i) => `${i}@1`);
  const starters = ids.filter(startsChunk);

  it("hashes with 32-bit FNV-1a over UTF-16 code units", () => {
    expect(fnv1a("")).toBe(2166136261);
    expect(fnv1a("a")).toBe(0xe40c292c);
    expect(fnv1a("foobar")).toBe(0xbf9cf968);
  });

  it("gives no chunk for no blocks and cuts before every block whose id starts one", () => {
    expect(chunks([])).toEqual([]);
    const list = chunks(ids.map(block));
    expect(starters.length).toBeGreaterThan(1);
    expect(list.map((chunk) => chunk.key)).toEqual(ids[0] && startsChunk(ids[0]) ? starters : [ids[0], ...starters]);
    expect(list.flatMap((chunk) => chunk.blocks.map((b) => b.id))).toEqual(ids);
  });

  it("keeps every chunk object but the one a new block lands in", () => {
    const blocks = ids.map(block);
    const before = chunks(blocks);
    const inserted = [...blocks.slice(0, 200), block("new@2"), ...blocks.slice(200)];
    const after = chunks(inserted, before);
    const changed = after.filter((chunk) => !before.includes(chunk));
    expect(changed).toHaveLength(startsChunk("new@2") ? 2 : 1);
    expect(changed[0]!.blocks.some((b) => (b.id as string) === "new@2")).toBe(true);
  });
});

describe("presets", () => {
  it.each([
    ["minimal", minimalPreset, "focus"],
    ["prose", prosePreset, "focus"],
    ["document", documentPreset, "stay"],
    ["full", fullPreset, "stay"],
    ["a filtered copy", fullPreset.filter(() => true), "focus"],
  ])("the %s preset sets Tab to %s", (_, preset, tab) => {
    expect(createWyst({ preset }).tabDefault).toBe(tab);
  });

  it("makes the full set without a preset, and lets the options and extensions come after", () => {
    const wyst = createWyst();
    expect([...wyst.registry.keys()]).toEqual([
      "paragraph",
      "heading",
      "list",
      "list-item",
      "blockquote",
      "divider",
      "code",
      "callout",
      "toggle",
      "image",
      "video",
      "file",
      "dialogue",
    ]);
    expect(wyst.tabDefault).toBe("stay");
    expect(createWyst({ tabDefault: "indent" }).tabDefault).toBe("indent");
    expect(wyst.children.map((b) => b.type)).toEqual(["paragraph"]);
  });
});
