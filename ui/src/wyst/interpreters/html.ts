// `html-paste`: HTML from another program. It is parsed into an inert document (no image loads,
// no handler runs) and read by the HTML reader with the block types' rules.
import { extension, type Fragment } from "../extension";
import { readHtml } from "../html-reader";
import type { Wyst } from "../wyst.svelte";

/** Reads an inert HTML document's body into a fragment. */
export type HtmlReader = (body: HTMLElement | null, wyst: Wyst) => Fragment | undefined;

/** The parsed document of the HTML text, made by a parser that never runs or loads anything. */
export function parseInertHtml(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

export function htmlPasteInterpreter(reader: HtmlReader = readHtml) {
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
