// The styling that word processors put on the clipboard: declaration lists (inline `style`
// attributes and `style` elements) reduced to what a manuscript keeps.

import type { Alignment } from "../record";

/** What a list of declarations sets; a key is present only when a declaration set it. */
export interface Declarations {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  align?: Alignment;
  pre?: boolean;
  pageBreak?: boolean;
  tabs?: number;
  hidden?: boolean;
}

/** Declaration sets by selector key: "p." (a type), ".MsoTitle" (a class), "p.MsoNormal" (both). */
export type StyleRules = Map<string, Declarations>;

const ALIGNMENTS: Record<string, Alignment> = {
  left: "left",
  center: "center",
  right: "right",
  justify: "justify",
  "-webkit-center": "center",
};

const PAGE_BREAKS = new Set(["always", "page", "left", "right"]);
const PRE = new Set(["pre", "pre-wrap", "break-spaces"]);

export const alignmentOf = (value: string): Alignment | undefined => ALIGNMENTS[value.trim().toLowerCase()];

const hasWord = (value: string, word: string) => new RegExp(`\\b${word}\\b`).test(value);

function declare(set: Declarations, property: string, value: string): void {
  switch (property) {
    case "font-weight":
      if (value === "bold" || value === "bolder") set.bold = true;
      else if (value === "normal" || value === "lighter") set.bold = false;
      else if (/^\d+$/.test(value)) set.bold = Number(value) >= 600;
      break;
    case "font-style":
      if (value === "italic" || value === "oblique") set.italic = true;
      else if (value === "normal") set.italic = false;
      break;
    case "font":
      if (hasWord(value, "italic") || hasWord(value, "oblique")) set.italic = true;
      if (hasWord(value, "bold")) set.bold = true;
      break;
    case "text-decoration":
    case "text-decoration-line":
      if (value.includes("underline")) set.underline = true;
      else if (value.includes("none")) set.underline = false;
      break;
    case "text-align": {
      const align = alignmentOf(value);
      if (align) set.align = align;
      break;
    }
    case "white-space":
      set.pre = PRE.has(value);
      break;
    case "page-break-before":
    case "break-before":
      if (PAGE_BREAKS.has(value)) set.pageBreak = true;
      break;
    case "mso-tab-count": {
      const count = Number.parseInt(value, 10);
      set.tabs = Number.isNaN(count) ? 1 : Math.max(1, count);
      break;
    }
    case "display":
      if (value === "none") set.hidden = true;
      break;
    case "mso-hide":
      if (value === "all") set.hidden = true;
      break;
  }
}

export function readDeclarations(list: string): Declarations {
  const set: Declarations = {};
  for (const declaration of list.split(";")) {
    const colon = declaration.indexOf(":");
    if (colon < 0) continue;
    const property = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration
      .slice(colon + 1)
      .toLowerCase()
      .replaceAll("!important", "")
      .trim();
    declare(set, property, value);
  }
  return set;
}

const SELECTOR_KEY = /^(?:([a-z][a-z0-9]*)|\.([\w-]+)|([a-z][a-z0-9]*)\.([\w-]+))$/i;

function selectorKey(selector: string): string | null {
  const match = SELECTOR_KEY.exec(selector.trim());
  if (!match) return null;
  if (match[1]) return `${match[1].toLowerCase()}.`;
  if (match[2]) return `.${match[2]}`;
  return `${match[3]!.toLowerCase()}.${match[4]}`;
}

/** The rules of every `style` element of the document, later blocks winning. */
export function readStyleRules(doc: Document): StyleRules {
  const rules: StyleRules = new Map();
  for (const element of Array.from(doc.querySelectorAll("style"))) {
    const sheet = (element.textContent ?? "")
      .replace(/\/\*[\s\S]*?\*\//g, "")
      .replaceAll("<!--", "")
      .replaceAll("-->", "");
    for (const block of sheet.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
      const set = readDeclarations(block[2]!);
      if (Object.keys(set).length === 0) continue;
      for (const selector of block[1]!.split(",")) {
        const key = selectorKey(selector);
        if (key) rules.set(key, { ...rules.get(key), ...set });
      }
    }
  }
  return rules;
}

/** The rules that apply to an element: its type's, then each class's and type-and-class's. */
export function rulesFor(element: Element, rules: StyleRules): Declarations {
  const tag = element.tagName.toLowerCase();
  let set: Declarations = { ...rules.get(`${tag}.`) };
  for (const name of Array.from(element.classList))
    set = { ...set, ...rules.get(`.${name}`), ...rules.get(`${tag}.${name}`) };
  return set;
}
