import { caretInMiddle, measure, paragraphs } from "./document";

const root = document.createElement("div");
root.contentEditable = "true";
root.style.whiteSpace = "pre-wrap";
// Styled as the editor: no focus outline drawn around the whole element on every frame.
root.style.outline = "none";
for (const text of paragraphs()) {
  const div = document.createElement("div");
  div.textContent = text;
  // The second baseline lets the browser skip drawing paragraphs off screen, as the editor does.
  if (location.search.includes("skip"))
    div.style.cssText = "content-visibility: auto; contain-intrinsic-size: auto 6em";
  root.append(div);
}
document.body.append(root);
root.focus();
caretInMiddle(root.children[Math.floor(root.children.length / 2)]!);
measure(root);
