// `html-paste`: HTML from another program. It is parsed into an inert document (no image loads,
// no handler runs) and read by the HTML reader; until the block types' HTML rules are read,
// the reader takes the text with its block and line boundaries, one paragraph per line.
import { extension, type Fragment } from "../extension";
import type { Wyst } from "../wyst.svelte";
import { linesToItems, textLines } from "./plainText";

/** Reads an inert HTML document's body into a fragment; the seam the full HTML reader takes. */
export type HtmlReader = (body: HTMLElement, wyst: Wyst) => Fragment | undefined;

const SKIPPED = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "IFRAME", "OBJECT", "EMBED", "SVG", "MATH", "HEAD", "TITLE"]);
const INLINE = new Set(["A", "ABBR", "B", "BDI", "BDO", "CITE", "CODE", "DATA", "DFN", "EM", "FONT", "I", "KBD", "MARK", "Q", "S", "SAMP", "SMALL", "SPAN", "STRIKE", "STRONG", "SUB", "SUP", "TIME", "U", "VAR", "DEL", "INS"]);

/** The parsed document of the HTML text, made by a parser that never runs or loads anything. */
export function parseInertHtml(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

/** The text of the element, with a line break at every `br` and around every element that is not inline. */
function textWithBreaks(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return (node.textContent ?? "").replace(/\s+/g, " ");
  if (node.nodeType !== Node.ELEMENT_NODE) return "";
  const element = node as Element;
  const tag = element.tagName.toUpperCase();
  if (SKIPPED.has(tag) || element.hasAttribute("hidden")) return "";
  if (tag === "BR") return "\n";
  const inner = [...element.childNodes].map(textWithBreaks).join("");
  return INLINE.has(tag) ? inner : `\n${inner}\n`;
}

/** The reader used until the block types' HTML rules are read: the text, one paragraph per line. */
export const readHtmlText: HtmlReader = (body) => {
  const text = textWithBreaks(body);
  const lines = textLines(text).map((line) => line.trim());
  if (lines.length === 0) return undefined;
  return { blocks: linesToItems(lines), external: true };
};

export function htmlPasteInterpreter(reader: HtmlReader = readHtmlText) {
  return {
    format: "text/html",
    priority: 50,
    interpret(data: string, wyst: Wyst): Fragment | undefined {
      try {
        return reader(parseInertHtml(data).body, wyst);
      } catch (error) {
        wyst.warn(`paste: the HTML could not be read: ${String(error)}`);
        return undefined;
      }
    },
    outranksFiles: (data: string) => /<table[\s>]/i.test(data),
  };
}

export const htmlPasteExtension = extension("html-paste", { pasteInterpreters: [htmlPasteInterpreter()] });
