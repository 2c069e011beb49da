// The region commands in a bare engine (its own paragraphs, regions of three levels): each case
// runs a command or a key at a caret, checks the outline and the caret, and one undo restores it.
import { afterEach, describe, expect, it, vi } from "vitest";
import { regionExtension } from "../../../src/book/region/extension";
import { createWyst } from "../../../src/wyst";
import { mountEngine, para, place, settle, type End, type Mounted, type Outline, type Shape } from "./mount";

const TYPES = {
  part: { level: 1, name: "Part", label: "Part {index}", numbering: "document" },
  chapter: { level: 2, name: "Chapter", label: "Chapter {index}", numbering: "document" },
  scene: { level: 3, name: "Scene", label: "Scene {index}", numbering: "parent" },
};

let editor: Mounted | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
  vi.restoreAllMocks();
});

async function engine(shape: Shape): Promise<Mounted> {
  const wyst = createWyst({
    stableIds: true,
    commandConfirm: { holdMs: 40 },
    extensions: [regionExtension({ types: TYPES })],
  });
  editor = await mountEngine(wyst, shape);
  return editor;
}

function run(e: Mounted, id: string, args?: unknown): unknown {
  return e.wyst.commands.invoke(e.wyst.commands.entry(id)!, args);
}

async function undone(e: Mounted, before: Outline[]): Promise<void> {
  expect(e.wyst.undo()).toBe(true);
  await settle();
  expect(e.outline()).toEqual(before);
}

type Case = [name: string, shape: Shape, caret: End, act: (e: Mounted) => unknown, after: Outline[], caretAfter?: End];

const SCENES = [place("chapter", "One", [place("scene", "A", para("ab", "c")), place("scene", "B", para("d"))])];

describe("region commands", () => {
  it.each<Case>([
    [
      "region:split in the middle of a scene's paragraph starts the next scene with the rest",
      SCENES,
      [2, 1],
      (e) => run(e, "region:split"),
      [
        [
          "chapter:One",
          [
            ["scene:A", ["a"]],
            ["scene:", ["b", "c"]],
            ["scene:B", ["d"]],
          ],
        ],
      ],
      [4, 0],
    ],
    [
      "region:exit leaves the region with a new paragraph after it",
      SCENES,
      [3, 1],
      (e) => run(e, "region:exit"),
      [["chapter:One", [["scene:A", ["ab", "c"]], "", ["scene:B", ["d"]]]]],
      [4, 0],
    ],
    [
      "Tab in a chapter title after a chapter makes it a scene of the previous chapter",
      [place("chapter", "One", para("x")), place("chapter", "Two", [place("scene", "S", para("y"))])],
      [2, 0],
      (e) => e.key("Tab"),
      [["chapter:One", ["x", ["scene:Two", []], ["scene:S", ["y"]]]]],
      [2, 0],
    ],
    [
      "Shift+Tab in a scene title makes it a chapter after its chapter, taking the following scenes",
      [
        place("chapter", "One", [
          place("scene", "A", para("a")),
          place("scene", "B", para("b")),
          place("scene", "C", para("c")),
        ]),
      ],
      [3, 1],
      (e) => e.key("Tab", { shiftKey: true }),
      [
        ["chapter:One", [["scene:A", ["a"]]]],
        ["chapter:B", ["b", ["scene:C", ["c"]]]],
      ],
      [3, 1],
    ],
    [
      "moving a region up passes two paragraphs and swaps it with the region before",
      [place("chapter", "One", para("x")), ...para("p", "q"), place("chapter", "Two", para("y"))],
      [4, 0],
      (e) => run(e, "region:move-up"),
      [["chapter:Two", ["y"]], "p", "q", ["chapter:One", ["x"]]],
    ],
    [
      "region:unwrap turns the title into a paragraph before the region's text",
      [place("chapter", "One", para("x", "y"))],
      [0, 2],
      (e) => run(e, "region:unwrap"),
      ["One", "x", "y"],
      [0, 2],
    ],
    [
      "region:insert inside a chapter nests the shallowest deeper type at the index",
      [place("chapter", "One", para("x", "y"))],
      [1, 0],
      (e) => run(e, "region:insert", { at: "inside", index: 1, title: "New" }),
      [["chapter:One", ["x", ["scene:New", []], "y"]]],
    ],
    [
      "region:insert before the caret's top-level block puts a region of the default type there",
      para("x", "y"),
      [1, 0],
      (e) => run(e, "region:insert", { at: "before" }),
      ["x", ["part:", []], "y"],
    ],
  ])("%s", async (_name, shape, caret, act, after, caretAfter) => {
    const e = await engine(shape);
    const before = e.outline();
    e.select(caret);
    act(e);
    await settle();
    expect(e.outline()).toEqual(after);
    if (caretAfter) expect(e.caret()).toEqual(caretAfter);
    await undone(e, before);
  });

  it.each<[string, unknown, string]>([
    ["another at", { at: "below" }, 'region:insert: "at" must be "after", "before" or "inside", got "below"'],
    [
      "inside without a region",
      { at: "inside" },
      'region:insert: at "inside" needs a region (none given, none holds the caret)',
    ],
    ["an undeclared type", { type: "saga" }, 'region:insert: region type "saga" is not declared'],
    [
      "a type that is not deeper",
      { at: "inside", type: "chapter", region: "chapter" },
      'region:insert: "chapter" (level 2) cannot be nested in "chapter" (level 2): a sub-region must be deeper',
    ],
    [
      "nesting in the deepest type",
      { at: "inside", region: "scene" },
      'region:insert: no region type is deeper than "scene" (level 3): nothing can be nested in it',
    ],
  ])("region:insert refuses %s with its exact message", async (_name, args, message) => {
    const e = await engine([...para("x"), place("chapter", "C", [place("scene", "S", para("y"))])]);
    const ids: Record<string, string> = {
      chapter: e.wyst.children[1]!.id,
      scene: (e.wyst.children[1] as { children: { id: string }[] } & (typeof e.wyst.children)[1]).children[0]!.id,
    };
    const data = args as { region?: string };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    e.select([0, 0]);
    const before = e.outline();
    expect(run(e, "region:insert", { ...data, region: data.region && ids[data.region] })).toBe(false);
    expect(warn).toHaveBeenCalledWith(message);
    await settle();
    expect(e.outline()).toEqual(before);
  });

  it("region:next goes from the preamble to the first region and fails from the last", async () => {
    const e = await engine([...para("intro"), place("chapter", "One", para("x")), place("chapter", "Two", para("y"))]);
    e.select([0, 2]);
    expect(run(e, "region:next")).toBe(true);
    await settle();
    expect(e.caret()).toEqual([2, 0]);
    e.select([4, 0]);
    expect(run(e, "region:next")).toBe(false);
  });
});

describe("held merges", () => {
  const held = async (e: Mounted, wait: number) => {
    e.key("Backspace");
    await new Promise((resolve) => setTimeout(resolve, wait));
    e.release("Backspace");
    await settle();
  };

  it("a held Backspace at a scene's start merges it into the previous scene; a short press does nothing", async () => {
    const e = await engine(SCENES);
    const before = e.outline();
    e.select([5, 0]);
    await held(e, 0);
    expect(e.outline()).toEqual(before);
    e.select([5, 0]);
    await held(e, 200);
    expect(e.outline()).toEqual([["chapter:One", [["scene:A", ["ab", "c", "d"]]]]]);
    expect(e.caret()).toEqual([4, 0]);
    await undone(e, before);
  });

  it("a held Backspace at the first scene of a chapter dissolves it: its paragraphs stay, its title goes", async () => {
    const e = await engine(SCENES);
    e.select([2, 0]);
    await held(e, 200);
    expect(e.outline()).toEqual([["chapter:One", ["ab", "c", ["scene:B", ["d"]]]]]);
  });

  it("Backspace at the start of a paragraph after a region never joins it to the region's last paragraph", async () => {
    const e = await engine([place("chapter", "One", para("x")), ...para("after")]);
    e.select([2, 0]);
    e.input("deleteContentBackward");
    await settle();
    expect(e.outline()).toEqual([["chapter:One", ["x"]], "after"]);
  });
});

describe("the ':::' gestures", () => {
  it("':::' and a space in an empty paragraph open the create chooser; choosing nests a region", async () => {
    const e = await engine([place("chapter", "One", para(""))]);
    e.select([1, 0]);
    await e.type(":::");
    e.input("insertText", " ");
    await settle();
    const pending = e.wyst.pendingCommand;
    expect(pending?.id).toBe("region:create");
    expect(pending?.options.map((option) => `${option.group} ${option.label} ${option.detail ?? ""}`)).toEqual([
      "Here Scene Scene 1",
      "Next Next chapter Chapter 2",
      "Next Next part Part 1",
    ]);
    e.wyst.commandConfirm.choose(0);
    await settle();
    expect(e.outline()).toEqual([["chapter:One", [["scene:", [""]]]]]);
    expect(e.caret()).toEqual([1, 0]);
  });

  it("':::' and Enter at the end of a scene nested in a chapter offers both; the chapter's choice moves what follows out of both", async () => {
    const e = await engine([place("chapter", "One", [place("scene", "S", para("x", ":::", "y")), ...para("z")])]);
    e.select([3, 3]);
    e.input("insertParagraph");
    await settle();
    expect(e.wyst.pendingCommand?.options.map((option) => option.label)).toEqual([
      "Close Scene 1 — S",
      "Close Chapter 1 — One",
    ]);
    e.wyst.commandConfirm.choose(1);
    await settle();
    expect(e.outline()).toEqual([["chapter:One", [["scene:S", ["x"]]]], "y", "z"]);
    expect(e.caret()).toEqual([3, 0]);
  });
});
