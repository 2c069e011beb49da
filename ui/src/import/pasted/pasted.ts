// Text pasted on the library: the clipboard's HTML when it yields any text, else its plain text.
// The HTML is parsed into a document of its own that has no window: nothing in it is shown,
// fetched or run.

import { readPlainText } from "../plainText";
import type { ManuscriptRead, PasteSource } from "../record";
import { HtmlBodyReader } from "./body";
import { countNotes, Notes } from "./notes";
import { readStyleRules } from "./styles";

export interface Clipboard {
  html?: string;
  text?: string;
}

const START_FRAGMENT = "<!--StartFragment-->";
const END_FRAGMENT = "<!--EndFragment-->";

const parse = (html: string): Document => new DOMParser().parseFromString(html, "text/html");

/** Where the HTML came from, by the marks each writer leaves. */
export function pasteSource(html: string): PasteSource {
  if (/docs-internal-guid/i.test(html)) return "google";
  if (/LibreOffice/i.test(html)) return "libreoffice";
  if (/Cocoa HTML Writer/i.test(html) || /\bp\.p1\s*\{/i.test(html)) return "cocoa";
  if (/xmlns:w=|Microsoft Word|MsoNormal|urn:schemas-microsoft-com:office/i.test(html)) return "word";
  return "web";
}

/** The copied part: between the fragment markers when both are there, else the whole body. */
function walkedPart(html: string, doc: Document): Node {
  const start = html.indexOf(START_FRAGMENT);
  const end = start < 0 ? -1 : html.indexOf(END_FRAGMENT, start + START_FRAGMENT.length);
  if (end < 0) return doc.body;
  return parse(`<!DOCTYPE html><html><body>${html.slice(start + START_FRAGMENT.length, end)}</body></html>`).body;
}

export function readHtml(html: string): ManuscriptRead {
  const doc = parse(html);
  const reader = new HtmlBodyReader(readStyleRules(doc), new Notes(doc), countNotes(doc));
  const paragraphs = reader.read(walkedPart(html, doc));
  return { paragraphs, meta: {}, counts: reader.counts, source: pasteSource(html) };
}

export function readPasted(clipboard: Clipboard): ManuscriptRead {
  if (clipboard.html && /\S/.test(clipboard.html)) {
    const read = readHtml(clipboard.html);
    if (read.paragraphs.some((paragraph) => paragraph.runs.length > 0)) return read;
  }
  return { ...readPlainText(clipboard.text ?? ""), source: "text" };
}
