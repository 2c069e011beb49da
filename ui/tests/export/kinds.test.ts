// Every block kind of a book through every export: each kind's words reach the model (whose
// items tests/export/kinds_test.cpp follows into the PDF, DOCX and EPUB files through the golden
// model written here), the Markdown text and the clean copy; a kind without an export form is
// counted for the export view, never dropped unseen.
import { LoroDoc } from "loro-crdt";
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { Manifest } from "../../src/backend/backend";
import { bookWords, createBookEditor, REGION, RegionTypes } from "../../src/book";
import { buildExportModel } from "../../src/export/build";
import { prepareCleanCopy } from "../../src/export/cleanCopy";
import { EXPORT_FORMS, WITHOUT_EXPORT_FORM } from "../../src/export/forms";
import { markdownText } from "../../src/export/markdown";
import type { ExportModel } from "../../src/export/model";
import { fullPreset } from "../../src/wyst/presets";
import { fixtureBook, marked, type FixtureBook, type Shape } from "./books";

const MODELS = resolve(import.meta.dirname, "../../../tests/fixtures/export/models");

// One block of each kind, each with words of its own; the lists hold every list kind.
const KINDS: Readonly<Record<string, Shape>> = {
  paragraph: { kind: "paragraph", text: ["Alder ", marked("bark", "i")] },
  heading: { kind: "heading", text: ["Birch grove"] },
  blockquote: { kind: "blockquote", text: ["Cedar oil"] },
  callout: { kind: "callout", text: ["Dogwood flowers"] },
  code: { kind: "code", text: ["Elm = 1"] },
  toggle: { kind: "toggle", text: ["Fir cones"], props: { collapsed: true }, body: ["Ginkgo leaves folded away"] },
  dialogue: { kind: "dialogue", text: ["Hazel nuts, she said."] },
  list: {
    kind: "list",
    body: [
      {
        kind: "list-item",
        text: ["Juniper berries"],
        body: [
          {
            kind: "list",
            props: { listType: "todo" },
            body: [
              { kind: "list-item", text: ["Larch cut"], props: { checked: true } },
              { kind: "list-item", text: ["Lime planted"] },
            ],
          },
        ],
      },
    ],
  },
  "list-item": {
    kind: "list",
    props: { listType: "ordered", start: 7 },
    body: [
      { kind: "list-item", text: ["Maple syrup"] },
      { kind: "list-item", text: [marked("Oak", "b"), " wood"] },
    ],
  },
  divider: { kind: "divider" },
  image: { kind: "image", props: { name: "pine.png", alt: "a pine" } },
  video: { kind: "video", props: { name: "rowan.mp4" } },
  file: { kind: "file", props: { name: "spruce.pdf" } },
};

const itemTexts = (model: ExportModel) =>
  model.content.map((item) =>
    item.type === "heading"
      ? `${item.label} ${item.title}`
      : item.type === "sceneBreak"
        ? "* * *"
        : item.runs.map((run) => run.text).join(""),
  );

let opened: FixtureBook[] = [];
afterEach(() => {
  for (const book of opened) book.engine.destroy();
  opened = [];
});
async function kindsBook(): Promise<FixtureBook> {
  const book = await fixtureBook("Every Kind", [{ place: "chapter", title: "Trees", body: Object.values(KINDS) }]);
  opened.push(book);
  return book;
}

describe("every block kind of a book", () => {
  it("has an export form, or is known to carry no text of the book, and a case in this table", () => {
    const engine = createBookEditor(undefined, RegionTypes.fromTemplate("novel"), { preset: fullPreset });
    try {
      const kinds = [...engine.registry.keys()].filter((kind) => kind !== REGION);
      for (const kind of kinds)
        expect(Object.hasOwn(EXPORT_FORMS, kind) !== WITHOUT_EXPORT_FORM.includes(kind), kind).toBe(true);
      expect(Object.keys(KINDS).sort()).toEqual(kinds.sort());
    } finally {
      engine.destroy();
    }
  });

  it("gives the model its text, lists one paragraph per item after its marker, and counts the book's words", async () => {
    const book = await kindsBook();
    const leftOut = new Map<string, number>();
    const model = buildExportModel(book, { locale: "en-GB", language: "en", style: "book", titlePage: false, leftOut });
    const path = resolve(MODELS, "kinds.json");
    if (process.env.TANSEL_WRITE_GOLDEN === "1") writeFileSync(path, `${JSON.stringify(model, null, 2)}\n`);
    expect(model).toEqual(JSON.parse(readFileSync(path, "utf8")));
    expect(itemTexts(model)).toEqual([
      "Chapter 1 Trees",
      "Alder bark",
      "Birch grove",
      "Cedar oil",
      "Dogwood flowers",
      "Elm = 1",
      "Fir cones",
      "Ginkgo leaves folded away",
      "Hazel nuts, she said.",
      "• Juniper berries",
      "☑ Larch cut",
      "☐ Lime planted",
      "7. Maple syrup",
      "8. Oak wood",
    ]);
    expect(model.content[13]).toEqual({
      type: "paragraph",
      runs: [{ text: "8. " }, { text: "Oak", bold: true }, { text: " wood" }],
    });
    expect(model.words).toBe(bookWords(book.engine));
    expect(Object.fromEntries(leftOut)).toEqual({ divider: 1, image: 1, video: 1, file: 1 });
  });

  // A marker in a run of its own is not escaped: the run's core stops before the space.
  it("reaches the Markdown text with each list item's marker", async () => {
    const markdown = markdownText(buildExportModel(await kindsBook(), { locale: "en" }));
    for (const line of [
      "Alder *bark*",
      "Ginkgo leaves folded away",
      "— Hazel nuts, she said.",
      "• Juniper berries",
      "☑ Larch cut",
      "7\\. Maple syrup",
      "8. **Oak** wood",
    ]) {
      expect(markdown).toContain(`\n${line}\n`);
    }
  });

  it("stays whole in the clean copy", async () => {
    const book = await kindsBook();
    const manifest = { format: 1, id: "b", title: "Every Kind", words: 0 } as Manifest;
    const copy = prepareCleanCopy(book.engine.doc.export({ mode: "snapshot" }), manifest, "(clean)");
    const doc = new LoroDoc();
    doc.import(copy.snapshot);
    const reopened = createBookEditor(doc, RegionTypes.fromTemplate("novel"), { preset: fullPreset });
    try {
      const kinds = (blocks: typeof reopened.children): string[] =>
        blocks.flatMap((block) => [block.type, ...kinds("children" in block ? (block.children as typeof blocks) : [])]);
      expect(new Set(kinds(reopened.children))).toEqual(new Set([REGION, ...Object.keys(KINDS)]));
      expect(bookWords(reopened)).toBe(bookWords(book.engine));
      const json = JSON.stringify(doc.toJSON());
      for (const word of ["Alder", "Ginkgo", "Juniper", "Larch", "Maple", "Oak", "pine.png", "spruce.pdf"])
        expect(json).toContain(word);
    } finally {
      reopened.destroy();
    }
  });
});
