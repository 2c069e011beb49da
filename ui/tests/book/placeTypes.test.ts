import { afterEach, describe, expect, it, vi } from "vitest";
import { LoroDoc } from "loro-crdt";
import { RegionTypes, type PlaceTypeDefinition } from "../../src/book/placeTypes.svelte";
import { readMeta, writeMeta } from "../../src/book/meta";
import { I18n } from "../../src/i18n/i18n.svelte";
import { setActiveI18n } from "../../src/i18n/active";

const i18n = new I18n(undefined);
setActiveI18n(i18n);
import { recordOrigins } from "./commits";

function docWith(stored: unknown): LoroDoc {
  const doc = new LoroDoc();
  writeMeta(doc, "regionTypes", stored);
  return doc;
}

afterEach(() => {
  i18n.setLocale("en");
  vi.restoreAllMocks();
});

describe("the novel template", () => {
  it("holds the seven types in order, with their numbering", () => {
    const set = RegionTypes.fromTemplate();
    expect(Object.keys(set.types)).toEqual(["part", "chapter", "scene", "prologue", "interlude", "epilogue", "lieu"]);
    expect(set.types.part).toMatchObject({
      level: 1,
      label: "Part {index}",
      numbering: "document",
      numberStyle: "roman",
    });
    expect(set.types.scene).toMatchObject({ level: 3, numbering: "parent", plural: "scenes" });
    expect(set.types.epilogue).toMatchObject({
      label: "Epilogue",
      glyph: "Ω",
      optionalTitle: true,
      newName: "New epilogue",
    });
    expect(set.types.lieu).toMatchObject({ name: "Simple place", label: "", numbering: "none" });
    expect(set.completed).toBe(false);
  });

  it("takes its names in the language in force", () => {
    i18n.setLocale("fr");
    const set = RegionTypes.fromTemplate();
    expect(set.types.epilogue).toMatchObject({ name: "Épilogue", plural: "épilogues", newName: "Nouvel épilogue" });
    expect(set.types.lieu?.name).toBe("Lieu simple");
  });

  it("refuses an unknown template", () => {
    expect(() => RegionTypes.fromTemplate("poem")).toThrow("no region type template poem");
  });
});

describe("reading a stored set", () => {
  it("completes a chapter-and-scene set from the template", () => {
    const doc = docWith({
      scene: { level: 3, name: "Scene", label: "Scene {index}" },
      chapter: { level: 2, name: "Chapter", label: "Chapter {index}", numbering: "document" },
    });
    const set = RegionTypes.read(doc)!;
    expect(Object.keys(set.types)).toEqual(["chapter", "scene", "prologue", "interlude", "epilogue", "lieu"]);
    expect(set.completed).toBe(true);
    expect(set.types.scene?.plural).toBe("scenes");
  });

  it("orders the book's own types by id, after the template's, however the map returns them", () => {
    const doc = docWith({
      zeta: { level: 3, name: "Z" },
      alpha: { level: 3, name: "A" },
      scene: { level: 3, name: "Scene" },
    });
    const copy = new LoroDoc();
    copy.import(doc.export({ mode: "snapshot" }));
    for (const read of [doc, copy])
      expect(Object.keys(RegionTypes.read(read)!.types)).toEqual(["scene", "alpha", "zeta"]);
  });

  it("keeps stored types that are not in the template after the template's", () => {
    const doc = docWith({ vignette: { level: 3, name: "Vignette" }, scene: { level: 3, name: "Scene" } });
    const set = RegionTypes.read(doc)!;
    expect(Object.keys(set.types)).toEqual(["scene", "vignette"]);
    expect(set.completed).toBe(false);
  });

  it.each([
    ["part at level 1 becomes roman", { part: { level: 1, name: "Part" } }, "roman"],
    ["part at level 2 stays arabic", { part: { level: 2, name: "Part" } }, undefined],
  ])("number style: %s", (_, stored, style) => {
    expect(RegionTypes.read(docWith(stored))!.types.part?.numberStyle).toBe(style);
  });

  it("takes no plural when the stored name differs from the template's", () => {
    const set = RegionTypes.read(docWith({ scene: { level: 3, name: "Tableau" } }))!;
    expect(set.types.scene?.plural).toBeUndefined();
  });

  it.each([
    ["missing", undefined],
    ["not an object", "part"],
    ["an array", [{ level: 1 }]],
    ["empty", {}],
  ])("answers nothing when the stored value is %s", (_, stored) => {
    const doc = stored === undefined ? new LoroDoc() : docWith(stored);
    expect(RegionTypes.read(doc)).toBeUndefined();
  });

  it.each([
    ["a definition that is not an object", { part: "Part" }, 'type "part": must be an object'],
    ["a null definition", { part: null }, 'type "part": must be an object'],
    ["a numeric label", { part: { level: 1, label: 4 } }, 'type "part": label must be a string'],
    ["a numeric glyph", { lieu: { level: 2, glyph: 1 } }, 'type "lieu": glyph must be a string'],
    ["an object name", { part: { level: 1, name: { en: "Part" } } }, 'type "part": name must be a string'],
    ["a blank plural", { part: { level: 1, plural: "  " } }, 'type "part": plural must be a non-empty string'],
    [
      "a text optionalTitle",
      { part: { level: 1, optionalTitle: "yes" } },
      'type "part": optionalTitle must be a boolean',
    ],
    ["a numeric newName", { part: { level: 1, newName: 3 } }, 'type "part": newName must be a string'],
    ["fields that are a list", { part: { level: 1, fields: ["x"] } }, 'type "part": fields must be an object'],
    ["a level of zero", { part: { level: 0 } }, 'Region type "part": `level` must be an integer >= 1.'],
    [
      "a bad numbering",
      { part: { level: 1, numbering: "all" } },
      'Region type "part": `numbering` must be one of parent, document, none.',
    ],
    [
      "a field of unknown kind",
      { part: { level: 1, fields: { mood: "colour" } } },
      'field "mood" has an unknown kind "colour"',
    ],
  ])("falls back with the console line on %s", (_, stored, message) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(RegionTypes.read(docWith(stored))).toBeUndefined();
    expect(warn).toHaveBeenCalledTimes(1);
    const [line, error] = warn.mock.calls[0]!;
    expect(line).toBe("stored region types are invalid:");
    expect(String(error)).toContain(message);
  });
});

describe("changing a set", () => {
  it.each([
    [
      "a bad numberStyle",
      { level: 1, name: "Book", numberStyle: "greek" },
      'type "book": numberStyle must be one of arabic, roman',
    ],
    ["a bad level", { level: 1.5, name: "Book" }, "`level` must be an integer >= 1."],
  ])("set with %s throws and keeps the set", (_, definition, message) => {
    const set = RegionTypes.fromTemplate();
    const before = set.types;
    expect(() => set.set("book", definition as unknown as PlaceTypeDefinition)).toThrow(message);
    expect(set.types).toBe(before);
  });

  it("remove of the last type throws and keeps it", () => {
    const set = RegionTypes.read(docWith({ scene: { level: 3, name: "Tableau" } }))!;
    expect(() => set.remove("scene")).toThrow("a book needs at least one region type");
    expect(Object.keys(set.types)).toEqual(["scene"]);
  });

  it("set and remove replace the set, and write stores the plain copy silently", () => {
    const set = RegionTypes.fromTemplate();
    set.set("vignette", { level: 3, name: "Vignette", numbering: "none" });
    set.remove("lieu");
    const doc = new LoroDoc();
    const origins = recordOrigins(doc);
    set.write(doc);
    expect(origins).toEqual(["wyst:silent:regionTypes"]);
    const stored = readMeta(doc, "regionTypes") as Record<string, unknown>;
    expect(Object.keys(stored)).toContain("vignette");
    expect(Object.keys(stored)).not.toContain("lieu");
    expect(RegionTypes.read(doc)!.types.vignette).toEqual({ level: 3, name: "Vignette", numbering: "none" });
  });
});
