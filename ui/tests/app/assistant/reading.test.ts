import { afterEach, describe, expect, it } from "vitest";
import { ToolError, checkArguments, toolJson } from "../../../src/app/assistant/answers";
import { getOutline, getStats } from "../../../src/app/assistant/outline";
import {
  findPlace,
  placeIdOf,
  placeName,
  placePath,
  readPlace,
  type BookView,
} from "../../../src/app/assistant/places";
import { TOOLS } from "../../../src/app/assistant/tools";
import { regionsOf } from "../../../src/book";
import { bookView, destroyBooks, words } from "./books";

afterEach(destroyBooks);

const idOf = (book: BookView, title: string) => {
  const place = regionsOf(book.engine)!.list.find((entry) => entry.title === title);
  if (!place) throw new Error(`no place ${title}`);
  return placeIdOf(place);
};

const refusal = (run: () => unknown): string => {
  try {
    run();
  } catch (error) {
    if (error instanceof ToolError) return error.message;
    throw error;
  }
  throw new Error("no refusal");
};

describe("read_place", () => {
  it("pages a chapter of twelve paragraphs of 1000 words by the window of 8000", async () => {
    const book = await bookView([
      { place: "chapter", title: "The Storm", body: Array.from({ length: 12 }, () => words(1000)) },
    ]);
    const id = idOf(book, "The Storm");
    const first = readPlace(book, id, 0);
    expect(first.startsWith(`### Chapter 1 · The Storm\n\n${words(1000)}\n\n`)).toBe(true);
    expect(first.split("\n\n")).toHaveLength(9 + 1);
    expect(
      first.endsWith("\n\n[Paragraphs 0 to 8 of 13. The place continues: call read_place again with from=9.]"),
    ).toBe(true);
    const rest = readPlace(book, id, 9);
    expect(rest.split("\n\n")).toHaveLength(4 + 1);
    expect(rest.endsWith("[Paragraphs 9 to 12 of 13. End of the place.]")).toBe(true);
    expect(refusal(() => readPlace(book, id, 13))).toBe(
      '"from" is past the end: this place has 13 paragraphs, so from must be between 0 and 12.',
    );
  });

  it.each([
    [
      "5000, 3000 and 1 words: the first two make exactly 8000",
      [5000, 3000, 1],
      "[Paragraphs 0 to 1 of 3. The place continues: call read_place again with from=2.]",
    ],
    [
      "a first item of 9000 words stands alone",
      [9000, 5],
      "[Paragraphs 0 to 0 of 2. The place continues: call read_place again with from=1.]",
    ],
  ])("%s", async (_, sizes, closing) => {
    const book = await bookView([{ place: "scene", body: sizes.map((size) => words(size)) }]);
    const scene = regionsOf(book.engine)!.list[0]!;
    expect(readPlace(book, placeIdOf(scene), 0).endsWith(closing)).toBe(true);
  });

  it("takes the headings and scene breaks after a window of exactly 8000 words", async () => {
    const book = await bookView([
      {
        place: "chapter",
        title: "One",
        body: [words(8000), { place: "scene", body: ["a"] }, { place: "scene", body: ["b c"] }],
      },
    ]);
    // heading, 8000 words, the first untitled scene gives no item, "a" (1 word) does not fit.
    expect(
      readPlace(book, idOf(book, "One"), 0).endsWith(
        "[Paragraphs 0 to 1 of 5. The place continues: call read_place again with from=2.]",
      ),
    ).toBe(true);
    expect(readPlace(book, idOf(book, "One"), 2)).toBe(
      "a\n\n* * *\n\nb c\n\n[Paragraphs 2 to 4 of 5. End of the place.]",
    );
  });

  it("answers an empty place, and refuses a from past it or past the end", async () => {
    const book = await bookView([
      { place: "chapter", title: "Empty", body: [{ place: "scene" }] },
      { place: "chapter", title: "Short", body: ["Ten words in one paragraph here, to be read whole."] },
    ]);
    const scene = regionsOf(book.engine)!.list[1]!;
    expect(readPlace(book, placeIdOf(scene), 0)).toBe("[This place is empty.]");
    expect(refusal(() => readPlace(book, placeIdOf(scene), 1))).toBe(
      "[This place is empty.] Nothing to read from paragraph 1.",
    );
    expect(readPlace(book, idOf(book, "Empty"), 0)).toBe(
      "### Chapter 1 · Empty\n\n[Paragraphs 0 to 0 of 1. End of the place.]",
    );
    expect(refusal(() => readPlace(book, idOf(book, "Empty"), 1))).toBe(
      '"from" is past the end: this place has 1 paragraphs, so from must be between 0 and 0.',
    );
    expect(readPlace(book, idOf(book, "Short"), 0)).toBe(
      "### Chapter 2 · Short\n\nTen words in one paragraph here, to be read whole.\n\n[Paragraphs 0 to 1 of 2. End of the place.]",
    );
  });

  it("reads headings by the place types, dialogue with its dash, and an untitled scene from its first paragraph", async () => {
    const book = await bookView([
      { place: "prologue", title: "Before", body: ["p"] },
      { place: "prologue", title: "prologue", body: ["q"] },
      { place: "lieu", title: "The Mill", body: ["m"] },
      { place: "lieu", body: ["n"] },
      {
        place: "chapter",
        title: "Talk",
        body: [{ place: "scene", body: [{ kind: "dialogue", text: ["Who goes there?"] }] }],
      },
    ]);
    const [before, prologue, mill, lieu, , scene] = regionsOf(book.engine)!.list;
    const head = (place: typeof before) => readPlace(book, placeIdOf(place!), 0).split("\n\n")[0];
    expect([head(before), head(prologue), head(mill), head(lieu), head(scene)]).toEqual([
      "### Prologue α · Before",
      "### Prologue α",
      "### The Mill",
      "### Simple place",
      "— Who goes there?",
    ]);
  });

  it("finds a place by its stable id or its block id, never by another block's id", async () => {
    const book = await bookView([{ place: "chapter", title: "One", body: ["text"] }]);
    const place = regionsOf(book.engine)!.list[0]!;
    expect(placeIdOf(place)).toBe(place.block.uid);
    expect(findPlace(book, place.block.uid!)).toBe(place);
    expect(findPlace(book, place.block.id)).toBe(place);
    const paragraph = place.ownBlocks[0]!;
    expect(refusal(() => readPlace(book, paragraph.id, 0))).toBe(
      "No such place in this book. Call get_outline to see the places and their ids.",
    );
  });
});

describe("place names and paths", () => {
  it("names a place by its label and title, and joins the names of the places that hold it", async () => {
    const book = await bookView([
      {
        place: "part",
        title: "Arrival",
        body: [
          { place: "chapter", title: "chapter 1", body: [{ place: "scene" }, { place: "scene", title: "The Storm" }] },
        ],
      },
      { place: "lieu" },
    ]);
    const [part, chapter, scene, storm, lieu] = regionsOf(book.engine)!.list;
    const types = book.regionTypes.types;
    expect([part, chapter, scene, storm, lieu].map((place) => placeName(place!, types))).toEqual([
      "Part I · Arrival",
      "Chapter 1",
      "Scene 1",
      "Scene 2 · The Storm",
      "Simple place",
    ]);
    expect(placePath(storm!, types)).toBe("Part I · Arrival › Chapter 1 › Scene 2 · The Storm");
  });
});

describe("get_outline and get_stats", () => {
  it("lists the places depth first with numbers, trimmed titles, words and goals", async () => {
    const book = await bookView([
      {
        place: "part",
        title: "One",
        body: [{ place: "chapter", title: "  A  ", body: ["two words", { place: "scene", body: ["x"] }] }],
      },
      { place: "part", body: [{ place: "chapter", body: [{ place: "scene" }] }] },
      { place: "prologue" },
    ]);
    const [, chapter, scene] = regionsOf(book.engine)!.list;
    const goal = (place: typeof chapter, value: unknown) => place!.block.setField("goal", value);
    goal(chapter, 1200);
    goal(scene, 1.5);
    await book.engine.transact(() => undefined);
    const outline = JSON.parse(getOutline(book, true));
    expect(Object.keys(outline)).toEqual(["book", "words", "goal", "places"]);
    expect(outline.goal).toBeNull();
    expect(
      outline.places.map((p: Record<string, unknown>) => [p.type, p.number, p.title, p.depth, p.words, p.goal]),
    ).toEqual([
      ["Part", "I", "One", 0, 3, null],
      ["Chapter", "1", "A", 1, 3, 1200],
      ["Scene", "1", "", 2, 1, null],
      ["Part", "II", "", 0, 0, null],
      ["Chapter", "2", "", 1, 0, null],
      ["Scene", "1", "", 2, 0, null],
      ["Prologue", "α", "", 0, 0, null],
    ]);
    expect(Object.keys(outline.places[0])).toEqual(["id", "type", "number", "title", "depth", "words", "goal"]);
    const off = JSON.parse(getOutline(book, false));
    expect("goal" in off || off.places.some((p: object) => "goal" in p)).toBe(false);
  });

  it.each([
    [0, null],
    [2_000_001, null],
    [1.5, null],
    ["300", null],
    [2_000_000, 2_000_000],
  ])("a book goal stored as %j answers %j", async (stored, answered) => {
    const book = await bookView([]);
    book.engine.doc.getMap("tansel").set("goal", stored);
    expect(JSON.parse(getOutline(book, true))).toEqual({ book: "The Harbour", words: 0, goal: answered, places: [] });
  });

  it("answers the writing days sorted, and none for a book never written in", async () => {
    const none = await bookView([]);
    const stats = JSON.parse(getStats(none));
    expect(stats).toEqual({
      book: "The Harbour",
      timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone,
      dayStartsAt: "04:00",
      writingDays: 0,
      firstDay: null,
      wordsPerDay: {},
    });
    expect(getStats(none)).toBe(toolJson(stats));
    const written = await bookView([], {
      writingDays: 2,
      days: ["2025-01-02", "2025-03-01"],
      perDay: { "2025-03-01": 40, "2025-01-02": 12 },
    });
    const answer = getStats(written);
    expect(answer).toContain('"wordsPerDay": {\n    "2025-01-02": 12,\n    "2025-03-01": 40\n  }');
    expect(JSON.parse(answer).firstDay).toBe("2025-01-02");
  });
});

describe("the argument check", () => {
  const schemaOf = (name: string) => TOOLS.find((tool) => tool.name === name)!.inputSchema;
  it.each([
    ["list_books", [], "The arguments must be an object."],
    ["list_books", null, "The arguments must be an object."],
    ["list_books", { x: 1 }, 'Unknown argument "x".'],
    ["get_outline", { book: "b", depth: 2 }, 'Unknown argument "depth".'],
    ["read_place", { book: "b" }, 'Missing argument "place".'],
    ["read_place", { book: "b", place: "p", from: -1 }, 'Invalid argument "from": must be at least 0.'],
    ["read_place", { book: "b", place: "p", from: 1.5 }, 'Invalid argument "from": expected an integer.'],
    ["read_place", { book: "b", place: 3 }, 'Invalid argument "place": expected a string.'],
    ["search", { book: "b", query: "ab", wholeWord: null }, 'Invalid argument "wholeWord": expected a boolean.'],
    ["search", { book: "b", query: null }, 'Invalid argument "query": expected a string.'],
  ])("%s with %j: %s", (tool, args, message) => {
    expect(refusal(() => checkArguments(schemaOf(tool), args))).toBe(message);
  });

  it.each([
    ["list_books", {}],
    ["read_place", { book: "b", place: "p", from: 2.0 }],
    ["search", { book: "b", query: "ab", wholeWord: true, offset: 0 }],
  ])("%s with %j passes", (tool, args) => {
    expect(() => checkArguments(schemaOf(tool), args)).not.toThrow();
  });
});
