// Plain text: one paragraph per line, untouched. Joining hard-wrapped lines is the analysis's call.

import { hasVisible, noCounts, splitLines, type ManuscriptRead } from "./record";

export function readPlainText(text: string): ManuscriptRead {
  return {
    paragraphs: splitLines(text).map((line) => ({ runs: hasVisible(line) ? [{ text: line }] : [] })),
    meta: {},
    counts: noCounts(),
  };
}
