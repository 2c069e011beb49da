// Searching a book for the assistant: a normalised form of the text that ignores case, accents,
// typographic quotes, the ellipsis character and runs of white space, with the way back from
// each normalised code unit to the source; the passages that hold the query, their snippets and
// the pages of 20.
import { placeNumber, regionsOf, type RegionEntry } from "../../book";
import { headingText } from "../../export/markdown";
import type { EditorBlock } from "../../wyst";
import { ToolError, toolJson } from "./answers";
import { itemText, placeIdOf, placeItems, placeName, placePath, type BookView } from "./places";

export const PAGE_SIZE = 20;
export const SHORT_QUERY = "The query is too short (at least 2 characters).";
const SNIPPET_REACH = 60;

const WHITE = /\p{White_Space}/u;
const NOT_WHITE = /[^\p{White_Space}]/u;
const MARKS = /\p{M}/gu;
const WORD_UNIT = /[\p{L}\p{N}]/u;
const QUERY_DASH = /^\p{White_Space}*[\u2014\u2013-]\p{White_Space}+/u;

const FIXED: ReadonlyMap<string, string> = new Map([
  ["\u2019", "'"],
  ["\u2018", "'"],
  ["\u02bc", "'"],
  ["\u2032", "'"],
  ["`", "'"],
  ["\u201c", '"'],
  ["\u201d", '"'],
  ["\u201e", '"'],
  ["\u00ab", '"'],
  ["\u00bb", '"'],
  ["\u2026", "..."],
]);

// A character's own folding never changes, so each is worked out once.
const folded = new Map<string, string>();

/** One source character as the search sees it: lower case, no accents, plain quotes; " " for white space. */
function foldChar(char: string): string {
  let fold = folded.get(char);
  if (fold === undefined) {
    fold = FIXED.get(char) ?? (WHITE.test(char) ? " " : char.toLowerCase().normalize("NFD").replace(MARKS, ""));
    folded.set(char, fold);
  }
  return fold;
}

export interface NormalizedText {
  readonly text: string;
  /** For each code unit of `text`, where its source character begins in the NFC source. */
  readonly start: readonly number[];
  /** For each code unit, where its source character (or its run of white space) ends. */
  readonly end: readonly number[];
}

// Whether the text so far ends in white space is carried along rather than asked of the string:
// asking a string built by concatenation flattens it, which made a book-long text quadratic.

/** The folded text of a source already in NFC, with each code unit's source range. */
function foldWithPositions(source: string): NormalizedText {
  let text = "";
  let afterWhite = false;
  const start: number[] = [];
  const end: number[] = [];
  let at = 0;
  for (const char of source) {
    const next = at + char.length;
    const fold = foldChar(char);
    if (fold === " " && afterWhite) {
      end[end.length - 1] = next;
    } else {
      for (let unit = 0; unit < fold.length; unit += 1) {
        start.push(at);
        end.push(next);
      }
      text += fold;
      afterWhite = fold.endsWith(" ");
    }
    at = next;
  }
  return { text, start, end };
}

/** The folded text alone, for the tests that need no positions. */
function foldText(source: string): string {
  let text = "";
  let afterWhite = false;
  for (const char of source.normalize("NFC")) {
    const fold = foldChar(char);
    if (fold === " " && afterWhite) continue;
    text += fold;
    afterWhite = fold.endsWith(" ");
  }
  return text;
}

export function normalizeForSearch(source: string): NormalizedText {
  return foldWithPositions(source.normalize("NFC"));
}

/** The query folded and trimmed, a leading dialogue dash and the white space after it taken off. */
export function normalizeQuery(query: string): string {
  return foldText(query.replace(QUERY_DASH, "")).replace(/^ +| +$/g, "");
}

export interface Occurrence {
  readonly from: number;
  readonly to: number;
}

const isWordUnit = (text: string, at: number): boolean => {
  if (at < 0 || at >= text.length) return false;
  const unit = text.charCodeAt(at);
  if (unit >= 0xd800 && unit <= 0xdfff) return false;
  return WORD_UNIT.test(text[at]!);
};

/** The hits of the query in reading order; hits never overlap, and one refused as no whole word still hides those inside it. */
export function findOccurrences(normalized: NormalizedText, query: string, wholeWord: boolean): Occurrence[] {
  const { text, start, end } = normalized;
  const found: Occurrence[] = [];
  for (let at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + query.length)) {
    const last = at + query.length - 1;
    if (wholeWord && (isWordUnit(text, at - 1) || isWordUnit(text, last + 1))) continue;
    found.push({ from: start[at]!, to: end[last]! });
  }
  return found;
}

const isWhite = (text: string, at: number) => WHITE.test(text[at]!);
const blank = (text: string) => !NOT_WHITE.test(text);
const ELLIPSIS = "\u2026";

/** The text around an occurrence, cut on white space at most 60 code units away on each side. */
export function makeSnippet(source: string, occurrence: Occurrence): { text: string; atStart: boolean } {
  let s = Math.max(0, occurrence.from - SNIPPET_REACH);
  let e = Math.min(source.length, occurrence.to + SNIPPET_REACH);
  while (s > 0 && s < occurrence.from && !isWhite(source, s - 1)) s += 1;
  while (e < source.length && e > occurrence.to && !isWhite(source, e)) e -= 1;
  let text = source
    .slice(s, e)
    .replace(/\p{White_Space}+/gu, " ")
    .replace(/^ | $/g, "");
  const before = source.slice(0, s);
  if (!blank(before) && !text.startsWith(ELLIPSIS) && !text.startsWith("...")) text = ELLIPSIS + text;
  if (!blank(source.slice(e)) && !text.endsWith(ELLIPSIS) && !text.endsWith("...")) text += ELLIPSIS;
  return { text, atStart: blank(before) };
}

export interface Passage {
  readonly placeId: string | null;
  readonly path: string | null;
  readonly paragraph: number;
  readonly occurrences: number;
  readonly snippet: string;
  readonly kind?: "title";
}

/** Whether a text block holds the query, whole word or not. */
function blockHolds(block: EditorBlock, query: string): boolean {
  const text = block.textBehavior;
  return text !== undefined && foldText(text.container.toString()).includes(query);
}

/** The passages of one place's own items, or of the text before the first place. */
function passagesOf(book: BookView, place: RegionEntry | undefined, query: string, wholeWord: boolean): Passage[] {
  const types = book.regionTypes.types;
  const { items, owners } = placeItems(book, place?.block.id);
  const placeId = place ? placeIdOf(place) : null;
  const path = place ? placePath(place, types) : null;
  const passages: Passage[] = [];
  items.forEach((item, k) => {
    if (owners[k]?.block.id !== place?.block.id || item.type === "sceneBreak") return;
    const source = (item.type === "heading" ? headingText(item) : itemText(item)).normalize("NFC");
    const occurrences = findOccurrences(normalizeForSearch(source), query, wholeWord);
    if (occurrences.length === 0) return;
    const snippet = makeSnippet(source, occurrences[0]!);
    passages.push({
      placeId,
      path,
      paragraph: k,
      occurrences: occurrences.length,
      snippet: item.type === "dialogue" && snippet.atStart ? `\u2014 ${snippet.text}` : snippet.text,
      ...(item.type === "heading" ? { kind: "title" as const } : {}),
    });
  });
  return passages;
}

/** Every passage of the book that holds the query: the text before the first place, then place by place. */
export function collectPassages(book: BookView, query: string, wholeWord: boolean): Passage[] {
  const regions = regionsOf(book.engine);
  const types = book.regionTypes.types;
  const preamble = regions ? regions.preamble.blocks : book.engine.children;
  const passages: Passage[] = [];
  if (preamble.some((block) => blockHolds(block, query)))
    passages.push(...passagesOf(book, undefined, query, wholeWord));
  for (const place of regions?.list ?? []) {
    const titleLine = foldText(`${placeName(place, types)} ${placeNumber(place, types)} ${place.title}`);
    if (titleLine.includes(query) || place.ownBlocks.some((block) => blockHolds(block, query))) {
      passages.push(...passagesOf(book, place, query, wholeWord));
    }
  }
  return passages;
}

export function searchBook(book: BookView, query: string, wholeWord: boolean, offset: number): string {
  const normalized = normalizeQuery(query);
  if (normalized.length < 2) throw new ToolError(SHORT_QUERY);
  const passages = collectPassages(book, normalized, wholeWord);
  const page = passages.slice(offset, offset + PAGE_SIZE);
  const after = offset + page.length;
  const rest = passages.length - after;
  return toolJson({
    query,
    matches: passages.reduce((sum, passage) => sum + passage.occurrences, 0),
    paragraphs: passages.length,
    offset,
    shown: page.length,
    passages: page,
    ...(rest > 0
      ? { next: `${rest} more paragraphs: call search again with the same query and wholeWord, and offset=${after}.` }
      : {}),
  });
}
