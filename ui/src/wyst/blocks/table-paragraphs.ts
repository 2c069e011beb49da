// Tables have no block type: a Markdown or HTML table is read as one paragraph per row, its
// cells joined by tabs, so that the text of a pasted spreadsheet range stays in its columns.
import type { ReaderContext } from "../block.svelte";
import type { FragmentItem } from "../extension";
import type { Run } from "../text-utils";
import { inlineHtml, inlineMarkdown } from "./readers";

const TAB: Run = { insert: "\t" };
const MAX_COLSPAN = 50;

const blankRow = (runs: readonly Run[]) =>
  runs.every((run) => typeof run.insert === "string" && run.insert.trim() === "");
const paragraph = (delta: Run[]): FragmentItem => ({ type: "paragraph", partial: false, delta });

// ---- Markdown

const DELIMITER_CELL = /^:?-+:?$/;

/** A row's cells: one leading and one unescaped trailing "|" removed, split at unescaped "|", trimmed. */
export function tableCells(line: string): string[] {
  let row = line.trim();
  if (row.startsWith("|")) row = row.slice(1);
  if (row.endsWith("|") && !row.endsWith("\\|")) row = row.slice(0, -1);
  const cells: string[] = [];
  let current = "";
  for (let i = 0; i < row.length; i++) {
    if (row[i] === "\\" && row[i + 1] === "|") {
      current += "\\|";
      i++;
    } else if (row[i] === "|") {
      cells.push(current.trim());
      current = "";
    } else current += row[i];
  }
  cells.push(current.trim());
  return cells;
}

function isDelimiterRow(line: string): boolean {
  if (!/^ {0,3}\S/.test(line) || !line.includes("-")) return false;
  return tableCells(line).every((cell) => DELIMITER_CELL.test(cell));
}

/** Whether a table starts at the line: a header and a delimiter row of as many cells. */
export function startsTable(lines: readonly string[], index: number): boolean {
  const header = lines[index] ?? "";
  const delimiter = lines[index + 1];
  return (
    delimiter !== undefined &&
    header.includes("|") &&
    delimiter.includes("|") &&
    isDelimiterRow(delimiter) &&
    tableCells(header).length === tableCells(delimiter).length
  );
}

/** The header, the delimiter row and the body rows that follow. */
export function tableExtent(
  lines: readonly string[],
  index: number,
  interrupts: (lines: readonly string[], index: number) => boolean,
): number {
  let at = index + 2;
  while (at < lines.length && lines[at]!.trim() !== "" && lines[at]!.includes("|") && !interrupts(lines, at)) at++;
  return at - index;
}

function joinCells(cells: readonly Run[][]): Run[] {
  return cells.flatMap((cell, i) => (i === 0 ? cell : [TAB, ...cell]));
}

/** One paragraph per row, cut or padded to the header's width. */
export function markdownTableParagraphs(lines: readonly string[], context: ReaderContext): FragmentItem[] {
  const columns = tableCells(lines[0] ?? "").length;
  return [lines[0]!, ...lines.slice(2)]
    .map((line) => {
      const cells = tableCells(line).slice(0, columns);
      while (cells.length < columns) cells.push("");
      return joinCells(cells.map((cell) => inlineMarkdown(context, cell)));
    })
    .filter((runs) => !blankRow(runs))
    .map(paragraph);
}

// ---- HTML

const FLATTENED = ["table", "thead", "tbody", "tfoot", "tr", "td", "th", "caption", "ul", "ol", "li", "dl", "dt", "dd"];

/** Runs of CR, LF and tab become a space, spaces collapse across runs, the cell's edges trimmed. */
function cleanCell(runs: readonly Run[]): Run[] {
  const out: Run[] = [];
  let lastSpace = true;
  for (const run of runs) {
    if (typeof run.insert !== "string") continue;
    let text = "";
    for (const char of run.insert.replace(/[\r\n\t]+/g, " ")) {
      if (char === " " && lastSpace) continue;
      text += char;
      lastSpace = char === " ";
    }
    if (text !== "") out.push({ ...run, insert: text });
  }
  while (out.length > 0) {
    const last = out.at(-1)!;
    const trimmed = (last.insert as string).replace(/ +$/, "");
    if (trimmed !== "") {
      last.insert = trimmed;
      break;
    }
    out.pop();
  }
  return out;
}

/** A cell's runs: nested structure flattened into spans, the whole read with the cell's style. */
function cellRuns(cell: Element, context: ReaderContext | undefined): Run[] {
  const document = cell.ownerDocument;
  const copy = cell.cloneNode(true) as Element;
  const nested = [...copy.querySelectorAll(FLATTENED.join(","))].reverse();
  for (const element of nested) {
    const span = document.createElement("span");
    span.append(...element.childNodes, " ");
    element.replaceWith(span);
  }
  const wrapper = document.createElement("span");
  const style = cell.getAttribute("style");
  if (style !== null) wrapper.setAttribute("style", style);
  wrapper.append(...copy.childNodes);
  return cleanCell(inlineHtml(context, wrapper));
}

function colspan(cell: Element): number {
  const span = Math.trunc(Number(cell.getAttribute("colspan") ?? "1"));
  return Number.isFinite(span) ? Math.min(MAX_COLSPAN, Math.max(1, span)) : 1;
}

/** The caption, then one paragraph per row of this table (not of a nested one). */
export function htmlTableParagraphs(table: Element, context: ReaderContext | undefined): FragmentItem[] {
  const rows: Run[][] = [];
  const caption = [...table.children].find((child) => child.localName === "caption");
  if (caption) rows.push(cellRuns(caption, context));
  for (const row of table.querySelectorAll("tr")) {
    if (row.closest("table") !== table) continue;
    const runs: Run[] = [];
    [...row.children]
      .filter((cell) => cell.localName === "td" || cell.localName === "th")
      .forEach((cell, i) => {
        if (i > 0) runs.push(TAB);
        runs.push(...cellRuns(cell, context));
        for (let extra = 1; extra < colspan(cell); extra++) runs.push(TAB);
      });
    rows.push(runs);
  }
  return rows.filter((runs) => !blankRow(runs)).map(paragraph);
}
