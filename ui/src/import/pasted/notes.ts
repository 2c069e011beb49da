// Word's notes and comments on the clipboard: the note areas are found by their `mso-element`
// style, and each reference in the text points at one by id or, failing that, by position.

import type { ReadCounts } from "../record";

const styleOf = (element: Element): string => element.getAttribute("style") ?? "";
const elementOfKind = (kinds: string) => new RegExp(`mso-element:\\s*(?:${kinds})(?![\\w-])`, "i");

const NOTE_ELEMENT = elementOfKind("footnote|endnote");
const COMMENT_ELEMENT = elementOfKind("comment");
const NOTE_AREA = /mso-element:\s*(?:footnote-list|endnote-list|comment-list)|mso-comment-reference/i;
const NOTE_ID = /mso-(?:footnote|endnote)-id\s*:\s*([^;"'\s]+)/i;
const NOTE_REFERENCE_CLASSES = ["MsoFootnoteReference", "MsoEndnoteReference"];

export const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();

const hasClass = (element: Element, names: string[]) => names.some((name) => element.classList.contains(name));

/** Whether the element is a note reference; answers the id it names ("" for none). */
export function noteReference(element: Element): string | null {
  const id = NOTE_ID.exec(styleOf(element));
  if (id) return id[1]!;
  return hasClass(element, NOTE_REFERENCE_CLASSES) ? "" : null;
}

/** Word's note and comment areas and comment references: never part of the text. */
export const isNoteArea = (element: Element): boolean =>
  NOTE_AREA.test(styleOf(element)) || element.classList.contains("MsoCommentReference");

export class Notes {
  private readonly byId = new Map<string, string>();
  private readonly ordered: string[] = [];
  private referencesMet = 0;

  constructor(doc: Document) {
    for (const element of Array.from(doc.querySelectorAll("[style]"))) {
      if (!NOTE_ELEMENT.test(styleOf(element))) continue;
      const copy = element.cloneNode(true) as Element;
      for (const marker of Array.from(copy.querySelectorAll("*"))) if (noteReference(marker) !== null) marker.remove();
      const text = collapse(copy.textContent ?? "");
      if (element.id) this.byId.set(element.id, text);
      this.ordered.push(text);
    }
  }

  /** The text of the note a reference points at; every reference counts for the next one's place. */
  take(id: string): string {
    const position = this.referencesMet++;
    return this.byId.get(id) ?? this.ordered[position] ?? "";
  }
}

/** The comments and notes of the whole clipboard document; tables are counted by the walk. */
export function countNotes(doc: Document): ReadCounts {
  const styled = Array.from(doc.querySelectorAll("[style]")).map(styleOf);
  const comments = styled.filter((style) => COMMENT_ELEMENT.test(style)).length;
  return {
    footnotes: styled.filter((style) => NOTE_ELEMENT.test(style)).length,
    comments: comments > 0 ? comments : doc.getElementsByClassName("MsoCommentReference").length,
    trackedChanges: false,
    textBoxes: 0,
    tables: 0,
    tocRemoved: false,
  };
}
