// The one counting rule of the application, and the line the library shows under a book's title.
import { countWords as engineCountWords } from "../wyst";

const WORD_BEARING = /[\p{L}\p{N}]/u;
const SEGMENTED_SCRIPT =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Thai}\p{Script=Lao}\p{Script=Khmer}\p{Script=Myanmar}]/u;

/**
 * Words are the tokens between white space that hold a letter or a digit; a token of a script
 * written without spaces counts its word segments. A book is counted whole when it opens: the
 * text is read code by code, and only a token with a code outside plain Latin and punctuation is
 * given to the regular expressions.
 */
export function countWords(text: string, language?: string): number {
  let words = 0;
  let at = 0;
  while (at < text.length) {
    while (at < text.length && kindOf(text.charCodeAt(at)) === Kind.Space) at++;
    if (at === text.length) break;
    const start = at;
    let bearing = false;
    let plain = true;
    for (let kind = kindOf(text.charCodeAt(at)); kind !== Kind.Space; kind = kindOf(text.charCodeAt(at))) {
      if (kind === Kind.Bearing) bearing = true;
      else if (kind === Kind.Other) plain = false;
      if (++at === text.length) break;
    }
    if (plain) {
      if (bearing) words += 1;
      continue;
    }
    const token = text.slice(start, at);
    if (!WORD_BEARING.test(token)) continue;
    // The engine's own count cuts a token of those scripts into its word segments.
    words += SEGMENTED_SCRIPT.test(token) ? engineCountWords(token, language) : 1;
  }
  return words;
}

/** What a code is to the count: white space; a letter or digit of plain or accented Latin;
 * punctuation or a symbol, neither letter nor digit; anything else, which the regular expressions
 * decide. */
const Kind = { Space: 0, Bearing: 1, Mark: 2, Other: 3 } as const;
type Kind = (typeof Kind)[keyof typeof Kind];

/** White space as Unicode's White_Space property has it, beyond ASCII. */
const WIDE_SPACES = new Set([0x85, 0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000]);

function kindOf(code: number): Kind {
  if (code < 0x80) {
    if (code === 32 || (code >= 9 && code <= 13)) return Kind.Space;
    const bearing = (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
    return bearing ? Kind.Bearing : Kind.Mark;
  }
  if (code >= 0xc0 && code <= 0x24f) return code === 0xd7 || code === 0xf7 ? Kind.Mark : Kind.Bearing;
  if (WIDE_SPACES.has(code) || (code >= 0x2000 && code <= 0x200a)) return Kind.Space;
  // General punctuation: dashes, quotes, the ellipsis; no letter or digit among them.
  if (code >= 0x200b && code <= 0x206f) return Kind.Mark;
  return Kind.Other;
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
