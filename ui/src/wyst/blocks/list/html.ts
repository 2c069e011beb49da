// Lists in HTML: the writer, the rules the HTML reader matches, and the readers of `ul`/`ol`/`li`,
// of the flat lists some editors put on the clipboard (levels in `aria-level` or in directly
// nested lists) and of word-processor list paragraphs (levels in an `mso-list` style).
import type { HtmlRule, ReaderContext } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import { runsToHtml } from "../../html";
import type { Run } from "../../text-utils";
import { LIST, LIST_ITEM, listKind, listProps, validStart, type ListKind } from "./kinds";

/** What the HTML reader hands the list readers (the reader fills in the rest). */
export interface HtmlListContext extends ReaderContext {
  /** An element's inline content as runs. */
  parseInline?: (element: Element) => Run[];
  /** An element read as a block: its first item. */
  parseBlock?: (element: Element) => FragmentItem | undefined;
  /** The items of all of an element's element children. */
  parseChildren?: (element: Element) => FragmentItem[];
}

// ---- writing

/** A list as `ol` or `ul` around its items. */
export function listHtml(item: FragmentItem): string {
  const kind = listKind(item.props?.listType);
  const start = validStart(kind, item.props?.start);
  const tag = kind === "ordered" ? "ol" : "ul";
  const attributes = `${kind === "todo" ? ' class="contains-task-list"' : ""}${start !== undefined ? ` start="${start}"` : ""}`;
  const items = (item.children ?? []).map((child) => (child.type === LIST_ITEM ? itemHtml(child) : "")).join("");
  return `<${tag}${attributes}>${items}</${tag}>`;
}

/** An item as `li`: a disabled checkbox when it has `checked`, its inline HTML, its sub-lists. */
export function itemHtml(item: FragmentItem): string {
  const checked = item.props?.checked;
  const box = typeof checked === "boolean" ? `<input type="checkbox" disabled${checked ? " checked" : ""}> ` : "";
  const children = (item.children ?? []).map((child) => (child.type === LIST ? listHtml(child) : "")).join("");
  return `<li>${box}${runsToHtml(item.delta)}${children}</li>`;
}

// ---- style declarations

/** An element's style as lower-cased names and values, "!important" removed. */
export function styleDeclarations(element: Element): Map<string, string> {
  const declarations = new Map<string, string>();
  const style = element.getAttribute("style") ?? "";
  let depth = 0;
  let quote = "";
  let current = "";
  const flush = () => {
    const colon = current.indexOf(":");
    if (colon > 0) {
      const name = current.slice(0, colon).trim().toLowerCase();
      const value = current
        .slice(colon + 1)
        .replace(/!\s*important/i, "")
        .trim()
        .toLowerCase();
      if (name !== "") declarations.set(name, value);
    }
    current = "";
  };
  for (const char of style) {
    if (quote) {
      if (char === quote) quote = "";
    } else if (char === '"' || char === "'") quote = char;
    else if (char === "(") depth++;
    else if (char === ")") depth = Math.max(0, depth - 1);
    else if (char === ";" && depth === 0) {
      flush();
      continue;
    }
    current += char;
  }
  flush();
  return declarations;
}

// ---- word-processor list paragraphs

const MSO_LIST = /^l(\d+)\s+level(\d+)(?:\s+(lfo\d+))?/i;

/** A paragraph's list key and level from its `mso-list` style, when it is a list paragraph. */
export function wordListParagraph(element: Element): { key: string; level: number } | undefined {
  if (element.localName !== "p") return undefined;
  const value = styleDeclarations(element).get("mso-list");
  const match = value ? MSO_LIST.exec(value) : null;
  if (!match) return undefined;
  return { key: `l${match[1]}${match[3] ? ` ${match[3].toLowerCase()}` : ""}`, level: Number(match[2]) };
}

/** The hidden marker a word processor writes before a list paragraph's text ("1.", "a)", "·"). */
function wordMarker(element: Element): string {
  const hidden = [...element.querySelectorAll("[style]")].find(
    (node) => styleDeclarations(node).get("mso-list") === "ignore",
  );
  return (hidden?.textContent ?? "").replace(/[\s\u00a0]+/g, " ").trim();
}

// "N", "N.", "N)", "(N", "(N." or "(N)".
const NUMBER_MARKER = /^\(?(\d+)[.)]?$/;
const LETTER_MARKER = /^\(?\p{L}+[.)]$/u;

function markerKind(marker: string): { kind: ListKind; start?: number } {
  const number = NUMBER_MARKER.exec(marker);
  if (number) return { kind: "ordered", start: Number(number[1]) };
  if (LETTER_MARKER.test(marker) || (/^\p{L}$/u.test(marker) && marker !== "o" && marker !== "O"))
    return { kind: "ordered" };
  return { kind: "bullet" };
}

// ---- levels: word-processor paragraphs and flat lists

interface LeveledEntry {
  level: number;
  kind: ListKind;
  start?: number;
  item: FragmentItem;
}

interface OpenList {
  kind: ListKind;
  list: FragmentItem;
}

/** Nests leveled entries: a deeper entry opens a sub-list under the last item of the depth above. */
export function nestByLevel(entries: readonly LeveledEntry[]): FragmentItem | undefined {
  const first = entries[0];
  if (!first) return undefined;
  const top: FragmentItem = { type: LIST, partial: false, props: listProps(first.kind, first.start), children: [] };
  const open: OpenList[] = [{ kind: first.kind, list: top }];
  let depth = 0;
  for (const entry of entries) {
    depth = Math.max(0, Math.min(entry.level - first.level, depth + 1));
    if (depth > 0 && (!open[depth] || open[depth]!.kind !== entry.kind)) {
      const above = open[depth - 1]!.list.children!;
      const owner = above[above.length - 1]!;
      const list: FragmentItem = {
        type: LIST,
        partial: false,
        props: listProps(entry.kind, entry.start),
        children: [],
      };
      (owner.children ??= []).push(list);
      open[depth] = { kind: entry.kind, list };
    }
    open[depth]!.list.children!.push(entry.item);
    open.length = depth + 1;
  }
  markTodo(top);
  return top;
}

/** Every list one of whose items has `checked` becomes a to-do list, at every depth. */
function markTodo(list: FragmentItem): void {
  const items = list.children ?? [];
  if (items.some((item) => typeof item.props?.checked === "boolean")) list.props = { listType: "todo" };
  for (const item of items) for (const child of item.children ?? []) if (child.type === LIST) markTodo(child);
}

const ORDERED_STYLES =
  /^(decimal|lower-|upper-|armenian|georgian|hebrew|cjk-|hiragana|katakana|arabic-indic|persian|devanagari|bengali|gujarati|gurmukhi|kannada|khmer|lao|malayalam|myanmar|oriya|tamil|telugu|thai|tibetan)/;

const isListElement = (node: Node | null | undefined): node is Element =>
  node?.nodeType === 1 && ((node as Element).localName === "ul" || (node as Element).localName === "ol");

/** A list is flat when an `li` child carries `aria-level` or a list sits right inside it. */
export function isFlatList(element: Element): boolean {
  return [...element.children].some(
    (child) => (child.localName === "li" && child.hasAttribute("aria-level")) || isListElement(child),
  );
}

interface FlatEntry {
  li: Element;
  level: number;
  kind: ListKind;
  start?: number;
}

function flatEntries(list: Element, depth = 1): FlatEntry[] {
  const entries: FlatEntry[] = [];
  const own: ListKind = list.localName === "ol" ? "ordered" : "bullet";
  for (const child of list.children) {
    if (isListElement(child)) entries.push(...flatEntries(child, depth + 1));
    if (child.localName !== "li") continue;
    const aria = Number(child.getAttribute("aria-level"));
    const style = styleDeclarations(child).get("list-style-type");
    const kind: ListKind = !style || style === "none" ? own : ORDERED_STYLES.test(style) ? "ordered" : "bullet";
    const entry: FlatEntry = { li: child, level: Number.isFinite(aria) && aria > 0 ? aria : depth, kind };
    if (list.localName === "ol" && !entries.some((other) => other.li.parentElement === list)) {
      entry.start = validStart("ordered", list.getAttribute("start"));
    }
    entries.push(entry);
  }
  return entries;
}

// ---- siblings that belong to the same list

/** The following element siblings, passing over comments and white-space text; stops at other nodes. */
function* followingElements(element: Element): Generator<Element> {
  for (let node = element.nextSibling; node; node = node.nextSibling) {
    if (node.nodeType === 8) continue;
    if (node.nodeType === 3) {
      if ((node.textContent ?? "").trim() === "") continue;
      return;
    }
    if (node.nodeType === 1) yield node as Element;
    else return;
  }
}

/** The paragraphs of the same word-processor list, or the lists that continue a flat list. */
export function listHtmlSiblings(element: Element): Element[] {
  const siblings: Element[] = [];
  const paragraph = wordListParagraph(element);
  if (paragraph) {
    for (const next of followingElements(element)) {
      if (wordListParagraph(next)?.key !== paragraph.key) break;
      siblings.push(next);
    }
    return siblings;
  }
  if (!isListElement(element) || !isFlatList(element)) return siblings;
  const firstLevel = flatEntries(element)[0]?.level ?? 1;
  let previous = element;
  for (const next of followingElements(element)) {
    if (!isListElement(next) || !isFlatList(next)) break;
    const entries = flatEntries(next);
    const before = flatEntries(previous);
    const level = entries[0]?.level ?? 1;
    const endedDeeper = (before[before.length - 1]?.level ?? 1) > (before[0]?.level ?? 1);
    const continues =
      level > firstLevel ||
      (level === firstLevel && endedDeeper && next.localName === element.localName && !next.hasAttribute("start"));
    if (!continues) break;
    siblings.push(next);
    previous = next;
  }
  return siblings;
}

// ---- readers

export const LIST_HTML_RULES: readonly HtmlRule[] = [
  { selector: "ul.contains-task-list", props: { listType: "todo" }, priority: 10 },
  {
    selector: "p",
    props: { listType: "bullet" },
    priority: 20,
    filter: (element) => wordListParagraph(element) !== undefined,
  },
  { selector: "ul", props: { listType: "bullet" } },
  { selector: "ol", props: { listType: "ordered" } },
];

export const ITEM_HTML_RULES: readonly HtmlRule[] = [{ selector: "li" }];

const isItem = (item: FragmentItem | undefined): item is FragmentItem => item?.type === LIST_ITEM;

function hasText(runs: readonly Run[]): boolean {
  return runs.some((run) => typeof run.insert === "string" && run.insert.trim() !== "");
}

function wordParagraphs(paragraphs: readonly Element[], context: HtmlListContext): FragmentItem | undefined {
  const entries: LeveledEntry[] = [];
  paragraphs.forEach((paragraph, i) => {
    const runs = context.parseInline?.(paragraph) ?? [];
    if (!hasText(runs)) return;
    const { kind, start } = markerKind(wordMarker(paragraph));
    const level = wordListParagraph(paragraph)?.level ?? 1;
    entries.push({
      level,
      kind,
      start: i === 0 ? validStart(kind, start) : undefined,
      item: { type: LIST_ITEM, partial: false, props: {}, delta: runs },
    });
  });
  return nestByLevel(entries);
}

function flatLists(lists: readonly Element[], context: HtmlListContext): FragmentItem | undefined {
  const entries: LeveledEntry[] = [];
  for (const list of lists) {
    for (const entry of flatEntries(list)) {
      const item = context.parseBlock?.(entry.li);
      if (isItem(item)) entries.push({ level: entry.level, kind: entry.kind, start: entry.start, item });
    }
  }
  return nestByLevel(entries);
}

/** A list from a `ul`/`ol` (plain, to-do or flat) or from word-processor list paragraphs. */
export function listFromHtml(
  element: Element,
  context: ReaderContext = {},
  rule?: HtmlRule,
  siblings: readonly Element[] = [],
): FragmentItem | undefined {
  const options = context as HtmlListContext;
  if (wordListParagraph(element)) return wordParagraphs([element, ...siblings], options);
  if (siblings.length > 0 || isFlatList(element)) return flatLists([element, ...siblings], options);
  const children = options.parseChildren?.(element) ?? [];
  if (children.length === 0) return undefined;
  const given = listKind(rule?.props?.listType);
  const kind: ListKind = children.some((item) => typeof item.props?.checked === "boolean") ? "todo" : given;
  return { type: LIST, partial: false, props: listProps(kind, element.getAttribute("start")), children };
}

/** The checkbox that gives an item its state: a direct child, else in a direct paragraph, else anywhere inside but not in a nested item. */
function checkboxOf(li: Element): Element | undefined {
  const isBox = (node: Element) =>
    node.localName === "input" && node.getAttribute("type")?.toLowerCase() === "checkbox";
  const direct = [...li.children].find(isBox);
  if (direct) return direct;
  for (const child of li.children) {
    if (child.localName !== "p") continue;
    const inner = [...child.children].find(isBox);
    if (inner) return inner;
  }
  return [...li.querySelectorAll("input")].find((node) => isBox(node) && node.closest("li") === li);
}

/** An item from an `li`: its inline runs, its nested lists, and its checkbox or `aria-checked`. */
export function itemFromHtml(element: Element, context: ReaderContext = {}): FragmentItem {
  const options = context as HtmlListContext;
  const item: FragmentItem = {
    type: LIST_ITEM,
    partial: false,
    props: {},
    delta: options.parseInline?.(element) ?? [],
  };
  const box = checkboxOf(element);
  const aria = element.getAttribute("aria-checked");
  if (box) item.props = { checked: box.hasAttribute("checked") };
  else if (aria === "true" || aria === "false") item.props = { checked: aria === "true" };
  const children = [...element.children]
    .filter((child) => isListElement(child))
    .map((child) => options.parseBlock?.(child))
    .filter((child): child is FragmentItem => child !== undefined);
  if (children.length > 0) item.children = children;
  return item;
}
