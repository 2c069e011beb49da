// The conventions every text of the catalogue follows, checked on each plain text, each list item
// and what each text function answers for a range of arguments.
import { describe, expect, it } from "vitest";
import { catalogue } from "../../src/i18n/catalogue";
import type { Locale } from "../../src/i18n/locale";

// A text function is called with each of these, its arguments all alike; the ones whose types do
// not fit throw and are skipped (a name given to a count, a count given to a list).
const SAMPLES: unknown[] = [
  0,
  1,
  2,
  1500,
  "Ana de la Morvane",
  "1920x1080",
  ["the notes", "the title page"],
  true,
  false,
];

type Shown = { key: string; text: string };

function shown(tree: unknown, prefix = ""): Shown[] {
  return Object.entries(tree as Record<string, unknown>).flatMap(([name, value]): Shown[] => {
    const key = prefix + name;
    if (typeof value === "string") return [{ key, text: value }];
    if (Array.isArray(value)) return value.map((text: string) => ({ key, text }));
    if (typeof value === "function") return answers(key, value as (...args: unknown[]) => unknown);
    return shown(value, `${key}.`);
  });
}

function answers(key: string, fn: (...args: unknown[]) => unknown): Shown[] {
  const texts = SAMPLES.flatMap((sample) => {
    try {
      return [fn(...Array.from({ length: fn.length }, () => sample))];
    } catch {
      return [];
    }
  });
  expect(texts.length, `${key} answers no sample`).toBeGreaterThan(0);
  for (const text of texts) expect(text, key).toBeTypeOf("string");
  return texts.map((text) => ({ key, text: text as string }));
}

const all = (language: Locale) => shown(catalogue[language]);
// The first faulty text of each key.
function offending(language: Locale, fault: RegExp, except: (key: string) => boolean = () => false): Shown[] {
  const found = all(language).filter(({ key, text }) => !except(key) && fault.test(text));
  return found.filter((item, index) => found.findIndex(({ key }) => key === item.key) === index);
}

// The assistant's journal keeps ordinary spaces inside its guillemets, in both languages.
const journal = (key: string) => key.startsWith("mcp.log.");

describe("the catalogue's wording", () => {
  it("has no empty text in either language", () => {
    for (const language of ["en", "fr"] as const) expect(offending(language, /^\s*$/)).toEqual([]);
  });

  it.each([
    ["a plain space before ; : ! ?", / [;:!?]/],
    ["a plain space before %", / %/],
    ["a per cent sign glued to its number", /\d%/],
    ["a straight apostrophe", /'/],
    ["three dots for an ellipsis", /\.\.\./],
    ["straight double quotes", /"/],
    ["“ ” quotes", /[“”]/],
  ])("French has no %s", (_, fault) => {
    expect(offending("fr", fault)).toEqual([]);
  });

  it("French guillemets hold narrow no-break spaces, but for the assistant's journal", () => {
    expect(offending("fr", /« |«(?!\u202f)| »|(?<!\u202f)»/, journal)).toEqual([]);
    expect(
      all("fr")
        .filter(({ key }) => journal(key))
        .map(({ text }) => text),
    ).toContain("a lu le plan de « 2 »");
  });

  it("French speaks to the writer with “tu”, never “vous”", () => {
    expect(offending("fr", /\bvous\b/i)).toEqual([]);
  });

  it.each([
    ["straight double quotes", /"/],
    ["three dots for an ellipsis", /\.\.\./],
  ])("English has no %s", (_, fault) => {
    expect(offending("en", fault)).toEqual([]);
  });
});

describe("texts as the product gives them", () => {
  const { en, fr } = catalogue;
  it.each([
    [
      "fr trashNote",
      fr.library.trashNote,
      "Les livres restent ici 30 jours, puis s’en vont pour de bon. Rien n’est perdu avant.",
    ],
    ["fr trashedHint", fr.library.trashedHint("hier"), "Supprimé hier · Restaurer le remet dans la bibliothèque"],
    [
      "fr tooNewRefused",
      fr.library.tooNewRefused,
      "Cette version de Tansel ne touche pas à ce livre\u202f: mets-la à jour d’abord.",
    ],
    ["en pileLabel", en.library.pileLabel, "The chosen book's pile of sheets, thicker as it has more words"],
    [
      "en pendingSentence",
      en.library.pendingSentence("a.docx", "Word", "today"),
      "a.docx · Word · left today at the plan's review",
    ],
  ])("%s", (_, text, given) => {
    expect(text).toBe(given);
  });
});
