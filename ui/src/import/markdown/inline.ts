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

/** The end (after ")") of a bracketed text followed by "(target)" opening at `open`, or -1. */
function bracketedEnd(text: string, open: number): { textEnd: number; end: number } | null {
  const textEnd = unescapedIndex(text, open + 1, "]", "[");
  if (textEnd < 0 || text[textEnd + 1] !== "(") return null;
  const targetEnd = unescapedIndex(text, textEnd + 2, ")");
  return targetEnd < 0 ? null : { textEnd, end: targetEnd + 1 };
}

function delimiter(text: string, start: number, end: number): Delimiter {
  const char = text[start] as DelimiterChar;
  const before = text[start - 1];
  const after = text[end];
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

function tokenize(text: string, footnotes: Set<string>): Token[] {
  const tokens: Token[] = [];
  let pending = "";
  const flush = () => {
    if (pending) tokens.push(pending);
    pending = "";
  };
  let at = 0;
  while (at < text.length) {
    const char = text[at]!;
    if (char === "\\" && at + 1 < text.length && ASCII_PUNCTUATION.test(text[at + 1]!)) {
      pending += text[at + 1];
      at += 2;
      continue;
    }
    if (char === "*" || char === "_") {
      let end = at;
      while (text[end] === char) end++;
      flush();
      tokens.push(delimiter(text, at, end));
      at = end;
      continue;
    }
    if (char === "!" && text[at + 1] === "[") {
      const image = bracketedEnd(text, at + 1);
      if (image) {
        at = image.end;
        continue;
      }
    }
    if (char === "[") {
      if (text[at + 1] === "[") {
        const close = text.indexOf("]]", at + 2);
        if (close >= 0) {
          const target = text.slice(at + 2, close);
          pending += target.slice(target.lastIndexOf("|") + 1);
          at = close + 2;
          continue;
        }
      }
      const reference = /^\[\^([^\]\s]+)\]/.exec(text.slice(at));
      if (reference) {
        footnotes.add(reference[1]!);
        at += reference[0].length;
        continue;
      }
      const link = bracketedEnd(text, at);
      if (link) {
        flush();
        tokens.push(...tokenize(text.slice(at + 1, link.textEnd), footnotes));
        at = link.end;
        continue;
      }
    }
    pending += char;
    at++;
  }
  flush();
  return tokens;
}

/** Whether the rule of three keeps this opener and closer apart. */
const ruleOfThree = (opener: Delimiter, closer: Delimiter): boolean =>
  (opener.canClose || closer.canOpen) &&
  (opener.initial + closer.initial) % 3 === 0 &&
  !(opener.initial % 3 === 0 && closer.initial % 3 === 0);

const isDelimiter = (token: Token | undefined): token is Delimiter => typeof token === "object" && token.kind === "delimiter";

/** The nearest earlier delimiter that can open this closer, or -1. */
function openerOf(tokens: Token[], closerAt: number, closer: Delimiter): number {
  for (let at = closerAt - 1; at >= 0; at--) {
    const candidate = tokens[at];
    if (!isDelimiter(candidate) || candidate.char !== closer.char || !candidate.canOpen || candidate.left === 0) continue;
    if (!ruleOfThree(candidate, closer)) return at;
  }
  return -1;
}

function resolveEmphasis(tokens: Token[]): Token[] {
  let closerAt = 0;
  while (closerAt < tokens.length) {
    const closer = tokens[closerAt];
    const openerAt = isDelimiter(closer) && closer.canClose && closer.left > 0 ? openerOf(tokens, closerAt, closer) : -1;
    if (openerAt < 0 || !isDelimiter(closer)) {
      closerAt++;
      continue;
    }
    const opener = tokens[openerAt] as Delimiter;
    const used = opener.left >= 2 && closer.left >= 2 ? 2 : 1;
    opener.left -= used;
    closer.left -= used;
    const node: EmphasisNode = { kind: "node", strong: used === 2, children: tokens.slice(openerAt + 1, closerAt) };
    tokens.splice(openerAt + 1, closerAt - openerAt - 1, node);
    // The closer now follows the node; it is looked at again with what it has left.
    closerAt = openerAt + 2;
  }
  return tokens;
}

function writeRuns(tokens: Token[], italic: boolean, bold: boolean, runs: ReadRun[]): void {
  for (const token of tokens) {
    if (typeof token === "string") appendText(runs, token, { italic: italic || undefined, bold: bold || undefined });
    else if (token.kind === "node") writeRuns(token.children, italic || !token.strong, bold || token.strong, runs);
    else if (token.left > 0)
      appendText(runs, token.char.repeat(token.left), { italic: italic || undefined, bold: bold || undefined });
  }
}

/** The runs of a Markdown text; the labels of its footnote references are added to `footnotes`. */
export function readInline(text: string, footnotes: Set<string>): ReadRun[] {
  const runs: ReadRun[] = [];
  writeRuns(resolveEmphasis(tokenize(text, footnotes)), false, false, runs);
  return runs;
}
