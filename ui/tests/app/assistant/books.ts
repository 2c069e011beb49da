// Fixture books as the assistant's tools see them: the export's fixture books with a writing
// summary and the word count a BookView carries.
import { bookWords } from "../../../src/book";
import type { BookView, BookWriting } from "../../../src/app/assistant/places";
import { fixtureBook, type Shape } from "../../export/books";

const NO_WRITING: BookWriting = { writingDays: 0, days: [], perDay: {} };

let made: BookView[] = [];

/** A book view of the blocks; every one made is destroyed by `destroyBooks`. */
export async function bookView(
  blocks: readonly Shape[],
  writing: BookWriting = NO_WRITING,
  title = "The Harbour",
): Promise<BookView> {
  const book = await fixtureBook(title, blocks);
  const view: BookView = {
    title,
    engine: book.engine,
    regionTypes: book.regionTypes,
    typography: undefined,
    writing,
    words: bookWords(book.engine),
  };
  made.push(view);
  return view;
}

export function destroyBooks(): void {
  for (const book of made) book.engine.destroy();
  made = [];
}

export const words = (count: number, word = "word"): string => Array.from({ length: count }, () => word).join(" ");
