import { describe, expect, it } from "vitest";
import {
  fillLabel,
  formatIndex,
  levelAbove,
  levelOf,
  levelsDeepestFirst,
  placeLabel,
  placeNumber,
  roleOfLevel,
  titlePlaceholderFor,
  toRoman,
  typeAtLevel,
  typeLabel,
} from "../../src/book/placeLabels";
import { RegionTypes } from "../../src/book/placeTypes.svelte";
import { buildRegionConfig, type RegionTypesOptions } from "../../src/book/region/config";

const novel = RegionTypes.fromTemplate().types;
const novelConfig = buildRegionConfig(novel as RegionTypesOptions);

describe("roman numerals", () => {
  it.each([
    [1, "I"],
    [4, "IV"],
    [9, "IX"],
    [14, "XIV"],
    [40, "XL"],
    [90, "XC"],
    [400, "CD"],
    [1994, "MCMXCIV"],
    [3999, "MMMCMXCIX"],
    [4000, "4000"],
    [0, "0"],
    [-3, "-3"],
    [2.5, "2.5"],
  ])("%d is %s", (value, text) => {
    expect(toRoman(value)).toBe(text);
  });

  it("formatIndex writes no index as the empty text", () => {
    expect(formatIndex(undefined, "roman")).toBe("");
    expect(formatIndex(12, "arabic")).toBe("12");
    expect(formatIndex(12, "roman")).toBe("XII");
  });
});

describe("label templates", () => {
  it.each([
    ["Part {index}", { index: "IV" }, "Part IV"],
    ["{path} {title}", { title: "" }, "{path}"],
    ["  {type}\t·  {level}  {title} ", { type: "scene", level: "3", title: "" }, "scene · 3"],
    ["{unknown} {index}", { index: "2" }, "{unknown} 2"],
    ["", {}, ""],
  ])("%j", (template, values, expected) => {
    expect(fillLabel(template, values)).toBe(expected);
  });
});

describe("labels and numbers of places", () => {
  it.each([
    ["the fourth part", { type: "part", index: 4, level: 1 }, "Part IV", "IV"],
    ["a scene", { type: "scene", index: 12, level: 3 }, "Scene 12", "12"],
    ["a prologue", { type: "prologue", index: undefined, level: 2 }, "Prologue", "α"],
    ["a simple place", { type: "lieu", index: undefined, level: 2, prefix: "ignored" }, "", ""],
    ["an undeclared type", { type: "other", index: undefined, level: 3, prefix: "3.", label: "3. Title" }, "3.", ""],
    ["an undeclared type without prefix", { type: "other", index: undefined, level: 3, label: "Title" }, "Title", ""],
  ])("%s", (_, place, label, number) => {
    expect(placeLabel(place, novel)).toBe(label);
    expect(placeNumber(place, novel)).toBe(number);
  });

  it("typeLabel announces a place not yet created", () => {
    expect(typeLabel("part", 3, novel)).toBe("Part III");
    expect(typeLabel("chapter", 7, novel)).toBe("Chapter 7");
    expect(typeLabel("lieu", 1, novel)).toBe("");
    expect(typeLabel("missing", 1, novel)).toBe("");
  });
});

describe("levels", () => {
  it("give the novel its three roles", () => {
    expect(levelsDeepestFirst(novelConfig)).toEqual([3, 2, 1]);
    expect([1, 2, 3, 4].map((level) => roleOfLevel(novelConfig, level))).toEqual([
      "part",
      "chapter",
      "scene",
      undefined,
    ]);
    expect(levelAbove(novelConfig, 3)).toBe(2);
    expect(levelAbove(novelConfig, 1)).toBeUndefined();
    expect(typeAtLevel(novelConfig, 2)).toBe("chapter");
    expect(levelOf(novelConfig, "lost")).toBe(3);
  });

  it("of a one-level set: that level is the scene level and nothing is above", () => {
    const config = buildRegionConfig({ scene: { level: 5, name: "Scene" } });
    expect(roleOfLevel(config, 5)).toBe("scene");
    expect(levelAbove(config, 5)).toBeUndefined();
    expect(() => typeAtLevel(config, 2)).toThrow("no region type at level 2");
  });

  it("a fourth level has no role", () => {
    const config = buildRegionConfig({ a: { level: 1 }, b: { level: 2 }, c: { level: 3 }, d: { level: 4 } });
    expect(roleOfLevel(config, 1)).toBeUndefined();
    expect(roleOfLevel(config, 2)).toBe("part");
  });
});

describe("title placeholders", () => {
  it.each([
    ["no place", undefined, ""],
    ["a scene", "scene", ""],
    ["a part", "part", "Part title"],
    ["a chapter", "chapter", "Chapter title"],
    ["an optional title", "interlude", "Add a title"],
    ["a type without label", "lieu", "Simple place"],
    ["an undeclared type counts as a scene", "lost", ""],
  ])("%s", (_, type, text) => {
    expect(titlePlaceholderFor(novelConfig, novel, type)).toBe(text);
  });

  it("a level without a role asks for a plain title", () => {
    const types = {
      a: { level: 1, name: "A" },
      b: { level: 2, name: "B" },
      c: { level: 3, name: "C" },
      d: { level: 4, name: "D" },
    };
    expect(titlePlaceholderFor(buildRegionConfig(types), types, "a")).toBe("Title");
  });
});
