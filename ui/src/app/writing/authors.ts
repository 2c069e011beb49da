// Whose journals the book holds: the ones that have claimed this computer, the ones offered to a
// computer new to the book, and the people that the journals group into.
import type { JournalSummary } from "./journal";
import { mergeRecords, recordEnd, recordStart, type JournalRecord } from "./records";
import { journalTotals } from "./statistics";

const firstAt = (records: readonly JournalRecord[]): number | undefined =>
  records.length > 0 ? Math.min(...records.map(recordStart)) : undefined;

const lastAt = (records: readonly JournalRecord[]): number | undefined =>
  records.length > 0 ? Math.max(...records.map(recordEnd)) : undefined;

/** Latest first; what has no time goes last; equal ones keep their order. */
function latestFirst<T>(items: readonly T[], timeOf: (item: T) => number | undefined): T[] {
  return items
    .map((item, index) => ({ item, index, time: timeOf(item) ?? -Infinity }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map(({ item }) => item);
}

/** The journals of computers that list this one as theirs, unless the writer refused them. */
export function recognisedJournals(
  foreign: readonly JournalSummary[],
  ownId: string,
  refused: readonly string[],
): JournalSummary[] {
  return foreign.filter((summary) => summary.alsoMe.includes(ownId) && !refused.includes(summary.id));
}

export interface CandidateInput {
  readonly foreign: readonly JournalSummary[];
  readonly refused: readonly string[];
  readonly othersCount: number;
  readonly ownRecords: number;
}

/** Offered only while this computer wrote nothing in the book and no other of the writer's did. */
export function newComputerCandidates({ foreign, refused, othersCount, ownRecords }: CandidateInput): JournalSummary[] {
  if (othersCount > 0 || ownRecords > 0) return [];
  return foreign.filter((summary) => !refused.includes(summary.id));
}

/** A row of the new-computer dialog. */
export interface Candidate {
  readonly id: string;
  readonly name: string;
  readonly writingDays: number;
  readonly lastAt: number | undefined;
}

export function candidateOf(summary: JournalSummary, now: number): Candidate {
  const { writingDays, lastAt } = journalTotals(summary.records, now);
  return { id: summary.id, name: summary.name, writingDays, lastAt };
}

/** Journals that name each other in `alsoMe`, followed through any number of them, are one group. */
export function groupJournals(foreign: readonly JournalSummary[]): JournalSummary[][] {
  const parent = foreign.map((_, index) => index);
  const root = (index: number): number => {
    while (parent[index] !== index) index = parent[index] as number;
    return index;
  };
  const indexOf = new Map(foreign.map((summary, index) => [summary.id, index]));
  foreign.forEach((summary, index) => {
    for (const id of summary.alsoMe) {
      const other = indexOf.get(id);
      if (other === undefined) continue;
      const [a, b] = [root(index), root(other)];
      // The smaller index stays the root, so that a group stands where its first journal stands.
      if (a !== b) parent[Math.max(a, b)] = Math.min(a, b);
    }
  });
  const groups = new Map<number, JournalSummary[]>();
  foreign.forEach((summary, index) => {
    const key = root(index);
    groups.set(key, [...(groups.get(key) ?? []), summary]);
  });
  return [...groups.entries()].sort(([a], [b]) => a - b).map(([, group]) => group);
}

/** The journal with the latest last record; of equal ones the first. */
export function latestJournal(summaries: readonly JournalSummary[]): JournalSummary | undefined {
  return latestFirst(summaries, (summary) => lastAt(summary.records))[0];
}

export interface Computer {
  readonly id: string;
  readonly here: boolean;
  readonly at: number | undefined;
}

export interface Person {
  readonly key: string;
  readonly you: boolean;
  readonly name: string;
  readonly ids: readonly string[];
  readonly journals: readonly JournalSummary[];
  readonly computers: number;
  readonly writingDays: number;
  readonly lastAt: number | undefined;
  readonly list: readonly Computer[];
}

export interface Authors {
  readonly visible: boolean;
  readonly people: readonly Person[];
}

export interface AuthorSources {
  readonly ownId: string;
  /** The own journal's summary, then those of the writer's other computers. */
  readonly mine: readonly JournalSummary[];
  readonly foreign: readonly JournalSummary[];
}

export const NO_AUTHORS: Authors = { visible: false, people: [] };

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function buildAuthors({
  ownId,
  writerName,
  mine,
  foreign,
  now,
}: AuthorSources & { writerName: string; now: number }): Authors {
  const named = latestJournal(mine.filter((summary) => summary.name.trim() !== ""));
  const name = writerName.trim() !== "" ? writerName.trim() : (named?.name ?? "");
  const own = mine.find((summary) => summary.id === ownId);
  const others = mine.filter((summary) => summary !== own);
  const computers: Computer[] = [
    ...(own ? [{ id: own.id, here: true, at: firstAt(own.records) }] : []),
    ...latestFirst(
      others.map((summary) => ({ id: summary.id, here: false, at: lastAt(summary.records) })),
      (computer) => computer.at,
    ),
  ];
  if (!computers.some((computer) => computer.here)) computers.unshift({ id: ownId, here: true, at: undefined });
  const writer: Person = {
    key: ownId,
    you: true,
    name,
    ids: computers.map((computer) => computer.id),
    journals: mine,
    computers: computers.length,
    writingDays: 0,
    lastAt: lastAt(mergeRecords(mine.map((summary) => summary.records))),
    list: computers.length >= 2 ? computers : [],
  };
  const people = groupJournals(foreign).map((group): Person => {
    const totals = journalTotals(mergeRecords(group.map((summary) => summary.records)), now);
    return {
      key: group.map((summary) => summary.id).sort(byCodeUnits)[0] as string,
      you: false,
      name: latestJournal(group)?.name ?? "",
      ids: group.map((summary) => summary.id),
      journals: group,
      computers: group.length,
      writingDays: totals.writingDays,
      lastAt: totals.lastAt,
      list: [],
    };
  });
  const strangers = latestFirst(people, (person) => person.lastAt);
  return { visible: strangers.length > 0 || computers.length >= 2, people: [writer, ...strangers] };
}
