// The language store and the catalogue's accessor: plural forms, the fallback to English, the
// language tags and the dates in words.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { plural, setActiveI18n } from "../../src/i18n/active";
import { catalogue, type Catalogue } from "../../src/i18n/catalogue";
import { I18n } from "../../src/i18n/i18n.svelte";
import { normalizeLocale, type Locale } from "../../src/i18n/locale";
import { texts } from "../../src/i18n/texts";

const i18n = new I18n(undefined);

describe("without an active store", () => {
  it("takes “one” for exactly 1 only, and writes the count without grouping", async () => {
    vi.resetModules();
    const fresh = await import("../../src/i18n/active");
    const forms = { one: "# line", other: "# lines" };
    expect([0, 1, 1500].map((count) => fresh.plural(count, forms))).toEqual(["0 lines", "1 line", "1500 lines"]);
  });

  it("reads the English texts", async () => {
    vi.resetModules();
    const fresh = await import("../../src/i18n/texts");
    expect(fresh.texts.library.title).toBe("Library");
  });
});

describe("with the store active", () => {
  beforeEach(() => {
    setActiveI18n(i18n);
    i18n.setLocale("en");
  });

  describe("plural", () => {
    const forms = { one: "# bloc", other: "# blocs" };
    it.each([
      ["en", 0, "0 blocs"],
      ["fr", 0, "0 bloc"],
      ["en", 1, "1 bloc"],
      ["fr", 1, "1 bloc"],
      ["en", 1500, "1,500 blocs"],
      ["fr", 1500, "1\u202f500 blocs"],
      // French puts a million in the category "many", which takes the other form.
      ["fr", 1_000_000, "1\u202f000\u202f000 blocs"],
    ] as const)("in %s, %d takes the form of its category", (locale, count, text) => {
      i18n.setLocale(locale);
      expect(plural(count, forms)).toBe(text);
    });

    it("leaves a # of a text that does not pass through it", () => {
      expect(texts.importReview.aside.items.endMarker.detail()).toBe("THE END, # # #…");
    });
  });

  describe("texts", () => {
    let saved: Catalogue["library"];
    beforeEach(() => {
      saved = catalogue.fr.library;
    });
    afterEach(() => {
      catalogue.fr.library = saved;
    });

    it("shows the English text of a key that French lacks", () => {
      const { title: _, ...withoutTitle } = catalogue.fr.library;
      catalogue.fr.library = withoutTitle as Catalogue["library"];
      i18n.setLocale("fr");
      expect([texts.library.title, texts.library.trashLink]).toEqual(["Library", "Corbeille"]);
    });

    it("takes a walk that meets a text where a group was as absent, and falls back to English", () => {
      i18n.setLocale("fr");
      const format = texts.import.format;
      const frenchImport = catalogue.fr.import;
      catalogue.fr.import = { ...frenchImport, format: "broken" } as unknown as Catalogue["import"];
      try {
        expect([format.docx, format.text]).toEqual(["Word", "Text"]);
      } finally {
        catalogue.fr.import = frenchImport;
      }
      expect(format.text).toBe("Texte");
    });

    it("yields nothing for a key missing in both languages", () => {
      const read = texts as unknown as Record<string, Record<string, unknown>>;
      i18n.setLocale("fr");
      expect([read.library!.nowhere, read.nowhere]).toEqual([undefined, undefined]);
    });

    it("follows a change of language through an accessor read before it", () => {
      const library = texts.library;
      const numbers = texts.import.summary.numbers;
      i18n.setLocale("fr");
      expect([library.title, numbers[12]]).toEqual(["Bibliothèque", "douze"]);
      i18n.setLocale("en");
      expect([library.title, numbers[12]]).toEqual(["Library", "twelve"]);
    });

    it("reads a list by index, with its length and the list operations", () => {
      i18n.setLocale("fr");
      const list = texts.export.net.holdsList;
      expect(Array.isArray(list)).toBe(true);
      expect([list.length, list[1], list.at(-1)]).toEqual([3, "Le plan", "Les objectifs"]);
      expect(list.map((item) => item.toUpperCase())).toEqual(["LE TEXTE", "LE PLAN", "LES OBJECTIFS"]);
      expect([...list].join(", ")).toBe("Le texte, Le plan, Les objectifs");
      expect(Object.keys(list)).toEqual(["0", "1", "2"]);
    });
  });

  // The rows of the examples that tell the two languages apart.
  const EXAMPLES: [string, unknown[], string, string][] = [
    ["app.name", [], "Tansel", "Tansel"],
    ["app.channels.beta", [], "beta", "bêta"],
    ["plan.blocks", [1], "1 block", "1 bloc"],
    ["plan.blocks", [2], "2 blocks", "2 blocs"],
    ["goals.popover.example", [], "3,000", "3\u202f000"],
    ["library.daysLeft", [1], "1 day left", "encore 1 jour"],
    ["library.daysLeft", [12], "12 days left", "encore 12 jours"],
    ["library.confirmEmpty", [1], "Delete this book for good?", "Supprimer pour de bon ce livre\u202f?"],
    [
      "library.confirmEmpty",
      [1500],
      "Delete these 1500 books for good?",
      "Supprimer pour de bon ces 1500 livres\u202f?",
    ],
    ["island.clock", [9, 5], "9:05", "9 h 05"],
    ["island.gained", [1200], "+1,200 words", "+1\u202f200 mots"],
    ["island.gained", [-1], "−1 word", "−1 mot"],
    ["island.gained", [0], "0 words", "0 mot"],
    ["feedback.techLines.errors", [0], "No error messages since opening", "Aucun message d’erreur depuis l’ouverture"],
    ["feedback.techLines.errors", [1], "1 error message:", "1 message d’erreur\u202f:"],
    ["feedback.techLines.errors", [3], "3 error messages:", "3 messages d’erreur\u202f:"],
    ["import.summary.list", [["a prologue"]], "a prologue", "a prologue"],
    ["import.summary.list", [["x", "y", "z"]], "x, y and z", "x, y et z"],
    [
      "authorName.headCaption",
      ["de la Morvane", true],
      "In the page heads: DE\u00a0LA\u00a0MORVANE\u00a0/\u00a0TITLE",
      "En tête des pages\u00a0: DE\u00a0LA\u00a0MORVANE\u00a0/\u00a0TITRE",
    ],
    ["authorName.headCaption", ["Roriv", false], "In the page heads: RORIV", "En tête des pages\u00a0: RORIV"],
    ["mcp.log.outline", ["Le Horla"], "read the plan of « Le Horla »", "a lu le plan de « Le Horla »"],
    ["settings.general.languages.system", [], "System", "Système"],
    ["settings.general.languages.en", [], "English", "English"],
    ["settings.general.languages.fr", [], "Français", "Français"],
    ["settings.assistant.on", [0], "On · 0 books visible", "Allumé · 0 livre visible"],
    ["time.justNow", [], "just now", "à l’instant"],
  ];

  const read = (path: string, args: unknown[]): unknown => {
    const value = path.split(".").reduce<unknown>((tree, key) => (tree as Record<string, unknown>)[key], texts);
    return typeof value === "function" ? (value as (...all: unknown[]) => unknown)(...args) : value;
  };

  it.each(EXAMPLES)("%s %j reads in English and in French", (path, args, english, french) => {
    expect(read(path, args)).toBe(english);
    i18n.setLocale("fr");
    expect(read(path, args)).toBe(french);
  });

  describe("dates in words", () => {
    const now = new Date(2026, 2, 15, 12, 0, 0);
    const ago = (seconds: number) => new Date(now.getTime() - seconds * 1000);
    const DAY = 86_400;

    it.each([
      ["no date", undefined, "", ""],
      ["30 s in the future", ago(-30), "just now", "à l’instant"],
      ["59 s ago", ago(59), "just now", "à l’instant"],
      ["30 min ago", ago(1800), "30 minutes ago", "il y a 30 minutes"],
      ["3 h ago, the same day", ago(3 * 3600), "3 hours ago", "il y a 3 heures"],
      ["one day ago", ago(DAY), "yesterday", "hier"],
      ["6 days ago", ago(6 * DAY), "6 days ago", "il y a 6 jours"],
      ["2 weeks ago", ago(14 * DAY), "2 weeks ago", "il y a 2 semaines"],
      ["40 days ago", ago(40 * DAY), "in February", "en février"],
      ["a year ago", ago(365 * DAY), "in March 2025", "en mars 2025"],
    ])("%s", (_, date, english, french) => {
      expect(i18n.relative(date, now)).toBe(english);
      i18n.setLocale("fr");
      expect(i18n.relative(date, now)).toBe(french);
    });

    it("counts a few hours across midnight as yesterday", () => {
      const early = new Date(2026, 2, 15, 1, 0, 0);
      expect(i18n.relative(new Date(2026, 2, 14, 22, 0, 0), early)).toBe("yesterday");
    });

    it.each([
      ["en", "this year", new Date(2026, 2, 5), "March", "March 5"],
      ["fr", "this year", new Date(2026, 2, 5), "mars", "5 mars"],
      ["en", "last year", new Date(2025, 11, 24), "December 2025", "December 24, 2025"],
      ["fr", "last year", new Date(2025, 11, 24), "décembre 2025", "24 décembre 2025"],
    ] as const)("in %s, a date of %s gives its month and its day", (locale, _, date, month, day) => {
      i18n.setLocale(locale);
      expect([i18n.month(date, now), i18n.day(date, now), i18n.month(null, now), i18n.day(undefined, now)]).toEqual([
        month,
        day,
        "",
        "",
      ]);
    });
  });
});

describe("normalizeLocale", () => {
  it.each([
    ["fr-CA", "fr"],
    ["FR", "fr"],
    ["fr-BE", "fr"],
    ["en-GB", "en"],
    ["de-DE", "en"],
    ["pt-BR", "en"],
    ["fr_FR", "en"],
    ["", "en"],
    [undefined, "en"],
  ] as [string | undefined, Locale][])("%j gives %s", (tag, locale) => {
    expect(normalizeLocale(tag)).toBe(locale);
  });
});
