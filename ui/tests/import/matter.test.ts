import { describe, expect, it } from "vitest";
import { guessLanguage, type GuessedUnit } from "../../src/import/headings/language";
import {
  authorLineName,
  beginsLikeDedication,
  cutPageNumber,
  endsWithPageNumber,
  hasCopyrightMark,
  isAlsoByTitle,
  isContactLine,
  isEndMark,
  isGenreLine,
  isOrnamentText,
  isPlaceholderCreator,
  isSectionHeading,
  isTocEntryWithPage,
  isTocTitle,
  isWordCountLine,
  looksLikeAuthorName,
} from "../../src/import/headings/matter";

describe("line patterns", () => {
  it.each([
    [
      "ornament",
      isOrnamentText,
      [
        "*",
        "* * *",
        "*****",
        "⁂",
        "###",
        "~ ~ ~",
        "§",
        "—",
        "- - -",
        "———————",
        "___",
        "=====",
        "ooo",
        "-0O0-",
        "*o o o*",
        "• • •",
        "...",
        "❦",
        "★ ★",
      ],
      ["******", "####", "oooo", "..", "——————————", "a", "* a *", "__", "-ooo-x"],
    ],
    [
      "end mark",
      isEndMark,
      ["FIN", "Fin.", "The End", "THE END.", "###", "# # #", "-30-"],
      ["Fin du monde", "The end of it", "-31-"],
    ],
    [
      "section",
      isSectionHeading,
      [
        "Préface",
        "AVANT-PROPOS",
        "avant propos",
        "Note de l’auteur",
        "Author's Note:",
        "Annexe B",
        "Appendix 2.",
        "Appendix IV",
        "Remerciements",
        "Dramatis Personae",
      ],
      ["Prefaces", "Appendix 123", "Preface to the reader"],
    ],
    [
      "table-of-contents title",
      isTocTitle,
      ["Table des matières", "SOMMAIRE", "Contents:", "Table of Contents."],
      ["Contents of the box"],
    ],
    [
      "also-by title",
      isAlsoByTitle,
      ["Du même auteur", "De la même autrice :", "Also by", "Books by", "About the Author"],
      ["Also by Jane Doe"],
    ],
    [
      "genre line",
      isGenreLine,
      ["Roman", "un roman.", "A Novel", "novella", "Une nouvelle"],
      ["Un roman noir", "The novel"],
    ],
    [
      "word-count line",
      isWordCountLine,
      ["85,000 words", "(environ 120 000 mots)", "approx 90.000 words.", "~ 80 000 mots", "About 70\u202F000 words"],
      ["Many words", "85,000 sheep", "approx. 9 words"],
    ],
    [
      "contact line",
      isContactLine,
      [
        "jane@example.com",
        "www.example.org",
        "https://jane.example",
        "+33 6 12 34 56 78",
        "06.12.34.56.78",
        "75011 Paris",
        "12 bis, rue des Lilas",
        "221 Road",
      ],
      ["Chapter 12", "In 1999 she left", "12 Streetwise tips"],
    ],
    [
      "copyright mark",
      hasCopyrightMark,
      [
        "© 2024",
        "Copyright 2024 Jane Doe",
        "Tous droits réservés",
        "ISBN 978-2-07-036822-8",
        "Printed in France",
        "Dépôt légal : mars 2024",
      ],
      ["Copyrighted", "misbnx", "reprinted in"],
    ],
    [
      "dedication start",
      beginsLikeDedication,
      ["À ma mère", "Pour Paul", "For Anna", "In memory of my father", "À la mémoire de Jean"],
      ["Formidable", "Tomorrow"],
    ],
    [
      "table-of-contents entry with a page",
      isTocEntryWithPage,
      ["Chapter 1 ..... 3", "The Storm 12", "Épilogue …… 210", "Part Two · · 45"],
      ["The Storm", "Chapter 1 ..... 12345"],
    ],
  ])("%s lines", (_name, test, yes, no) => {
    expect(yes.filter((line) => !test(line))).toEqual([]);
    expect(no.filter((line) => test(line))).toEqual([]);
  });

  it("finds and cuts trailing page numbers", () => {
    expect(["Chapter 1 ..... 3", "Chapter 2 12", "Some title 12", "Chapter 3"].map(endsWithPageNumber)).toEqual([
      true,
      true,
      false,
      false,
    ]);
    expect(["Chapter 1 ..... 3", "Prologue 7", "Chapter 3"].map(cutPageNumber)).toEqual([
      "Chapter 1",
      "Prologue",
      "Chapter",
    ]);
  });

  it("reads the name of an author line only when it looks like a name", () => {
    expect(
      [
        "by Jane Doe",
        "par Jean-Luc d’Ormesson",
        "BY J. R. Tolkien",
        "de Marie",
        "by the sea",
        "by Jane Doe and her many friends here",
        "de la mer",
      ].map(authorLineName),
    ).toEqual(["Jane Doe", "Jean-Luc d’Ormesson", "J. R. Tolkien", "Marie", null, null, null]);
  });

  it.each([
    ["Anne Marie de Vries", true],
    ["Anne Marie de la Vries", false],
    ["Maximiliane Wolkenstein-Trostburg Ebners", true],
    ["Maximiliane Wolkenstein-Trostburg Ebnersz", false],
    ["anne Martin", false],
    ["Anne  Martin", false],
    ["R2 Dee", false],
  ])("takes %j for an author's name: %s", (name, looks) => {
    expect(looksLikeAuthorName(name)).toBe(looks);
  });

  it("knows the word processors' placeholder creators", () => {
    expect(
      ["Microsoft Office User", "utilisateur de microsoft office", "ADMIN", "Jane Doe"].map(isPlaceholderCreator),
    ).toEqual([true, true, true, false]);
  });
});

describe("language guess", () => {
  const body = (text: string): GuessedUnit => ({ kind: "body", text, lines: [] });

  it.each([
    ["French stop words", [body("Il était une fois dans la forêt, et le loup qui dormait.")], "fr"],
    ["English stop words", [body("It was the night and she said that the sea was calm.")], "en"],
    ["guillemets weigh 2 each", [body("« Oui » « non » the and of to")], "fr"],
    ["a short heading's keyword weighs 5", [body("the the the the"), body("Chapitre un"), body("Chapitre deux")], "fr"],
    ["nothing tips it: French", [body("Xyz")], "fr"],
  ] as const)("%s", (_name, units, language) => {
    expect(guessLanguage(units).language).toBe(language);
  });

  it("counts the scores as the guess weighs them, a tie going to French", () => {
    expect(
      guessLanguage([
        body("Le chat et the dog « »"),
        { kind: "chapter", text: "Chapter 1", lines: ["Chapter 1"] },
        { kind: "body", heading: 1, text: "le la les", lines: ["le la les"] },
      ]),
    ).toEqual({
      fr: 2 + 4,
      en: 1 + 5,
      language: "fr",
    });
  });
});
