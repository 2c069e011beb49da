import { LoroDoc, UndoManager } from "loro-crdt";
import { describe, expect, it } from "vitest";
import { readMeta } from "../../src/book/meta";
import {
  DEFAULT_TYPOGRAPHY,
  LAST_CHOICE_KEY,
  Typography,
  normalizeTypography,
  typographyStyle,
  type ChoiceStorage,
  type TypographyValues,
} from "../../src/book/typography.svelte";
import { recordOrigins } from "./commits";

const values = (partial: Partial<Record<keyof TypographyValues, string>>) =>
  ({ ...DEFAULT_TYPOGRAPHY, ...partial }) as TypographyValues;

/** A storage holding one text, or failing on every call. */
function storage(stored: string | null, failing = false): ChoiceStorage & { stored: string | null } {
  return {
    stored,
    getItem(key) {
      if (failing) throw new Error("storage switched off");
      return key === LAST_CHOICE_KEY ? this.stored : null;
    },
    setItem(key, value) {
      if (failing) throw new DOMException("full", "QuotaExceededError");
      if (key === LAST_CHOICE_KEY) this.stored = value;
    },
  };
}

describe("the manuscript's style", () => {
  it.each([
    ["serif", "medium", "17.00px", "1.700"],
    ["sans", "large", "17.54px", "1.700"],
    ["slab", "medium", "16.11px", "1.700"],
    ["mono", "medium", "14.76px", "1.751"],
    ["machine", "small", "14.09px", "1.734"],
  ])("%s at %s is %s with leading %s", (face, size, fontSize, leading) => {
    expect(typographyStyle(values({ face, size }))).toMatchObject({ fontSize, leading });
  });

  it("gives each face its font stack", () => {
    expect(["serif", "sans", "slab", "mono", "machine"].map((face) => typographyStyle(values({ face })).font)).toEqual([
      "Literata, Georgia, serif",
      "Inter, system-ui, sans-serif",
      "Bitter, Georgia, serif",
      '"iA Writer Duo", ui-monospace, monospace',
      '"Courier Prime", "Courier New", monospace',
    ]);
  });

  it("falls back field by field for ids it does not know", () => {
    expect(typographyStyle(values({ face: "gothic", size: "huge", width: "vast", spacing: "roomy" }))).toEqual({
      font: "Literata, Georgia, serif",
      fontSize: "17.00px",
      leading: "1.700",
      columnWidth: "640px",
      paragraphs: "english",
      spacing: "0.45em",
    });
  });

  it.each([
    ["block", "tight", "0.45em"],
    ["english", "tight", "0em"],
    ["french", "tight", "0em"],
    ["block", "airy", "0.9em"],
    ["english", "normal", "0.45em"],
  ])("%s paragraphs with %s spacing are %s apart", (paragraphs, spacing, shown) => {
    expect(typographyStyle(values({ paragraphs, spacing })).spacing).toBe(shown);
  });

  it.each([
    ["narrow", "540px"],
    ["normal", "640px"],
    ["wide", "760px"],
  ])("a %s column is %s wide", (width, px) => {
    expect(typographyStyle(values({ width })).columnWidth).toBe(px);
  });
});

describe("stored typography", () => {
  it("keeps the known fields and puts the defaults in place of the rest", () => {
    expect(normalizeTypography({ face: "fraktur", size: "large" })).toEqual({
      face: "serif",
      size: "large",
      width: "normal",
      paragraphs: "english",
      spacing: "tight",
    });
    expect(normalizeTypography({ face: "toString", size: "constructor" })).toEqual(DEFAULT_TYPOGRAPHY);
  });

  it("reads the book's value only when it is an object", () => {
    const doc = new LoroDoc();
    expect(Typography.read(doc)).toBeUndefined();
    for (const stored of ["mono", 3, ["mono"]]) {
      doc.getMap("tansel").set("typography", stored);
      expect(Typography.read(doc)).toBeUndefined();
    }
    doc.getMap("tansel").set("typography", { face: "mono", width: "wide", spacing: 7 });
    expect(Typography.read(doc)!.values).toEqual({ ...DEFAULT_TYPOGRAPHY, face: "mono", width: "wide" });
  });

  it.each([
    ["missing", null, DEFAULT_TYPOGRAPHY],
    ["not JSON", "{face: mono", DEFAULT_TYPOGRAPHY],
    ["JSON but no record", "42", DEFAULT_TYPOGRAPHY],
    [
      "a choice",
      JSON.stringify({ face: "mono", size: "small" }),
      { ...DEFAULT_TYPOGRAPHY, face: "mono", size: "small" },
    ],
  ])("a last choice that is %s reads as %j", (_, stored, expected) => {
    expect(Typography.fromLastChoice(storage(stored)).values).toEqual(expected);
  });

  it("reads the defaults from a storage that fails", () => {
    expect(Typography.fromLastChoice(storage(null, true)).values).toEqual(DEFAULT_TYPOGRAPHY);
  });
});

describe("changing the typography", () => {
  it("writes the merged choice into the book as a silent commit and keeps it as the last choice", () => {
    const doc = new LoroDoc();
    const undo = new UndoManager(doc, { excludeOriginPrefixes: ["wyst:silent"], mergeInterval: 0 });
    const origins = recordOrigins(doc);
    const kept = storage(null);
    const typography = new Typography({ face: "sans", width: "wide" });
    typography.change({ face: "slab" }, doc, kept);
    typography.change({ paragraphs: "block" }, doc, kept);
    const expected = { ...DEFAULT_TYPOGRAPHY, face: "slab", width: "wide", paragraphs: "block" };
    expect(readMeta(doc, "typography")).toEqual(expected);
    expect(JSON.parse(kept.stored!)).toEqual(expected);
    expect(origins).toEqual(["wyst:silent:typography", "wyst:silent:typography"]);
    expect(undo.canUndo()).toBe(false);
  });

  it("still changes the book when the last choice cannot be saved", () => {
    const doc = new LoroDoc();
    const typography = new Typography();
    expect(() => typography.change({ face: "machine" }, doc, storage(null, true))).not.toThrow();
    expect(typography.face).toBe("machine");
    expect(readMeta(doc, "typography")).toMatchObject({ face: "machine" });
  });
});
