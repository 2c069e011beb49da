// The assistant's five tools as tools/list offers them: name, the right each needs, description,
// input schema, and how each computes its answer and its line of the call log.
import { texts } from "../../i18n/texts";
import type { LibraryEntry } from "../../backend/records";
import { toolJson, type Arguments, type InputSchema, type PropertySchema } from "./answers";
import { getOutline, getStats } from "./outline";
import { findPlace, placeName, readPlace, type BookView } from "./places";
import { searchBook } from "./search";

export const RIGHTS = ["outline", "text", "search", "stats"] as const;
export type Right = (typeof RIGHTS)[number];

/** What a tool reads besides its book. */
export interface ToolContext {
  readonly goalsOn: boolean;
  /** The books the assistant may see, in the library's order. */
  readonly visible: readonly LibraryEntry[];
  /** The live word count of the book when it is the open one. */
  readonly liveWords: (id: string) => number | undefined;
}

export interface Tool {
  readonly name: string;
  readonly right: Right | null;
  readonly description: string;
  readonly inputSchema: InputSchema;
  readonly needsBook: boolean;
  /** The answer text; the book is null for a tool that needs none. */
  run(book: BookView | null, args: Arguments, context: ToolContext): string;
  log(book: BookView | null, args: Arguments): string;
}

const PREAMBLE =
  "Tansel is a novel-writing app. The writer chooses which books and which kinds of access you have; anything not shown to you is not available.";

const BOOK: PropertySchema = { type: "string", description: "The id of a book, as given by list_books." };

const schema = (properties: Record<string, PropertySchema>, required?: readonly string[]): InputSchema => ({
  type: "object",
  properties,
  ...(required ? { required } : {}),
  additionalProperties: false,
});

/** A tool that reads a book: the table hands it the book the call named. */
function bookTool(
  name: string,
  right: Right,
  description: string,
  inputSchema: InputSchema,
  run: (book: BookView, args: Arguments, context: ToolContext) => string,
  log: (book: BookView, args: Arguments) => string,
): Tool {
  return {
    name,
    right,
    description: `${PREAMBLE} ${description}`,
    inputSchema,
    needsBook: true,
    run: (book, args, context) => run(book!, args, context),
    log: (book, args) => log(book!, args),
  };
}

const integer = (value: unknown): number => (typeof value === "number" ? value : 0);
const text = (value: unknown): string => (typeof value === "string" ? value : String(value ?? ""));

export const TOOLS: readonly Tool[] = [
  {
    name: "list_books",
    right: null,
    description: `${PREAMBLE} Lists the books the writer made visible: id, title, word count, lastSaved (when Tansel last saved the book: opening it, moving the caret or changing its look also saves, so it is not the last time the text changed).`,
    inputSchema: schema({}),
    needsBook: false,
    run: (_, __, { visible, liveWords }) =>
      toolJson(
        visible.map((entry) => ({
          id: entry.id,
          title: entry.manifest.title,
          words: liveWords(entry.id) ?? (typeof entry.manifest.words === "number" ? entry.manifest.words : 0),
          lastSaved: typeof entry.manifest.updatedAt === "string" ? entry.manifest.updatedAt : null,
        })),
      ),
    log: () => texts.mcp.log.listBooks,
  },
  bookTool(
    "get_outline",
    "outline",
    "The plan of a book: its parts, chapters, scenes and other places in reading order, each with an id, type, number, title, word count and goal in words (null when the writer set none); the book's own goal comes with it. The goals are left out entirely when the writer turned them off.",
    schema({ book: BOOK }, ["book"]),
    (book, _, context) => getOutline(book, context.goalsOn),
    (book) => texts.mcp.log.outline(book.title),
  ),
  bookTool(
    "read_place",
    "text",
    'The text of one place (a chapter, a scene, a part with everything in it) as Markdown, with its heading (the type\'s label, then the title when it adds something). Dialogue paragraphs start with a dash. At most about 8000 words per call; when there is more, the answer ends with the paragraph index to pass as "from" to continue. An empty place answers "[This place is empty.]"; a "from" past the end is an error that gives the valid range.',
    schema(
      {
        book: BOOK,
        place: { type: "string", description: "The id of a place, as given by get_outline." },
        from: {
          type: "integer",
          minimum: 0,
          description:
            'Index of the paragraph to start from (0 by default), to continue a long place or to go to a passage found by search. Index 0 is the place\'s heading when it has one (a chapter does, an untitled scene does not); each scene break ("* * *") counts as an item too.',
        },
      },
      ["book", "place"],
    ),
    (book, args) => readPlace(book, text(args.place), integer(args.from)),
    (book, args) => {
      const place = findPlace(book, text(args.place));
      return texts.mcp.log.read(place ? placeName(place, book.regionTypes.types) : text(args.place));
    },
  ),
  bookTool(
    "search",
    "search",
    'Looks for words in a book\'s text and in its places\' titles. Matching ignores case, accents, typographic quotes (’ “ ” « »), … versus ..., non-breaking spaces and a leading dialogue dash in the query. It is a substring match unless wholeWord is true. Returns one passage per paragraph holding the query, in reading order, 20 per page: placeId and path of the place (for example "Part I › Chapter 1 › Scene 1"), paragraph (the index to pass to read_place as "from", same indexing), occurrences in that paragraph, and a snippet cut on word boundaries (a dialogue paragraph shows its dash; kind "title" marks a match in a heading, whose paragraph is the heading\'s index). "matches" counts every occurrence, "paragraphs" every passage; when more remain, "next" says which offset to ask for.',
    schema(
      {
        book: BOOK,
        query: { type: "string", description: "The text to look for (at least 2 characters)." },
        wholeWord: {
          type: "boolean",
          description: 'Match whole words only, so "les" does not find "Elles" (false by default).',
        },
        offset: {
          type: "integer",
          minimum: 0,
          description: "How many passages to skip, to get the next page of 20 (0 by default).",
        },
      },
      ["book", "query"],
    ),
    (book, args) => searchBook(book, text(args.query), args.wholeWord === true, integer(args.offset)),
    (book, args) => texts.mcp.log.search(text(args.query), book.title),
  ),
  bookTool(
    "get_stats",
    "stats",
    "The writer's days of writing on a book, from this writer's own writing journals only: writingDays (how many days they wrote), firstDay, and wordsPerDay (words typed on each day of writing, by day). A writing day turns at 04:00 local time, in the writer's timeZone (a night session belongs to the day before). Only words the writer typed count: pasted text, text removed, undo and redo, and text merged from another copy do not. It is not the net change of the book, and days from before Tansel kept journals are whole-day totals.",
    schema({ book: BOOK }, ["book"]),
    (book) => getStats(book),
    (book) => texts.mcp.log.stats(book.title),
  ),
];
