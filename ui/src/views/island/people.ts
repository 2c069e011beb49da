// The lines of the authors list and of the new-computer dialog: who a person or a candidate is,
// how many computers and writing days, and when each computer wrote.
import type { Computer, Person } from "../../app/writing/authors";
import { initialsOf } from "../../app/writing/names";
import { texts } from "../../i18n/texts";

export const initialsShown = (name: string): string => initialsOf(name) || "?";

/** "2 computers" for the writer; "1 computer · 3 writing days" for anyone else. */
export function personMeta(person: Pick<Person, "you" | "computers" | "writingDays">): string {
  const computers = texts.island.authors.computers(person.computers);
  return person.you ? computers : `${computers} · ${texts.island.authors.days(person.writingDays)}`;
}

/** "This computer · since 3 March", "Another computer · on 5 May", or the kind alone without a time. */
export function computerLine(computer: Computer, day: (time: number) => string): string {
  const kind = computer.here ? texts.island.authors.thisComputer : texts.island.authors.otherComputer;
  if (computer.at === undefined) return kind;
  const when = computer.here ? texts.island.authors.since(day(computer.at)) : texts.island.authors.on(day(computer.at));
  return `${kind} · ${when}`;
}

/** "4 writing days · last time on 2 June"; the last time only when it is known. */
export function candidateMeta(
  candidate: { writingDays: number; lastAt: number | undefined },
  day: (time: number) => string,
): string {
  const days = texts.newComputer.days(candidate.writingDays);
  return candidate.lastAt === undefined ? days : `${days} · ${texts.newComputer.last(day(candidate.lastAt))}`;
}
