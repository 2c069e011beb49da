// French punctuation in the exported text: a book typed with ordinary spaces before ; : ! ? »
// and after « is exported with narrow no-break spaces there, so no line of any export starts
// with the sign or ends with «. The golden model written here is laid out and written by
// tests/export/kinds_test.cpp, which checks the PDF, DOCX and EPUB lines.
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { buildExportModel } from "../../src/export/build";
import { markdownText } from "../../src/export/markdown";
import { narrowPunctuationSpaces } from "../../src/export/punctuation";
import { fixtureBook, marked, type FixtureBook, type Shape } from "./books";

const MODELS = resolve(import.meta.dirname, "../../../tests/fixtures/export/models");

const SENTENCES = [
  "Il s’arrêta au bord du quai : la mer montait ; personne ne venait.",
  "« Tu viens ? » demanda-t-elle, et il répondit : « Pas encore ! »",
  "Les lanternes tremblaient au vent ; on aurait dit des mains qui cherchaient quelque chose dans le noir.",
  "Elle se souvenait de tout : du sel, des cordes, des voix ; et de ce mot qu’il avait dit, « demain ».",
  "Pourquoi partir maintenant ? Pourquoi pas au printemps, quand les routes seraient sèches !",
];

// Paragraphs of varied length, so that the signs fall at every place of the lines.
function paragraphs(count: number): Shape[] {
  const shapes: Shape[] = [];
  for (let i = 0; i < count; i++) {
    const text = Array.from({ length: 3 + (i % 4) }, (_, j) => SENTENCES[(i + j) % SENTENCES.length]!).join(" ");
    shapes.push(
      i % 5 === 2
        ? { kind: "dialogue", text: [text.slice(0, 40), marked(text.slice(40, 60), "i"), text.slice(60)] }
        : text,
    );
  }
  return shapes;
}

let opened: FixtureBook[] = [];
afterEach(() => {
  for (const book of opened) book.engine.destroy();
  opened = [];
});

const BAD_LINE = /^[ \t\u00a0]*[;:!?»]|«[ \t\u00a0]*$/m;

describe("the French punctuation of an export", () => {
  it.each([
    ["a : b ; c ! d ? « e » f", "a\u202f: b\u202f; c\u202f! d\u202f? «\u202fe\u202f» f"],
    ["deux  espaces  !", "deux  espaces\u202f\u202f!"],
    ["déjà\u00a0: insécable", "déjà\u202f: insécable"],
    ["sans espace: ni?", "sans espace: ni?"],
    ["http://exemple.org?q", "http://exemple.org?q"],
  ])("narrows %j", (text, narrowed) => {
    expect(narrowPunctuationSpaces(text)).toBe(narrowed);
  });

  it("narrows the spaces in every text of the model, across the runs' edges, and leaves the book alone", async () => {
    const book = await fixtureBook("Qui vient ?", [
      {
        place: "chapter",
        title: "Le départ : « enfin »",
        body: [{ kind: "paragraph", text: ["Il dit ", marked(": viens", "i"), " « ", marked("toi", "b"), " »"] }],
      },
    ]);
    opened.push(book);
    const model = buildExportModel(book, { locale: "fr", narrowSpaces: true });
    expect(model.title).toBe("Qui vient\u202f?");
    expect(model.content).toEqual([
      { type: "heading", role: "chapter", depth: 0, label: "Chapter 1", title: "Le départ\u202f: «\u202fenfin\u202f»" },
      {
        type: "paragraph",
        runs: [
          { text: "Il dit\u202f" },
          { text: ": viens", italic: true },
          { text: " «\u202f" },
          { text: "toi", bold: true },
          { text: "\u202f»" },
        ],
      },
    ]);
    expect(book.engine.children[0]!.textBehavior!.container.toString()).toBe("Le départ : « enfin »");
    expect(buildExportModel(book, { locale: "fr" }).title).toBe("Qui vient ?");
  });

  it("leaves no Markdown line starting with a closing sign or ending with «", async () => {
    const book = await fixtureBook("Le Quai", [{ place: "chapter", title: "Nuit", body: paragraphs(40) }]);
    opened.push(book);
    // The interface language plays no part: an English export of a French book narrows too.
    const model = buildExportModel(book, {
      locale: "fr-FR",
      language: "en",
      style: "book",
      titlePage: false,
      narrowSpaces: true,
    });
    const path = resolve(MODELS, "french.json");
    if (process.env.TANSEL_WRITE_GOLDEN === "1") writeFileSync(path, `${JSON.stringify(model, null, 2)}\n`);
    expect(model).toEqual(JSON.parse(readFileSync(path, "utf8")));
    const markdown = markdownText(model);
    expect(markdown).toContain("\u202f»");
    // Wrapped at every ordinary space, as a reader of the file may wrap it.
    expect(markdown.replaceAll(" ", "\n")).not.toMatch(BAD_LINE);
    expect(markdownText(buildExportModel(book, { locale: "fr-FR" })).replaceAll(" ", "\n")).toMatch(BAD_LINE);
  });
});
