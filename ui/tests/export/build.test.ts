import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { buildExportModel, defaultPageSize, type ExportOptions } from "../../src/export/build";
import type { RegionEntry } from "../../src/book";
import { fixtureBook, marked, placeId, type FixtureBook } from "./books";
import { harbour } from "./harbour";

// The golden models are read by the back end's reader test as well (tests/export).
const MODELS = resolve(import.meta.dirname, "../../../tests/fixtures/export/models");

let opened: FixtureBook[] = [];
afterEach(() => {
  for (const book of opened) book.engine.destroy();
  opened = [];
});
const open = async (book: Promise<FixtureBook>) => {
  const ready = await book;
  opened.push(ready);
  return ready;
};

describe("the export model of the fixture novel", () => {
  const cases: [string, (book: FixtureBook) => ExportOptions][] = [
    [
      "whole.json",
      () => ({
        locale: "fr-CA",
        author: "Jean de la Fontaine",
        surname: "de la Fontaine",
        language: "fr",
        style: "book",
        titlePage: false,
      }),
    ],
    [
      "selection-context.json",
      (book) => ({ locale: "en-GB", selection: [placeId(book, "Lanterns"), placeId(book, "The Lighthouse")] }),
    ],
    [
      "selection-no-context.json",
      (book) => ({
        locale: "en-US",
        context: false,
        glyphs: true,
        selection: [placeId(book, "Lanterns"), placeId(book, "prologue")],
      }),
    ],
  ];

  it.each(cases)("equals the golden model %s", async (file, options) => {
    const book = await open(harbour());
    const model = buildExportModel(
      { ...book, typography: { face: "slab", paragraphs: "french", spacing: "airy" } },
      options(book),
    );
    const path = resolve(MODELS, file);
    if (process.env.TANSEL_WRITE_GOLDEN === "1") writeFileSync(path, `${JSON.stringify(model, null, 2)}\n`);
    expect(model).toEqual(JSON.parse(readFileSync(path, "utf8")));
  });

  it("names each item's place, none for the preamble", async () => {
    const book = await open(harbour());
    const owners: (RegionEntry | undefined)[] = [];
    const model = buildExportModel(book, { owners, locale: "en-US" });
    expect(owners).toHaveLength(model.content.length);
    const named = owners.map((owner) => (owner ? `${owner.type}:${owner.title}` : "-"));
    expect(named.slice(0, 6)).toEqual([
      "-",
      "prologue:prologue",
      "prologue:prologue",
      "part:Arrival",
      "part:Arrival",
      "chapter:chapter 1",
    ]);
    expect(named.at(-1)).toBe("epilogue:Afterwards");
  });

  it("exports the whole book, preamble included, for an empty selection, and nothing for ids of no place", async () => {
    const book = await open(harbour());
    const whole = buildExportModel(book, { locale: "en" });
    expect(buildExportModel(book, { locale: "en", selection: [] })).toEqual(whole);
    expect(buildExportModel(book, { locale: "en", selection: null, context: null, glyphs: null })).toEqual(whole);
    const none = buildExportModel(book, { locale: "en", selection: ["no-such-place"] });
    expect([none.content, none.words]).toEqual([[], 0]);
  });
});

describe("the export model's record", () => {
  it("takes the book's typography when its values are known, else the defaults", async () => {
    const book = await open(fixtureBook("", []));
    const settings = (typography: FixtureBook["typography"] | null) =>
      buildExportModel({ ...book, typography }, { locale: "en" }).settings;
    expect(settings(null)).toEqual({
      style: "manuscript",
      titlePage: true,
      pageSize: "a4",
      face: "serif",
      paragraphs: "english",
      spacing: "tight",
    });
    expect(settings({ face: "mono", paragraphs: "block", spacing: "normal" })).toMatchObject({
      face: "mono",
      paragraphs: "block",
      spacing: "normal",
    });
    expect(settings({ face: "Comic", spacing: "vast" })).toMatchObject({ face: "serif", spacing: "tight" });
  });

  it.each([
    ["en-US", "letter", "en"],
    ["fr-CA", "letter", "fr"],
    ["en-ca", "letter", "en"],
    ["fr-FR", "a4", "fr"],
    ["en-GB", "a4", "en"],
    ["fr", "a4", "fr"],
    ["de-US", "letter", "en"],
    ["", "a4", "en"],
    ["not a locale!", "a4", "en"],
  ])("the locale %j gives the page size %s and the language %s", async (locale, pageSize, language) => {
    expect(defaultPageSize(locale)).toBe(pageSize);
    const book = await open(fixtureBook("", []));
    const model = buildExportModel(book, { locale });
    expect([model.settings.pageSize, model.language]).toEqual([pageSize, language]);
  });

  it("copies the caller's choices and leaves out what is null", async () => {
    const book = await open(fixtureBook("Night", []));
    const model = buildExportModel(book, {
      locale: "en-US",
      author: " Ana ",
      surname: "Ana",
      language: "fr",
      pageSize: "a4",
      style: null,
      titlePage: false,
    });
    expect(model).toMatchObject({
      format: 1,
      title: "Night",
      author: " Ana ",
      surname: "Ana",
      language: "fr",
      words: 0,
      content: [],
    });
    expect(model.settings).toMatchObject({ pageSize: "a4", style: "manuscript", titlePage: false });
  });
});

describe("places and blocks", () => {
  it("exports each non-blank block of a book without places, counting its words", async () => {
    const book = await open(
      fixtureBook("", ["One two.", "  ", { kind: "dialogue", text: ["Three"] }, { kind: "divider" }]),
    );
    const model = buildExportModel(book, { locale: "en" });
    expect(model.content).toEqual([
      { type: "paragraph", runs: [{ text: "One two." }] },
      { type: "dialogue", runs: [{ text: "Three" }] },
    ]);
    expect(model.words).toBe(3);
  });

  it("makes level-2 places scenes and level-1 places chapters in a book of two levels", async () => {
    const types = {
      book: { level: 1, name: "Book", label: "Book {index}", numbering: "document" as const },
      section: { level: 2, name: "Section", label: "§{index} {path} {title}", numbering: "parent" as const },
    };
    const book = await open(
      fixtureBook(
        "",
        [
          {
            place: "book",
            title: "book 1",
            body: [
              { place: "section", body: ["a"] },
              { place: "section", title: "Sea", body: ["b"] },
            ],
          },
        ],
        types,
      ),
    );
    expect(buildExportModel(book, { locale: "en" }).content.filter((item) => item.type === "heading")).toEqual([
      { type: "heading", role: "chapter", depth: 0, label: "Book 1", title: "" },
      { type: "heading", role: "scene", depth: 1, label: "§2 {path}", title: "Sea" },
    ]);
  });

  it("joins neighbouring runs of the same emphasis and drops every other mark", async () => {
    const book = await open(
      fixtureBook("", [
        {
          kind: "paragraph",
          text: [
            marked("a", "bu"),
            marked("b", "b"),
            marked("c", "i"),
            "d",
            marked("f", "l"),
            marked("e", "i"),
            marked("", "b"),
          ],
        },
      ]),
    );
    expect(buildExportModel(book, { locale: "en" }).content).toEqual([
      {
        type: "paragraph",
        runs: [{ text: "ab", bold: true }, { text: "c", italic: true }, { text: "df" }, { text: "e", italic: true }],
      },
    ]);
  });
});
