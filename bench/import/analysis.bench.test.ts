// The import analysis of a 200,000-word novel (4 parts, 40 chapters, 160 scenes, dialogue and
// scene breaks), as a ratio to one pass over its paragraphs reading every text, timed in the same
// run. Two reads of the same book: plain text (headings found from their words) and a word
// processor's outline (levels given).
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

/** The baseline: every paragraph visited and every character of every run read once (its spaces counted). */
function readEveryText(read: ManuscriptRead): number {
  let spaces = 0;
  for (const paragraph of read.paragraphs)
    for (const run of paragraph.runs) for (let at = 0; at < run.text.length; at += 1) if (run.text.charCodeAt(at) === 32) spaces += 1;
  return spaces;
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
  const summary = analyzeManuscript(plain).content.reduce<Record<string, number>>((counts, item) => {
    const key = item.type === "heading" ? item.placeType : item.type;
    counts[key] = (counts[key] ?? 0) + 1;
    return counts;
  }, {});
  console.log(`novel: ${words} words, ${plain.paragraphs.length} paragraphs, ${JSON.stringify(summary)}`);
  console.log(`baseline (one pass reading every text): ${baseline.toFixed(2)} ms`);
  console.log(`analysis, plain text: ${plainTime.toFixed(1)} ms, ratio ${(plainTime / baseline).toFixed(1)}`);
  console.log(`analysis, outline levels: ${outlinedTime.toFixed(1)} ms, ratio ${(outlinedTime / baseline).toFixed(1)}`);
});
