// The one counting rule of the application, and the line the library shows under a book's title.
import { countWords as engineCountWords } from "../wyst";

const WORD_BEARING = /[\p{L}\p{N}]/u;
const SEGMENTED_SCRIPT =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Thai}\p{Script=Lao}\p{Script=Khmer}\p{Script=Myanmar}]/u;
const WHITE_SPACE = /\p{White_Space}+/u;

export function countWords(text: string, language?: string): number {
  let words = 0;
  for (const token of text.split(WHITE_SPACE)) {
    if (token === "" || !WORD_BEARING.test(token)) continue;
    // The engine's own count cuts a token of those scripts into its word segments.
    words += SEGMENTED_SCRIPT.test(token) ? engineCountWords(token, language) : 1;
  }
  return words;
}

/** Every word of the book outside place titles: the sum over the top-level blocks. */
export function bookWords(editor: { readonly children: readonly { readonly wordCount: number }[] }): number {
  let words = 0;
  for (const block of editor.children) words += block.wordCount;
  return words;
}

const LAST_SENTENCE_LIMIT = 240;
let sentenceSegmenter: Intl.Segmenter | undefined;
let graphemeSegmenter: Intl.Segmenter | undefined;

function sentences(line: string): string[] {
  if (typeof Intl === "undefined" || typeof Intl.Segmenter !== "function") return [line];
  sentenceSegmenter ??= new Intl.Segmenter(undefined, { granularity: "sentence" });
  return Array.from(sentenceSegmenter.segment(line), (segment) => segment.segment);
}

/** The longest prefix of at most `limit` UTF-16 units that ends on a grapheme boundary. */
function graphemePrefix(text: string, limit: number): string {
  if (typeof Intl !== "undefined" && typeof Intl.Segmenter === "function") {
    graphemeSegmenter ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
    let end = 0;
    for (const { segment, index } of graphemeSegmenter.segment(text)) {
      if (index + segment.length > limit) break;
      end = index + segment.length;
    }
    return text.slice(0, end);
  }
  // Without a segmenter, at least never split a surrogate pair.
  const cut = text.slice(0, limit);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

function lastNonBlank(pieces: readonly string[]): string | undefined {
  for (let i = pieces.length - 1; i >= 0; i -= 1) {
    const piece = pieces[i]!.trim();
    if (piece !== "") return piece;
  }
  return undefined;
}

export function lastSentence(text: string): string {
  const line = lastNonBlank(text.split("\n"));
  if (line === undefined) return "";
  const sentence = lastNonBlank(sentences(line)) ?? "";
  if (sentence.length <= LAST_SENTENCE_LIMIT) return sentence;
  return graphemePrefix(sentence, LAST_SENTENCE_LIMIT - 1).trimEnd() + "…";
}
