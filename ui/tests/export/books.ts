// Fixture books for the export: a real book editor with the novel's place types and every block
// kind a book's editor registers (the full preset).
import { fullPreset, type BlockId, type EditorBlock, type Props, type Wyst } from "../../src/wyst";
import { bindRegionTypes, createBookEditor, REGION, RegionTypes, regionsOf, type PlaceTypeSet } from "../../src/book";

/** A stretch of text: plain, or with marks ("b" bold, "i" italic, "u" underline, "l" link). */
export type Piece = string | { text: string; marks: string };

/** A block: a paragraph's text, a place, or a block of another kind with its text and nested blocks. */
export type Shape =
  | string
  | { place: string; title?: string; body?: Shape[] }
  | { kind: string; text?: Piece[]; body?: Shape[]; props?: Props };

const MARK_NAMES: Record<string, [string, unknown]> = {
  b: ["bold", true],
  i: ["italic", true],
  u: ["underline", true],
  l: ["link", "https://example.org"],
};

export const marked = (text: string, marks: string): Piece => ({ text, marks });

function delta(pieces: readonly Piece[]) {
  return pieces.map((piece) =>
    typeof piece === "string"
      ? { insert: piece }
      : { insert: piece.text, attributes: Object.fromEntries([...piece.marks].map((mark) => MARK_NAMES[mark]!)) },
  );
}

function add(engine: Wyst, shape: Shape, parent?: BlockId): void {
  let block: EditorBlock;
  let body: readonly Shape[] = [];
  if (typeof shape === "string") block = engine.insertPending("paragraph", { delta: delta([shape]) }, parent);
  else if ("place" in shape) {
    block = engine.insertPending(REGION, { regionType: shape.place, text: shape.title ?? "" }, parent);
    body = shape.body ?? [];
  } else {
    const props = { ...shape.props, ...(shape.text ? { delta: delta(shape.text) } : {}) };
    block = engine.insertPending(shape.kind, props, parent);
    body = shape.body ?? [];
  }
  for (const child of body) add(engine, child, block.id);
}

export interface FixtureBook {
  readonly title: string;
  readonly engine: Wyst;
  readonly regionTypes: RegionTypes;
  readonly typography?: { face?: string; paragraphs?: string; spacing?: string };
}

/** A book editor holding the blocks, committed once; destroy its engine after use. */
export async function fixtureBook(title: string, blocks: readonly Shape[], types?: PlaceTypeSet): Promise<FixtureBook> {
  const regionTypes = RegionTypes.fromTemplate("novel");
  if (types) {
    for (const [id, definition] of Object.entries(types)) regionTypes.set(id, definition);
    for (const id of Object.keys(regionTypes.types)) if (!(id in types)) regionTypes.remove(id);
  }
  const engine = createBookEditor(undefined, regionTypes, { preset: fullPreset });
  bindRegionTypes(engine, regionTypes);
  for (const block of engine.children) engine.delete(block);
  for (const shape of blocks) add(engine, shape);
  await engine.transact(() => undefined);
  return { title, engine, regionTypes };
}

/** The block id of the place whose title is given (the first one in reading order). */
export function placeId(book: FixtureBook, title: string): string {
  const found = regionsOf(book.engine)?.list.find((place) => place.title === title)?.block;
  if (!found) throw new Error(`no place titled ${title}`);
  return found.id;
}
