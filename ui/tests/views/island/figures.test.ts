// What the island and its card say about a period, a streak and the book goal.
import { afterEach, describe, expect, it } from "vitest";
import type { PeriodBalance } from "../../../src/app/writing/session.svelte";
import { setActiveI18n } from "../../../src/i18n/active";
import { I18n } from "../../../src/i18n/i18n.svelte";
import {
  bookGoalState,
  countText,
  daysText,
  equationOf,
  fieldDiffers,
  isIdle,
  isRingOnly,
  islandSize,
  percentOfBook,
  resumeText,
  sinceText,
  writingTime,
} from "../../../src/views/island/figures";
import { candidateMeta, computerLine, initialsShown, personMeta } from "../../../src/views/island/people";

const i18n = new I18n(null);
setActiveI18n(i18n);
afterEach(() => i18n.setLocale("en"));

const at = (text: string) => new Date(text).getTime();
const NOW = at("2026-03-05T10:00:00");
const period = (change: Partial<PeriodBalance> = {}): PeriodBalance => ({
  words: 0,
  start: at("2026-03-05T09:00:00"),
  pasted: 0,
  removed: 0,
  result: 0,
  other: 0,
  ms: 0,
  ...change,
});

describe("the count and the since text", () => {
  it.each([
    [-120, "−120 words"],
    [0, "0 words"],
    [1, "+1 word"],
    [1200, "+1,200 words"],
  ])("a result of %d reads %s in book mode", (result, text) => {
    expect(countText(period({ result }), "book")).toBe(text);
  });

  it("written mode counts the words written, without a sign", () => {
    expect(countText(period({ words: 312, result: -40 }), "written")).toBe("312 words");
  });

  it.each([
    ["2026-03-04T23:10:00", "book", "for your book since yesterday 23:10"],
    ["2026-03-04T23:10:00", "written", "written since yesterday 23:10"],
    ["2026-03-05T00:00:00", "book", "for your book since 0:00"],
    ["2026-03-05T09:05:00", "written", "written since 9:05"],
  ] as const)("a period from %s shows, in %s mode, %s", (start, mode, text) => {
    expect(sinceText(period({ start: at(start) }), mode, NOW)).toBe(text);
  });

  it("says nothing without a period", () => {
    expect(sinceText(period({ start: undefined }), "book", NOW)).toBe("");
  });

  it("writes the French clock with h", () => {
    i18n.setLocale("fr");
    expect(sinceText(period({ start: at("2026-03-05T09:05:00") }), "written", NOW)).toMatch(/9 h 05/);
  });

  it.each([
    ["2026-03-04T21:10:00", "Resume the yesterday 21:10 period?"],
    ["2026-03-05T08:30:00", "Resume the 8:30 period?"],
  ])("a resume offer for a period from %s reads %s", (from, text) => {
    const previous = {
      from: at(from),
      to: at(from) + 60_000,
      offset: 0,
      day: "",
      written: 0,
      pasted: 0,
      removed: 0,
      ms: 0,
      records: 1,
    };
    expect(resumeText({ previous, at: NOW }, NOW)).toBe(text);
  });
});

describe("idle and the ring alone", () => {
  it.each([
    [period({ start: undefined }), "book", true],
    [period(), "book", false],
    [period({ words: 0 }), "written", true],
    [period({ words: 3 }), "written", false],
  ] as const)("period %# in %s mode is idle: %s", (shape, mode, idle) => {
    expect(isIdle(shape, mode)).toBe(idle);
  });

  const offer = { previous: period() as never, at: 0 };
  it.each([
    [{ open: false, resumeOffer: undefined, typing: true, idle: false }, true],
    [{ open: false, resumeOffer: undefined, typing: false, idle: true }, true],
    [{ open: false, resumeOffer: undefined, typing: false, idle: false }, false],
    [{ open: true, resumeOffer: undefined, typing: true, idle: true }, false],
    [{ open: false, resumeOffer: offer, typing: true, idle: true }, false],
  ])("%o shows the ring alone: %s", (input, ringOnly) => {
    expect(isRingOnly(input)).toBe(ringOnly);
  });
});

describe("the card's figures", () => {
  it.each([
    [{ words: 300, pasted: 1000, result: 1300 }, ["300 written", "+ 1,000 pasted"], "+1,300 for your book"],
    [{ words: 50, removed: 20, result: 30 }, ["50 written", "− 20 removed"], "+30 for your book"],
    [{ words: 10, other: -14, result: -4 }, ["10 written", "− 14 other"], "−4 for your book"],
    [{ words: 10, result: 12 }, ["10 written"], "+12 for your book"],
  ])("the balance %o reads as a sum", (change, terms, result) => {
    const equation = equationOf(period(change), "book")!;
    expect(equation.terms.map((term) => (term.operator ? `${term.operator} ${term.text}` : term.text))).toEqual(terms);
    expect(equation.result).toBe(result);
    expect(equation.resultHighlighted).toBe(true);
    expect(equation.terms[0]!.highlighted).toBe(false);
  });

  it("has no sum when it would only repeat the words written", () => {
    expect(equationOf(period({ words: 40, result: 40 }), "written")).toBeUndefined();
  });

  it("highlights the written term in written mode and explains the other term", () => {
    const equation = equationOf(period({ words: 10, other: 2, result: 12 }), "written")!;
    expect(equation.terms.map((term) => term.highlighted)).toEqual([true, false]);
    expect(equation.terms[1]!.title).toBe("Undos and changes from another computer");
    expect(equation.resultHighlighted).toBe(false);
  });

  it.each([
    [1, 0, "writing day"],
    [5, 2, "writing days"],
    [5, 3, "writing days · 3 in a row"],
  ])("%d writing days with a streak of %d read %s", (days, streak, text) => {
    expect(daysText(days, streak)).toBe(text);
  });

  it.each([
    [0, "0 min"],
    [29_999, "0 min"],
    [42 * 60_000, "42 min"],
    [59.6 * 60_000, "1 h 00"],
    [65 * 60_000, "1 h 05"],
  ])("%d ms of writing reads %s", (ms, text) => {
    expect(writingTime(ms)).toBe(text);
  });

  it.each([
    [420, 1000, "· 42% of the book"],
    [999, 1000, "· 99% of the book"],
    [2500, 1000, "· 100% of the book"],
  ])("%d words of a %d goal are %s", (words, goal, text) => {
    expect(percentOfBook(words, goal)).toBe(text);
  });
});

describe("the book goal's field and state", () => {
  it.each([
    ["80,000", 80000, false],
    ["80,001", 80000, true],
    ["", undefined, false],
    ["0", undefined, false],
    ["0", 80000, true],
  ])("the field %j differs from the goal %s: %s", (text, goal, differs) => {
    expect(fieldDiffers(text, goal)).toBe(differs);
  });

  const reached = { words: 1000, at: "2026-02-11T10:00:00.000Z" };
  const day = (iso: string) => `day ${iso.slice(0, 10)}`;
  it.each([
    [{ words: 800, value: 1000, goal: 1000, reached }, "reached on day 2026-02-11"],
    [{ words: 1000, value: 1000, goal: 1000, reached: undefined }, "reached"],
    [{ words: 1200, value: 1000, goal: 1000, reached: undefined }, "passed by 200"],
    [{ words: 1200, value: 1000, goal: 2000, reached: undefined }, "passed by 200"],
    [{ words: 1200, value: 1500, goal: 1000, reached }, "300 left"],
    [{ words: 1200, value: 0, goal: 1000, reached }, "no goal"],
  ])("%o shows %s", (input, text) => {
    expect(bookGoalState({ ...input, day })).toBe(text);
  });
});

describe("people and candidates", () => {
  const day = (time: number) => new Date(time).toISOString().slice(0, 10);
  it.each([
    ["Ada Lovelace", "AL"],
    ["", "?"],
    ["  ", "?"],
  ])("the initials of %j are %s", (name, initials) => {
    expect(initialsShown(name)).toBe(initials);
  });

  it.each([
    [{ you: true, computers: 2, writingDays: 9 }, "2 computers"],
    [{ you: false, computers: 1, writingDays: 3 }, "1 computer · 3 writing days"],
  ])("%o has the meta line %s", (person, text) => {
    expect(personMeta(person)).toBe(text);
  });

  it.each([
    [{ id: "a", here: true, at: Date.UTC(2026, 2, 3) }, "This computer · since 2026-03-03"],
    [{ id: "b", here: false, at: Date.UTC(2026, 4, 5) }, "Another computer · on 2026-05-05"],
    [{ id: "c", here: true, at: undefined }, "This computer"],
  ])("%o reads %s", (computer, text) => {
    expect(computerLine(computer, day)).toBe(text);
  });

  it.each([
    [{ writingDays: 1, lastAt: Date.UTC(2026, 5, 2) }, "1 writing day · last time on 2026-06-02"],
    [{ writingDays: 0, lastAt: undefined }, "0 writing days"],
  ])("the candidate %o reads %s", (candidate, text) => {
    expect(candidateMeta(candidate, day)).toBe(text);
  });
});

describe("the island's size", () => {
  const parts = { announcementWidth: 280, cardHeight: 310, restWidth: 120 };
  it.each([
    [
      { announcing: true, open: false, ringOnly: true },
      { width: 280, height: 40 },
    ],
    [
      { announcing: false, open: true, ringOnly: false },
      { width: 372, height: 310 },
    ],
    [
      { announcing: false, open: false, ringOnly: true },
      { width: 32, height: 32 },
    ],
    [
      { announcing: false, open: false, ringOnly: false },
      { width: 120, height: 32 },
    ],
  ])("%o is %o", (state, size) => {
    expect(islandSize({ ...parts, ...state })).toEqual(size);
  });
});
