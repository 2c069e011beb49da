// The baseline: one bare contenteditable holding the novel's text, styled as the book view
// draws it (titles as headings, paragraphs without margins), no focus outline, spell checking as the
// editor has it.
import type { NovelPart } from "./novel";

const TITLE_STYLE = "font: 400 36px/1.2 var(--serif); margin: 120px 0 56px";

export function mountBare(host: HTMLElement, parts: readonly NovelPart[]): { root: HTMLElement; middle: HTMLElement } {
  const root = document.createElement("div");
  root.contentEditable = "true";
  root.spellcheck = true;
  root.style.cssText = "white-space: pre-wrap; overflow-wrap: break-word; outline: none";
  const heading = (level: number, text: string) => {
    const element = document.createElement(`h${level}`);
    element.style.cssText = TITLE_STYLE;
    element.textContent = text;
    root.append(element);
  };
  const paragraphs: HTMLElement[] = [];
  for (const part of parts) {
    heading(1, part.title);
    for (const chapter of part.chapters) {
      heading(2, chapter.title);
      for (const scene of chapter.scenes) {
        heading(3, scene.title);
        for (const text of scene.paragraphs) {
          const paragraph = document.createElement("p");
          paragraph.textContent = text;
          root.append(paragraph);
          paragraphs.push(paragraph);
        }
      }
    }
  }
  host.append(root);
  return { root, middle: paragraphs[Math.floor(paragraphs.length / 2)]! };
}
