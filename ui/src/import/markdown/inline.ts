// The inline reading of a Markdown text: escapes, emphasis by the CommonMark delimiter rules,
// links and wiki links reduced to their text, images and footnote references dropped.

import { appendText, type ReadRun } from "../record";

type DelimiterChar = "*" | "_";

interface Delimiter {
  kind: "delimiter";
  char: DelimiterChar;
  left: number;
  initial: number;
  canOpen: boolean;
  canClose: boolean;
}

interface EmphasisNode {
  kind: "node";
  strong: boolean;
  children: Token[];
}

type Token = string | Delimiter | EmphasisNode;

const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
const isSpace = (char: string | undefined): boolean => char === undefined || /\s/u.test(char);
const isPunctuation = (char: string | undefined): boolean => char !== undefined && /[\p{P}\p{S}]/u.test(char);

/**
 * The searches that the reading of one text repeats from later and later places: each remembers
 * its last answer, which stands for every start up to it, so that a text of many openers is
 * scanned once rather than once per opener.
 */
class Lookahead {
  private from = -1;
  private found = -1;

  constructor(private readonly search: (from: number) => number) {}

  /** The search's answer from `from`, which is never before an earlier call's. */
  at(from: number): number {
    if (from < this.from || (this.found >= 0 && from > this.found) || this.from < 0) {
      this.from = from;
      this.found = this.search(from);
    }
    return this.found;
  }
}

/** The index of the first `close` at or after `from` that no backslash escapes; -1 when none, or when `stopAt` comes first. */
function unescapedIndex(text: string, from: number, close: string, stopAt?: string): number {
  for (let at = from; at < text.length; at++) {
    const char = text[at];
    if (char === "\\") at++;
    else if (char === close) return at;
    else if (char === stopAt) return -1;
  }
  return -1;
}

/** The first index at or after `from` whose character ends a footnote label: "]" or white space. */
function labelEnd(text: string, from: number): number {
  for (let at = from; at < text.length; at++) if (text[at] === "]" || /\s/u.test(text[at]!)) return at;
  return -1;
}

/** The searches of one text. A link target's ")" is searched from just after "(", never after a backslash, so escapes read alike from any such start. */
class Scanner {
  readonly wikiClose: Lookahead;
  readonly labelEnd: Lookahead;
  readonly targetEnd: Lookahead;

  constructor(readonly text: string) {
    this.wikiClose = new Lookahead((from) => text.indexOf("]]", from));
    this.labelEnd = new Lookahead((from) => labelEnd(text, from));
    this.targetEnd = new Lookahead((from) => unescapedIndex(text, from, ")"));
  }

  /** The end (after ")") of a bracketed text followed by "(target)" opening at `open`, or null. */
  bracketedEnd(open: number): { textEnd: number; end: number } | null {
    // The text stops at the next "[": what each opener scans is its own.
    const textEnd = unescapedIndex(this.text, open + 1, "]", "[");
    if (textEnd < 0 || this.text[textEnd + 1] !== "(") return null;
    const targetEnd = this.targetEnd.at(textEnd + 2);
    return targetEnd < 0 ? null : { textEnd, end: targetEnd + 1 };
  }

  /** The label of a footnote reference "[^label]" opening at `open`, or null. */
  footnoteLabel(open: number): string | null {
    if (this.text[open + 1] !== "^") return null;
    const end = this.labelEnd.at(open + 2);
    return end > open + 2 && this.text[end] === "]" ? this.text.slice(open + 2, end) : null;
  }
}

/** The delimiter run text[start, end) of the span text[from, to): the span's ends count as white space. */
function delimiter(text: string, start: number, end: number, from: number, to: number): Delimiter {
  const char = text[start] as DelimiterChar;
  const before = start > from ? text[start - 1] : undefined;
  const after = end < to ? text[end] : undefined;
  const leftFlanking = !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
  const rightFlanking = !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
  const count = end - start;
  return {
    kind: "delimiter",
    char,
    left: count,
    initial: count,
    canOpen: char === "*" ? leftFlanking : leftFlanking && (!rightFlanking || isPunctuation(before)),
    canClose: char === "*" ? rightFlanking : rightFlanking && (!leftFlanking || isPunctuation(after)),
  };
}

function tokenize(scanner: Scanner, from: number, to: number, footnotes: Set<string>, tokens: Token[]): void {
  const text = scanner.text;
  let pending = "";
  const flush = () => {
    if (pending) tokens.push(pending);
    pending = "";
  };
  let at = from;
  while (at < to) {
    const char = text[at]!;
    if (char === "\\" && at + 1 < to && ASCII_PUNCTUATION.test(text[at + 1]!)) {
      pending += text[at + 1];
      at += 2;
      continue;
    }
    if (char === "*" || char === "_") {
      let end = at;
      while (end < to && text[end] === char) end++;
      flush();
      tokens.push(delimiter(text, at, end, from, to));
      at = end;
      continue;
    }
    if (char === "!" && text[at + 1] === "[") {
      const image = scanner.bracketedEnd(at + 1);
      if (image && image.end <= to) {
        at = image.end;
        continue;
      }
    }
    if (char === "[") {
      if (text[at + 1] === "[") {
        const close = scanner.wikiClose.at(at + 2);
        if (close >= 0 && close + 2 <= to) {
          const target = text.slice(at + 2, close);
          pending += target.slice(target.lastIndexOf("|") + 1);
          at = close + 2;
          continue;
        }
      }
      const label = scanner.footnoteLabel(at);
      if (label !== null && at + label.length + 3 <= to) {
        footnotes.add(label);
        at += label.length + 3;
        continue;
      }
      const link = scanner.bracketedEnd(at);
      if (link && link.end <= to) {
        flush();
        tokenize(scanner, at + 1, link.textEnd, footnotes, tokens);
        at = link.end;
        continue;
      }
    }
    pending += char;
    at++;
  }
  flush();
}

/** Whether the rule of three keeps this opener and closer apart. */
const ruleOfThree = (opener: Delimiter, closer: Delimiter): boolean =>
  (opener.canClose || closer.canOpen) &&
  (opener.initial + closer.initial) % 3 === 0 &&
  !(opener.initial % 3 === 0 && closer.initial % 3 === 0);

/** A token in the doubly linked list that emphasis is resolved on; a delimiter that can still open or close is also in the stack of delimiters, in text order. */
interface Item {
  token: Token;
  prev: Item | null;
  next: Item | null;
  order: number;
  below: DelimiterItem | null;
  above: DelimiterItem | null;
}

interface DelimiterItem extends Item {
  token: Delimiter;
}

function unstack(item: DelimiterItem): void {
  if (item.below) item.below.above = item.above;
  if (item.above) item.above.below = item.below;
}

/** Wraps the items strictly between `opener` and `closer` into one emphasis item. */
function wrap(opener: Item, closer: Item, strong: boolean): void {
  const children: Token[] = [];
  for (let at = opener.next; at && at !== closer; at = at.next) children.push(at.token);
  const token: EmphasisNode = { kind: "node", strong, children };
  const node: Item = { token, prev: opener, next: closer, order: -1, below: null, above: null };
  opener.next = node;
  closer.prev = node;
}

/**
 * The CommonMark processing of emphasis: each closer looks down the delimiter stack for its
 * opener, no lower than where an earlier closer of its kind found none, and the delimiters
 * between a pair leave the stack; so every delimiter is passed over a bounded number of times.
 */
function resolveEmphasis(tokens: Token[]): Token[] {
  const head: Item = { token: "", prev: null, next: null, order: -1, below: null, above: null };
  let last = head;
  let top: DelimiterItem | null = null;
  let first: DelimiterItem | null = null;
  for (let order = 0; order < tokens.length; order++) {
    const token = tokens[order]!;
    const item: Item = { token, prev: last, next: null, order, below: null, above: null };
    last.next = item;
    last = item;
    if (typeof token !== "object" || token.kind !== "delimiter") continue;
    const delimiterItem = item as DelimiterItem;
    delimiterItem.below = top;
    if (top) top.above = delimiterItem;
    else first = delimiterItem;
    top = delimiterItem;
  }
  const floors = new Map<string, number>();
  let current: DelimiterItem | null = first;
  while (current) {
    const closer: Delimiter = current.token;
    if (!closer.canClose) {
      current = current.above;
      continue;
    }
    const kind = `${closer.char}${closer.canOpen ? 1 : 0}${closer.initial % 3}`;
    const floor = floors.get(kind) ?? -1;
    let opener = current.below;
    while (opener && opener.order > floor) {
      const candidate = opener.token;
      if (candidate.char === closer.char && candidate.canOpen && !ruleOfThree(candidate, closer)) break;
      opener = opener.below;
    }
    if (opener && opener.order > floor) {
      const used = opener.token.left >= 2 && closer.left >= 2 ? 2 : 1;
      opener.token.left -= used;
      closer.left -= used;
      wrap(opener, current, used === 2);
      opener.above = current;
      current.below = opener;
      if (opener.token.left === 0) unstack(opener);
      if (closer.left === 0) {
        unstack(current);
        current = current.above;
      }
      // A closer with some left is looked at again.
      continue;
    }
    floors.set(kind, current.below?.order ?? -1);
    const next: DelimiterItem | null = current.above;
    if (!closer.canOpen) unstack(current);
    current = next;
  }
  const resolved: Token[] = [];
  for (let at = head.next; at; at = at.next) resolved.push(at.token);
  return resolved;
}

/** Writes the tokens in order; emphasis nested however deep is walked with a stack of its own. */
function writeRuns(tokens: Token[], runs: ReadRun[]): void {
  const open: { tokens: Token[]; at: number; italic: boolean; bold: boolean }[] = [
    { tokens, at: 0, italic: false, bold: false },
  ];
  while (open.length > 0) {
    const level = open.at(-1)!;
    const token = level.tokens[level.at++];
    if (token === undefined) {
      open.pop();
      continue;
    }
    const format = { italic: level.italic || undefined, bold: level.bold || undefined };
    if (typeof token === "string") appendText(runs, token, format);
    else if (token.kind === "node")
      open.push({
        tokens: token.children,
        at: 0,
        italic: level.italic || !token.strong,
        bold: level.bold || token.strong,
      });
    else if (token.left > 0) appendText(runs, token.char.repeat(token.left), format);
  }
}

/** The runs of a Markdown text; the labels of its footnote references are added to `footnotes`. */
export function readInline(text: string, footnotes: Set<string>): ReadRun[] {
  const tokens: Token[] = [];
  tokenize(new Scanner(text), 0, text.length, footnotes, tokens);
  const runs: ReadRun[] = [];
  writeRuns(resolveEmphasis(tokens), runs);
  return runs;
}
