// From the back end's answer to the reader of its format.

import type { ImportedDocument } from "../backend/backend";
import { readDocx } from "./docx/docx";
import { readMarkdown } from "./markdown/markdown";
import { readOdt } from "./odt/odt";
import { readPlainText } from "./plainText";
import type { ManuscriptRead } from "./record";

type Reader = (document: ImportedDocument) => ManuscriptRead;

const READERS: Record<string, Reader> = {
  docx: (document) => readDocx(document.parts ?? {}),
  odt: (document) => readOdt(document.parts ?? {}),
  text: (document) => readPlainText(document.text ?? ""),
  markdown: (document) => readMarkdown(document.text ?? ""),
};

/** Reads the answer with its format's reader; a format without one is refused as not yet read. */
export function readManuscript(document: ImportedDocument): ManuscriptRead {
  const reader = Object.hasOwn(READERS, document.format) ? READERS[document.format] : undefined;
  if (!reader) throw new Error(`import:notYet (${document.format} files cannot be imported yet)`);
  return reader(document);
}
