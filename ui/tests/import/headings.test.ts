import { describe, expect, it } from "vitest";
import { foldText, slugOf } from "../../src/import/headings/fold";
import { parseHeading, splitLabel } from "../../src/import/headings/headings";
import { parseNumber } from "../../src/import/headings/numbers";

// Written out by hand, one number after the other, so that a fault of the word builder shows.
const ENGLISH = `one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen
  seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three twenty-four twenty-five twenty-six twenty-seven
  twenty-eight twenty-nine thirty thirty-one thirty-two thirty-three thirty-four thirty-five thirty-six thirty-seven
  thirty-eight thirty-nine forty forty-one forty-two forty-three forty-four forty-five forty-six forty-seven forty-eight
  forty-nine fifty fifty-one fifty-two fifty-three fifty-four fifty-five fifty-six fifty-seven fifty-eight fifty-nine
  sixty sixty-one sixty-two sixty-three sixty-four sixty-five sixty-six sixty-seven sixty-eight sixty-nine seventy
  seventy-one seventy-two seventy-three seventy-four seventy-five seventy-six seventy-seven seventy-eight seventy-nine
  eighty eighty-one eighty-two eighty-three eighty-four eighty-five eighty-six eighty-seven eighty-eight eighty-nine
  ninety ninety-one ninety-two ninety-three ninety-four ninety-five ninety-six ninety-seven ninety-eight ninety-nine
  one-hundred`;
const FRENCH = `un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze seize dix-sept dix-huit
  dix-neuf vingt vingt-et-un vingt-deux vingt-trois vingt-quatre vingt-cinq vingt-six vingt-sept vingt-huit vingt-neuf
  trente trente-et-un trente-deux trente-trois trente-quatre trente-cinq trente-six trente-sept trente-huit trente-neuf
  quarante quarante-et-un quarante-deux quarante-trois quarante-quatre quarante-cinq quarante-six quarante-sept
  quarante-huit quarante-neuf cinquante cinquante-et-un cinquante-deux cinquante-trois cinquante-quatre cinquante-cinq
  cinquante-six cinquante-sept cinquante-huit cinquante-neuf soixante soixante-et-un soixante-deux soixante-trois
  soixante-quatre soixante-cinq soixante-six soixante-sept soixante-huit soixante-neuf soixante-dix soixante-et-onze
  soixante-douze soixante-treize soixante-quatorze soixante-quinze soixante-seize soixante-dix-sept soixante-dix-huit
  soixante-dix-neuf quatre-vingts quatre-vingt-un quatre-vingt-deux quatre-vingt-trois quatre-vingt-quatre
  quatre-vingt-cinq quatre-vingt-six quatre-vingt-sept quatre-vingt-huit quatre-vingt-neuf quatre-vingt-dix
  quatre-vingt-onze quatre-vingt-douze quatre-vingt-treize quatre-vingt-quatorze quatre-vingt-quinze quatre-vingt-seize
  quatre-vingt-dix-sept quatre-vingt-dix-huit quatre-vingt-dix-neuf cent`;

const words = (list: string) => list.trim().split(/\s+/);

describe("number words", () => {
  it.each([
    ["English", words(ENGLISH)],
    ["French", words(FRENCH)],
  ])("every %s cardinal from 1 to 100 is read, however its joins are written", (_language, cardinals) => {
    expect(cardinals).toHaveLength(100);
    cardinals.forEach((word, at) => {
      const spaced = word.replaceAll("-", " ");
      expect([parseNumber(word), parseNumber(spaced.toUpperCase()), slugOf(` ${spaced} `)]).toEqual([
        at + 1,
        at + 1,
        word,
      ]);
    });
  });

  it.each([
    ["first", 1],
    ["second", 2],
    ["third", 3],
    ["fourth", 4],
    ["fifth", 5],
    ["eighth", 8],
    ["ninth", 9],
    ["twelfth", 12],
    ["twentieth", 20],
    ["twenty-first", 21],
    ["Ninety-Ninth", 99],
    ["one-hundredth", 100],
    ["hundred", 100],
    ["premier", 1],
    ["Première", 1],
    ["seconde", 2],
    ["deuxième", 2],
    ["troisième", 3],
    ["cinquième", 5],
    ["neuvième", 9],
    ["onzième", 11],
    ["dix-neuvième", 19],
    ["vingt et unième", 21],
    ["quatre-vingtième", 80],
    ["centième", 100],
    ["une", 1],
    ["quatre vingt", 80],
    ["quatre vingt onze", 91],
    ["vingt et un", 21],
  ])("the ordinal or variant %s is %i", (word, value) => {
    expect(parseNumber(word)).toBe(value);
  });

  it.each([
    ["Quatre-Vingt-Dix-Septième", 97],
    // Accents written as combining marks split no word and make none: the four words are read.
    ["quatre-vingt-dix-septie\u0300me", 97],
    ["quatre-vingt-dix-sept \u0301", 97],
    ["quatre-vingt-dix-sept ans", null],
  ])("a number word of four words, %j, is %j", (text, value) => {
    expect(parseNumber(text)).toBe(value);
  });
});

describe("parseNumber", () => {
  const cases: [string, boolean, number | null][] = [
    ["12", false, 12],
    ["12.", false, 12],
    [" 7 ", true, 7],
    ["1er", false, 1],
    ["2e", false, 2],
    ["3ème", false, 3],
    ["21st", false, 21],
    ["4TH", false, 4],
    ["1ᵉʳ", false, 1],
    ["999", false, 999],
    ["1000", false, null],
    ["200", true, 200],
    ["201", true, null],
    ["0", false, null],
    ["", false, null],
    [".", false, null],
    ["XII", true, 12],
    ["MCMXCIV", false, null],
    ["CMXCIX", false, 999],
    ["IIII", false, null],
    ["IC", false, null],
    ["xii", false, 12],
    ["xii", true, null],
    ["IIe", false, 2],
    ["IIe", true, null],
    ["douze", true, 12],
    ["twelve", true, 12],
    ["many", false, null],
  ];
  it.each(cases)("%j (bare %s) is %j", (text, bare, value) => {
    expect(parseNumber(text, bare)).toBe(value);
  });
});

describe("splitLabel", () => {
  it.each([
    ["Chapter 1: The Sea", ["Chapter 1", "The Sea"]],
    ["12. The Letter", ["12", "The Letter"]],
    ["III — Le départ", ["III", "Le départ"]],
    ["IV - Night", ["IV", "Night"]],
    ["IV -Night", ["IV", "Night"]],
    ["IV- Night", ["IV", "Night"]],
    ["Porte-clés", ["Porte-clés", null]],
    ["Un · deux", ["Un", "deux"]],
    ["Chapter one", ["Chapter one", null]],
  ])("%s", (text, split) => {
    expect(splitLabel(text)).toEqual(split);
  });
});

describe("parseHeading", () => {
  const cases: [string, ReturnType<typeof parseHeading>][] = [
    ["Chapitre premier", { role: "chapter", number: 1, title: "", langs: ["fr"] }],
    ["Chapitre 1er", { role: "chapter", number: 1, title: "", langs: ["fr"] }],
    ["CHAPITRE I", { role: "chapter", number: 1, title: "", langs: ["fr"] }],
    ["Chapter One", { role: "chapter", number: 1, title: "", langs: ["en"] }],
    ["Chapter the First", { role: "chapter", number: 1, title: "", langs: ["en"] }],
    ["Chap. 12", { role: "chapter", number: 12, title: "", langs: ["fr", "en"] }],
    ["Chapitre douze : La mer", { role: "chapter", number: 12, title: "La mer", langs: ["fr"] }],
    ["Chapter nº 3 — Élan", { role: "chapter", number: 3, title: "Élan", langs: ["en"] }],
    ["Part II: The Sea", { role: "part", number: 2, title: "The Sea", langs: ["en"] }],
    ["Scène 4", { role: "scene", number: 4, title: "", langs: ["fr", "en"] }],
    ["Deuxième partie", { role: "part", number: 2, title: "", langs: ["fr"] }],
    ["Second Book", { role: "part", number: 2, title: "", langs: ["en"] }],
    ["Premier livre : Les îles", { role: "part", number: 1, title: "Les îles", langs: ["fr"] }],
    // Accents written as combining marks fold shorter than they are written: the titles keep them.
    ["Deuxie\u0300me partie : La me\u0301lodie", { role: "part", number: 2, title: "La me\u0301lodie", langs: ["fr"] }],
    [
      "Sce\u0300ne 4 — L’e\u0301te\u0301",
      { role: "scene", number: 4, title: "L’e\u0301te\u0301", langs: ["fr", "en"] },
    ],
    ["Prologue", { role: "prologue", number: null, title: "", langs: ["fr", "en"] }],
    ["Prologue: Before the storm", { role: "prologue", number: null, title: "Before the storm", langs: ["fr", "en"] }],
    ["ÉPILOGUE", { role: "epilogue", number: null, title: "", langs: ["fr", "en"] }],
    ["Entracte", { role: "interlude", number: null, title: "", langs: ["fr"] }],
    ["Intermission", { role: "interlude", number: null, title: "", langs: ["en"] }],
    ["Prélude - Aube", { role: "prologue", number: null, title: "Aube", langs: ["fr", "en"] }],
    ["12. The Letter", { role: null, number: 12, title: "The Letter", langs: [] }],
    ["— 7 —", { role: null, number: 7, title: "", langs: [] }],
    // The dash before the number is decoration, not the separator of the title.
    ["- 12. The Letter", { role: null, number: 12, title: "The Letter", langs: [] }],
    ["— IV — Night", { role: null, number: 4, title: "Night", langs: [] }],
    ["XIV.", { role: null, number: 14, title: "", langs: [] }],
    ["200", { role: null, number: 200, title: "", langs: [] }],
    ["Chapter xii", { role: "chapter", number: 12, title: "", langs: ["en"] }],
    ["xii", null],
    ["201", null],
    ["Chapter 1000", null],
    ["Chapter", null],
    ["Chapters of my life", null],
    ["Prologues", null],
    ["Partir", null],
    ["", null],
    ["Chapter 1 " + "x".repeat(200), null],
    ["The rain fell all night.", null],
  ];
  it.each(cases)("%s", (text, parsed) => {
    expect(parseHeading(text)).toEqual(parsed);
  });
});

describe("folding", () => {
  it("drops accents and joins words with one hyphen", () => {
    expect(foldText("Élégie à Noël")).toBe("Elegie a Noel");
    expect(slugOf("  Vingt   et - un ")).toBe("vingt-et-un");
    expect(slugOf("Quatre\u00a0vingt")).toBe("quatre-vingt");
  });
});
