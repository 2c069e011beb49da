import { describe, expect, it } from "vitest";
import { compareNames, initialsOf, isYourName, orderCandidates } from "../../../src/app/writing/names";

describe("names", () => {
  it.each([
    ["Ana Lima", "ana lima", "same"],
    ["  Ana   Lima ", "Ana Lima", "same"],
    ["Ana\tLima", "Ana Lima", "same"],
    ["Hélène Roy", "Helene Roy", "close"],
    ["He\u0301le\u0300ne", "Hélène", "same"],
    ["", "Ana", "close"],
    ["   ", "Ana", "close"],
    ["Ana Lima", "Ana Lime", "different"],
  ])("compare %j with %j: %s", (a, b, match) => {
    expect(compareNames(a, b)).toBe(match);
  });

  it.each([
    ["Ana Lima", "Ana", false],
    ["Ana", "ANA", true],
    ["Hélène", "Helene", true],
    ["", "Ana", false],
    ["Ana", "  ", false],
    ["Ana", "Bea", false],
  ])("%j is the writer %j's name: %s", (writer, name, yes) => {
    expect(isYourName(writer, name)).toBe(yes);
  });

  it.each([
    ["Ana Lima", "AL"],
    ["Jean Paul de Sartre", "JP"],
    ["Victor Hugo dit Le Grand", "VH"],
    ["marie", "M"],
    ["jean-paul sartre", "J"],
    ["Jean-Paul Sartre", "JS"],
    ["émile zola", "É"],
    ["  ", ""],
    ["", ""],
    ["𝒜lice Bo", "B"],
  ])("initials of %j: %j", (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });

  it("order the candidates with a name close to the writer's first, each group in its order", () => {
    const rows = [
      { id: "a", name: "Bea" },
      { id: "b", name: "ana lima" },
      { id: "c", name: "" },
      { id: "d", name: "Ána Lima" },
    ];
    expect(orderCandidates("Ana Lima", rows).map((row) => [row.id, row.initials, row.yourName])).toEqual([
      ["b", "A", true],
      ["d", "ÁL", true],
      ["a", "B", false],
      ["c", "", false],
    ]);
  });
});
