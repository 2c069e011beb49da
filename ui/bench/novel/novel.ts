// A deterministic novel shaped as a writer's book is: 3 parts, 30 chapters, 123 scenes and
// 4,827 paragraphs holding 200,000 words, as the book's CRDT snapshot and as plain text.
import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";
import { writeStoredCaret } from "../../src/book/meta";
import { stampNewDocument } from "../../src/book/migration";
import { RegionTypes } from "../../src/book/placeTypes.svelte";

export const NOVEL = { parts: 3, chapters: 30, scenes: 123, paragraphs: 4_827, words: 200_000 } as const;

const WORDS =
  "the night was long and she wrote of rivers that ran under old stone bridges while a quiet town slept beyond the harbour where Élodie waited, said nothing, and listened to lanterns swaying".split(
    " ",
  );

export interface NovelScene {
  readonly title: string;
  readonly paragraphs: readonly string[];
}
export interface NovelChapter {
  readonly title: string;
  readonly scenes: readonly NovelScene[];
}
export interface NovelPart {
  readonly title: string;
  readonly chapters: readonly NovelChapter[];
}

/** Spreads `total` over `count` slots, the first ones taking the remainder. */
function spread(total: number, count: number): number[] {
  return Array.from({ length: count }, (_, i) => Math.floor(total / count) + (i < total % count ? 1 : 0));
}

/** The novel's outline and text; paragraph lengths vary from 12 to 70 words around the mean. */
export function novel(): NovelPart[] {
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  const lengths = Array.from({ length: NOVEL.paragraphs }, () => 12 + (next() % 59));
  // Scale the lengths so that they add up to the word count exactly.
  const sum = lengths.reduce((a, b) => a + b, 0);
  let left = NOVEL.words;
  const scaled = lengths.map((length, i) => {
    const words = i === lengths.length - 1 ? left : Math.max(1, Math.round((length * NOVEL.words) / sum));
    left -= words;
    return words;
  });
  let paragraph = 0;
  let sceneNumber = 0;
  const scenesPerChapter = spread(NOVEL.scenes, NOVEL.chapters);
  const paragraphsPerScene = spread(NOVEL.paragraphs, NOVEL.scenes);
  const chaptersPerPart = spread(NOVEL.chapters, NOVEL.parts);
  let chapterNumber = 0;
  return chaptersPerPart.map((chapterCount, p) => ({
    title: `Part ${p + 1}`,
    chapters: Array.from({ length: chapterCount }, () => {
      const sceneCount = scenesPerChapter[chapterNumber++]!;
      return {
        title: `Chapter ${chapterNumber}`,
        scenes: Array.from({ length: sceneCount }, () => {
          const count = paragraphsPerScene[sceneNumber++]!;
          return {
            title: "",
            paragraphs: Array.from({ length: count }, () => {
              const words = Array.from({ length: scaled[paragraph++]! }, () => WORDS[next() % WORDS.length]!);
              return `${words.join(" ")}.`;
            }),
          };
        }),
      };
    }),
  }));
}

function textNode(
  parent: LoroTreeNode | undefined,
  tree: ReturnType<LoroDoc["getTree"]>,
  type: string,
  text: string,
): LoroTreeNode {
  const node = parent ? parent.createNode() : tree.createNode();
  node.data.set("type", type);
  node.data.set("uid", `u:${node.id}`);
  node.data.setContainer("text", new LoroText()).insert(0, text);
  return node;
}

/** The paragraph in the middle of the book, where a writer resuming it left the caret. */
export const MIDDLE_PARAGRAPH = Math.floor(NOVEL.paragraphs / 2);

/**
 * The novel as a book document's snapshot: places are regions holding their children; with
 * `caretIn`, the caret stored at the start of that paragraph (by its index in reading order).
 */
export function novelSnapshot(parts: readonly NovelPart[] = novel(), caretIn?: number): Uint8Array {
  const doc = new LoroDoc();
  doc.setPeerId(1n);
  const tree = doc.getTree("blocks");
  let paragraphs = 0;
  const place = (parent: LoroTreeNode | undefined, regionType: string, title: string) => {
    const node = textNode(parent, tree, "region", title);
    node.data.set("regionType", regionType);
    return node;
  };
  for (const part of parts) {
    const partNode = place(undefined, "part", part.title);
    for (const chapter of part.chapters) {
      const chapterNode = place(partNode, "chapter", chapter.title);
      for (const scene of chapter.scenes) {
        const sceneNode = place(chapterNode, "scene", scene.title);
        for (const text of scene.paragraphs) {
          const node = textNode(sceneNode, tree, "paragraph", text);
          if (paragraphs++ === caretIn) writeStoredCaret(doc, { block: `u:${node.id}`, offset: 0 });
        }
      }
    }
  }
  // A book the program made and opened before: at the current schema, so that opening it
  // migrates nothing, and with its place types stored, so that opening it writes none.
  stampNewDocument(doc);
  RegionTypes.fromTemplate("novel").write(doc);
  return doc.export({ mode: "snapshot" });
}
