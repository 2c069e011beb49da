// The inline Markdown reader: one left-to-right scan of a line's text into inline nodes (text,
// code, breaks, delimiter runs, links, images), then the pairing of delimiter runs into emphasis,
// then runs with marks. It reads back what the inline writer (markdown.ts) writes.
import { checkAddress } from "./links";
import { delimiterFlanking } from "./markdown";
import type { Attributes, Run } from "./text-utils";

/** Normalised link label → destination. */
export type LinkReferences = ReadonlyMap<string, string>;

type DelimiterChar = "*" | "_" | "~" | "u";

interface Delimiter {
  kind: "delimiter";
  char: DelimiterChar;
  length: number;
  initial: number;
  canOpen: boolean;
  canClose: boolean;
}

type InlineNode =
  | { kind: "text"; text: string; bracket?: true }
  | { kind: "code"; text: string }
  | { kind: "break" }
  | Delimiter
  | { kind: "emphasis"; mark: string; children: InlineNode[] }
  | { kind: "link" | "image"; href: string; children: InlineNode[] };

interface Bracket {
  /** The bracket's own text node. */
  node: InlineNode;
  image: boolean;
  active: boolean;
  /** Where the link text starts in the source. */
  textStart: number;
}

/** A piece of a line: runs, or one image that stands on its own. */
export type InlineSegment = { kind: "runs"; runs: Run[] } | { kind: "image"; alt: string; ref: string };

const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
const isSpaceOrTab = (char: string | undefined) => char === " " || char === "\t";
const isWhite = (char: string | undefined) => char !== undefined && /\s/u.test(char);

/** Trimmed, inner white space collapsed, lower-cased: how labels are compared. */
export function normalizeLabel(label: string): string {
  return label.trim().replace(/\s+/gu, " ").toLowerCase();
}

/** Backslash escapes of ASCII punctuation resolved. */
export function unescapePunctuation(text: string): string {
  return text.replace(/\\([!-/:-@[-`{-~])/g, "$1");
}

const SCHEME_AUTOLINK = /^<([a-zA-Z][a-zA-Z0-9+.-]{1,31}:[^\s<>]*)>/;
const EMAIL_AUTOLINK =
  /^<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)>/;
const UNDERLINE_TAG = /^<(\/?)u>/i;
const EXTENDED_START = /^(?:https?:\/\/[\p{L}\p{N}]|www\.[\p{L}\p{N}])/iu;
const EXTENDED_BODY = /^[^\s<]*/u;
const TRAILING_PUNCTUATION = new Set(["?", "!", ".", ",", ":", ";", "*", "_", "~", "'", '"']);
const ENTITY_END = /&[a-zA-Z0-9]+;$/;

const count = (text: string, char: string) => text.split(char).length - 1;

/** An extended autolink's address with its trailing punctuation taken off. */
function trimAutolink(address: string): string {
  let out = address;
  for (let changed = true; changed && out !== "";) {
    changed = false;
    const last = out[out.length - 1]!;
    if (last === ";" && ENTITY_END.test(out)) {
      out = out.replace(ENTITY_END, "");
      changed = true;
    } else if (TRAILING_PUNCTUATION.has(last)) {
      out = out.slice(0, -1);
      changed = true;
    } else if (last === ")" && count(out, ")") > count(out, "(")) {
      out = out.slice(0, -1);
      changed = true;
    }
  }
  return out;
}

/** Reads a link title in quotes or parentheses from `at`; the index after it, or -1. */
function skipTitle(text: string, at: number): number {
  const open = text[at];
  const close = open === "(" ? ")" : open;
  if (open !== '"' && open !== "'" && open !== "(") return -1;
  for (let i = at + 1; i < text.length; i++) {
    if (text[i] === "\\") i++;
    else if (text[i] === close) return i + 1;
    else if (open === "(" && text[i] === "(") return -1;
  }
  return -1;
}

const skipWhite = (text: string, at: number) => {
  while (at < text.length && isWhite(text[at])) at++;
  return at;
};

/** An inline target "(destination title)" from `at` (the "("); the destination and the index after it. */
function inlineTarget(text: string, at: number): { href: string; end: number } | undefined {
  let i = skipWhite(text, at + 1);
  let href: string;
  if (text[i] === "<") {
    let j = i + 1;
    for (; j < text.length && text[j] !== ">"; j++) {
      if (text[j] === "\n" || text[j] === "<") return undefined;
      if (text[j] === "\\") j++;
    }
    if (j >= text.length) return undefined;
    href = unescapePunctuation(text.slice(i + 1, j));
    i = j + 1;
  } else {
    let depth = 0;
    const start = i;
    for (; i < text.length; i++) {
      const char = text[i]!;
      if (char === "\\" && i + 1 < text.length && ASCII_PUNCTUATION.test(text[i + 1]!)) {
        i++;
        continue;
      }
      if (isWhite(char) || /\p{Cc}/u.test(char)) break;
      if (char === "(") depth++;
      else if (char === ")") {
        if (depth === 0) break;
        depth--;
      }
    }
    if (depth !== 0) return undefined;
    href = unescapePunctuation(text.slice(start, i));
  }
  const afterDestination = i;
  i = skipWhite(text, i);
  if (i > afterDestination && i < text.length && text[i] !== ")") {
    const end = skipTitle(text, i);
    if (end < 0) return undefined;
    i = skipWhite(text, end);
  }
  return text[i] === ")" ? { href, end: i + 1 } : undefined;
}

/** The target of a reference link after "]" at `at`: "[label]", "[]" or nothing. */
function referenceTarget(
  text: string,
  at: number,
  linkText: string,
  references: LinkReferences,
): { href: string; end: number } | undefined {
  if (references.size === 0 || linkText.trim() === "") return undefined;
  if (text[at] === "[") {
    let j = at + 1;
    for (; j < text.length && j - at <= 1001 && text[j] !== "]"; j++) {
      if (text[j] === "[") return undefined;
      if (text[j] === "\\") j++;
    }
    if (text[j] !== "]" || j - at - 1 > 1000) return undefined;
    const label = text.slice(at + 1, j);
    const href = references.get(normalizeLabel(label.trim() === "" ? linkText : label));
    return href === undefined ? undefined : { href, end: j + 1 };
  }
  const href = references.get(normalizeLabel(linkText));
  return href === undefined ? undefined : { href, end: at };
}

function linkTarget(text: string, at: number, linkText: string, references: LinkReferences) {
  return (text[at] === "(" ? inlineTarget(text, at) : undefined) ?? referenceTarget(text, at, linkText, references);
}

class Scanner {
  readonly nodes: InlineNode[] = [];
  private readonly brackets: Bracket[] = [];
  private at = 0;

  constructor(
    private readonly text: string,
    private readonly references: LinkReferences,
  ) {}

  private literal(text: string): void {
    const last = this.nodes.at(-1);
    if (last?.kind === "text" && !last.bracket) last.text += text;
    else this.nodes.push({ kind: "text", text });
  }

  private skipSpacesFrom(at: number): number {
    while (isSpaceOrTab(this.text[at])) at++;
    return at;
  }

  private lineBreak(after: number): void {
    this.nodes.push({ kind: "break" });
    this.at = this.skipSpacesFrom(after);
  }

  scan(): InlineNode[] {
    const text = this.text;
    while (this.at < text.length) {
      const char = text[this.at]!;
      if (char === "\n") {
        const last = this.nodes.at(-1);
        if (last?.kind === "text") last.text = last.text.replace(/ +$/, "");
        this.lineBreak(this.at + 1);
      } else if (char === "\\") this.backslash();
      else if (char === "`") this.codeSpan();
      else if (char === "*" || char === "_" || char === "~") this.delimiterRun(char);
      else if (char === "[" || (char === "!" && text[this.at + 1] === "[")) this.openBracket(char === "!");
      else if (char === "]") this.closeBracket();
      else if (char === "<") this.angle();
      else if (!this.extendedAutolink()) {
        this.literal(char);
        this.at++;
      }
    }
    return resolveEmphasis(this.nodes);
  }

  private backslash(): void {
    const next = this.text[this.at + 1];
    if (next === "\n") this.lineBreak(this.at + 2);
    else if (next !== undefined && ASCII_PUNCTUATION.test(next)) {
      this.literal(next);
      this.at += 2;
    } else {
      this.literal("\\");
      this.at++;
    }
  }

  private codeSpan(): void {
    const text = this.text;
    let end = this.at;
    while (text[end] === "`") end++;
    const length = end - this.at;
    for (let search = end; search < text.length;) {
      const open = text.indexOf("`", search);
      if (open < 0) break;
      let close = open;
      while (text[close] === "`") close++;
      if (close - open === length) {
        let code = text.slice(end, open).replace(/\n/g, " ");
        if (code.length > 2 && code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "")
          code = code.slice(1, -1);
        this.nodes.push({ kind: "code", text: code });
        this.at = close;
        return;
      }
      search = close;
    }
    this.literal(text.slice(this.at, end));
    this.at = end;
  }

  private delimiterRun(char: "*" | "_" | "~"): void {
    const text = this.text;
    let end = this.at;
    while (text[end] === char) end++;
    const length = end - this.at;
    if (char === "~" && length !== 2) {
      this.literal(text.slice(this.at, end));
      this.at = end;
      return;
    }
    const { canOpen, canClose } = delimiterFlanking(char, text[this.at - 1], text[end]);
    this.nodes.push({ kind: "delimiter", char, length, initial: length, canOpen, canClose });
    this.at = end;
  }

  private openBracket(image: boolean): void {
    const node: InlineNode = { kind: "text", text: image ? "![" : "[", bracket: true };
    this.nodes.push(node);
    this.at += image ? 2 : 1;
    this.brackets.push({ node, image, active: true, textStart: this.at });
  }

  private closeBracket(): void {
    const bracket = this.brackets.pop();
    const target = bracket?.active
      ? linkTarget(this.text, this.at + 1, this.text.slice(bracket.textStart, this.at), this.references)
      : undefined;
    if (!bracket || !target) {
      this.literal("]");
      this.at++;
      return;
    }
    const index = this.nodes.indexOf(bracket.node);
    const children = resolveEmphasis(this.nodes.splice(index + 1));
    this.nodes[index] = { kind: bracket.image ? "image" : "link", href: target.href, children };
    if (!bracket.image) for (const earlier of this.brackets) if (!earlier.image) earlier.active = false;
    this.at = target.end;
  }

  private angle(): void {
    const rest = this.text.slice(this.at);
    const scheme = SCHEME_AUTOLINK.exec(rest);
    if (scheme) {
      const address = scheme[1]!;
      if (checkAddress(address, "link") !== undefined)
        this.nodes.push({ kind: "link", href: address, children: [{ kind: "text", text: address }] });
      else this.literal(scheme[0]);
      this.at += scheme[0].length;
      return;
    }
    const email = EMAIL_AUTOLINK.exec(rest);
    if (email) {
      this.nodes.push({ kind: "link", href: `mailto:${email[1]!}`, children: [{ kind: "text", text: email[1]! }] });
      this.at += email[0].length;
      return;
    }
    const tag = UNDERLINE_TAG.exec(rest);
    if (tag) {
      const closing = tag[1] === "/";
      this.nodes.push({ kind: "delimiter", char: "u", length: 1, initial: 1, canOpen: !closing, canClose: closing });
      this.at += tag[0].length;
      return;
    }
    this.literal("<");
    this.at++;
  }

  private extendedAutolink(): boolean {
    const text = this.text;
    const before = text[this.at - 1];
    if (!/[hHwW]/.test(text[this.at]!)) return false;
    if (before !== undefined && !isWhite(before) && !"*_~(".includes(before)) return false;
    const rest = text.slice(this.at);
    if (!EXTENDED_START.test(rest)) return false;
    let address = EXTENDED_BODY.exec(rest)![0];
    if (this.brackets.length > 0 && address.includes("]")) address = address.slice(0, address.indexOf("]"));
    address = trimAutolink(address);
    if (!EXTENDED_START.test(address)) return false;
    const href = /^www\./i.test(address) ? `http://${address}` : address;
    this.nodes.push({ kind: "link", href, children: [{ kind: "text", text: address }] });
    this.at += address.length;
    return true;
  }
}

const MARKS: Readonly<Record<DelimiterChar, (uses: number) => string>> = {
  "*": (uses) => (uses === 2 ? "bold" : "italic"),
  _: (uses) => (uses === 2 ? "bold" : "italic"),
  "~": () => "strikethrough",
  u: () => "underline",
};

function pairs(opener: Delimiter, closer: Delimiter): boolean {
  if (opener.char === "~") return opener.length === 2 && closer.length === 2;
  if (opener.char === "u") return true;
  const either = (opener.canOpen && opener.canClose) || (closer.canOpen && closer.canClose);
  const sum = opener.initial + closer.initial;
  return !(either && sum % 3 === 0 && !(opener.initial % 3 === 0 && closer.initial % 3 === 0));
}

/** Pairs delimiter runs into emphasis nodes, left to right, over one level of nodes. */
function resolveEmphasis(nodes: InlineNode[]): InlineNode[] {
  for (let i = 0; i < nodes.length;) {
    const closer = nodes[i]!;
    if (closer.kind !== "delimiter" || !closer.canClose || closer.length === 0) {
      i++;
      continue;
    }
    let found = -1;
    for (let j = i - 1; j >= 0; j--) {
      const opener = nodes[j]!;
      if (
        opener.kind === "delimiter" &&
        opener.canOpen &&
        opener.length > 0 &&
        opener.char === closer.char &&
        pairs(opener, closer)
      ) {
        found = j;
        break;
      }
    }
    if (found < 0) {
      i++;
      continue;
    }
    const opener = nodes[found] as Delimiter;
    const uses = closer.char === "~" ? 2 : closer.char === "u" ? 1 : opener.length >= 2 && closer.length >= 2 ? 2 : 1;
    opener.length -= uses;
    closer.length -= uses;
    const emphasis: InlineNode = {
      kind: "emphasis",
      mark: MARKS[closer.char](uses),
      children: nodes.slice(found + 1, i),
    };
    const kept = [...(opener.length > 0 ? [opener] : []), emphasis, ...(closer.length > 0 ? [closer] : [])];
    nodes.splice(found, i - found + 1, ...kept);
    i = found + (opener.length > 0 ? 2 : 1);
  }
  return nodes;
}

function delimiterText(node: Delimiter): string {
  if (node.char === "u") return node.length === 0 ? "" : node.canOpen ? "<u>" : "</u>";
  return node.char.repeat(node.length);
}

/** The plain text of nodes, as an image's alternative text. */
function plainText(nodes: readonly InlineNode[]): string {
  return nodes
    .map((node) => {
      switch (node.kind) {
        case "text":
        case "code":
          return node.text;
        case "break":
          return " ";
        case "delimiter":
          return node.char === "u" ? "" : delimiterText(node);
        default:
          return plainText(node.children);
      }
    })
    .join("");
}

type Piece = { kind: "run"; run: Run } | { kind: "image"; alt: string; ref: string; marks: Attributes };

function withMarks(text: string, marks: Attributes): Run {
  return Object.keys(marks).length > 0 ? { insert: text, attributes: { ...marks } } : { insert: text };
}

function collectPieces(nodes: readonly InlineNode[], marks: Attributes, inLink: boolean, out: Piece[]): void {
  for (const node of nodes) {
    switch (node.kind) {
      case "text":
        out.push({ kind: "run", run: withMarks(node.text, marks) });
        break;
      case "code":
        out.push({ kind: "run", run: withMarks(node.text, { ...marks, code: true }) });
        break;
      case "break":
        out.push({ kind: "run", run: withMarks("\n", marks) });
        break;
      case "delimiter":
        out.push({ kind: "run", run: withMarks(delimiterText(node), marks) });
        break;
      case "emphasis":
        collectPieces(node.children, { ...marks, [node.mark]: true }, inLink, out);
        break;
      case "link": {
        const href = inLink ? undefined : checkAddress(node.href, "link");
        collectPieces(
          node.children,
          href === undefined ? marks : { ...marks, link: href },
          inLink || href !== undefined,
          out,
        );
        break;
      }
      case "image": {
        const alt = plainText(node.children);
        const ref = checkAddress(node.href, "media");
        out.push(ref === undefined ? { kind: "run", run: withMarks(alt, marks) } : { kind: "image", alt, ref, marks });
        break;
      }
    }
  }
}

const sameAttributes = (a: Run, b: Run) => JSON.stringify(a.attributes ?? {}) === JSON.stringify(b.attributes ?? {});

/** Adjacent runs with the same attributes merged, empty runs dropped. */
function mergeRuns(runs: readonly Run[]): Run[] {
  const out: Run[] = [];
  for (const run of runs) {
    if (run.insert === "") continue;
    const last = out.at(-1);
    if (last && typeof last.insert === "string" && typeof run.insert === "string" && sameAttributes(last, run))
      last.insert += run.insert;
    else out.push({ ...run });
  }
  return out;
}

function pieces(text: string, references: LinkReferences): Piece[] {
  const out: Piece[] = [];
  collectPieces(new Scanner(text, references).scan(), {}, false, out);
  return out;
}

/** A text's runs, every image replaced by its alternative text with the marks around it. */
export function parseInlineMarkdown(text: string, references: LinkReferences = new Map()): Run[] {
  return mergeRuns(
    pieces(text, references).map((piece) => (piece.kind === "run" ? piece.run : withMarks(piece.alt, piece.marks))),
  );
}

/** A text's runs split at every image: runs, an image, runs, … (empty run segments left out). */
export function parseInlineMarkdownSegments(text: string, references: LinkReferences = new Map()): InlineSegment[] {
  const segments: InlineSegment[] = [];
  let runs: Run[] = [];
  const flush = () => {
    const merged = mergeRuns(runs);
    if (merged.length > 0) segments.push({ kind: "runs", runs: merged });
    runs = [];
  };
  for (const piece of pieces(text, references)) {
    if (piece.kind === "run") runs.push(piece.run);
    else {
      flush();
      segments.push({ kind: "image", alt: piece.alt, ref: piece.ref });
    }
  }
  flush();
  return segments;
}
