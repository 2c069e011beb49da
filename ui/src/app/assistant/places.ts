// A book's places as the assistant names and reads them: their ids, their display names and
// paths, the numbered items of a place, and the tool that reads one place as Markdown.
import { countWords, placeLabel, regionsOf, type PlaceTypeSet, type ReadableBook, type RegionEntry } from "../../book";
import { buildExportModel } from "../../export/build";
import { markdownText } from "../../export/markdown";
import type { ExportItem, ExportModel } from "../../export/model";
import { ToolError } from "./answers";

/** What the assistant's tools see of a writer's days of writing on a book. */
export interface BookWriting {
  readonly writingDays: number;
  readonly days: readonly string[];
  readonly perDay: Readonly<Record<string, number>>;
}

export type BookView = ReadableBook<BookWriting>;

/** The most words one answer of read_place holds (its description says "about 8000"). */
export const WINDOW_WORDS = 8000;

export const NO_PLACE = "No such place in this book. Call get_outline to see the places and their ids.";
export const EMPTY_PLACE = "[This place is empty.]";

const JOINER = " · ";
const PATH_JOINER = " › ";

/** The id the assistant is given for a place: its block's stable id, else its block id. */
export const placeIdOf = (place: RegionEntry): string => place.block.uid ?? place.block.id;

/** The label its type gives the place, as the export's headings give it ("Chapter 3", "Part II"). */
function typeLabelOf(place: RegionEntry, types: PlaceTypeSet): string {
  const { type, index, level, prefix, label } = place;
  return placeLabel({ type, index, level, prefix: prefix === "" ? undefined : prefix, label }, types);
}

/** "Chapter 3 · The Storm", "Part II", "Scene 2": label and title, else the type's name or id. */
export function placeName(place: RegionEntry, types: PlaceTypeSet): string {
  const label = typeLabelOf(place, types);
  const title = place.title.trim();
  const parts = [label, title.toLowerCase() === label.toLowerCase() ? "" : title].filter((part) => part !== "");
  if (parts.length > 0) return parts.join(JOINER);
  return types[place.type]?.name || place.type;
}

/** "Part I › Chapter 1 › Scene 1": the names of the places that hold it, outermost first, then its own. */
export function placePath(place: RegionEntry, types: PlaceTypeSet): string {
  const names: string[] = [];
  for (let at: RegionEntry | undefined = place; at; at = at.parent) names.unshift(placeName(at, types));
  return names.join(PATH_JOINER);
}

export function findPlace(book: BookView, id: string): RegionEntry | undefined {
  return regionsOf(book.engine)?.list.find((place) => placeIdOf(place) === id || place.block.id === id);
}

export interface PlaceItems {
  readonly model: ExportModel;
  readonly items: readonly ExportItem[];
  /** Item for item, the place it belongs to; none for text before the first place. */
  readonly owners: readonly (RegionEntry | undefined)[];
}

/** The numbered items of a place (without a place: of the whole book), which read_place and search share. */
export function placeItems(book: BookView, blockId?: string): PlaceItems {
  const owners: (RegionEntry | undefined)[] = [];
  const model = buildExportModel(
    { title: book.title, engine: book.engine, regionTypes: book.regionTypes, typography: null },
    { selection: blockId === undefined ? undefined : [blockId], context: false, locale: "en-US", glyphs: true, owners },
  );
  return { model, items: model.content, owners };
}

export const itemText = (item: ExportItem): string =>
  item.type === "paragraph" || item.type === "dialogue" ? item.runs.map((run) => run.text).join("") : "";

const itemWords = (item: ExportItem): number =>
  item.type === "paragraph" || item.type === "dialogue" ? countWords(itemText(item)) : 0;

/** The Markdown of a window of the place's items, from `from`, with the closing line that says how to go on. */
export function readPlace(book: BookView, id: string, from: number): string {
  const place = findPlace(book, id);
  if (!place) throw new ToolError(NO_PLACE);
  const { model, items } = placeItems(book, place.block.id);
  const n = items.length;
  if (n === 0) {
    if (from > 0) throw new ToolError(`${EMPTY_PLACE} Nothing to read from paragraph ${from}.`);
    return EMPTY_PLACE;
  }
  if (from >= n) {
    throw new ToolError(
      `"from" is past the end: this place has ${n} paragraphs, so from must be between 0 and ${n - 1}.`,
    );
  }
  let end = from;
  let total = 0;
  while (end < n) {
    const words = itemWords(items[end]!);
    if (end > from && total + words > WINDOW_WORDS) break;
    total += words;
    end += 1;
  }
  const text = markdownText({ title: "", content: model.content.slice(from, end) }).trim();
  const range = `Paragraphs ${from} to ${end - 1} of ${n}.`;
  const closing =
    end < n
      ? `[${range} The place continues: call read_place again with from=${end}.]`
      : `[${range} End of the place.]`;
  return `${text}\n\n${closing}`;
}
