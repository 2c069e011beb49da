import { afterEach, describe, expect, it } from "vitest";
import { ToolError } from "../../../src/app/assistant/answers";
import { placeIdOf } from "../../../src/app/assistant/places";
import {
  findOccurrences,
  makeSnippet,
  normalizeForSearch,
  normalizeQuery,
  searchBook,
} from "../../../src/app/assistant/search";
import { regionsOf } from "../../../src/book";
import { bookView, destroyBooks, words } from "./books";

afterEach(destroyBooks);

/** The texts the query finds in the source, whole word or not. */
const found = (source: string, query: string, wholeWord = false): string[] => {
  const nfc = source.normalize("NFC");
  return findOccurrences(normalizeForSearch(nfc), normalizeQuery(query), wholeWord).map(({ from, to }) =>
    nfc.slice(from, to),
  );
};

describe("matching", () => {
  it.each([
    ["— Elle", "Elle dit, puis elle part. Elles, nouvelle.", true, ["Elle", "elle"]],
    ["les", "Elles partent", false, ["les"]],
    ["les", "Elles partent", true, []],
    ["les", "l’arbre, les feuilles", true, ["les"]],
    ["l'ete", "C’était l’été.", false, ["l’été"]],
    ["l'eau", "L’eau et L'EAU", false, ["L’eau", "L'EAU"]],
    ["ete", "un été", false, ["été"]],
    ["...", "Et puis… rien", false, ["…"]],
    ["— Tu viens", "Tu viens ?", false, ["Tu viens"]],
    ["—Tu", "Tu viens ?", false, []],
    ["—Tu", "Il dit —Tu viens", false, ["—Tu"]],
    ["« oui »", "Il dit «\u00a0oui\u00a0».", false, ["«\u00a0oui\u00a0»"]],
    ["«oui»", "Il dit «\u00a0oui\u00a0».", false, []],
    ["aa", "aaaa", false, ["aa", "aa"]],
    ["la la", "lala la la", true, []],
    ["deux  mots", "deux \n\t mots", false, ["deux \n\t mots"]],
    ["σ", "ΣΑΣ", false, ["Σ", "Σ"]],
  ])("%j in %j (whole word %s) finds %j", (query, source, wholeWord, texts) => {
    expect(found(source, query, wholeWord)).toEqual(texts);
  });

  it("maps each folded code unit back to its source character", () => {
    const { text, start, end } = normalizeForSearch("É…  x");
    expect(text).toBe("e... x");
    expect(start).toEqual([0, 1, 1, 1, 2, 4]);
    expect(end).toEqual([1, 2, 2, 2, 4, 5]);
  });

  it.each([
    ["é", true],
    ["…", false],
    ["  a  ", true],
    ["— ab", false],
  ])("the query %j is too short: %s", async (query, short) => {
    const book = await bookView(["abc … é"]);
    const run = () => searchBook(book, query, false, 0);
    if (short) expect(run).toThrow(new ToolError("The query is too short (at least 2 characters)."));
    else expect(run).not.toThrow();
  });
});

describe("snippets", () => {
  const snippet = (source: string, query: string) => {
    const [occurrence] = findOccurrences(normalizeForSearch(source), normalizeQuery(query), false);
    return makeSnippet(source, occurrence!);
  };

  it("starts at the paragraph's start for a match near it, with no ellipsis before", () => {
    expect(snippet("Near the start the storm came.", "storm")).toEqual({
      text: "Near the start the storm came.",
      atStart: true,
    });
  });

  it("starts after a white space within 60 code units of a match far into the text", () => {
    const source = `${words(40, "lorem")} target ${words(40, "ipsum")}`;
    const { text, atStart } = snippet(source, "target");
    expect(atStart).toBe(false);
    expect(text.startsWith("…lorem ")).toBe(true);
    expect(text.endsWith(" ipsum…")).toBe(true);
    const before = text.slice(1, text.indexOf("target"));
    expect(before.length).toBeLessThanOrEqual(60);
    expect(before.length).toBeGreaterThan(50);
  });

  it("starts at the match when no white space lies in the 60 code units before it", () => {
    expect(snippet(`${"x".repeat(100)}target`, "target")).toEqual({ text: "…target", atStart: false });
  });
});

describe("search answers", () => {
  it("gives a heading and a paragraph of its place as two passages, with paths and indices for read_place", async () => {
    const book = await bookView([
      "Storm before any place.",
      {
        place: "part",
        title: "Arrival",
        body: [
          {
            place: "chapter",
            title: "The Storm",
            body: ["A storm, then a STORM.", { place: "scene", body: [{ kind: "dialogue", text: ["Storm ahead!"] }] }],
          },
        ],
      },
    ]);
    const [, chapter, scene] = regionsOf(book.engine)!.list;
    const answer = JSON.parse(searchBook(book, "storm", false, 0));
    expect(answer).toEqual({
      query: "storm",
      matches: 5,
      paragraphs: 4,
      offset: 0,
      shown: 4,
      passages: [
        { placeId: null, path: null, paragraph: 0, occurrences: 1, snippet: "Storm before any place." },
        {
          placeId: placeIdOf(chapter!),
          path: "Part I · Arrival › Chapter 1 · The Storm",
          paragraph: 0,
          occurrences: 1,
          snippet: "Chapter 1 · The Storm",
          kind: "title",
        },
        {
          placeId: placeIdOf(chapter!),
          path: "Part I · Arrival › Chapter 1 · The Storm",
          paragraph: 1,
          occurrences: 2,
          snippet: "A storm, then a STORM.",
        },
        {
          placeId: placeIdOf(scene!),
          path: "Part I · Arrival › Chapter 1 · The Storm › Scene 1",
          paragraph: 0,
          occurrences: 1,
          snippet: "— Storm ahead!",
        },
      ],
    });
  });

  it.each([
    ["chapter 3", 1, "Chapter 3 · The Storm"],
    ["scene 2", 0, undefined],
    ["prologue α", 0, undefined],
  ])("the query %j gives %i title passages", async (query, count, snippet) => {
    const book = await bookView([
      { place: "chapter" },
      { place: "chapter" },
      {
        place: "chapter",
        title: "The Storm",
        body: [
          { place: "scene", body: ["a"] },
          { place: "scene", body: ["b"] },
        ],
      },
      { place: "prologue", title: "Before", body: ["nothing here"] },
    ]);
    const { passages } = JSON.parse(searchBook(book, query, false, 0));
    expect(passages).toHaveLength(count);
    expect(passages[0]?.snippet).toBe(snippet);
  });

  it("pages 45 passages by 20 with the next offset", async () => {
    const book = await bookView([
      { place: "chapter", title: "Long", body: Array.from({ length: 45 }, (_, i) => `line ${i} with the needle`) },
    ]);
    const page = (offset: number) => JSON.parse(searchBook(book, "needle", false, offset));
    const first = page(0);
    expect([first.shown, first.paragraphs, first.matches, first.passages[0].paragraph]).toEqual([20, 45, 45, 1]);
    expect(first.next).toBe("25 more paragraphs: call search again with the same query and wholeWord, and offset=20.");
    expect(Object.keys(first)).toEqual(["query", "matches", "paragraphs", "offset", "shown", "passages", "next"]);
    const last = page(40);
    expect([last.shown, "next" in last]).toEqual([5, false]);
    expect([page(60).shown, "next" in page(60), page(60).passages]).toEqual([0, false, []]);
  });

  it("answers the query as typed, and nothing found as an ordinary answer", async () => {
    const book = await bookView(["text"]);
    expect(JSON.parse(searchBook(book, "  — Zèbre ", true, 0))).toEqual({
      query: "  — Zèbre ",
      matches: 0,
      paragraphs: 0,
      offset: 0,
      shown: 0,
      passages: [],
    });
  });
});
