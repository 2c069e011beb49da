// The plan of a book with its words and goals, and the writer's days of writing on it.
import { goalValue, placeNumber, readMeta, regionsOf, type RegionEntry } from "../../book";
import { toolJson } from "./answers";
import { placeIdOf, type BookView } from "./places";

const depthOf = (place: RegionEntry): number => {
  let depth = 0;
  for (let at = place.parent; at; at = at.parent) depth += 1;
  return depth;
};

/** The `goal` key when the goals are on: the stored goal, or null when none counts. */
const goalKey = (goalsOn: boolean, stored: unknown) => (goalsOn ? { goal: goalValue(stored) ?? null } : {});

export function getOutline(book: BookView, goalsOn: boolean): string {
  const types = book.regionTypes.types;
  // The regions list is the depth-first walk of the place tree: each place before those inside it.
  const places = (regionsOf(book.engine)?.list ?? []).map((place) => ({
    id: placeIdOf(place),
    type: types[place.type]?.name ?? place.type,
    number: placeNumber(place, types),
    title: place.title.trim(),
    depth: depthOf(place),
    words: place.wordCount ?? 0,
    ...goalKey(goalsOn, place.block.rawFields.goal),
  }));
  return toolJson({
    book: book.title,
    words: book.words,
    ...goalKey(goalsOn, readMeta(book.engine.doc, "goal")),
    places,
  });
}

export function getStats(book: BookView): string {
  const { writing } = book;
  const days = Object.keys(writing.perDay).sort();
  return toolJson({
    book: book.title,
    timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    dayStartsAt: "04:00",
    writingDays: writing.writingDays,
    firstDay: writing.days[0] ?? null,
    wordsPerDay: Object.fromEntries(days.map((day) => [day, writing.perDay[day]])),
  });
}
