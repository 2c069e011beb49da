import { describe, expect, it } from "vitest";
import { clampCut, cutOf, defaultCut, surnameOf } from "../../src/export/surname";
import { nameWords } from "../../src/export/surname";

describe("the default surname cut", () => {
  it.each([
    ["Jean de la Fontaine", 1, "de la Fontaine"],
    ["Ludwig van Beethoven", 1, "van Beethoven"],
    ["Lise de la Morvane", 1, "de la Morvane"],
    ["Pim van Oordel", 1, "van Oordel"],
    ["Sarah Roriv", 1, "Roriv"],
    ["De Roriv", 1, "Roriv"],
    ["de Gaulle", 1, "Gaulle"],
    ["Roriv", 0, "Roriv"],
    ["", 0, ""],
    ["   ", 0, ""],
    ["D’Arcy Morvane", 1, "Morvane"],
    ["Ana d’Arcy", 1, "d’Arcy"],
    ["Ana d’ Arcy", 1, "d’ Arcy"],
    ["Ana d' Arcy", 1, "d' Arcy"],
    ["Maria Della Rovere", 1, "Della Rovere"],
    ["Ana María Ruiz y Picasso", 3, "y Picasso"],
    ["  Jean   de  la\tFontaine ", 1, "de la Fontaine"],
  ])("%j is cut at %i: %j", (name, cut, surname) => {
    expect(defaultCut(nameWords(name))).toBe(cut);
    expect(surnameOf(name, {})).toBe(surname);
  });
});

describe("a kept cut", () => {
  const name = "Jean de la Fontaine";
  it.each([
    [3, 3, "Fontaine"],
    [2, 2, "la Fontaine"],
    [0, 1, "de la Fontaine"],
    [4, 1, "de la Fontaine"],
    [9, 1, "de la Fontaine"],
    [-1, 1, "de la Fontaine"],
    [1.5, 1, "de la Fontaine"],
    ["2", 1, "de la Fontaine"],
    [null, 1, "de la Fontaine"],
  ])("of %j is used as %i", (kept, cut, surname) => {
    const cuts = { [name]: kept as number };
    expect(cutOf(name, cuts)).toBe(cut);
    expect(surnameOf(name, cuts)).toBe(surname);
  });

  it("is found under the name's words whatever its spacing, and only for that name", () => {
    const cuts = { "Jean de la Fontaine": 3 };
    expect(surnameOf(" Jean  de la   Fontaine", cuts)).toBe("Fontaine");
    expect(surnameOf("Jean de la Fontaine Jr", cuts)).toBe("Jr");
    expect(surnameOf("constructor toString", cuts)).toBe("toString");
  });

  it("never applies to a name of one word", () => {
    expect(cutOf("Roriv", { Roriv: 1 })).toBe(0);
  });
});

describe("clampCut", () => {
  it.each([
    ["Jean de la Fontaine", 0, 1],
    ["Jean de la Fontaine", 2, 2],
    ["Jean de la Fontaine", 4, 3],
    ["Sarah Roriv", -3, 1],
    ["Roriv", 2, 0],
  ])("keeps %j's cut %i at %i", (name, cut, kept) => {
    expect(clampCut(name, cut)).toBe(kept);
  });
});
