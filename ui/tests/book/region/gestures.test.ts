// The novel gestures in the book editor: Mod-Enter, Enter in a title, Backspace at the start of a
// place and the scene break line, each undone by one undo.
import { afterEach, describe, expect, it } from "vitest";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { onGesture } from "../../../src/book/region/gestures";
import { mountBook, para, place, settle, type Mounted, type Outline, type Shape } from "./mount";

let editor: Mounted | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
});

async function book(shape: Shape): Promise<Mounted> {
  editor = await mountBook(shape);
  return editor;
}

const MOD = { ctrlKey: true };

describe("writing a first chapter", () => {
  it("makes a chapter from a blank paragraph and scenes from a scene break line", async () => {
    const signals: string[] = [];
    const stop = onGesture((name) => signals.push(name));
    const e = await book(para("Opening line.", ""));
    e.select([1, 0]);
    e.key("Enter", MOD);
    await settle();
    expect(e.outline()).toEqual(["Opening line.", ["chapter:", [""]]]);
    expect(e.caret()).toEqual([1, 0]);
    await e.type("Un");
    e.key("Enter");
    e.input("insertParagraph");
    await settle();
    expect(e.caret()).toEqual([2, 0]);
    await e.type("First.");
    e.input("insertParagraph");
    await settle();
    await e.type("* * *");
    e.input("insertParagraph");
    await settle();
    expect(e.outline()).toEqual([
      "Opening line.",
      [
        "chapter:Un",
        [
          ["scene:", ["First."]],
          ["scene:", [""]],
        ],
      ],
    ]);
    expect(e.caret()).toEqual([5, 0]);
    expect(signals).toEqual(["next", "scene"]);
    stop();
  });
});

type Case = [
  name: string,
  shape: Shape,
  caret: [number, number],
  key: [string, KeyboardEventInit?] | "scene break",
  after: Outline[],
  caretAfter?: [number, number],
];

describe("novel gestures", () => {
  it.each<Case>([
    [
      "Mod-Enter in the middle of a scene's paragraph splits the scene",
      [place("chapter", "C", [place("scene", "", para("abcd"))])],
      [2, 2],
      ["Enter", MOD],
      [
        [
          "chapter:C",
          [
            ["scene:", ["ab"]],
            ["scene:", ["cd"]],
          ],
        ],
      ],
      [4, 0],
    ],
    [
      "Mod-Enter mid-text directly in a chapter makes the loose text a scene and the rest another",
      [place("chapter", "C", [...para("x", "yz", "w"), place("scene", "", para("s"))])],
      [2, 1],
      ["Enter", MOD],
      [
        [
          "chapter:C",
          [
            ["scene:", ["x", "y"]],
            ["scene:", ["z", "w"]],
            ["scene:", ["s"]],
          ],
        ],
      ],
      [5, 0],
    ],
    [
      "Mod-Enter on a blank paragraph in a chapter starts a chapter after it with what follows",
      [place("chapter", "C", [...para("x", ""), place("scene", "", para("s"))])],
      [2, 0],
      ["Enter", MOD],
      [
        ["chapter:C", ["x"]],
        ["chapter:", ["", ["scene:", ["s"]]]],
      ],
      [2, 0],
    ],
    [
      "Mod-Enter in the empty title of a chapter in a part makes a part after it with the chapters that follow",
      [
        place("part", "P", [
          place("chapter", "A", para("a")),
          place("chapter", "", para("b")),
          place("chapter", "C", para("c")),
        ]),
      ],
      [3, 0],
      ["Enter", MOD],
      [
        ["part:P", [["chapter:A", ["a"]]]],
        [
          "part:",
          [
            ["chapter:", ["b"]],
            ["chapter:C", ["c"]],
          ],
        ],
      ],
      [3, 0],
    ],
    [
      "Mod-Enter in the empty title of a top-level chapter makes a part in its place",
      [place("chapter", "", para("a")), place("chapter", "B", para("b"))],
      [0, 0],
      ["Enter", MOD],
      [
        [
          "part:",
          [
            ["chapter:", ["a"]],
            ["chapter:B", ["b"]],
          ],
        ],
      ],
      [0, 0],
    ],
    [
      "Mod-Enter in the empty title of a prologue does nothing",
      [place("prologue", "", para("a"))],
      [0, 0],
      ["Enter", MOD],
      [["prologue:", ["a"]]],
    ],
    [
      "Mod-Enter in an empty untitled scene makes it a chapter after its chapter, with the scenes after it",
      [
        place("chapter", "One", [
          place("scene", "", para("x")),
          place("scene", "", para(" ")),
          place("scene", "", para("s")),
        ]),
      ],
      [4, 0],
      ["Enter", MOD],
      [
        ["chapter:One", [["scene:", ["x"]]]],
        ["chapter:", [" ", ["scene:", ["s"]]]],
      ],
      [3, 0],
    ],
    [
      "Enter in a chapter title whose first child is an untitled scene goes to the scene's first paragraph",
      [place("chapter", "C", [place("scene", "", para("first"))])],
      [0, 1],
      ["Enter"],
      [["chapter:C", [["scene:", ["first"]]]]],
      [2, 0],
    ],
    [
      "Backspace in the empty title of a chapter after a chapter moves its text into a scene of the previous one",
      [place("chapter", "A", para("a")), place("chapter", "", [...para("b"), place("scene", "", para("s"))])],
      [2, 0],
      ["Backspace"],
      [["chapter:A", ["a", ["scene:", ["b"]], ["scene:", ["s"]]]]],
      [3, 0],
    ],
    [
      "Backspace in the empty title of a chapter after a part dissolves it",
      [place("part", "P", para("p")), place("chapter", "", para("b"))],
      [2, 0],
      ["Backspace"],
      [["part:P", ["p"]], "b"],
      [2, 0],
    ],
    [
      "Backspace at the start of a chapter's non-empty first paragraph changes nothing",
      [place("chapter", "C", para("text"))],
      [1, 0],
      ["Backspace"],
      [["chapter:C", ["text"]]],
    ],
    [
      "Enter in a '* * *' paragraph that opens a scene is an ordinary Enter",
      [place("chapter", "C", [place("scene", "", para("* * *"))])],
      [2, 5],
      "scene break",
      [["chapter:C", [["scene:", ["* * *", ""]]]]],
    ],
    [
      "Enter in a '⁂' paragraph after text makes a new scene and removes the line",
      [place("chapter", "C", [place("scene", "", para("text", "⁂"))])],
      [3, 1],
      "scene break",
      [
        [
          "chapter:C",
          [
            ["scene:", ["text"]],
            ["scene:", [""]],
          ],
        ],
      ],
      [4, 0],
    ],
  ])(
    "%s",
    async (_name, shape, caret, key, after, caretAfter) => {
      const e = await book(shape);
      const before = e.outline();
      e.select(caret);
      if (key === "scene break") e.input("insertParagraph");
      // A plain key nobody took goes on as the browser's own input.
      else if (!e.key(...key).defaultPrevented && !key[1])
        e.input(key[0] === "Enter" ? "insertParagraph" : "deleteContentBackward");
      await settle();
      expect(e.outline()).toEqual(after);
      if (caretAfter) expect(e.caret()).toEqual(caretAfter);
      if (JSON.stringify(after) === JSON.stringify(before)) return;
      e.key("z", MOD);
      await settle();
      expect(e.outline()).toEqual(before);
    },
    20_000,
  );
});

describe("the ladder's merge of two scenes", () => {
  it("waits for Backspace to be held, showing what it will do on the scene; a release cancels it", async () => {
    const e = await book([place("chapter", "C", [place("scene", "", para("a")), place("scene", "", para("b"))])]);
    const before = e.outline();
    e.select([4, 0]);
    expect(e.key("Backspace").defaultPrevented).toBe(true);
    await settle();
    const scene = document.querySelectorAll(".wyst-region")[2]!;
    expect(scene.getAttribute("data-region-pending")).toBe("hold");
    expect(scene.querySelector("[data-region-hint]")?.textContent).toMatch(/^Hold .+ to merge with “Scene 1”$/);
    e.release("Backspace");
    await settle();
    expect(scene.hasAttribute("data-region-pending")).toBe(false);
    expect(e.outline()).toEqual(before);
    e.select([4, 0]);
    e.key("Backspace");
    await new Promise((resolve) => setTimeout(resolve, 900));
    await settle();
    expect(e.outline()).toEqual([["chapter:C", [["scene:", ["a", "b"]]]]]);
    e.key("z", MOD);
    await settle();
    expect(e.outline()).toEqual(before);
  }, 20_000);
});

describe("the scene break hint", () => {
  it("marks the scene break line under the caret, and only while the caret is there", async () => {
    const e = await book([place("chapter", "C", para("Some text.", ""))]);
    e.select([2, 0]);
    await e.type("* * *");
    const line = (e.wyst.children[0] as RegionBlock).children[1]!.element;
    const marked = () => [...document.querySelectorAll("[data-scene-break]")];
    expect(marked()).toEqual([line]);
    expect(line!.getAttribute("data-scene-break")).toBe("new scene");
    e.select([1, 2]);
    document.dispatchEvent(new Event("selectionchange"));
    await settle();
    expect(marked()).toHaveLength(0);
  });
});
