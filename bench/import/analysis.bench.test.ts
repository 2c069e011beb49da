// The import analysis of two novels, each as a ratio to one pass over its paragraphs reading every
// text, timed in the same run:
// - 200,000 words in long paragraphs (4 parts, 40 chapters, 160 scenes, dialogue and scene
//   breaks), read twice: as plain text (headings found from their words) and as a word
//   processor's outline (levels given);
// - 1,000,000 words of plain text in 100,000 short lines (3 parts, 30 chapters, "* * *" between
//   scenes, every third line a line of dialogue), the shape of a long manuscript typed one line a
//   paragraph, where the analysis's cost per line rather than per word shows.
import { analyzeManuscript } from "../../ui/src/import/analysis/analyze";
import { readPlainText } from "../../ui/src/import/plainText";
import { noCounts, type ManuscriptRead, type ReadParagraph } from "../../ui/src/import/record";
import { prose } from "../../ui/tests/import/analysis/fixtures";
import { fastest } from "../timing";

// 160 scenes of 10 paragraphs of 125 words: 200,000 words.
const PARAGRAPH_WORDS = 125;
const SCENE_PARAGRAPHS = 10;

/** The book as lines with their outline levels: parts, chapters, then scenes split by ornaments. */
function novel(): { text: string; level?: number }[] {
  const lines: { text: string; level?: number }[] = [];
  let seed = 0;
  for (let part = 1; part <= 4; part += 1) {
    lines.push({ text: `Part ${part}`, level: 1 });
    for (let chapter = 1; chapter <= 10; chapter += 1) {
      lines.push({ text: `Chapter ${(part - 1) * 10 + chapter}`, level: 2 });
      for (let scene = 0; scene < 4; scene += 1) {
        if (scene > 0) lines.push({ text: "* * *" });
        for (let k = 0; k < SCENE_PARAGRAPHS; k += 1) {
          seed += 1;
          // Every fifth paragraph is a line of dialogue.
          lines.push({ text: k % 5 === 4 ? `— ${prose(PARAGRAPH_WORDS, "en", seed)}` : prose(PARAGRAPH_WORDS, "en", seed) });
        }
      }
    }
  }
  return lines;
}

const VOCABULARY = (
  "the light of the harbour fell across water and stone while she waited for a word from the keeper who had not " +
  "spoken since winter came down from the hills with its long grey evenings and nobody in the village asked why " +
  "the lamp still burned each night above the rocks"
).split(" ");

// 30 chapters of 3,333 lines of 12 words of narrative or 6 of dialogue (2 words either way): 1,000,000 words.
const CHAPTER_LINES = 3_333;
const SCENE_LINES = 833;

/**
 * The long manuscript as the lines of its text file. Its words are drawn at random (from a fixed
 * seed) so that hardly two lines are alike, as in a real book: a repeated line would be read once.
 */
function longManuscript(): string {
  // mulberry32: a 32-bit generator, plenty for picking words.
  let state = 7;
  const random = (below: number) => {
    state = (state + 0x6d2b79f5) | 0;
    let mixed = Math.imul(state ^ (state >>> 15), state | 1);
    mixed ^= mixed + Math.imul(mixed ^ (mixed >>> 7), mixed | 61);
    return Math.floor((((mixed ^ (mixed >>> 14)) >>> 0) / 2 ** 32) * below);
  };
  const sentence = (meanWords: number) => {
    const words = Array.from({ length: meanWords - 2 + random(5) }, () => VOCABULARY[random(VOCABULARY.length)]!);
    const text = words.join(" ");
    return `${text[0]!.toUpperCase()}${text.slice(1)}.`;
  };
  const lines: string[] = [];
  for (let chapter = 0; chapter < 30; chapter += 1) {
    if (chapter % 10 === 0) lines.push(`Part ${chapter / 10 + 1}`);
    lines.push(`Chapter ${chapter + 1}`);
    for (let at = 0; at < CHAPTER_LINES; at += 1) {
      if (at > 0 && at % SCENE_LINES === 0) lines.push("* * *");
      lines.push(at % 3 === 1 ? `— ${sentence(6)}` : sentence(12));
    }
  }
  return `${lines.join("\n")}\n`;
}

/** The baseline: every paragraph visited and every character of every run read once (its spaces counted). */
function readEveryText(read: ManuscriptRead): number {
  let spaces = 0;
  for (const paragraph of read.paragraphs)
    for (const run of paragraph.runs) for (let at = 0; at < run.text.length; at += 1) if (run.text.charCodeAt(at) === 32) spaces += 1;
  return spaces;
}

/** The items the analysis made, counted by kind (headings by their place type). */
function summary(read: ManuscriptRead): string {
  const counts: Record<string, number> = {};
  for (const item of analyzeManuscript(read).content) {
    const key = item.type === "heading" ? item.placeType : item.type;
    counts[key] = (counts[key] ?? 0) + 1;
  }
  return JSON.stringify(counts);
}

it("analysis of a 200,000-word novel against one pass over its texts", () => {
  const lines = novel();
  const plain = readPlainText(lines.map((line) => line.text).join("\n\n"));
  const outlined: ManuscriptRead = {
    paragraphs: lines.map((line): ReadParagraph => ({ runs: [{ text: line.text }], ...(line.level ? { heading: line.level } : {}) })),
    meta: {},
    counts: noCounts(),
  };
  const words = analyzeManuscript(plain).stats.words;
  const baseline = fastest(20, () => readEveryText(plain));
  const plainTime = fastest(10, () => analyzeManuscript(plain));
  const outlinedTime = fastest(10, () => analyzeManuscript(outlined));
  console.log(`novel: ${words} words, ${plain.paragraphs.length} paragraphs, ${summary(plain)}`);
  console.log(`baseline (one pass reading every text): ${baseline.toFixed(2)} ms`);
  console.log(`analysis, plain text: ${plainTime.toFixed(1)} ms, ratio ${(plainTime / baseline).toFixed(1)}`);
  console.log(`analysis, outline levels: ${outlinedTime.toFixed(1)} ms, ratio ${(outlinedTime / baseline).toFixed(1)}`);
});

it("analysis of a 1,000,000-word manuscript of short lines against one pass over its texts", () => {
  const plain = readPlainText(longManuscript());
  const words = analyzeManuscript(plain).stats.words;
  const baseline = fastest(20, () => readEveryText(plain));
  const plainTime = fastest(5, () => analyzeManuscript(plain));
  console.log(`short lines: ${words} words, ${plain.paragraphs.length} paragraphs, ${summary(plain)}`);
  console.log(`baseline (one pass reading every text): ${baseline.toFixed(2)} ms`);
  console.log(`analysis, plain text: ${plainTime.toFixed(1)} ms, ratio ${(plainTime / baseline).toFixed(1)}`);
});
