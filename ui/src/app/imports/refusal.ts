// The refusal kinds a reading can end with, taken out of an error's text ("import:tooLarge").

export const REFUSAL_KINDS = [
  "legacyDoc",
  "encrypted",
  "pages",
  "pdf",
  "rtf",
  "unsupported",
  "tooLarge",
  "corrupt",
  "notYet",
] as const;
export type RefusalKind = (typeof REFUSAL_KINDS)[number];

/** The kind named after "import:" in the error's text; any other failure, the readers' own included, is "unsupported". */
export function refusalKind(error: unknown): RefusalKind {
  const text = error instanceof Error ? error.message : String(error);
  const named = /import:([A-Za-z]+)/.exec(text)?.[1];
  return (REFUSAL_KINDS as readonly string[]).includes(named ?? "") ? (named as RefusalKind) : "unsupported";
}
