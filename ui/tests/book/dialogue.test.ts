// The book's dialogue rules in the book editor: typed dashes, pasted paragraphs that open with
// a dash, and the whole-book conversion.
import { afterEach, describe, expect, it, vi } from "vitest";
import { TextBlock, type EditorBlock } from "../../src/wyst";
import { flatten } from "../wyst2/shapes";
import { mountBook, para, place, settle, type Mounted, type Shape } from "./region/mount";

let editor: Mounted | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
  vi.restoreAllMocks();
});

async function book(shape: Shape): Promise<Mounted> {
  editor = await mountBook(shape);
  return editor;
}

const blocks = () => flatten(editor!.wyst.children);
/** Every text block as "type:text", in document order. */
const lines = () => blocks().map((block) => `${block.type}:${block.textBehavior?.text ?? ""}`);

describe("typed dashes", () => {
  it.each<[string, Shape, [number, number], string, string[], [number, number]]>([
    ["an em dash and a space make an empty dialogue line", para(""), [0, 0], "\u2014 ", ["dialogue:"], [0, 0]],
    ["an en dash and a space make one too", para(""), [0, 0], "\u2013 ", ["dialogue:"], [0, 0]],
    ["a dash before the text makes a line of it", para("Oui."), [0, 0], "\u2014 ", ["dialogue:Oui."], [0, 0]],
    [
      "two hyphens and a space at the start make an empty dialogue line",
      para(""),
      [0, 0],
      "-- ",
      ["dialogue:"],
      [0, 0],
    ],
    ["two hyphens after text are the em dash", para(""), [0, 0], "a -- ", ["paragraph:a \u2014 "], [0, 4]],
    ["a dash after a letter stays as typed", para(""), [0, 0], "a\u2014 ", ["paragraph:a\u2014 "], [0, 3]],
    [
      "a dash and a space in a heading stay as typed",
      [["heading", "", { level: 2 }]],
      [0, 0],
      "\u2014 ",
      ["heading:\u2014 "],
      [0, 2],
    ],
    [
      "a dash in a scene's paragraph makes a line of the scene",
      [place("chapter", "Un", [place("scene", "", para("Il pleut.", ""))])],
      [3, 0],
      "\u2014 Oui.",
      ["region:Un", "region:", "paragraph:Il pleut.", "dialogue:Oui."],
      [3, 4],
    ],
  ])("%s", async (_, shape, at, keys, expected, caret) => {
    const e = await book(shape);
    e.select(at);
    await e.type(keys);
    expect(lines()).toEqual(expected);
    expect(e.caret()).toEqual(caret);
  });

  it("does nothing special with one hyphen and a space", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    await e.type("- ");
    expect(blocks()[0]!.type).not.toBe("dialogue");
  });

  it("gives back the dash and the space as typed with one undo", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    await e.type("\u2014 ");
    e.wyst.undo();
    await settle();
    expect(lines()).toEqual(["paragraph:\u2014 "]);
  });
});

/**
 * Pastes the lines as the plain-text paste does: a paste event on the caret's block, then one
 * transaction in which the first line joins the caret's block and the others follow as new
 * blocks of the given types.
 */
async function paste(into: EditorBlock, pasted: [type: string, text: string][], { late = false } = {}): Promise<void> {
  const wyst = editor!.wyst;
  into.element!.dispatchEvent(new Event("paste", { bubbles: true, cancelable: true }));
  if (late) {
    const now = Date.now();
    vi.spyOn(Date, "now").mockReturnValue(now + 1001);
  }
  const [[, first] = [,], ...rest] = pasted;
  await wyst.transact(() => {
    const text = into.textBehavior as unknown as { insert(offset: number, text: string): void };
    text.insert(0, first ?? "");
    rest.forEach(([type, line], i) => wyst.insertPending(type, { text: line }, into.parent?.id, into.index + 1 + i));
  });
  await settle();
}

describe("pasted dialogue", () => {
  const POEM: [string, string][] = [
    ["paragraph", "\u2014 Bonjour."],
    ["paragraph", "Il pleut."],
    ["paragraph", "-- Oui."],
  ];

  it("turns pasted paragraphs that open with a dash into dialogue lines, undone by one undo", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    await paste(blocks()[0]!, POEM);
    expect(lines()).toEqual(["dialogue:Bonjour.", "paragraph:Il pleut.", "dialogue:Oui."]);
    e.wyst.undo();
    await settle();
    expect(lines()).toEqual(["paragraph:"]);
  });

  it("leaves the blocks of a slow paste as they arrive", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    await paste(blocks()[0]!, POEM, { late: true });
    expect(lines()).toEqual(["paragraph:\u2014 Bonjour.", "paragraph:Il pleut.", "paragraph:-- Oui."]);
  });

  it.each<[string, [string, string][], string[]]>([
    ["an en dash in the empty paragraph pasted into", [["paragraph", "\u2013 Vite."]], ["dialogue:Vite."]],
    [
      "a dash and a no-break space",
      [
        ["paragraph", ""],
        ["paragraph", "\u2014\u00a0Oui."],
      ],
      ["paragraph:", "dialogue:Oui."],
    ],
    [
      "a dash and a narrow no-break space",
      [
        ["paragraph", ""],
        ["paragraph", "\u2014\u202fOui."],
      ],
      ["paragraph:", "dialogue:Oui."],
    ],
    [
      "no dash followed directly by a letter",
      [
        ["paragraph", ""],
        ["paragraph", "\u2014Oui."],
      ],
      ["paragraph:", "paragraph:\u2014Oui."],
    ],
    [
      "no heading",
      [
        ["paragraph", ""],
        ["heading", "\u2014 Titre"],
      ],
      ["paragraph:", "heading:\u2014 Titre"],
    ],
    [
      "no quote",
      [
        ["paragraph", ""],
        ["blockquote", "\u2014 Cité"],
      ],
      ["paragraph:", "blockquote:\u2014 Cité"],
    ],
  ])("converts %s as the rules say", async (_, pasted, expected) => {
    const e = await book(para(""));
    e.select([0, 0]);
    await paste(blocks()[0]!, pasted);
    expect(lines()).toEqual(expected);
  });

  it("does not convert the text already in a paragraph pasted into", async () => {
    const e = await book(para("\u2014 Déjà"));
    e.select([0, 7]);
    await paste(blocks()[0]!, [
      ["paragraph", ""],
      ["paragraph", "Ensuite."],
    ]);
    expect(lines()).toEqual(["paragraph:\u2014 Déjà", "paragraph:Ensuite."]);
  });

  it("acts on the first transaction after the paste only", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    await paste(blocks()[0]!, [
      ["paragraph", "Rien."],
      ["paragraph", "Ici."],
    ]);
    await e.wyst.transact(() => void e.wyst.insertPending("paragraph", { text: "\u2014 Tapé plus tard" }));
    await settle();
    expect(lines()).toEqual(["paragraph:Rien.", "paragraph:Ici.", "paragraph:\u2014 Tapé plus tard"]);
  });

  it("ignores a paste outside the editor", async () => {
    const e = await book(para(""));
    e.select([0, 0]);
    document.body.dispatchEvent(new Event("paste", { bubbles: true }));
    await e.wyst.transact(() => void e.wyst.insertPending("paragraph", { text: "\u2014 Oui." }));
    await settle();
    expect(lines()).toEqual(["paragraph:", "paragraph:\u2014 Oui."]);
  });
});

describe("the whole book's dialogue lines", () => {
  it("converts every paragraph that opens with a dash, in one commit, and answers how many", async () => {
    const e = await book([
      place("chapter", "\u2014 Un", [
        place("scene", "", para("\u2014 Oui.", "Il pleut.", "-- Non.", "\u2014Collé", "- Liste")),
      ]),
      ["heading", "\u2014 Titre", { level: 2 }],
    ]);
    const answer = await e.wyst.exec("tansel:dialogue-lines");
    await settle();
    expect(answer.responses).toEqual([2]);
    expect(lines()).toEqual([
      "region:\u2014 Un",
      "region:",
      "dialogue:Oui.",
      "paragraph:Il pleut.",
      "dialogue:Non.",
      "paragraph:\u2014Collé",
      "paragraph:- Liste",
      "heading:\u2014 Titre",
    ]);
    expect(
      blocks()
        .filter((block) => block.type === "dialogue")
        .every((block) => block instanceof TextBlock),
    ).toBe(true);
    e.wyst.undo();
    await settle();
    expect(lines().filter((line) => line.startsWith("dialogue"))).toEqual([]);
  });

  it("answers nought and commits nothing when no paragraph opens with a dash", async () => {
    const e = await book(para("Il pleut."));
    const version = e.wyst.doc.version().toJSON();
    expect((await e.wyst.exec("tansel:dialogue-lines")).responses).toEqual([0]);
    expect(e.wyst.doc.version().toJSON()).toEqual(version);
  });
});
