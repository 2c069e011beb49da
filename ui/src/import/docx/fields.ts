// Fields of a .docx body. A table of contents or an index is dropped whole, a computed value
// (a page number, a date) loses its shown text, any other field keeps what it shows.

import { attr } from "../xml";
import { W } from "./names";

export type FieldKind = "all" | "result" | "keep";

interface Field {
  instruction: string;
  phase: "code" | "result";
  kind: FieldKind | undefined;
}

const DROPPED_WHOLE = new Set(["TOC", "INDEX", "BIBLIOGRAPHY", "TOA"]);
const COMPUTED = new Set([
  "PAGE",
  "NUMPAGES",
  "SECTIONPAGES",
  "PAGEREF",
  "NUMWORDS",
  "NUMCHARS",
  "FILENAME",
  "DATE",
  "TIME",
  "SAVEDATE",
  "PRINTDATE",
]);

export function fieldKind(instruction: string): FieldKind {
  const word = (instruction.trim().split(/\s+/)[0] ?? "").toUpperCase();
  if (DROPPED_WHOLE.has(word)) return "all";
  return COMPUTED.has(word) ? "result" : "keep";
}

/** The open fields; it lives across paragraphs, since a field may span several. */
export class FieldStack {
  private readonly fields: Field[] = [];

  /** Called when a field's kind becomes known as "all" and again when it ends. */
  constructor(private readonly onDroppedWhole: () => void) {}

  get suppressed(): boolean {
    return this.fields.some((field) => field.phase === "code" || field.kind === "all" || field.kind === "result");
  }

  get inDroppedWhole(): boolean {
    return this.fields.some((field) => field.kind === "all");
  }

  private settle(field: Field): void {
    field.kind = fieldKind(field.instruction);
    if (field.kind === "all") this.onDroppedWhole();
  }

  /** A simple field: its content is walked in its result phase. */
  simple(element: Element, walk: () => void): void {
    const field: Field = { instruction: attr(element, W, "instr") ?? "", phase: "result", kind: undefined };
    this.settle(field);
    this.fields.push(field);
    walk();
    this.fields.pop();
    if (field.kind === "all") this.onDroppedWhole();
  }

  character(element: Element): void {
    const type = attr(element, W, "fldCharType");
    const top = this.fields.at(-1);
    if (type === "begin") this.fields.push({ instruction: "", phase: "code", kind: undefined });
    else if (type === "separate" && top) {
      top.phase = "result";
      this.settle(top);
    } else if (type === "end" && top) {
      this.fields.pop();
      if (top.kind === undefined) this.settle(top);
      else if (top.kind === "all") this.onDroppedWhole();
    }
  }

  instruction(text: string): void {
    const top = this.fields.at(-1);
    if (top?.phase === "code") top.instruction += text;
  }
}
