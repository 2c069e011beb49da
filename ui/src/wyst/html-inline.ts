// The inline level of the HTML reader: an element's content as runs with marks. Tags and styles
// give the marks, white space collapses as a browser draws it (kept inside `pre` and under
// preserving `white-space`), and block-level elements inside break the text into lines.
import { styleDeclarations } from "./blocks/list/html";
import { checkAddress } from "./links";
import type { Attributes, Run } from "./text-utils";

/** The hosts of the search engine's redirect page, whose `/url` links are read as their target. */
export const REDIRECT_HOSTS: readonly string[] = ["google.com", "www.google.com"];

const HIDDEN_TAGS = new Set([
  "script",
  "style",
  "noscript",
  "iframe",
  "template",
  "head",
  "title",
  "meta",
  "link",
  "base",
  "colgroup",
  "col",
  "object",
  "embed",
  "applet",
  "svg",
  "math",
  "frame",
  "frameset",
  "canvas",
  "audio",
]);
/** Media and embedded objects: never text. */
export const MEDIA_TAGS = new Set([
  "object",
  "embed",
  "applet",
  "template",
  "svg",
  "math",
  "frame",
  "frameset",
  "canvas",
  "audio",
  "video",
  "img",
]);
/** The list and table structure elements. */
export const STRUCTURE_TAGS = new Set([
  "ul",
  "ol",
  "li",
  "dl",
  "dt",
  "dd",
  "table",
  "thead",
  "tbody",
  "tfoot",
  "tr",
  "td",
  "th",
  "caption",
]);
const LEFT_OUT = new Set([
  "ul",
  "ol",
  "li",
  "table",
  "thead",
  "tbody",
  "tfoot",
  "tr",
  "td",
  "th",
  "script",
  "style",
  "noscript",
  "iframe",
  ...MEDIA_TAGS,
]);
const BLOCK_LEVEL = new Set([
  "p",
  "div",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "blockquote",
  "section",
  "article",
  "aside",
  "header",
  "footer",
  "main",
  "nav",
  "figure",
  "figcaption",
  "address",
  "dd",
  "dt",
  "dl",
  "fieldset",
  "form",
  "center",
  "details",
  "summary",
  "hr",
  "pre",
]);
const TAG_MARKS: Readonly<Record<string, string>> = {
  strong: "bold",
  b: "bold",
  em: "italic",
  i: "italic",
  u: "underline",
  code: "code",
  s: "strikethrough",
  del: "strikethrough",
  strike: "strikethrough",
};
const OFFICE_PREFIXES = new Set(["o", "v", "w"]);
const PRESERVING = new Set(["pre", "pre-wrap", "break-spaces"]);
const NBSP = "\u00a0";

export const tagOf = (element: Element) => element.localName.toLowerCase();

/** Whether the element is hidden from a reader: scripts and metadata, office markup, hidden by style or attribute. */
export function isHidden(element: Element): boolean {
  const tag = tagOf(element);
  if (HIDDEN_TAGS.has(tag) || tag === "xml") return true;
  const colon = tag.indexOf(":");
  if (colon > 0 && OFFICE_PREFIXES.has(tag.slice(0, colon))) return true;
  if (element.hasAttribute("hidden")) return true;
  if (!element.hasAttribute("style")) return false;
  const style = styleDeclarations(element);
  return (
    (style.get("mso-list") ?? "").startsWith("ignore") ||
    style.get("mso-hide") === "all" ||
    style.get("display") === "none" ||
    style.get("visibility") === "hidden"
  );
}

/** The address a link mark carries: a redirect page's target, else the address itself, when it is safe. */
export function usableLink(href: string | null, redirectHosts: readonly string[] = REDIRECT_HOSTS): string | undefined {
  if (href === null) return undefined;
  try {
    const url = new URL(href);
    if (
      (url.protocol === "http:" || url.protocol === "https:") &&
      redirectHosts.includes(url.hostname.toLowerCase()) &&
      url.pathname === "/url"
    ) {
      const target = url.searchParams.get("q") ?? url.searchParams.get("url");
      return target !== null && /^(?:https?|mailto|tel):/i.test(target) ? checkAddress(target, "link") : undefined;
    }
  } catch {
    // Not an absolute address: checked as it stands.
  }
  return checkAddress(href, "link");
}

function fontWeight(value: string): boolean | undefined {
  if (value === "bold" || value === "bolder") return value === "bold" ? true : undefined;
  if (value === "normal" || value === "lighter") return false;
  const number = Number(value);
  return value !== "" && Number.isFinite(number) ? number >= 600 : undefined;
}

const set = (marks: Attributes, name: string, on: boolean | undefined) => {
  if (on === true) marks[name] = true;
  else if (on === false) delete marks[name];
};

/** The marks inside an element: its parent's, with its tag's and its style's. */
function elementMarks(element: Element, outer: Attributes, redirectHosts: readonly string[]): Attributes {
  const marks = { ...outer };
  const tag = tagOf(element);
  if (TAG_MARKS[tag]) marks[TAG_MARKS[tag]] = true;
  if (tag === "a") {
    const href = usableLink(element.getAttribute("href"), redirectHosts);
    if (href !== undefined) marks.link = href;
  }
  if (!element.hasAttribute("style")) return marks;
  const style = styleDeclarations(element);
  set(marks, "bold", fontWeight(style.get("font-weight") ?? ""));
  const fontStyle = style.get("font-style") ?? "";
  set(
    marks,
    "italic",
    fontStyle === "italic" || fontStyle.startsWith("oblique") ? true : fontStyle === "normal" ? false : undefined,
  );
  const decoration = style.get("text-decoration-line") ?? style.get("text-decoration") ?? "";
  if (decoration.includes("none")) {
    delete marks.underline;
    delete marks.strikethrough;
  }
  if (decoration.includes("underline") && marks.link === undefined) marks.underline = true;
  if (decoration.includes("line-through")) marks.strikethrough = true;
  return marks;
}

type Piece =
  | { kind: "char"; char: string; marks: Attributes; preserve: boolean; verbatim: boolean }
  | { kind: "break"; marks: Attributes }
  | { kind: "boundary" };

interface Walk {
  marks: Attributes;
  preserve: boolean;
  verbatim: boolean;
}

function whiteSpaceOf(element: Element, inherited: boolean): boolean {
  if (tagOf(element) === "pre") return true;
  if (!element.hasAttribute("style")) return inherited;
  const value = styleDeclarations(element).get("white-space");
  return value === undefined ? inherited : PRESERVING.has(value);
}

function collect(node: Node, walk: Walk, redirectHosts: readonly string[], out: Piece[]): void {
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      let text = child.textContent ?? "";
      const lone =
        text === NBSP &&
        !walk.verbatim &&
        node.nodeType === Node.ELEMENT_NODE &&
        tagOf(node as Element) === "span" &&
        node.childNodes.length === 1;
      if (lone) text = " ";
      for (const char of text)
        out.push({ kind: "char", char, marks: walk.marks, preserve: walk.preserve, verbatim: walk.verbatim });
      continue;
    }
    if (child.nodeType !== Node.ELEMENT_NODE) continue;
    const element = child as Element;
    const tag = tagOf(element);
    if (tag === "br") {
      out.push({ kind: "break", marks: walk.marks });
      continue;
    }
    if (LEFT_OUT.has(tag) || isHidden(element)) continue;
    const inner: Walk = {
      marks: elementMarks(element, walk.marks, redirectHosts),
      preserve: whiteSpaceOf(element, walk.preserve),
      verbatim: walk.verbatim || tag === "pre",
    };
    const block = BLOCK_LEVEL.has(tag);
    if (block) out.push({ kind: "boundary" });
    collect(element, inner, redirectHosts, out);
    if (block) out.push({ kind: "boundary" });
  }
}

const SPACE_LIKE = new Set([" ", "\t", "\r", "\f", NBSP]);
const WHITE = new Set([" ", "\t", "\n", "\r", "\f"]);

/** A no-break space at an edge, by a line break or by another space becomes an ordinary one. */
function settleNoBreakSpaces(pieces: Piece[]): void {
  const loose = (piece: Piece | undefined) => !piece || piece.kind !== "char" || SPACE_LIKE.has(piece.char);
  pieces.forEach((piece, i) => {
    if (
      piece.kind === "char" &&
      piece.char === NBSP &&
      !piece.verbatim &&
      (loose(pieces[i - 1]) || loose(pieces[i + 1]))
    )
      piece.char = " ";
  });
}

interface Character {
  char: string;
  marks: Attributes;
  collapsible?: true;
  boundary?: true;
}

function collapse(pieces: readonly Piece[], keepEdges: boolean): Character[] {
  const out: Character[] = [];
  const dropTrailingSpaces = () => {
    while (out.at(-1)?.collapsible) out.pop();
  };
  for (const piece of pieces) {
    if (piece.kind === "boundary") {
      dropTrailingSpaces();
      if (out.length > 0 && out.at(-1)!.char !== "\n") out.push({ char: "\n", marks: {}, boundary: true });
    } else if (piece.kind === "break") out.push({ char: "\n", marks: piece.marks });
    else if (WHITE.has(piece.char) && !piece.preserve) {
      const last = out.at(-1);
      if ((last === undefined && !keepEdges) || last?.collapsible || last?.char === "\n") continue;
      out.push({ char: " ", marks: piece.marks, collapsible: true });
    } else out.push({ char: piece.char, marks: piece.marks });
  }
  while (out.at(-1)?.boundary || (out.at(-1)?.collapsible && !keepEdges)) out.pop();
  return out;
}

const sameMarks = (a: Attributes, b: Attributes) => JSON.stringify(a) === JSON.stringify(b);

/** The inline runs of an element; `keepEdges` keeps its leading and trailing spaces. */
export function parseHtmlInline(
  element: Element,
  options: { keepEdges?: boolean; redirectHosts?: readonly string[] } = {},
): Run[] {
  const pieces: Piece[] = [];
  const preserve = whiteSpaceOf(element, false);
  const verbatim = tagOf(element) === "pre";
  collect(
    element,
    { marks: elementMarks(element, {}, options.redirectHosts ?? REDIRECT_HOSTS), preserve, verbatim },
    options.redirectHosts ?? REDIRECT_HOSTS,
    pieces,
  );
  settleNoBreakSpaces(pieces);
  const runs: Run[] = [];
  let marks: Attributes | undefined;
  for (const { char, marks: own } of collapse(pieces, options.keepEdges === true)) {
    const last = runs.at(-1);
    if (last && marks && sameMarks(marks, own)) last.insert += char;
    else {
      runs.push(Object.keys(own).length > 0 ? { insert: char, attributes: { ...own } } : { insert: char });
      marks = own;
    }
  }
  return runs;
}
