import { describe, expect, it } from "vitest";
import {
  buildAuthors,
  groupJournals,
  latestJournal,
  newComputerCandidates,
  recognisedJournals,
} from "../../../src/app/writing/authors";
import type { JournalSummary } from "../../../src/app/writing/journal";
import type { JournalRecord } from "../../../src/app/writing/records";
import { HOUR, MARCH_5, cut, stretch } from "./fixtures";

const journal = (
  id: string,
  alsoMe: string[] = [],
  records: JournalRecord[] = [stretch(MARCH_5, MARCH_5 + HOUR)],
  name = id.toUpperCase(),
): JournalSummary => ({
  id,
  name,
  alsoMe,
  records,
});

describe("the book's journals", () => {
  it("recognise the computers that claimed this one, unless refused", () => {
    const foreign = [journal("a", ["me"]), journal("b", ["other"]), journal("c", ["me"])];
    expect(recognisedJournals(foreign, "me", ["c"]).map((each) => each.id)).toEqual(["a"]);
  });

  it.each([
    ["nothing written here and no other own journal", 0, 0, ["a", "c"]],
    ["one record here", 0, 1, []],
    ["another own computer's journal", 1, 0, []],
  ])("offer to a new computer with %s", (_, othersCount, ownRecords, ids) => {
    const foreign = [journal("a"), journal("b"), journal("c")];
    expect(newComputerCandidates({ foreign, refused: ["b"], othersCount, ownRecords }).map((each) => each.id)).toEqual(
      ids,
    );
  });

  it("group journals that name each other, through any number of them", () => {
    const foreign = [
      journal("a"),
      journal("b", ["d"]),
      journal("c", ["ghost"]),
      journal("d", ["e"]),
      journal("e"),
      journal("f", ["a"]),
    ];
    expect(groupJournals(foreign).map((group) => group.map((each) => each.id))).toEqual([
      ["a", "f"],
      ["b", "d", "e"],
      ["c"],
    ]);
  });

  it("find the latest journal, one without records being the earliest", () => {
    const early = journal("early", [], [stretch(1, 2)]);
    const late = journal("late", [], [stretch(1, 9)]);
    const tie = journal("tie", [], [cut(9, 10)]);
    expect(latestJournal([journal("none", [], []), early, late, tie])?.id).toBe("late");
    expect(latestJournal([journal("none", [], [])])?.id).toBe("none");
  });
});

describe("the authors model", () => {
  const now = MARCH_5 + 48 * HOUR;

  it("is not visible with one computer and nobody else", () => {
    const authors = buildAuthors({ ownId: "me", writerName: "", mine: [journal("me", [], [], "")], foreign: [], now });
    expect(authors.visible).toBe(false);
    expect(authors.people).toHaveLength(1);
    expect(authors.people[0]).toMatchObject({ key: "me", you: true, name: "", computers: 1, list: [] });
  });

  it("lists the writer's computers, this one first with its first record, the others latest first", () => {
    const own = journal("me", [], [stretch(MARCH_5 + 5, MARCH_5 + 6)], "");
    const older = journal("old", [], [stretch(MARCH_5, MARCH_5 + 10)], "Ana");
    const newer = journal("new", [], [stretch(MARCH_5, MARCH_5 + 20)], "Ana L.");
    const authors = buildAuthors({
      ownId: "me",
      writerName: "  ",
      mine: [own, journal("empty", [], [], ""), older, newer],
      foreign: [],
      now,
    });
    expect(authors.visible).toBe(true);
    const writer = authors.people[0]!;
    expect(writer).toMatchObject({ name: "Ana L.", computers: 4, writingDays: 0, lastAt: MARCH_5 + 20 });
    expect(writer.list).toEqual([
      { id: "me", here: true, at: MARCH_5 + 5 },
      { id: "new", here: false, at: MARCH_5 + 20 },
      { id: "old", here: false, at: MARCH_5 + 10 },
      { id: "empty", here: false, at: undefined },
    ]);
  });

  it("makes people of the other journals, keyed by their smallest id, the latest first", () => {
    const foreign = [
      journal("zz", ["bb"], [stretch(MARCH_5, MARCH_5 + HOUR)], "Old name"),
      journal("bb", [], [stretch(MARCH_5 + 24 * HOUR, MARCH_5 + 25 * HOUR)], "Bea"),
      journal("cc", [], [], "Cy"),
      journal("dd", [], [stretch(MARCH_5 + 30 * HOUR, MARCH_5 + 31 * HOUR)], "Di"),
    ];
    const authors = buildAuthors({ ownId: "me", writerName: "Ana", mine: [journal("me")], foreign, now });
    expect(authors.people.map((person) => [person.key, person.name, person.computers, person.writingDays])).toEqual([
      ["me", "Ana", 1, 0],
      ["dd", "Di", 1, 1],
      ["bb", "Bea", 2, 2],
      ["cc", "Cy", 1, 0],
    ]);
    expect(authors.people[2]!.ids).toEqual(["zz", "bb"]);
  });

  it("puts this computer first even before it has a journal of its own", () => {
    const authors = buildAuthors({ ownId: "me", writerName: "", mine: [journal("other")], foreign: [], now });
    expect(authors.people[0]!.list.map((computer) => [computer.id, computer.here])).toEqual([
      ["me", true],
      ["other", false],
    ]);
  });
});
