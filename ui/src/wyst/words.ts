// The engine's default word count.

const LATIN_WORD = /^[A-Za-z0-9\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F]+$/;
const segmenters = new Map<string, Intl.Segmenter | undefined>();

/** The word segmenter of a language, made once and kept (an unusable language gets the default one). */
export function segmenterFor(lang: string | undefined): Intl.Segmenter | undefined {
  const key = lang ?? "";
  if (segmenters.has(key)) return segmenters.get(key);
  let segmenter: Intl.Segmenter | undefined;
  if (typeof Intl !== "undefined" && typeof Intl.Segmenter === "function") {
    try {
      segmenter = new Intl.Segmenter(lang || undefined, { granularity: "word" });
    } catch {
      segmenter = new Intl.Segmenter(undefined, { granularity: "word" });
    }
  }
  segmenters.set(key, segmenter);
  return segmenter;
}

/** Counts words: pieces between white space; pieces beyond plain Latin are segmented. */
export function countWords(text: string, lang?: string): number {
  if (text === "") return 0;
  const segmenter = segmenterFor(lang);
  let count = 0;
  for (const piece of text.split(/\s+/)) {
    if (piece === "") continue;
    if (!segmenter || LATIN_WORD.test(piece)) {
      count++;
      continue;
    }
    for (const segment of segmenter.segment(piece)) if (segment.isWordLike) count++;
  }
  return count;
}
