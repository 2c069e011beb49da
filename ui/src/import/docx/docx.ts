// A .docx manuscript: the parts of its package, read into the common record.

import type { ManuscriptRead, ReadMeta } from "../record";
import { attr, child, childrenNamed, descendants, parsePart } from "../xml";
import { DocxBodyReader } from "./body";
import { DC, W } from "./names";
import { DocxNumbering } from "./numbering";
import { DocxPackage, type Parts } from "./package";
import { DocxStyles } from "./styles";

const SEPARATORS = new Set(["separator", "continuationSeparator", "continuationNotice"]);

/** The notes of a notes part that are not separators. */
function realNotes(doc: Document | undefined, name: "footnote" | "endnote"): Element[] {
  const root = doc?.documentElement;
  if (!root) return [];
  return childrenNamed(root, W, name).filter((note) => !SEPARATORS.has(attr(note, W, "type") ?? ""));
}

const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();

/** A note's text: its paragraphs' texts, tabs and breaks as spaces, joined by single spaces. */
function noteText(note: Element): string {
  const paragraphs = descendants(note, W, "p").map((paragraph) => {
    let text = "";
    for (const element of paragraph.getElementsByTagNameNS(W, "*")) {
      if (element.localName === "t") text += element.textContent ?? "";
      else if (element.localName === "tab" || element.localName === "br") text += " ";
    }
    return collapse(text);
  });
  return paragraphs.filter((text) => text !== "").join(" ");
}

function readMeta(doc: Document | undefined): ReadMeta {
  const meta: ReadMeta = {};
  const first = (local: string) => (doc ? (descendants(doc, DC, local)[0]?.textContent ?? "").trim() : "");
  const title = first("title");
  const creator = first("creator");
  if (title !== "") meta.title = title;
  if (creator !== "") meta.creator = creator;
  return meta;
}

export function readDocx(parts: Parts): ManuscriptRead {
  const pack = new DocxPackage(parts);
  const main = pack.mainPart();
  const doc = parsePart(pack.text(main) ?? "", main);
  const body = child(doc.documentElement, W, "body");
  if (!body) throw new Error(`Not a .docx: "${main}" has no body`);
  const styles = new DocxStyles(pack.related(main, "/styles", "styles"));
  const numbering = new DocxNumbering(pack.related(main, "/numbering", "numbering"));
  const footnotes = realNotes(pack.related(main, "/footnotes", "footnotes"), "footnote");
  const endnotes = realNotes(pack.related(main, "/endnotes", "endnotes"), "endnote");
  const byId = (list: Element[]) => new Map(list.map((note) => [attr(note, W, "id") ?? "", noteText(note)]));
  const notes = { footnoteReference: byId(footnotes), endnoteReference: byId(endnotes) };
  const reader = new DocxBodyReader(body, styles, numbering, notes);
  reader.read();
  const comments = pack.related(main, "/comments", "comments");
  return {
    paragraphs: reader.paragraphs,
    meta: readMeta(pack.related("", "/core-properties", "core properties")),
    counts: {
      ...reader.counts,
      footnotes: footnotes.length + endnotes.length,
      comments: comments ? childrenNamed(comments.documentElement, W, "comment").length : 0,
    },
  };
}
