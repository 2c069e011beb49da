// Lists in Markdown: the writer (markers that keep adjacent lists apart, sub-lists indented by
// the marker's width, fenced code kept raw inside an item), the list-marker rule with the extent
// of a list, and the reader that builds nested lists from marker lines.
import type { MarkdownRule, ReaderContext } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import { runsToMarkdown } from "../../markdown";
import type { Run } from "../../text-utils";
import { LIST, LIST_ITEM, listKind, listProps, validStart, type ListKind } from "./kinds";

/** What the Markdown reader hands a list rule (the reader fills in the rest). */
export interface MarkdownListContext extends ReaderContext {
  /** Text to runs with marks and links. */
  parseInline?: (text: string) => Run[];
  /** Whether the line at the index interrupts a paragraph. */
  interrupts?: (lines: readonly string[], index: number) => boolean;
}

/** A block before a list among its siblings, as far as the writer needs it. */
export interface SiblingShape {
  type: string;
  props?: Record<string, unknown>;
}

// ---- writing

const family = (kind: ListKind) => (kind === "ordered" ? "ordered" : "other");

/** How many lists of the same family stand right before a list of that kind. */
export function runBefore(kind: ListKind, siblings: readonly SiblingShape[]): number {
  let run = 0;
  for (let i = siblings.length - 1; i >= 0; i--) {
    const sibling = siblings[i]!;
    if (sibling.type !== LIST || family(listKind(sibling.props?.listType)) !== family(kind)) break;
    run++;
  }
  return run;
}

export interface ItemPlace {
  kind: ListKind;
  /** The item's number in its list. */
  number: number;
  /** How many lists of the same family stand right before its list. */
  run: number;
  /** The indentation of its list, in spaces. */
  indent: number;
}

function marker({ kind, number, run }: ItemPlace, checked: unknown): string {
  const bullet = run % 2 === 0 ? "-" : "*";
  if (kind === "ordered") return `${number}${run % 2 === 0 ? "." : ")"}`;
  if (kind === "todo") return `${bullet} [${checked === true ? "x" : " "}]`;
  return bullet;
}

function markerWidth(kind: ListKind, number: number): number {
  return kind === "ordered" ? String(number).length + 2 : 2;
}

/** A list item of the fragment as Markdown lines, at an indentation. */
export function listMarkdown(item: FragmentItem, indent: number, siblings: readonly SiblingShape[]): string {
  const kind = listKind(item.props?.listType);
  const start = validStart(kind, item.props?.start) ?? 1;
  const run = runBefore(kind, siblings);
  return (item.children ?? [])
    .filter((child) => child.type === LIST_ITEM)
    .map((child, i) => itemAloneMarkdown(child, { kind, number: start + i, run, indent }))
    .join("\n");
}

/** One item and its sub-lists as Markdown lines, at its place in its list. */
export function itemAloneMarkdown(item: FragmentItem, place: ItemPlace): string {
  const continuation = place.indent + markerWidth(place.kind, place.number);
  const first = `${" ".repeat(place.indent)}${marker(place, item.props?.checked)} ${itemText(item.delta ?? [], continuation)}`;
  const sublists = (item.children ?? []).filter((child) => child.type === LIST);
  const lines = sublists.map((list, i) => listMarkdown(list, continuation, sublists.slice(0, i)));
  return [first, ...lines].filter((line) => line !== "").join("\n");
}

const BACKTICK_FENCE = /^[ \t]*(`{3,})(?!.*`)/;
const TILDE_FENCE = /^[ \t]*(~{3,})/;

/** Where a fence opens on a line: its character and length. */
function fenceOpening(line: string): { char: string; length: number } | undefined {
  const match = BACKTICK_FENCE.exec(line) ?? TILDE_FENCE.exec(line);
  return match ? { char: match[1]![0]!, length: match[1]!.length } : undefined;
}

function closesFence(line: string, fence: { char: string; length: number }): boolean {
  const trimmed = line.trim();
  return trimmed.length >= fence.length && [...trimmed].every((char) => char === fence.char);
}

/** The fenced regions of an item's lines, [open, close] line indexes; none when a fence stays open or touches an empty line. */
function fencedRegions(lines: readonly string[]): [number, number][] | undefined {
  const regions: [number, number][] = [];
  for (let i = 1; i < lines.length; i++) {
    const fence = fenceOpening(lines[i]!);
    if (!fence) continue;
    let close = i + 1;
    while (close < lines.length && !closesFence(lines[close]!, fence)) close++;
    if (close >= lines.length) return undefined;
    if (lines[i - 1] === "" || lines[close + 1] === "") return undefined;
    regions.push([i, close]);
    i = close;
  }
  return regions;
}

function sliceRuns(runs: readonly Run[], from: number, to: number): Run[] {
  const out: Run[] = [];
  let at = 0;
  for (const run of runs) {
    if (typeof run.insert !== "string") continue;
    const end = at + run.insert.length;
    const start = Math.max(from, at);
    const stop = Math.min(to, end);
    if (start < stop) out.push({ ...run, insert: run.insert.slice(start - at, stop - at) });
    at = end;
  }
  return out;
}

/** An item's text: inline Markdown, with fenced code copied raw at the continuation indentation. */
function itemText(runs: readonly Run[], continuation: number): string {
  const plain = runs.map((run) => (typeof run.insert === "string" ? run.insert : "")).join("");
  if (!plain.includes("```") && !plain.includes("~~~")) return runsToMarkdown(runs);
  const lines = plain.split("\n");
  const regions = fencedRegions(lines);
  if (!regions || regions.length === 0) return runsToMarkdown(runs);
  const pad = " ".repeat(continuation);
  const offsets: number[] = [];
  let at = 0;
  for (const line of lines) {
    offsets.push(at);
    at += line.length + 1;
  }
  const parts: string[] = [];
  const stretch = (from: number, to: number, first: boolean) => {
    if (from > to) return;
    const text = runsToMarkdown(sliceRuns(runs, offsets[from]!, offsets[to]! + lines[to]!.length));
    parts.push(
      first
        ? text
        : text
            .split("\n")
            .map((line) => (line === "" ? "" : pad + line))
            .join("\n"),
    );
  };
  let next = 0;
  for (const [open, close] of regions) {
    stretch(next, open - 1, next === 0);
    for (let i = open; i <= close; i++) parts.push(lines[i] === "" ? "" : pad + lines[i]);
    next = close + 1;
  }
  stretch(next, lines.length - 1, false);
  return parts.join("\n");
}

// ---- the list-marker rule and a list's extent

const MARKER = /^([ \t]*)([-*+]|\d{1,9}[.)])([ \t]+)/;
const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const FENCE = /^[ \t]*(`{3,}|~{3,})/;

const isBlank = (line: string) => line.trim() === "";
export const isThematicBreak = (line: string) => THEMATIC_BREAK.test(line);

/** The columns of a line's leading white space; a tab advances to the next multiple of 4. */
export function indentation(line: string): number {
  let columns = 0;
  for (const char of line) {
    if (char === " ") columns++;
    else if (char === "\t") columns += 4 - (columns % 4);
    else break;
  }
  return columns;
}

/** A list-marker line: its indentation, marker and the text after the marker's spacing. */
export function markerLine(line: string): { indent: number; marker: string; text: string } | undefined {
  if (isThematicBreak(line)) return undefined;
  const match = MARKER.exec(line);
  if (!match) return undefined;
  return { indent: indentation(match[1]!), marker: match[2]!, text: line.slice(match[0].length) };
}

/** A list interrupts a paragraph only from a plain first marker with text after it. */
function interruptsParagraph(line: string): boolean {
  const found = markerLine(line);
  if (!found || found.indent > 3 || found.text.trim() === "") return false;
  return ["-", "*", "+", "1.", "1)"].includes(found.marker);
}

function fenceOf(line: string): { char: string; length: number } | undefined {
  const match = FENCE.exec(line);
  return match ? { char: match[1]![0]!, length: match[1]!.length } : undefined;
}

/** The index of the line that closes the fence opened at `open`, else the last line. */
function fenceEnd(lines: readonly string[], open: number, fence: { char: string; length: number }): number {
  for (let i = open + 1; i < lines.length; i++) if (closesFence(lines[i]!, fence)) return i;
  return lines.length - 1;
}

/** How many lines the list that starts at the index takes. */
export function listExtent(lines: readonly string[], index: number, context: MarkdownListContext = {}): number {
  const base = indentation(lines[index]!);
  let current = base;
  let afterBlank = false;
  let i = index + 1;
  while (i < lines.length) {
    const line = lines[i]!;
    if (isBlank(line)) {
      let next = i + 1;
      while (next < lines.length && isBlank(lines[next]!)) next++;
      if (next >= lines.length) break;
      const following = lines[next]!;
      if (markerLine(following)) {
        i = next;
        continue;
      }
      if (isThematicBreak(following) || indentation(following) < base + 2) break;
      i = next;
      afterBlank = true;
      continue;
    }
    const fence = fenceOf(line);
    if (fence && (afterBlank || indentation(line) > current)) {
      i = fenceEnd(lines, i, fence) + 1;
      afterBlank = false;
      continue;
    }
    const found = markerLine(line);
    if (found) {
      current = found.indent;
      afterBlank = false;
      i++;
      continue;
    }
    if (isThematicBreak(line)) break;
    if (afterBlank || indentation(line) > current) {
      afterBlank = false;
      i++;
      continue;
    }
    const previous = lines[i - 1]!;
    const hardBreak = / {2,}$/.test(previous) || previous.endsWith("\\");
    if (!isBlank(previous) && (hardBreak || (context.joinLines && !context.interrupts?.(lines, i)))) {
      i++;
      continue;
    }
    break;
  }
  return Math.max(1, i - index);
}

export const LIST_MARKDOWN_RULE: MarkdownRule = {
  priority: 10,
  detect: (line: string) => markerLine(line) !== undefined,
  interruptsParagraph,
  consume: (lines, index, context) => listExtent(lines, index, context as MarkdownListContext),
};

// ---- reading

interface Chunk {
  raw: boolean;
  text: string;
}

interface OpenItem {
  indent: number;
  key: string;
  numbered: boolean;
  number: number;
  task: boolean;
  checked: boolean;
  chunks: Chunk[];
  children: OpenItem[];
}

const TASK = /^\[( |x|X)?\](?: |$)/;

function openItem(found: { indent: number; marker: string; text: string }): OpenItem {
  const numbered = /\d/.test(found.marker[0]!);
  const task = TASK.exec(found.text);
  const text = task ? found.text.slice(task[0].length) : found.text;
  return {
    indent: found.indent,
    key: numbered ? found.marker.slice(-1) : found.marker,
    numbered,
    number: numbered ? Number(found.marker.slice(0, -1)) : 1,
    task: task !== null,
    checked: task?.[1] === "x" || task?.[1] === "X",
    chunks: [{ raw: false, text }],
    children: [],
  };
}

/** Expands tabs to the next multiple of 4 columns and removes `columns` of leading indentation. */
function unindent(line: string, columns: number): string {
  let column = 0;
  let out = "";
  let i = 0;
  for (; i < line.length && (line[i] === " " || line[i] === "\t"); i++) {
    const width = line[i] === "\t" ? 4 - (column % 4) : 1;
    for (let k = 0; k < width; k++, column++) if (column >= columns) out += " ";
  }
  return out + line.slice(i);
}

function appendLine(item: OpenItem, text: string, joint: string): void {
  let chunk = item.chunks[item.chunks.length - 1]!;
  if (chunk.raw) item.chunks.push((chunk = { raw: false, text: "" }));
  chunk.text = chunk.text === "" ? text : chunk.text + joint + text;
}

function addRaw(item: OpenItem, lines: string[]): void {
  const chunk = item.chunks[item.chunks.length - 1]!;
  if (!chunk.raw) chunk.text = chunk.text.replace(/\\$/, "");
  while (lines.length > 0 && isBlank(lines[lines.length - 1]!)) lines.pop();
  item.chunks.push({ raw: true, text: lines.join("\n") });
}

function itemRuns(item: OpenItem, context: MarkdownListContext): Run[] {
  const parse = context.parseInline ?? ((text: string) => [{ insert: text }]);
  const runs: Run[] = [];
  item.chunks.forEach((chunk, i) => {
    if (i > 0) runs.push({ insert: "\n" });
    if (chunk.raw) runs.push({ insert: chunk.text });
    else runs.push(...parse(chunk.text));
  });
  return runs.filter((run) => !(run.insert === "" && !run.attributes));
}

/** Consecutive sibling items of the same key as lists. */
function buildLists(items: readonly OpenItem[], context: MarkdownListContext): FragmentItem[] {
  const groups: OpenItem[][] = [];
  for (const item of items) {
    const last = groups[groups.length - 1];
    if (last && last[0]!.key === item.key) last.push(item);
    else groups.push([item]);
  }
  return groups.map((group) => {
    const first = group[0]!;
    const kind: ListKind = group.some((item) => item.task) ? "todo" : first.numbered ? "ordered" : "bullet";
    const children = group.map((item): FragmentItem => {
      const built: FragmentItem = {
        type: LIST_ITEM,
        partial: false,
        props: item.task ? { checked: item.checked } : {},
        delta: itemRuns(item, context),
      };
      if (item.children.length > 0) built.children = buildLists(item.children, context);
      return built;
    });
    return { type: LIST, partial: false, props: listProps(kind, first.numbered ? first.number : undefined), children };
  });
}

/** The list (or lists) that marker lines and their continuations give. */
export function listFromMarkdown(
  lines: readonly string[],
  context: ReaderContext = {},
): FragmentItem | FragmentItem[] | undefined {
  const options = context as MarkdownListContext;
  const top: OpenItem[] = [];
  const open: OpenItem[] = [];
  let previous: string | undefined;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const found = markerLine(line);
    if (found) {
      while (open.length > 0 && open[open.length - 1]!.indent >= found.indent) open.pop();
      const item = openItem(found);
      (open.length > 0 ? open[open.length - 1]!.children : top).push(item);
      open.push(item);
      previous = line;
      continue;
    }
    if (isBlank(line)) {
      previous = line;
      continue;
    }
    const column = indentation(line);
    const owner = [...open].reverse().find((item) => item.indent < column) ?? open[open.length - 1];
    if (!owner) {
      previous = line;
      continue;
    }
    const fence = fenceOf(line);
    if (fence) {
      const end = fenceEnd(lines, i, fence);
      addRaw(
        owner,
        lines.slice(i, end + 1).map((fenced) => unindent(fenced, column)),
      );
      i = end;
      previous = lines[end];
      continue;
    }
    let joint: string;
    if (previous !== undefined && isBlank(previous)) joint = "\\\n";
    else if (previous !== undefined && (/ {2,}$/.test(previous) || previous.endsWith("\\"))) joint = "\n";
    else joint = options.softBreak ?? (options.joinLines ? " " : "\n");
    appendLine(owner, line.replace(/^[ \t]+/, ""), joint);
    previous = line;
  }
  const lists = buildLists(top, options);
  if (lists.length === 0) return undefined;
  return lists.length === 1 ? lists[0] : lists;
}
