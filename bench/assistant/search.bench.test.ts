// The assistant's search over a 200,000-word novel (4 parts, 40 chapters, 160 scenes), as a
// ratio to one pass of the same normalisation over the whole text of the book, timed in the
// same run. A rare word (a few passages) and a common one (every scene holds it) are searched.
import { normalizeForSearch, searchBook } from "../../ui/src/app/assistant/search";
import type { BookView } from "../../ui/src/app/assistant/places";
import { bookWords } from "../../ui/src/book";
import { fixtureBook, type Shape } from "../../ui/tests/export/books";
import { fastest } from "../timing";

const VOCABULARY = "la mer était grise sous un ciel bas et les bateaux dormaient près du quai où l’été finissait lentement".split(" ");
// 160 scenes of 8 paragraphs of 157 words: about 200,000 words.
const PARAGRAPH_WORDS = 157;
const SCENE_PARAGRAPHS = 8;

function paragraph(seed: number): string {
  const words: string[] = [];
  for (let i = 0; i < PARAGRAPH_WORDS; i += 1) words.push(VOCABULARY[(seed * 7 + i * 13) % VOCABULARY.length]!);
  return `${words.join(" ")}.`;
}

function novel(): Shape[] {
  let seed = 0;
  const scene = (part: number, chapter: number, index: number): Shape => ({
    place: "scene",
    body: Array.from({ length: SCENE_PARAGRAPHS }, (_, k) => {
      seed += 1;
      const text = paragraph(seed);
      // The rare word: once in the first paragraph of three scenes of the book.
      return k === 0 && index === 0 && chapter === 3 && part < 3 ? `Lanterne. ${text}` : text;
    }),
  });
  return Array.from({ length: 4 }, (_, part) => ({
    place: "part",
    title: `Part ${part + 1}`,
    body: Array.from({ length: 10 }, (_, chapter) => ({
      place: "chapter",
      title: `Chapter title ${chapter}`,
      body: Array.from({ length: 4 }, (_, index) => scene(part, chapter, index)),
    })),
  }));
}

it("search against one pass of the normalisation", async () => {
  const fixture = await fixtureBook("Bench", novel());
  const book: BookView = { ...fixture, typography: undefined, writing: { writingDays: 0, days: [], perDay: {} }, words: bookWords(fixture.engine) };
  const text = fixture.engine.children.map(function collect(block): string {
    return [block.textBehavior?.container.toString() ?? "", ...(block.children ?? []).map(collect)].join("\n");
  }).join("\n");
  const baseline = fastest(5, () => normalizeForSearch(text));
  const rare = fastest(5, () => searchBook(book, "lanterne", false, 0));
  const common = fastest(3, () => searchBook(book, "l'ete", true, 0));
  console.log(`book: ${book.words} words, ${text.length} code units`);
  console.log(`baseline (one normalisation pass): ${baseline.toFixed(1)} ms`);
  console.log(`search, a rare word: ${rare.toFixed(1)} ms, ratio ${(rare / baseline).toFixed(2)}`);
  console.log(`search, a word of every scene: ${common.toFixed(1)} ms, ratio ${(common / baseline).toFixed(2)}`);
  fixture.engine.destroy();
});
