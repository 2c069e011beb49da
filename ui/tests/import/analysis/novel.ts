// A novel of 30 chapters in three parts, with scene breaks and dialogue, as the blocks a writer
// typed, for the whole-manuscript tests of every reader; and the structure counts they must give.

import type { AnalysisResult } from "../../../src/import/analysis/types";
import { prose } from "./fixtures";

export type Language = "en" | "fr";

const WORDS = {
  en: {
    chapter: "Chapter",
    part: ["Part One", "Part Two", "Part Three"],
    says: ["Where are you going?", "To the lighthouse, she said.", "Wait for me!"],
  },
  fr: {
    chapter: "Chapitre",
    part: ["Première partie", "Deuxième partie", "Troisième partie"],
    says: ["Où vas-tu ?", "Au phare, dit-elle.", "Attends-moi !"],
  },
};

export interface Shape {
  parts: boolean;
  chapters: number;
  scenes: number;
}

/** The book as blocks: headings with their level, paragraphs, dialogue lines, scene-break ornaments. */
export function novel(language: Language, { parts, chapters, scenes }: Shape) {
  const blocks: { kind: "heading" | "text" | "dialogue" | "break"; text: string; level?: number }[] = [];
  for (let chapter = 1; chapter <= chapters; chapter++) {
    if (parts && chapter % 10 === 1)
      blocks.push({ kind: "heading", text: WORDS[language].part[(chapter - 1) / 10]!, level: 1 });
    blocks.push({ kind: "heading", text: `${WORDS[language].chapter} ${chapter}`, level: parts ? 2 : 1 });
    for (let scene = 0; scene < scenes; scene++) {
      if (scene > 0) blocks.push({ kind: "break", text: "* * *" });
      blocks.push({ kind: "text", text: prose(120, language, chapter + scene) });
      for (const line of WORDS[language].says) blocks.push({ kind: "dialogue", text: `— ${line}` });
      blocks.push({ kind: "text", text: prose(90, language, chapter * scene) });
    }
  }
  return blocks;
}

/** The counts a writer checks after an import. */
export function summary(result: AnalysisResult) {
  const count = (test: (item: AnalysisResult["content"][number]) => boolean) => result.content.filter(test).length;
  return {
    parts: count((item) => item.type === "heading" && item.placeType === "part"),
    chapters: count((item) => item.type === "heading" && item.placeType === "chapter"),
    scenes: count((item) => item.type === "heading" && item.placeType === "scene"),
    dialogue: count((item) => item.type === "dialogue"),
    sceneBreaks: count((item) => item.type === "sceneBreak"),
  };
}

export const shape: Shape = { parts: true, chapters: 30, scenes: 3 };
export const expected = { parts: 3, chapters: 30, scenes: 0, dialogue: 30 * 3 * 3, sceneBreaks: 30 * 2 };
