// The roads from a manuscript to a prepared import: a path (a window drop, a launch argument), a
// browser file (the picker, a page drop) or a paste. The back end recognises and decodes files;
// the readers and the analysis run here.

import type { Backend, ImportedDocument } from "../backend/backend";
import { readManuscript } from "./manuscript";
import { readPasted, type Clipboard } from "./pasted/pasted";
import type { ManuscriptRead } from "./record";

/** Where an import came from: the answer's format (a paste's source) and the file's name ("" for a paste). */
export interface ImportSource {
  format: string;
  name: string;
}

export interface PreparedImport<Result> {
  source: ImportSource;
  read: ManuscriptRead;
  result: Result;
}

/** The analysis of a read with no options. */
export type Analyse<Result> = (read: ManuscriptRead) => Result;

export type IntakeCalls = Pick<Backend, "importRead" | "importReadBytes">;

/** The largest manuscript the back end reads; a bigger file is refused by its size, unread. */
export const MANUSCRIPT_LIMIT = 209_715_200;

export class ManuscriptIntake<Result> {
  constructor(
    private readonly calls: IntakeCalls,
    private readonly analyse: Analyse<Result>,
  ) {}

  prepareImport(document: ImportedDocument): PreparedImport<Result> {
    const read = readManuscript(document);
    return { source: { format: document.format, name: document.name }, read, result: this.analyse(read) };
  }

  async importPath(path: string): Promise<PreparedImport<Result>> {
    return this.prepareImport(await this.calls.importRead(path));
  }

  async importFile(file: File): Promise<PreparedImport<Result>> {
    if (file.size > MANUSCRIPT_LIMIT) throw new Error("import:tooLarge");
    const bytes = new Uint8Array(await file.arrayBuffer());
    return this.prepareImport(await this.calls.importReadBytes(file.name, bytes));
  }

  importPaste(clipboard: Clipboard): PreparedImport<Result> {
    const read = readPasted(clipboard);
    return { source: { format: read.source ?? "text", name: "" }, read, result: this.analyse(read) };
  }
}
