// A small novel as the analysis hands it to the preview: a part, chapters, scenes split by
// breaks, dialogue lines and italic and bold words.
import type { ContentItem } from "../../src/import/analysis/types";

export function novelContent(chapters: number): ContentItem[] {
  const items: ContentItem[] = [{ type: "heading", role: "part", placeType: "part", label: "", title: "The Harbour" }];
  for (let chapter = 1; chapter <= chapters; chapter++) {
    items.push({ type: "heading", role: "chapter", placeType: "chapter", label: "", title: `Night ${chapter}` });
    for (let scene = 0; scene < 2; scene++) {
      if (scene > 0) items.push({ type: "sceneBreak" });
      items.push(
        {
          type: "paragraph",
          runs: [{ text: "The lamp burned " }, { text: "still", italic: true }, { text: " above the rocks." }],
        },
        { type: "dialogue", runs: [{ text: `— Who keeps it, ${chapter}?` }] },
        { type: "paragraph", runs: [{ text: "Nobody", bold: true }, { text: " answered." }] },
      );
    }
  }
  return items;
}
