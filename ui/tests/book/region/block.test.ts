import { afterEach, describe, expect, it, vi } from "vitest";
import { LoroDoc, LoroMap, LoroText } from "loro-crdt";
import { ContainerBlock, extension } from "../../../src/wyst";
import { DEFAULT_REGION_MESSAGES, REGION, RegionBlock } from "../../../src/book/region/block.svelte";
import { endLineText, hasEndLine } from "../../../src/book/region/endLine";
import { add, paragraphExtension, regionEditor, shape } from "../engine";
import { Wyst } from "../../../src/wyst";
import { regionExtension } from "../../../src/book/region/extension";
import { regionsOf } from "../../../src/book/region/regions.svelte";

const BOOK = {
  part: { level: 1, label: "Part {index}", numbering: "document" },
  chapter: { level: 2, label: "Chapter {index}", numbering: "document" },
  scene: { level: 3, label: "Scene {index}", numbering: "parent" },
  interlude: { level: 2, label: "Interlude", numbering: "none" },
};

afterEach(() => vi.restoreAllMocks());

describe("regions index", () => {
  it("labels the default sections with their paths", async () => {
    const { wyst, regions } = regionEditor();
    add(wyst, ["section-1:One", []]);
    add(wyst, ["section-1:Two", [["section-2:Inner", []]]]);
    await wyst.transact(() => undefined);
    expect(regions.list.map((entry) => entry.prefix)).toEqual(["1.", "2.", "2.1"]);
    expect(regions.list.map((entry) => entry.label)).toEqual(["1. One", "2. Two", "2.1 Inner"]);
    expect(regions.list[2]!.parent).toBe(regions.list[1]);
    expect(regions.tree).toHaveLength(2);
  });

  it("counts document numbering across parents and parent numbering within each", async () => {
    const { wyst, regions } = regionEditor(BOOK);
    add(wyst, "Before anything.");
    add(wyst, [
      "part:",
      [
        [
          "chapter:",
          [
            ["scene:", []],
            ["scene:", []],
          ],
        ],
        ["interlude:", []],
      ],
    ]);
    add(wyst, ["part:", [["chapter:", [["scene:", []]]]]]);
    await wyst.transact(() => undefined);
    expect(
      regions.list.map((entry) => `${entry.type} ${entry.index ?? "-"} ${entry.pathString} ${entry.label}`),
    ).toEqual([
      "part 1 1 Part 1",
      "chapter 1 1.1 Chapter 1",
      "scene 1 1.1.1 Scene 1",
      "scene 2 1.1.2 Scene 2",
      "interlude - 1 Interlude",
      "part 2 2 Part 2",
      "chapter 2 2.2 Chapter 2",
      "scene 1 2.2.1 Scene 1",
    ]);
    expect(regions.preamble).toMatchObject({ end: 1, wordCount: 2 });
  });

  it("follows changes of the title and the type", async () => {
    const { wyst, regions } = regionEditor(BOOK);
    const block = add(wyst, ["chapter:Old", []]) as RegionBlock;
    await wyst.transact(() => undefined);
    expect(block.setField("title", "New\n\n  title")).toBe(true);
    await Promise.resolve();
    expect(regions.list[0]!.title).toBe("New title");
    expect(block.setRegionType("part")).toBe(true);
    await Promise.resolve();
    expect(regions.list[0]!.label).toBe("Part 1");
  });

  it("keeps its entries while a body paragraph is typed in, and follows an edit of the title's text", async () => {
    const { wyst, regions } = regionEditor(BOOK);
    const chapter = add(wyst, ["chapter:Old", ["one two"]]) as RegionBlock;
    await wyst.transact(() => undefined);
    const before = regions.list;
    (chapter.children[0]!.node.data.get("text") as LoroText).insert(7, " three");
    await wyst.transact(() => undefined);
    expect(regions.list).toBe(before);
    expect(regions.list[0]!.wordCount).toBe(3);
    chapter.titleText.insert(3, "er");
    await wyst.transact(() => undefined);
    expect(regions.list).not.toBe(before);
    expect(regions.list[0]!.label).toBe("Chapter 1");
    expect(regions.list[0]!.title).toBe("Older");
  });

  it("reads an undeclared type with no number and the deepest level", async () => {
    const { wyst, regions } = regionEditor(BOOK);
    add(wyst, ["mystery:Lost", []]);
    await wyst.transact(() => undefined);
    expect(regions.list[0]).toMatchObject({
      type: "mystery",
      def: undefined,
      level: 3,
      index: undefined,
      label: "Lost",
    });
  });

  it("counts words of the body only", async () => {
    const { wyst, regions } = regionEditor(BOOK);
    add(wyst, ["chapter:Five words in this title", ["one two", ["scene:Title words", ["three"]]]]);
    add(wyst, ["chapter:Five words in this title", []]);
    await wyst.transact(() => undefined);
    expect(regions.list.map((entry) => [entry.wordCount, entry.ownWordCount])).toEqual([
      [3, 2],
      [1, 1],
      [0, 0],
    ]);
  });
});

describe("structure repair", () => {
  it("moves a region out of a region of the same level", async () => {
    const { wyst } = regionEditor(BOOK);
    const outer = add(wyst, ["chapter:A", ["text"]]);
    add(wyst, ["chapter:B", []], outer.id);
    add(wyst, ["chapter:C", []], outer.id);
    add(wyst, "after");
    await wyst.transact(() => undefined);
    expect(shape(wyst.children)).toEqual([["chapter:A", ["text"]], ["chapter:B", []], ["chapter:C", []], "after"]);
  });

  it("moves a region out of a list after the list, keeping the order", async () => {
    const wyst = new Wyst({
      extensions: [
        paragraphExtension,
        extension("list", { block: class extends ContainerBlock {} }),
        regionExtension({ types: BOOK }),
      ],
    });
    const list = wyst.insertPending("list");
    wyst.insertPending(REGION, { regionType: "scene", text: "one" }, list.id);
    add(wyst, "item", list.id);
    wyst.insertPending(REGION, { regionType: "scene", text: "two" }, list.id);
    await wyst.transact(() => undefined);
    expect(shape(wyst.children)).toEqual([
      ["list", ["item"]],
      ["scene:one", []],
      ["scene:two", []],
    ]);
  });

  it("runs when only a region's type changes", async () => {
    const { wyst } = regionEditor(BOOK);
    const part = add(wyst, ["part:P", [["chapter:C", ["text"]]]]);
    await wyst.transact(() => undefined);
    const chapter = (part as RegionBlock).children[0] as RegionBlock;
    chapter.setRegionType("part", { commit: false });
    await wyst.transact(() => undefined);
    expect(shape(wyst.children)).toEqual([
      ["part:P", []],
      ["part:C", ["text"]],
    ]);
  });

  it("climbs as long as the parent is not shallower", async () => {
    const { wyst } = regionEditor(BOOK);
    const part = add(wyst, ["part:P", []]);
    const scene = add(wyst, ["scene:S", []], part.id);
    await wyst.transact(() => undefined);
    wyst.tree.move(scene.id, part.id, 0);
    const chapterInScene = add(wyst, ["chapter:C", []], scene.id);
    await wyst.transact(() => undefined);
    expect(shape(wyst.children)).toEqual([
      [
        "part:P",
        [
          ["scene:S", []],
          ["chapter:C", []],
        ],
      ],
    ]);
    expect(chapterInScene.parent?.id).toBe(part.id);
  });
});

describe("fields and titles", () => {
  const TYPES = {
    scene: {
      level: 1,
      fields: { mood: { kind: "enum", values: ["dark", "light"] }, pov: "text", summary: "richtext", when: "date" },
    },
  };

  it("writes declared fields through their check and keeps undeclared ones", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { wyst } = regionEditor(TYPES);
    const block = wyst.insertPending(REGION, {
      regionType: "scene",
      fields: { mood: "grey", pov: "Anna", extra: 3, title: "ignored" },
      delta: [{ insert: "A\ntitle" }, { insert: "\n" }],
    }) as RegionBlock;
    await wyst.transact(() => undefined);
    expect(warn).toHaveBeenCalledWith('Region field "mood" dropped: invalid value "grey" for its declared type.');
    expect(block.title).toBe("A title ");
    expect(block.fields).toMatchObject({ pov: "Anna", extra: 3, mood: undefined });
    expect(block.setField("mood", "dark")).toBe(true);
    expect(block.setField("mood", "blue")).toBe(false);
    expect(warn).toHaveBeenLastCalledWith('Region field "mood" (enum) refused an invalid value: "blue"');
    expect(block.setField("title", 4)).toBe(false);
    expect(warn).toHaveBeenLastCalledWith("Region title refused a non-string value: 4");
    expect(block.setRegionType("chapter")).toBe(false);
    expect(warn).toHaveBeenLastCalledWith('Region type "chapter" is not declared.');
    expect(block.regionType).toBe("scene");
    expect(block.setField("when", new Date(Date.UTC(2020, 1, 29)))).toBe(true);
    expect(
      block.setField("summary", [
        { insert: "see " },
        { insert: "here", attributes: { link: "javascript:alert(1)", bold: true } },
      ]),
    ).toBe(true);
    expect(block.exportFields()).toEqual({
      pov: "Anna",
      extra: 3,
      mood: "dark",
      when: "2020-02-29T00:00:00.000Z",
      summary: [{ insert: "see " }, { insert: "here", attributes: { bold: true } }],
    });
    expect(block.fields.summary).toBe("see here");
    expect(block.richtext("summary")?.toString()).toBe("see here");
    expect(block.setField("pov", undefined)).toBe(true);
    expect("pov" in block.exportFields()).toBe(false);
  });

  it("writes into the fields map of an older book and merges fields made on two computers", async () => {
    const { wyst } = regionEditor(TYPES);
    const block = wyst.insertPending(REGION, { regionType: "scene" }) as RegionBlock;
    block.node.data.setContainer("fields", new LoroMap());
    await wyst.transact(() => undefined);
    expect(block.setField("pov", "Anna")).toBe(true);
    expect(block.exportFields()).toEqual({ pov: "Anna" });

    // A region without a fields map, given a field on two computers at once, keeps both.
    const source = new LoroDoc();
    const node = source.getTree("blocks").createNode();
    node.data.set("type", REGION);
    node.data.set("regionType", "scene");
    source.commit();
    const snapshot = source.export({ mode: "snapshot" });
    const [here, there] = [regionEditor(TYPES, { snapshot }).wyst, regionEditor(TYPES, { snapshot }).wyst];
    (here.children[0] as RegionBlock).setField("pov", "Anna");
    (there.children[0] as RegionBlock).setField("mood", "dark");
    await Promise.all([here.transact(() => undefined), there.transact(() => undefined)]);
    here.importRemote(there.doc.export({ mode: "update" }));
    expect((here.children[0] as RegionBlock).exportFields()).toEqual({ pov: "Anna", mood: "dark" });
  });

  it("drops a stored title field on export", async () => {
    const { wyst } = regionEditor(TYPES);
    const block = wyst.insertPending(REGION, { regionType: "scene", text: "T" }) as RegionBlock;
    block.fieldsMap.set("title", "stale");
    await wyst.transact(() => undefined);
    expect(block.exportProps()).toEqual({ regionType: "scene", fields: {} });
    expect((block.serialize("json") as { content: unknown }).content).toEqual([{ text: "T" }]);
  });

  it("Enter in the title reuses an empty first paragraph, else makes one", async () => {
    const { wyst } = regionEditor(BOOK);
    const withEmpty = add(wyst, ["chapter:A", [""]]) as RegionBlock;
    const withText = add(wyst, ["chapter:B", ["text"]]) as RegionBlock;
    await wyst.transact(() => undefined);
    const setCursor = vi.spyOn(wyst.selection, "setCursor").mockReturnValue(true);
    const reused = await withEmpty.enterBody();
    expect(reused).toBe(withEmpty.children[0]);
    const made = await withText.enterBody();
    expect(shape(withText.children)).toEqual(["", "text"]);
    expect(made).toBe(withText.children[0]);
    expect(setCursor.mock.calls.map(([block, offset]) => [block.id, offset])).toEqual([
      [reused.id, 0],
      [made.id, 0],
    ]);
  });

  it("keys in the title: Enter goes to the body, Backspace at the start and Delete at the end do nothing, Backspace inside edits", async () => {
    const { wyst } = regionEditor(BOOK);
    const block = add(wyst, ["chapter:Title", ["body"]]) as RegionBlock;
    await wyst.transact(() => undefined);
    const root = document.createElement("div");
    root.setAttribute("data-wyst-root", "true");
    const element = document.createElement("div");
    element.textContent = "Title";
    element.setAttribute("data-block-id", block.id);
    root.append(element);
    document.body.append(root);
    block.titleElement = element;
    const detach = wyst.selection.attachRoot(root);
    const enter = vi.spyOn(block, "enterBody").mockResolvedValue(block);
    const key = (inputType: string, offset: number) => {
      document.getSelection()!.collapse(element.firstChild!, offset);
      wyst.selection.refresh();
      const event = new InputEvent("beforeinput", { inputType, cancelable: true });
      return [block.beforeinput(event) ?? false, event.defaultPrevented];
    };
    expect(key("deleteContentBackward", 0)).toEqual([true, true]);
    expect(key("deleteContentForward", 5)).toEqual([true, true]);
    // Inside the title, Backspace is the title text's own.
    expect(key("deleteContentBackward", 3)[0]).toBe(true);
    expect(enter).not.toHaveBeenCalled();
    expect(key("insertParagraph", 2)).toEqual([true, true]);
    expect(enter).toHaveBeenCalledTimes(1);
    detach();
    root.remove();
    document.getSelection()!.removeAllRanges();
  });

  it("pasting blocks into the title joins their text with one space", async () => {
    const { wyst } = regionEditor(BOOK);
    const block = add(wyst, ["chapter:Title", []]) as RegionBlock;
    await wyst.transact(() => undefined);
    vi.spyOn(wyst.selection, "setCursor").mockReturnValue(true);
    const single = [{ type: "paragraph", delta: [{ insert: "plain" }] }];
    expect(block.acceptPaste(single, { offset: 0 })).toBeUndefined();
    const items = [
      { type: "paragraph", delta: [{ insert: "First\nline" }] },
      { type: "paragraph", delta: [{ insert: "  " }] },
      { type: "list", children: [{ type: "list-item", delta: [{ insert: "second", attributes: { italic: true } }] }] },
    ];
    expect(block.acceptPaste(items, { offset: 5 })).toBe(true);
    expect(block.title).toBe("TitleFirst line second");
    expect(block.titleRuns).toEqual([
      { insert: "TitleFirst line " },
      { insert: "second", attributes: { italic: true } },
    ]);
  });
});

describe("Markdown of the document", () => {
  it("writes nested regions with their closing markers and escapes marker text", async () => {
    const { wyst } = regionEditor(BOOK);
    add(wyst, ["chapter:One", ["Intro.", ["scene:", ["Inside."]]]]);
    add(wyst, "<!-- /region -->");
    await wyst.transact(() => undefined);
    expect(wyst.serialize("markdown")).toBe(
      [
        "<!-- region:chapter {} -->\n## One",
        "Intro.",
        "<!-- region:scene {} -->",
        "Inside.",
        "<!-- /region -->",
        "<!-- /region -->",
        "\\<!-- /region -->",
      ].join("\n\n"),
    );
  });
});

describe("copying a region", () => {
  it("takes its title, props and every child", async () => {
    const { wyst } = regionEditor(BOOK);
    const chapter = add(wyst, ["chapter:One", ["text", ["scene:S", []]]]) as RegionBlock;
    await wyst.transact(() => undefined);
    expect(chapter.serialize("application/x-wyst+json")).toEqual({
      type: "region",
      props: { regionType: "chapter", fields: {} },
      delta: [{ insert: "One" }],
      children: [
        { type: "paragraph", delta: [{ insert: "text" }] },
        { type: "region", props: { regionType: "scene", fields: {} }, delta: [{ insert: "S" }], children: [] },
      ],
    });
  });
});

describe("HTML of a region", () => {
  it("nests the children's HTML in the section", async () => {
    const { wyst } = regionEditor(BOOK);
    const chapter = add(wyst, ["chapter:A <b>", [["scene:S", []]]]) as RegionBlock;
    await wyst.transact(() => undefined);
    expect(chapter.serialize("html")).toBe(
      '<section data-wyst-region="chapter" data-wyst-fields="{}"><h2>A &lt;b&gt;</h2>' +
        '<section data-wyst-region="scene" data-wyst-fields="{}"><h3>S</h3></section></section>',
    );
  });
});

describe("region extension", () => {
  it("refuses a bad configuration when it is built", () => {
    expect(() => regionExtension({ types: { a: { level: 0 } } })).toThrow(
      'Region type "a": `level` must be an integer >= 1.',
    );
  });

  it("gives the index its configuration and the region its placeholder", () => {
    const wyst = new Wyst({ extensions: [regionExtension({ messages: { untitled: "Sans titre" } })] });
    expect(regionsOf(wyst)?.config.defaultType).toBe("section-1");
    expect((wyst.registry.get(REGION) as typeof RegionBlock).placeholder).toBe("Sans titre");
  });
});

describe("end lines", () => {
  it("follow a region only where ordinary text comes next, and name where the text goes back to", async () => {
    const { wyst, regions } = regionEditor({
      chapter: { level: 1, label: "Chapter {index}" },
      scene: { level: 2, label: "", numbering: "none" },
    });
    add(wyst, ["chapter:One", [["scene:", ["x"]], "loose", ["scene:Named", []], ["scene:", []]]]);
    add(wyst, "after the chapter");
    await wyst.transact(() => undefined);
    const [chapter, untitled, named, last] = regions.list;
    expect([chapter, untitled, named, last].map((entry) => hasEndLine(entry!.block))).toEqual([
      true,
      true,
      false,
      false,
    ]);
    expect(endLineText(chapter!, DEFAULT_REGION_MESSAGES)).toBe("End of Chapter 1 · outside regions");
    expect(endLineText(untitled!, DEFAULT_REGION_MESSAGES)).toBe("End of scene · back to Chapter 1");
    expect(endLineText(named!, DEFAULT_REGION_MESSAGES)).toBe("End of Named · back to Chapter 1");
  });
});
