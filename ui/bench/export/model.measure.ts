// Export benchmark: building the export model of a 200,000-word book and its Markdown text, as
// ratios to one walk over the same document's blocks reading every block's formatted text.
//   cd ui && npx vitest run --config bench/export/vitest.config.ts
// The book has the shape of a novel: 3 parts of 10 chapters of 4 scenes, each scene 18 paragraphs
// of 100 words with an italic and a bold stretch. The cases take turns within each round, so that
// the machine's load weighs on all of them alike; each figure is the median of the rounds.
import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";
import { it } from "vitest";
import { countWords, createBookEditor, RegionTypes } from "../../src/book";
import { buildExportModel } from "../../src/export/build";
import { markdownText } from "../../src/export/markdown";
import { documentPreset, type EditorBlock } from "../../src/wyst";
import { measure, report } from "../book/measure";

const PARTS = 3;
const CHAPTERS_PER_PART = 10;
const SCENES_PER_CHAPTER = 4;
const PARAGRAPHS_PER_SCENE = 18;
const WORDS_PER_PARAGRAPH = 100;
const VOCABULARY = [
  "the",
  "night",
  "was",
  "cold",
  "and",
  "Élodie",
  "walked",
  "towards",
  "harbour",
  "where",
  "boats",
  "slept",
  "—",
  "«Viens»",
  "quietly.",
];

function place(
  parent: LoroTreeNode | undefined,
  tree: ReturnType<LoroDoc["getTree"]>,
  type: string,
  title: string,
): LoroTreeNode {
  const node = parent ? parent.createNode() : tree.createNode();
  node.data.set("type", "region");
  node.data.set("regionType", type);
  node.data.setContainer("text", new LoroText()).insert(0, title);
  return node;
}

function novel(): Uint8Array {
  const doc = new LoroDoc();
  doc.configTextStyle({ italic: { expand: "none" }, bold: { expand: "none" } });
  const tree = doc.getTree("blocks");
  let seed = 7;
  const word = () => VOCABULARY[(seed = (seed * 1103515245 + 12345) % 2147483648) % VOCABULARY.length]!;
  for (let p = 1; p <= PARTS; p += 1) {
    const part = place(undefined, tree, "part", `Part title ${p}`);
    for (let c = 1; c <= CHAPTERS_PER_PART; c += 1) {
      const chapter = place(part, tree, "chapter", c % 3 === 0 ? "" : `The chapter ${c}`);
      for (let s = 1; s <= SCENES_PER_CHAPTER; s += 1) {
        const scene = place(chapter, tree, "scene", s === 3 ? "A titled scene" : "");
        for (let i = 0; i < PARAGRAPHS_PER_SCENE; i += 1) {
          const node = scene.createNode();
          node.data.set("type", "paragraph");
          const text = node.data.setContainer("text", new LoroText());
          text.insert(0, Array.from({ length: WORDS_PER_PARAGRAPH }, word).join(" "));
          text.mark({ start: 10, end: 30 }, "italic", true);
          text.mark({ start: 200, end: 240 }, "bold", true);
        }
      }
    }
  }
  doc.commit();
  return doc.export({ mode: "snapshot" });
}

it("builds the export model and its Markdown against one walk over the blocks", async () => {
  const types = RegionTypes.fromTemplate("novel");
  const engine = createBookEditor(novel(), types, { preset: documentPreset });
  const book = { title: "The Harbour", engine, regionTypes: types };
  const model = buildExportModel(book, { locale: "en-US" });
  const markdown = markdownText(model);
  console.log(`book: ${model.words} words, ${model.content.length} items, ${markdown.length} characters of Markdown`);

  const walk = (read: (block: EditorBlock) => unknown) => {
    const visit = (blocks: readonly EditorBlock[]) => {
      for (const block of blocks) {
        const text = block.textBehavior;
        if (text) read(block);
        const children = (block as { children?: readonly EditorBlock[] }).children;
        if (children) visit(children);
      }
    };
    visit(engine.children);
  };
  report(
    await measure(
      [
        {
          name: "one walk over the blocks reading every formatted text",
          run: () => walk((block) => block.textBehavior!.container.toDelta()),
        },
        {
          name: "one walk over the blocks reading every plain text",
          run: () => walk((block) => block.textBehavior!.text),
        },
        // The model must count the words it exports with the book's rule; this is that count alone.
        { name: "countWords of every text", run: () => walk((block) => countWords(block.textBehavior!.text)) },
        { name: "buildExportModel", run: () => buildExportModel(book, { locale: "en-US" }) },
        { name: "markdownText of the model", run: () => markdownText(model) },
        {
          name: "buildExportModel then markdownText",
          run: () => markdownText(buildExportModel(book, { locale: "en-US" })),
        },
      ],
      11,
      2,
    ),
  );
  engine.destroy();
});
