import { describe, expect, it } from "vitest";
import { makeMark, makeStretch, mergeRecords, validateRecord } from "../../../src/app/writing/records";
import { cut, stretch } from "./fixtures";

const good = { v: 1, k: "stretch", from: 10, to: 20, offset: 120, written: 3, pasted: 0, removed: 1, ms: 500 };

describe("a journal record", () => {
  it.each([
    ["v 2", { ...good, v: 2 }],
    ["an unknown kind", { ...good, k: "pause" }],
    ["to before from", { ...good, to: 9 }],
    ["an offset of 1441", { ...good, offset: 1441 }],
    ["an offset of -1441", { ...good, offset: -1441 }],
    ["a fractional offset", { ...good, offset: 1.5 }],
    ["a negative count", { ...good, written: -1 }],
    ["a fractional count", { ...good, ms: 0.5 }],
    ["a count beyond 2^53 - 1", { ...good, from: 2 ** 53 }],
    ["a count as text", { ...good, pasted: "3" }],
    ["a missing count", { ...good, removed: undefined }],
    ["a before that is no count", { ...good, before: -2 }],
    ["a mark without madeAt", { v: 1, k: "cut", at: 5 }],
    ["a list", [good]],
    ["null", null],
  ])("is refused with %s", (_, value) => {
    expect(validateRecord(value)).toBeUndefined();
  });

  it("is rebuilt with the keys of its table in their order, unknown keys dropped", () => {
    const rebuilt = validateRecord({ extra: true, after: 7, ...good, offset: -1440, before: 4 });
    expect(Object.keys(rebuilt!)).toEqual([
      "v",
      "k",
      "from",
      "to",
      "offset",
      "written",
      "pasted",
      "removed",
      "ms",
      "before",
      "after",
    ]);
    expect(validateRecord({ ...good, note: "x" })).toEqual(good);
    expect(validateRecord({ madeAt: 9, at: 8, k: "resume", v: 1, by: "me" })).toEqual({
      v: 1,
      k: "resume",
      at: 8,
      madeAt: 9,
    });
  });

  it("is made by the builders, which throw on what would not be valid", () => {
    expect(makeStretch({ from: 1, to: 1, offset: 0, written: 1, pasted: 0, removed: 0, ms: 0 })).toMatchObject({
      k: "stretch",
    });
    expect(() => makeStretch({ from: 5, to: 1, offset: 0, written: 1, pasted: 0, removed: 0, ms: 0 })).toThrow(
      'not a valid stretch: {"from":5,"to":1,"offset":0,"written":1,"pasted":0,"removed":0,"ms":0}',
    );
    expect(makeMark("cut", 3, 4)).toEqual({ v: 1, k: "cut", at: 3, madeAt: 4 });
    expect(() => makeMark("stretch" as "cut", 3, 4)).toThrow("not a valid mark: stretch 3 4");
    expect(() => makeMark("resume", -1, 4)).toThrow("not a valid mark: resume -1 4");
  });
});

describe("merged records", () => {
  it("count a record standing in two journals once, the first kept, before and after aside", () => {
    const first = stretch(0, 10, { before: 5, after: 15 });
    const copy = stretch(0, 10, { before: 99 });
    const other = stretch(0, 10, { written: 11 });
    expect(
      mergeRecords([
        [first, cut(20, 21)],
        [copy, other, cut(20, 21), cut(20, 22)],
      ]),
    ).toEqual([first, cut(20, 21), other, cut(20, 22)]);
  });
});
