// Small text utilities of the text blocks: word and grapheme ranges for moving and deleting,
// run lists (normalising, the mark at an offset) and the mark-edge rule after typing.

import { segmenterFor } from "./words";

export type Attributes = Record<string, unknown>;

/** One run of a text container: a string (or an embedded object, one position) and its marks. */
export interface Run {
  insert: string | object;
  attributes?: Attributes;
}

export interface MarkChange {
  start: number;
  end: number;
  name: string;
  /** None removes the mark. */
  value: unknown;
}

type TokenKind = "break" | "space" | "word" | "punct" | "other";
interface Token {
  kind: TokenKind;
  start: number;
  end: number;
}

let graphemeSegmenter: Intl.Segmenter | undefined | null = null;

function graphemes(): Intl.Segmenter | undefined {
  if (graphemeSegmenter === null) {
    graphemeSegmenter =
      typeof Intl !== "undefined" && typeof Intl.Segmenter === "function"
        ? new Intl.Segmenter(undefined, { granularity: "grapheme" })
        : undefined;
  }
  return graphemeSegmenter;
}

const PUNCT_ONLY = /^\p{P}+$/u;
const LETTER = /\p{L}/u;
const FALLBACK_TOKEN = /(\n)|([^\S\n]+)|([\p{L}\p{N}\p{M}_]+)|(\p{P}+)|([\s\S])/gu;

function segmentTokens(text: string, segmenter: Intl.Segmenter): Token[] {
  const tokens: Token[] = [];
  for (const { segment, index, isWordLike } of segmenter.segment(text)) {
    if (isWordLike) {
      tokens.push(...splitDottedWord(segment, index));
    } else if (segment === "\n") {
      tokens.push({ kind: "break", start: index, end: index + 1 });
    } else if (/^\s+$/.test(segment)) {
      // A run of white space may hold line feeds: each is a break of its own.
      let at = index;
      for (const piece of segment.split(/(\n)/)) {
        if (piece !== "") tokens.push({ kind: piece === "\n" ? "break" : "space", start: at, end: at + piece.length });
        at += piece.length;
      }
    } else {
      tokens.push({ kind: PUNCT_ONLY.test(segment) ? "punct" : "other", start: index, end: index + segment.length });
    }
  }
  return tokens;
}

/** Cuts a word-like segment at each "." followed by a letter and preceded by one of two letters. */
function splitDottedWord(segment: string, base: number): Token[] {
  const tokens: Token[] = [];
  let start = 0;
  for (let i = 0; i < segment.length; i++) {
    if (segment[i] !== ".") continue;
    const after = segment[i + 1] ?? "";
    const before = segment.slice(Math.max(0, i - 2), i);
    if (!LETTER.test(after) || !LETTER.test(before)) continue;
    if (i > start) tokens.push({ kind: "word", start: base + start, end: base + i });
    tokens.push({ kind: "punct", start: base + i, end: base + i + 1 });
    start = i + 1;
  }
  if (start < segment.length) tokens.push({ kind: "word", start: base + start, end: base + segment.length });
  return tokens;
}

function fallbackTokens(text: string): Token[] {
  const tokens: Token[] = [];
  for (const match of text.matchAll(FALLBACK_TOKEN)) {
    const kind: TokenKind = match[1] ? "break" : match[2] ? "space" : match[3] ? "word" : match[4] ? "punct" : "other";
    tokens.push({ kind, start: match.index, end: match.index + match[0].length });
  }
  return tokens;
}

/** The text cut into tokens for word moves; neighbouring punctuation or spaces are joined. */
function tokensOf(text: string, lang: string | undefined): Token[] {
  const segmenter = segmenterFor(lang);
  const raw = segmenter ? segmentTokens(text, segmenter) : fallbackTokens(text);
  const joined: Token[] = [];
  for (const token of raw) {
    const last = joined[joined.length - 1];
    if (last && last.kind === token.kind && (token.kind === "punct" || token.kind === "space")) last.end = token.end;
    else joined.push({ ...token });
  }
  return joined;
}

const isSpace = (token: Token | undefined) => token?.kind === "space";

/** The span to move over or delete by word from the offset. */
export function wordRange(
  text: string,
  offset: number,
  direction: "backward" | "forward",
  options: { platform?: "mac" | "other"; language?: string } = {},
): { from: number; to: number } {
  if ((direction === "backward" && offset <= 0) || (direction === "forward" && offset >= text.length)) {
    return { from: offset, to: offset };
  }
  const tokens = tokensOf(text, options.language);
  if (direction === "backward") {
    const index = tokens.findIndex((token) => token.start < offset && offset <= token.end);
    const token = tokens[index]!;
    const before = tokens[index - 1];
    const from = isSpace(token) && before && before.kind !== "break" ? before.start : token.start;
    return { from, to: offset };
  }
  const index = tokens.findIndex((token) => token.start <= offset && offset < token.end);
  const token = tokens[index]!;
  const next = tokens[index + 1];
  const extend =
    next !== undefined &&
    next.kind !== "break" &&
    (options.platform === "mac" ? isSpace(token) : !isSpace(token) && token.kind !== "break" && isSpace(next));
  return { from: offset, to: extend ? next.end : token.end };
}

function isSurrogatePair(text: string, index: number): boolean {
  const high = text.charCodeAt(index);
  const low = text.charCodeAt(index + 1);
  return high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff;
}

/** The length, in code units, from the index to the end of its grapheme cluster. */
export function graphemeAfter(text: string, index: number): number {
  if (index < 0 || index >= text.length) return 0;
  const segmenter = graphemes();
  if (!segmenter) return isSurrogatePair(text, index) ? 2 : 1;
  const segment = segmenter.segment(text).containing(index);
  return segment ? segment.index + segment.segment.length - index : 0;
}

/** The length, in code units, from the start of the cluster before the index to the index. */
export function graphemeBefore(text: string, index: number): number {
  if (index <= 0 || index > text.length) return 0;
  const segmenter = graphemes();
  if (!segmenter) return index >= 2 && isSurrogatePair(text, index - 2) ? 2 : 1;
  const segment = segmenter.segment(text).containing(index - 1);
  return segment ? index - segment.index : 0;
}

function cleanAttributes(attributes: Attributes | undefined): Attributes | undefined {
  if (!attributes) return undefined;
  const kept = Object.entries(attributes).filter(
    ([, value]) => value !== false && value !== null && value !== undefined,
  );
  return kept.length > 0 ? Object.fromEntries(kept) : undefined;
}

function sameMarks(a: Attributes | undefined, b: Attributes | undefined): boolean {
  return deepEqual(a ?? {}, b ?? {});
}

function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  return keysA.every((key) => deepEqual((a as Attributes)[key], (b as Attributes)[key]));
}

function isNormal(delta: readonly Run[]): boolean {
  for (let i = 0; i < delta.length; i++) {
    const run = delta[i]!;
    if (run.insert === "") return false;
    if (run.attributes) {
      const values = Object.values(run.attributes);
      if (values.length === 0 || values.some((value) => value === false || value === null)) return false;
    }
    const previous = delta[i - 1];
    if (
      previous &&
      typeof previous.insert === "string" &&
      typeof run.insert === "string" &&
      sameMarks(previous.attributes, run.attributes)
    ) {
      return false;
    }
  }
  return true;
}

/** Drops empty runs and false marks and joins neighbours with equal marks; a normal list comes back as is. */
export function normalizeRuns(delta: readonly Run[]): readonly Run[] {
  if (isNormal(delta)) return delta;
  const result: Run[] = [];
  for (const run of delta) {
    if (run.insert === "") continue;
    const attributes = cleanAttributes(run.attributes);
    const last = result[result.length - 1];
    if (
      last &&
      typeof last.insert === "string" &&
      typeof run.insert === "string" &&
      sameMarks(last.attributes, attributes)
    ) {
      last.insert += run.insert;
      continue;
    }
    result.push(attributes ? { insert: run.insert, attributes } : { insert: run.insert });
  }
  return result;
}

/** The runs of a plain text. */
export function runsOf(text: string): Run[] {
  return text === "" ? [] : [{ insert: text }];
}

const runLength = (run: Run) => (typeof run.insert === "string" ? run.insert.length : 1);

/** The marks of the character at the offset (none beyond the end). */
function marksAt(delta: readonly Run[], offset: number): Attributes | undefined {
  if (offset < 0) return undefined;
  let at = 0;
  for (const run of delta) {
    const length = runLength(run);
    if (offset < at + length) return run.attributes ?? {};
    at += length;
  }
  return undefined;
}

/** The mark's value shared by the characters before and at the offset, or none. */
export function markAt(delta: readonly Run[], offset: number, mark: string): unknown {
  const before = marksAt(delta, offset - 1)?.[mark];
  const after = marksAt(delta, offset)?.[mark];
  return before !== undefined && before !== null && before !== false && deepEqual(before, after) ? before : undefined;
}

/**
 * The mark changes that make text inserted between `from` and `to` take exactly the marks that
 * both its neighbours share (marks in `skip` are left alone); `base` is the offset of the delta's
 * first character, `length` the whole text's length.
 */
export function settleMarkEdges(
  delta: readonly Run[],
  base: number,
  from: number,
  to: number,
  length: number,
  skip: ReadonlySet<string> | readonly string[] = [],
): MarkChange[] {
  if (!delta.some((run) => run.attributes && Object.keys(run.attributes).length > 0)) return [];
  const skipped = new Set(skip);
  const before = marksAt(delta, from - 1 - base) ?? {};
  const after = to < length ? (marksAt(delta, to - base) ?? {}) : {};
  const changes: MarkChange[] = [];
  let at = base;
  for (const run of delta) {
    const runStart = at;
    const runEnd = at + runLength(run);
    at = runEnd;
    const start = Math.max(runStart, from);
    const end = Math.min(runEnd, to);
    if (start >= end) continue;
    const own = run.attributes ?? {};
    for (const name of new Set([...Object.keys(own), ...Object.keys(before)])) {
      if (skipped.has(name)) continue;
      const value = before[name];
      const shared = value !== undefined && value !== null && value !== false && deepEqual(value, after[name]);
      if (shared) {
        if (!deepEqual(own[name], value)) changes.push({ start, end, name, value });
      } else if (own[name] !== undefined && own[name] !== null && own[name] !== false) {
        changes.push({ start, end, name, value: undefined });
      }
    }
  }
  return changes;
}
