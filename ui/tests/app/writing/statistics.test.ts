import { describe, expect, it } from "vitest";
import {
  ClosedRecords,
  buildPeriods,
  journalTotals,
  legacyWritingDays,
  periodBalance,
  readLegacyCounts,
  summarizeWriting,
  writingDayOf,
} from "../../../src/app/writing/statistics";
import type { JournalRecord } from "../../../src/app/writing/records";
import { HOUR, MARCH_5, MINUTE, cut, resume, stretch } from "./fixtures";

const at = (hours: number, minutes = 0) => MARCH_5 + hours * HOUR + minutes * MINUTE;
const summary = (records: JournalRecord[], now: number, legacy = {}) =>
  summarizeWriting({ journals: [records], legacy, now, offset: 0 });

describe("periods", () => {
  it.each([
    ["a gap of 2 h 59 min joins", at(13, 29), 1],
    ["a gap of exactly 3 h parts", at(13, 30), 2],
  ])("%s", (_, second, count) => {
    const periods = buildPeriods([stretch(at(10), at(10, 30)), stretch(second, second + MINUTE)]);
    expect(periods).toHaveLength(count);
  });

  it("sums the stretches of a period and sorts them by their start", () => {
    const [period] = buildPeriods([
      stretch(at(11), at(11, 5), { written: 5, ms: 2 }),
      stretch(at(10), at(10, 30), { pasted: 7, before: 40 }),
    ]);
    expect(period).toMatchObject({
      from: at(10),
      to: at(11, 5),
      written: 15,
      pasted: 7,
      ms: 1002,
      before: 40,
      records: 2,
    });
  });

  it("is cut by a cut mark between two stretches a minute apart, and joined again by a later resume at the same moment", () => {
    const first = stretch(at(10), at(10, 30));
    const second = stretch(at(10, 31), at(10, 40));
    const marked = [first, cut(at(10, 30), at(10, 30)), second];
    const cutPeriods = buildPeriods(marked);
    expect(cutPeriods.map((period) => period.cutAt)).toEqual([at(10, 30), undefined]);
    const resumed = buildPeriods([...marked, resume(at(10, 30), at(10, 35))]);
    expect(resumed).toHaveLength(1);
    expect(resumed[0]!.cutAt).toBeUndefined();
  });

  it("takes, of two marks made in the same millisecond, the later one in the list", () => {
    const records = [
      stretch(at(10), at(10, 30)),
      resume(at(10, 31), 5),
      cut(at(10, 32), 5),
      stretch(at(10, 40), at(10, 50)),
    ];
    expect(buildPeriods(records)).toHaveLength(2);
  });

  it("marks the last period as cut by a cut after its end", () => {
    expect(buildPeriods([stretch(at(10), at(10, 30)), cut(at(11), at(11))])[0]!.cutAt).toBe(at(11));
  });

  it("does not merge a stretch later than now into a period that began before it", () => {
    const records = [stretch(at(10), at(10, 30)), stretch(at(11), at(11, 10))];
    expect(buildPeriods(records, at(10, 45))).toHaveLength(2);
    expect(buildPeriods(records)).toHaveLength(1);
  });
});

describe("writing days", () => {
  it.each([
    ["02:30 local counts on the day before", at(0, 30), 120, "2026-03-04"],
    ["04:00 local counts on the day itself", at(2), 120, "2026-03-05"],
    ["03:59 local counts on the day before", at(8, 59), -300, "2026-03-04"],
  ])("%s", (_, time, offset, day) => {
    expect(writingDayOf(time, offset)).toBe(day);
  });

  it.each([
    ["the 5th", at(12), 3],
    ["the 6th before any writing", at(24 + 12), 3],
    ["the 7th", at(48 + 12), 0],
  ])("give a streak of 3 on days 3, 4 and 5 seen on %s… (%#)", (_, now, streak) => {
    const records = [stretch(at(-48 + 10), at(-48 + 11)), stretch(at(-24 + 10), at(-24 + 11)), stretch(at(10), at(11))];
    expect(summary(records, now).streak).toBe(streak);
  });

  it("count the words written, not pasted, on the period's day, with the legacy days", () => {
    const records = [
      stretch(at(10), at(10, 30), { written: 300 }),
      stretch(at(10, 40), at(10, 41), { written: 0, pasted: 1000 }),
    ];
    const result = summary(records, at(11), { "2026-03-01": 40, "2026-03-05": 2 });
    expect(result.perDay).toEqual({ "2026-03-01": 40, "2026-03-05": 302 });
    expect([result.todayWords, result.writingDays, result.days]).toEqual([302, 2, ["2026-03-01", "2026-03-05"]]);
    expect(periodBalance(result.current!, 0)).toEqual({ result: 1300, other: 0 });
  });

  it("count a journal's own days and its last record", () => {
    expect(journalTotals([stretch(at(10), at(11)), stretch(at(30), at(31)), cut(at(40), at(40))])).toEqual({
      writingDays: 2,
      lastAt: at(40),
    });
    expect(journalTotals([])).toEqual({ writingDays: 0, lastAt: undefined });
  });
});

describe("the period under way", () => {
  it("stands until three quiet hours or a cut", () => {
    const records = [stretch(at(10), at(10, 30))];
    expect(summary(records, at(13, 29)).current?.from).toBe(at(10));
    expect(summary(records, at(13, 30)).current).toBeUndefined();
    expect(summary([...records, cut(at(10, 31), at(10, 31))], at(10, 32)).current).toBeUndefined();
  });

  it("balances what the book gained against what the period wrote", () => {
    const period = buildPeriods([stretch(at(10), at(10, 30), { written: 100, before: 10_000 })])[0]!;
    expect(periodBalance(period, 10_060)).toEqual({ result: 60, other: -40 });
  });
});

describe("the resume offer", () => {
  const first = stretch(at(10), at(10, 30));
  it.each([
    ["stands 9 min 59 s after a cut", [first, cut(at(10, 40), at(10, 40))], at(10, 49), at(10, 40)],
    ["is gone 10 min after a cut", [first, cut(at(10, 40), at(10, 40))], at(10, 50), undefined],
    [
      "stands in a new period's first 10 minutes",
      [first, cut(at(10, 40), at(10, 40)), stretch(at(10, 45), at(10, 46))],
      at(10, 54),
      at(10, 45),
    ],
    [
      "is gone after a new period's first 10 minutes",
      [first, cut(at(10, 40), at(10, 40)), stretch(at(10, 45), at(10, 46))],
      at(10, 55),
      undefined,
    ],
    [
      "reaches a period that ended 11 h 59 min before now",
      [first, stretch(at(22, 28), at(22, 29))],
      at(22, 29),
      at(22, 28),
    ],
    [
      "does not reach a period that ended 12 h before now",
      [first, stretch(at(22, 29), at(22, 30))],
      at(22, 30),
      undefined,
    ],
    ["is none for a single period", [first], at(10, 31), undefined],
  ])("%s", (_, records, now, offerAt) => {
    expect(summary(records as JournalRecord[], now).resumeOffer?.at).toBe(offerAt);
  });

  it("joins the two periods once accepted as a resume mark", () => {
    const records: JournalRecord[] = [first, cut(at(10, 40), at(10, 40)), stretch(at(10, 45), at(10, 46))];
    const offer = summary(records, at(10, 50)).resumeOffer!;
    expect(offer.previous.from).toBe(at(10));
    const joined = summary([...records, resume(offer.at, at(10, 50))], at(10, 50));
    expect(joined.periods).toHaveLength(1);
    expect(joined.current?.from).toBe(at(10));
  });
});

describe("the legacy counts", () => {
  it("are read leniently and only positive days with a real date count", () => {
    expect(readLegacyCounts("x")).toEqual({ sessions: 0, firstSessionAt: undefined, days: {} });
    const legacy = readLegacyCounts({
      sessions: 2.5,
      firstSessionAt: "2024-01-01",
      days: { "2024-01-01": 10, "2024-01-02": 0, "2024-02-30": 5, soon: 3, "2024-01-03": "4" },
    });
    expect(legacy.sessions).toBe(0);
    expect(legacyWritingDays(legacy)).toEqual({ "2024-01-01": 10 });
  });
});

describe("the closed records kept between keys", () => {
  // A small seeded generator: the same journals on every run.
  function journalsOf(seed: number) {
    let state = seed;
    const next = (n: number) => ((state = (state * 1103515245 + 12345) % 2147483648), state % n);
    const time = () => MARCH_5 + next(40) * HOUR + next(60) * MINUTE;
    const stretchAt = (from: number) =>
      stretch(from, from + next(30) * MINUTE, { written: next(300), removed: next(3) });
    const lists = Array.from({ length: 1 + next(3) }, () =>
      Array.from({ length: next(12) }, () =>
        next(5) === 0 ? (next(2) ? cut(time(), time()) : resume(time(), time())) : stretchAt(time()),
      ),
    );
    if (lists.length > 1 && lists[1]!.length > 0 && next(3) === 0) lists[0]!.push(lists[1]![0]!);
    const closedStretches = lists.flat().filter((record) => record.k === "stretch");
    const latest = Math.max(MARCH_5, ...closedStretches.map((record) => record.from));
    const opens = [
      undefined,
      stretchAt(latest + next(5) * HOUR),
      stretchAt(time()),
      closedStretches[0],
      cut(time(), time()),
    ];
    const now = next(4) === 0 ? time() : latest + (1 + next(30)) * HOUR;
    return { lists, open: opens[next(opens.length)], now };
  }

  it("answers what the whole journals answer, for every shape of journal and record under way", () => {
    for (let seed = 1; seed <= 400; seed++) {
      const { lists, open, now } = journalsOf(seed);
      const closed = new ClosedRecords(lists);
      for (const at of [now, now + 5 * MINUTE, now + 4 * HOUR]) {
        const input = { legacy: { "2026-03-01": 40 }, now: at, offset: 60 };
        const whole = summarizeWriting({ ...input, journals: open ? [...lists, [open]] : lists });
        expect(closed.summarize(open, input), `seed ${seed} at ${at}`).toEqual(whole);
      }
    }
  });

  it("describes the lists it was made of until one grows or they are replaced, by equal ones too", () => {
    const lists = [[stretch(MARCH_5, MARCH_5 + MINUTE)], []];
    const closed = new ClosedRecords(lists);
    expect(closed.describes(lists)).toBe(true);
    expect(closed.describes(lists.map((list) => [...list]))).toBe(false);
    lists[1]!.push(stretch(MARCH_5 + HOUR, MARCH_5 + HOUR + MINUTE));
    expect(closed.describes(lists)).toBe(false);
  });

  it("keeps its periods as they were while the record under way grows and the lists it was made of grow", () => {
    const lists = [[stretch(MARCH_5, MARCH_5 + 10 * MINUTE, { written: 5 })]];
    const closed = new ClosedRecords(lists);
    const first = closed.summarize(stretch(MARCH_5 + 20 * MINUTE, MARCH_5 + 21 * MINUTE, { written: 7 }), {
      legacy: {},
      now: MARCH_5 + HOUR,
      offset: 0,
    });
    lists[0]!.push(stretch(MARCH_5 + 30 * MINUTE, MARCH_5 + 31 * MINUTE, { written: 100 }));
    const second = closed.summarize(stretch(MARCH_5 + 20 * MINUTE, MARCH_5 + 25 * MINUTE, { written: 9 }), {
      legacy: {},
      now: MARCH_5 + HOUR,
      offset: 0,
    });
    expect([first.todayWords, second.todayWords]).toEqual([12, 14]);
    expect(first.periods[0]!.to).toBe(MARCH_5 + 21 * MINUTE);
  });
});
