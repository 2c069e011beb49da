// `plain-text-paste`: one paragraph per non-blank line; the first and last merge with the text
// around the caret.
import { extension, type Fragment, type FragmentItem } from "../extension";

/** The non-blank lines of a text, with every kind of line end. */
export function textLines(text: string): string[] {
  return text
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .filter((line) => line.trim() !== "");
}

/** The lines as paragraph items: one line is "both", several are "start", whole ones, then "end". */
export function linesToItems(lines: readonly string[]): FragmentItem[] {
  return lines.map((line, i) => {
    const partial = lines.length === 1 ? "both" : i === 0 ? "start" : i === lines.length - 1 ? "end" : false;
    return { type: "paragraph", partial, delta: [{ insert: line }] };
  });
}

export function readPlainText(data: string): Fragment | undefined {
  const lines = textLines(data);
  return lines.length > 0 ? { blocks: linesToItems(lines) } : undefined;
}

export const plainTextPasteExtension = extension("plain-text-paste", {
  pasteInterpreters: [{ format: "text/plain", priority: 0, interpret: readPlainText }],
});
