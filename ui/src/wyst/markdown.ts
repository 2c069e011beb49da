// The inline Markdown writer every text block uses: runs with marks become emphasis, code spans
// and links, with every character a reader would take for syntax escaped. The delimiter flanking
// rule is the one the Markdown reader shares, so that what is written reads back the same.
import { checkAddress } from "./links";
import type { Run } from "./text-utils";

/** The marks written with delimiters, outermost first. */
const DELIMITED = [
  { mark: "underline", open: "<u>", close: "</u>" },
  { mark: "strikethrough", open: "~~", close: "~~" },
  { mark: "bold", open: "**", close: "**" },
  { mark: "italic", open: "*", close: "*" },
] as const;
type Delimited = (typeof DELIMITED)[number];

type Token =
  | { kind: "open"; delimiter: Delimited }
  | { kind: "close"; delimiter: Delimited }
  | { kind: "text"; text: string }
  | { kind: "code"; code: string };

export interface MarkdownOptions {
  /** Line feeds as bare line feeds instead of hard breaks. */
  rawBreaks?: boolean;
}

const WORD = /[\p{L}\p{N}_]/u;
const BLANK = /\s/u;
const isWord = (char: string | undefined) => char !== undefined && WORD.test(char);
const isBlank = (char: string | undefined) => char === undefined || char === "" || BLANK.test(char);
const truthy = (value: unknown) => value !== undefined && value !== null && value !== false;

/** Whether a delimiter between two characters may open or close emphasis. */
export function delimiterFlanking(
  delimiter: string,
  before: string | undefined,
  after: string | undefined,
): { canOpen: boolean; canClose: boolean } {
  if (delimiter === "_") {
    return { canOpen: !isBlank(after) && !isWord(before), canClose: !isBlank(before) && !isWord(after) };
  }
  return { canOpen: !isBlank(after), canClose: !isBlank(before) };
}

// What follows a "<" that a reader would take for markup or an autolink.
const ANGLE_SYNTAX = [
  /^<\/?(?:u>|(?:details|summary)(?![\p{L}\p{N}]))/iu,
  /^<[a-z][a-z0-9+.-]{1,31}:[^\s<>]*>/i,
  /^<[a-z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*>/i,
];

function escapesChar(text: string, index: number, before: string | undefined, after: string | undefined): boolean {
  const char = text[index]!;
  switch (char) {
    case "\\":
    case "*":
    case "`":
    case "[":
    case "]":
      return true;
    case "_":
      return !(isWord(before) && isWord(after));
    case "~":
      return before === "~" || after === "~";
    case "<": {
      const rest = text.slice(index);
      return ANGLE_SYNTAX.some((pattern) => pattern.test(rest));
    }
    default:
      return false;
  }
}

/** Escapes a text for Markdown; `before` and `after` are the characters written around it. */
export function escapeMarkdownText(text: string, before?: string, after?: string): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const previous = i > 0 ? text[i - 1] : before;
    const next = i + 1 < text.length ? text[i + 1] : after;
    out += (escapesChar(text, i, previous, next) ? "\\" : "") + text[i];
  }
  return out;
}

const HEADING_START = /^([ \t]*)(#{1,6}(?:\s|$)|>|[-+]\s|-{2,}(?:\s|$))/;
const ORDERED_START = /^([ \t]*\d+)([.)]\s)/;

/** Escapes what would make a line read as a heading, quote, list item or rule. */
export function escapeLineStart(line: string): string {
  const ordered = ORDERED_START.exec(line);
  if (ordered) return `${ordered[1]}\\${line.slice(ordered[1]!.length)}`;
  const block = HEADING_START.exec(line);
  return block ? `${block[1]}\\${line.slice(block[1]!.length)}` : line;
}

/** A code span fenced by the fewest backticks that the code does not hold as a run. */
export function codeSpan(code: string): string {
  const runs = new Set((code.match(/`+/g) ?? []).map((run) => run.length));
  let fence = 1;
  while (runs.has(fence)) fence++;
  const ticks = "`".repeat(fence);
  const pad =
    code.startsWith("`") ||
    code.endsWith("`") ||
    (code.length > 1 && code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "");
  return pad ? `${ticks} ${code} ${ticks}` : `${ticks}${code}${ticks}`;
}

function balancedParentheses(value: string): boolean {
  let depth = 0;
  for (const char of value) {
    if (char === "(") depth++;
    else if (char === ")" && --depth < 0) return false;
  }
  return depth === 0;
}

/** A link destination: bare with its backslashes doubled, or between angle brackets. */
export function linkDestination(href: string): string {
  const bare = href !== "" && balancedParentheses(href) && !/[\s<>\p{Cc}]/u.test(href);
  return bare ? href.replace(/\\/g, "\\\\") : `<${href.replace(/[<>\\]/g, "\\$&")}>`;
}

function delimitersOf(run: Run): Delimited[] {
  return DELIMITED.filter((delimiter) => truthy(run.attributes?.[delimiter.mark]));
}

/** The tokens of a group of runs: the open marks kept while the next run starts with them. */
function groupTokens(runs: readonly (Run & { insert: string })[]): Token[] {
  const tokens: Token[] = [];
  let open: Delimited[] = [];
  const closeFrom = (keep: number) => {
    while (open.length > keep) tokens.push({ kind: "close", delimiter: open.pop()! });
  };
  for (const run of runs) {
    if (truthy(run.attributes?.code)) {
      closeFrom(0);
      tokens.push({ kind: "code", code: run.insert });
      continue;
    }
    const wanted = delimitersOf(run);
    let shared = 0;
    while (shared < open.length && shared < wanted.length && open[shared] === wanted[shared]) shared++;
    closeFrom(shared);
    for (const delimiter of wanted.slice(shared)) {
      open.push(delimiter);
      tokens.push({ kind: "open", delimiter });
    }
    tokens.push({ kind: "text", text: run.insert });
  }
  closeFrom(0);
  return tokens;
}

/** White space right inside delimiters moves outside them, where it cannot stop them flanking. */
function moveSpacesOut(tokens: Token[]): Token[] {
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i]!;
    if (token.kind !== "text") {
      out.push(token);
      continue;
    }
    let text = token.text;
    if (out.at(-1)?.kind === "open") {
      const leading = /^\s*/u.exec(text)![0];
      if (leading !== "") {
        let at = out.length;
        while (at > 0 && out[at - 1]!.kind === "open") at--;
        out.splice(at, 0, { kind: "text", text: leading });
        text = text.slice(leading.length);
      }
    }
    let trailing = "";
    if (tokens[i + 1]?.kind === "close") {
      trailing = /\s*$/u.exec(text)![0];
      text = text.slice(0, text.length - trailing.length);
    }
    out.push({ kind: "text", text });
    if (trailing !== "") {
      let at = i + 1;
      while (tokens[at]?.kind === "close") out.push(tokens[at++]!);
      out.push({ kind: "text", text: trailing });
      i = at - 1;
    }
  }
  return out;
}

/** Drops empty texts and delimiter pairs that would enclose nothing. */
function dropEmpty(tokens: Token[]): Token[] {
  let out = tokens.filter((token) => token.kind !== "text" || token.text !== "");
  for (let changed = true; changed;) {
    changed = false;
    for (let i = 0; i + 1 < out.length; i++) {
      const [a, b] = [out[i]!, out[i + 1]!];
      if (a.kind === "open" && b.kind === "close" && a.delimiter === b.delimiter) {
        out = [...out.slice(0, i), ...out.slice(i + 2)];
        changed = true;
        break;
      }
    }
  }
  return out;
}

function written(token: Token): string {
  if (token.kind === "text") return token.text;
  if (token.kind === "code") return "`";
  return token.kind === "open" ? token.delimiter.open : token.delimiter.close;
}

/** The character a token writes at its edge, seen by the escaping of the text beside it. */
function edgeOf(token: Token | undefined, edge: "first" | "last"): string | undefined {
  if (!token) return undefined;
  const text = written(token);
  return edge === "first" ? text[0] : text[text.length - 1];
}

function writeTokens(tokens: readonly Token[], options: MarkdownOptions): string {
  const lineBreak = options.rawBreaks ? "\n" : "\\\n";
  return tokens
    .map((token, i) => {
      switch (token.kind) {
        case "open":
          return token.delimiter.open;
        case "close":
          return token.delimiter.close;
        case "code":
          return codeSpan(token.code);
        case "text":
          return escapeMarkdownText(token.text, edgeOf(tokens[i - 1], "last"), edgeOf(tokens[i + 1], "first"))
            .split("\n")
            .map((line, index) => (index === 0 ? line : escapeLineStart(line)))
            .join(lineBreak);
      }
    })
    .join("");
}

/** The runs as inline Markdown. */
export function runsToMarkdown(runs: readonly Run[] | undefined, options: MarkdownOptions = {}): string {
  const texts = (runs ?? []).filter(
    (run): run is Run & { insert: string } => typeof run.insert === "string" && run.insert !== "",
  );
  const groups: { link: string | undefined; runs: (Run & { insert: string })[] }[] = [];
  for (const run of texts) {
    const link = checkAddress(run.attributes?.link, "link");
    const last = groups.at(-1);
    if (last && last.link === link) last.runs.push(run);
    else groups.push({ link, runs: [run] });
  }
  const written = groups
    .map(({ link, runs: group }) => {
      const text = writeTokens(dropEmpty(moveSpacesOut(groupTokens(group))), options);
      return link === undefined ? text : `[${text}](${linkDestination(link)})`;
    })
    .join("");
  return escapeLineStart(written);
}
