// The plan's rows: the book's places in document order with their numbers, names and word
// counts, the loose text between them as runs, and the blocks of the open places and runs.
import { placeLabel, placeNumber, type PlaceTypeSet, type RegionEntry } from "../../../book";
import type { BlockId, EditorBlock } from "../../../wyst";

export type Chevron = "always" | "hover" | "none";

export interface PlaceRow {
  readonly kind: "place" | "sub";
  readonly key: string;
  readonly region: RegionEntry;
  readonly depth: number;
  readonly chevron: Chevron;
  readonly open: boolean;
  readonly n: string;
  readonly name: string;
  readonly untitled: boolean;
  readonly words: number;
}

export interface RunRow {
  readonly kind: "run";
  readonly key: string;
  readonly owner: RegionEntry | undefined;
  readonly lead: boolean;
  readonly depth: number;
  readonly chevron: "always";
  readonly open: boolean;
  readonly count: number;
  readonly words: number;
  readonly first: EditorBlock;
  readonly all: readonly EditorBlock[];
}

export interface BlockRow {
  readonly kind: "block";
  readonly key: string;
  readonly block: EditorBlock;
  readonly depth: number;
  readonly chevron: "none";
  readonly open: false;
  readonly glyph: string;
  readonly name: string;
  readonly words: number;
}

export type Row = PlaceRow | RunRow | BlockRow;

/** What the writer opened and closed by hand, kept while the book is open. */
export interface OpenState {
  readonly opened: ReadonlySet<string>;
  readonly closed: ReadonlySet<string>;
  readonly runs: ReadonlySet<string>;
}

export interface RowsInput {
  readonly roots: readonly EditorBlock[];
  readonly places: readonly RegionEntry[];
  readonly types: PlaceTypeSet;
  readonly open: OpenState;
  /** The place that last held the caret. */
  readonly caretPlace: BlockId | undefined;
}

const children = (block: EditorBlock): readonly EditorBlock[] =>
  (block as { children?: readonly EditorBlock[] }).children ?? [];

/** The block's text; a block without one of its own reads as its blocks' texts. */
export function textOf(block: EditorBlock): string {
  return block.textBehavior?.text ?? children(block).map(textOf).join(" ");
}

export const hasText = (block: EditorBlock): boolean => textOf(block).trim() !== "";

/** The first six words, followed by "…"; nothing for a blank text. */
export function firstWords(text: string): string {
  const words = text
    .trim()
    .split(/\s+/u)
    .filter((word) => word !== "");
  return words.length === 0 ? "" : `${words.slice(0, 6).join(" ")}…`;
}

const isRegion = (block: EditorBlock, places: ReadonlyMap<string, RegionEntry>) => places.has(block.id);

export function placeName(entry: RegionEntry, sub: boolean, types: PlaceTypeSet): string {
  if (entry.title.trim() !== "") return entry.title;
  const type = types[entry.type];
  if (sub && type?.optionalTitle !== true) {
    const first = entry.ownBlocks.find(hasText);
    if (first) return firstWords(textOf(first));
  }
  return placeLabel(entry, types) || type?.name || entry.type;
}

export function buildRows(input: RowsInput): Row[] {
  const { places, types, open, caretPlace } = input;
  if (places.length === 0) return [];
  const byId = new Map(places.map((entry) => [entry.block.id, entry]));
  const levels = new Set(places.map((entry) => entry.level));
  const deepest = Math.max(...levels);
  const layered = levels.size > 1;
  const caretEntry = caretPlace === undefined ? undefined : byId.get(caretPlace);
  const holdsCaret = (entry: RegionEntry) => {
    for (let at = caretEntry; at; at = at.parent) if (at === entry) return true;
    return false;
  };
  const rows: Row[] = [];

  const blockRows = (blocks: readonly EditorBlock[], depth: number) => {
    for (const block of blocks.filter(hasText)) {
      rows.push({
        kind: "block",
        key: block.id,
        block,
        depth,
        chevron: "none",
        open: false,
        glyph: block.type === "dialogue" ? "—" : "¶",
        name: firstWords(textOf(block)),
        words: block.wordCount,
      });
    }
  };

  const runRow = (
    key: string,
    owner: RegionEntry | undefined,
    lead: boolean,
    all: readonly EditorBlock[],
    depth: number,
  ) => {
    const shown = all.filter(hasText);
    if (shown.length === 0) return;
    const isOpen = open.runs.has(key);
    rows.push({
      kind: "run",
      key,
      owner,
      lead,
      depth,
      chevron: "always",
      open: isOpen,
      count: shown.length,
      words: shown.reduce((sum, block) => sum + block.wordCount, 0),
      first: shown[0]!,
      all,
    });
    if (isOpen) blockRows(shown, depth + 1);
  };

  const isOpen = (entry: RegionEntry) => {
    const id = entry.block.id;
    const own = entry.ownBlocks.some(hasText);
    if (entry.children.length === 0 && !own) return false;
    if (open.closed.has(id)) return false;
    if (open.opened.has(id)) return true;
    if (entry.children.length === 0) return false;
    if (layered && entry.children.every((child) => child.level === deepest)) return holdsCaret(entry);
    return true;
  };

  const placeRows = (entry: RegionEntry, depth: number) => {
    const sub = layered && entry.level === deepest;
    const own = entry.ownBlocks.filter(hasText);
    const opened = isOpen(entry);
    rows.push({
      kind: sub ? "sub" : "place",
      key: entry.block.id,
      region: entry,
      depth,
      chevron: entry.children.length > 0 ? "always" : own.length > 0 ? "hover" : "none",
      open: opened,
      n: placeNumber(entry, types),
      name: placeName(entry, sub, types),
      untitled: entry.title.trim() === "" && types[entry.type]?.optionalTitle !== true,
      words: entry.wordCount,
    });
    if (!opened) return;
    if (entry.children.length === 0) return blockRows(own, depth + 1);
    runRow(`run:${entry.block.id}`, entry, false, entry.ownBlocks, depth + 1);
    for (const child of entry.children) placeRows(child, depth + 1);
  };

  let loose: EditorBlock[] = [];
  let seenPlace = false;
  const flush = () => {
    const first = loose[0];
    if (first) runRow(seenPlace ? `run:book:${first.id}` : "run:book", undefined, !seenPlace, loose, 0);
    loose = [];
  };
  for (const block of input.roots) {
    if (!isRegion(block, byId)) {
      loose.push(block);
      continue;
    }
    flush();
    seenPlace = true;
    placeRows(byId.get(block.id)!, 0);
  }
  flush();
  return rows;
}
