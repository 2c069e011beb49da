// The marks of rich text: the five the run renderer draws, in the order their classes are
// listed, and the link, whose anchor is drawn apart. Every mark expands at none of its edges:
// typed text takes a mark only when both neighbours carry it (the text behaviour settles that).
import { extension, type MarkSpec } from "../extension";

export const richTextMarks: readonly MarkSpec[] = Object.freeze([
  { name: "bold", className: "wyst-bold", markdown: "**", htmlRules: [{ selector: "strong" }, { selector: "b" }] },
  { name: "italic", className: "wyst-italic", markdown: "*", htmlRules: [{ selector: "em" }, { selector: "i" }] },
  { name: "underline", className: "wyst-underline", htmlRules: [{ selector: "u" }] },
  { name: "code", className: "wyst-code", markdown: "`", htmlRules: [{ selector: "code" }] },
  { name: "strikethrough", className: "wyst-strikethrough", markdown: "~~", htmlRules: [{ selector: "s" }, { selector: "del" }] },
]);

export const richTextExtension = extension("rich-text", {
  marks: [...richTextMarks],
  textStyles: { link: { expand: "none" } },
});
