// A deterministic long book: chapters of paragraphs, then a journal of small typing updates.
import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";

const WORDS = [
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
  "under",
  "grey",
  "sky",
  "sea",
  "she",
  "said",
  "nothing,",
  "l'homme",
  "attendait",
  "déjà",
  "au",
  "bout",
  "du",
  "quai.",
  "2024",
  "well-known",
  "«Viens»",
  "lanterns",
  "swayed",
  "quietly.",
];

function rng(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export interface BenchBook {
  readonly snapshot: Uint8Array;
  readonly updates: Uint8Array[];
  readonly texts: string[];
}

export function buildBook(totalWords = 200_000, updateCount = 2_000): BenchBook {
  const random = rng(7);
  const doc = new LoroDoc();
  doc.setPeerId(1n);
  const tree = doc.getTree("blocks");
  const meta = doc.getMap("tansel");
  meta.set("schema:2", { app: "bench" });
  meta.set("schema:3", { app: "bench" });
  const paragraphs: LoroText[] = [];
  const texts: string[] = [];
  const wordsPerParagraph = 100;
  const paragraphsPerChapter = 10;
  let written = 0;
  let chapter: LoroTreeNode | undefined;
  while (written < totalWords) {
    if (paragraphs.length % paragraphsPerChapter === 0) {
      chapter = tree.createNode();
      chapter.data.set("type", "region");
      chapter.data.set("regionType", "chapter");
      chapter.data.set("uid", `u:${chapter.id}`);
      chapter.data
        .setContainer("text", new LoroText())
        .insert(0, `Chapter ${paragraphs.length / paragraphsPerChapter + 1}`);
    }
    const node = chapter!.createNode();
    node.data.set("type", "paragraph");
    node.data.set("uid", `u:${node.id}`);
    const words: string[] = [];
    for (let i = 0; i < wordsPerParagraph; i += 1) words.push(WORDS[Math.floor(random() * WORDS.length)]!);
    const text = words.join(" ");
    node.data.setContainer("text", new LoroText()).insert(0, text);
    paragraphs.push(node.data.get("text") as LoroText);
    texts.push(text);
    written += wordsPerParagraph;
  }
  doc.commit();
  const snapshot = doc.export({ mode: "snapshot" });
  const updates: Uint8Array[] = [];
  for (let i = 0; i < updateCount; i += 1) {
    const before = doc.oplogVersion();
    const target = paragraphs[Math.floor(random() * paragraphs.length)]!;
    target.insert(Math.floor(random() * target.length), " more");
    doc.commit();
    updates.push(doc.export({ mode: "update", from: before }));
  }
  return { snapshot, updates, texts };
}
