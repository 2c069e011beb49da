// The first chapter as an e-reader shows it, drawn from the export model: the opening heading,
// then paragraphs and breaks up to the next heading that is not a scene, at most 40 blocks.
import type { ExportModel, ExportRun } from "../../export/model";
import { EPUB_SAMPLE_BLOCKS } from "./formats";

export type SampleRun = { readonly text: string; readonly emphasis?: "italic" | "bold" };
export type SampleBlock =
  | { readonly kind: "paragraph"; readonly runs: readonly SampleRun[]; readonly flush: boolean }
  | { readonly kind: "break"; readonly text: string };

export interface EpubSample {
  readonly label: string;
  readonly title: string;
  readonly blocks: readonly SampleBlock[];
}

const SCENE_BREAK = "* * *";
const DIALOGUE_DASH = "— ";

// Italic wins over bold, as the sample shows one emphasis per run.
const sampleRun = (run: ExportRun): SampleRun =>
  run.italic
    ? { text: run.text, emphasis: "italic" }
    : run.bold
      ? { text: run.text, emphasis: "bold" }
      : { text: run.text };

/** `flushFirst`: the first paragraph after the opening or a break starts without indent. */
export function epubSample(model: ExportModel, flushFirst = true): EpubSample {
  const items = model.content;
  let at = items.findIndex((item) => item.type === "heading" && item.role === "chapter");
  if (at < 0) at = items.findIndex((item) => item.type === "heading");
  const opening = at >= 0 ? items[at] : undefined;
  const blocks: SampleBlock[] = [];
  let afterBreak = true;
  for (const item of items.slice(at + 1)) {
    if (blocks.length >= EPUB_SAMPLE_BLOCKS) break;
    if (item.type === "heading") {
      if (item.role !== "scene") break;
      blocks.push({ kind: "break", text: item.title || item.label });
      afterBreak = true;
    } else if (item.type === "sceneBreak") {
      blocks.push({ kind: "break", text: SCENE_BREAK });
      afterBreak = true;
    } else {
      const runs = item.runs.map(sampleRun);
      blocks.push({
        kind: "paragraph",
        runs: item.type === "dialogue" ? [{ text: DIALOGUE_DASH }, ...runs] : runs,
        flush: flushFirst && afterBreak,
      });
      afterBreak = false;
    }
  }
  return opening?.type === "heading"
    ? { label: opening.label, title: opening.title, blocks }
    : { label: "", title: "", blocks };
}
