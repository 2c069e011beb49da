// The baselines' page, plain: no style sheet of the application's and no frame (only the font
// faces of the book's default face), one bare contenteditable holding the novel's text ("?bare") or its middle paragraph alone ("?floor", the
// least a key can cost in the engine), in the book view's default column width, face, size and
// leading, spell checking on as the editor has it; the caret at the start of the middle paragraph,
// where the book stores it.
import "@fontsource/literata/400.css";
import { caretInMiddle, measure } from "../wyst2/document";
import { DEFAULT_TYPOGRAPHY, typographyStyle } from "../../src/book/typography.svelte";
import { MIDDLE_PARAGRAPH, novel } from "./novel";

const look = typographyStyle(DEFAULT_TYPOGRAPHY);
const parts = novel();
const floor = new URLSearchParams(location.search).has("floor");

const root = document.createElement("div");
root.contentEditable = "true";
root.spellcheck = true;
root.style.cssText = `white-space: pre-wrap; overflow-wrap: break-word; outline: none; width: ${look.columnWidth};
  margin: 128px auto 45vh; font-family: ${look.font}; font-size: ${look.fontSize}; line-height: ${look.leading}`;
const add = (tag: string, text: string): HTMLElement => {
  const element = document.createElement(tag);
  element.style.margin = tag === "p" ? "0" : "120px 0 56px";
  if (tag !== "p") Object.assign(element.style, { fontSize: "36px", fontWeight: "400", lineHeight: "1.2" });
  element.textContent = text;
  root.append(element);
  return element;
};
const paragraphs: HTMLElement[] = [];
const texts = parts.flatMap((part) =>
  part.chapters.flatMap((chapter) => chapter.scenes.flatMap((scene) => scene.paragraphs)),
);
if (floor) paragraphs.push(add("p", texts[MIDDLE_PARAGRAPH]!));
else {
  for (const part of parts) {
    add("h1", part.title);
    for (const chapter of part.chapters) {
      add("h2", chapter.title);
      for (const scene of chapter.scenes) {
        add("h3", scene.title);
        for (const text of scene.paragraphs) paragraphs.push(add("p", text));
      }
    }
  }
}
document.body.append(root);
await document.fonts.load(`${look.fontSize} Literata`);
const middle = paragraphs[floor ? 0 : MIDDLE_PARAGRAPH]!;
root.focus({ preventScroll: true });
caretInMiddle(middle, 0);
middle.scrollIntoView({ block: "center" });
measure(root);
