import { describe, expect, it } from "vitest";
import { buildRegionConfig } from "../../../src/book/region/config";
import { checkFieldValue } from "../../../src/book/region/fields";

describe("region configuration", () => {
  it("falls back to the three section types", () => {
    for (const options of [undefined, {}]) {
      const config = buildRegionConfig(options);
      expect([...config.types.keys()]).toEqual(["section-1", "section-2", "section-3"]);
      expect(config.types.get("section-1")).toMatchObject({ level: 1, name: "Section", label: "{path}. {title}" });
      expect(config.defaultType).toBe("section-1");
      expect(config.maxLevel).toBe(3);
    }
  });

  it("fills names, labels and numbering, and picks the first outermost type as default", () => {
    const config = buildRegionConfig({
      scene: { level: 3 },
      act: { level: 1, name: "  Act  ", numbering: "none" },
      part: {
        level: 1,
        numbering: "document",
        fields: { title: "number", mood: "text", pace: { kind: "enum", values: ["slow"] } },
      },
    });
    expect(config.types.get("scene")).toMatchObject({ name: "scene", label: "{path} {title}", numbering: "parent" });
    expect(config.types.get("act")).toMatchObject({ name: "Act", label: "{title}" });
    expect(config.defaultType).toBe("act");
    expect([...config.types.get("part")!.fields.keys()]).toEqual(["mood", "pace"]);
  });

  it.each([
    [{ a: { level: 0 } }, 'Region type "a": `level` must be an integer >= 1.'],
    [{ a: { level: "1" } }, 'Region type "a": `level` must be an integer >= 1.'],
    [{ a: { level: 1, numbering: "roman" } }, 'Region type "a": `numbering` must be one of parent, document, none.'],
    [
      { a: { level: 1, fields: { f: "colour" } } },
      'Region type "a": field "f" has an unknown kind "colour" (expected one of text, richtext, number, boolean, enum, date).',
    ],
    [
      { a: { level: 1, fields: { f: {} } } },
      'Region type "a": field "f" has an unknown kind undefined (expected one of text, richtext, number, boolean, enum, date).',
    ],
    [
      { a: { level: 1, fields: { f: { kind: "enum", values: [] } } } },
      'Region type "a": enum field "f" needs a non-empty `values` array of strings.',
    ],
    [
      { a: { level: 1, fields: { f: { kind: "enum", values: ["x", 2] } } } },
      'Region type "a": enum field "f" needs a non-empty `values` array of strings.',
    ],
  ])("refuses %j", (options, message) => {
    expect(() => buildRegionConfig(options)).toThrow(message);
  });
});

describe("field values", () => {
  const field = (kind: string, values?: string[]) =>
    ({ name: "f", kind, values }) as Parameters<typeof checkFieldValue>[0];
  it.each([
    ["text", "words", true],
    ["text", 3, false],
    ["number", 2.5, true],
    ["number", Number.NaN, false],
    ["boolean", false, true],
    ["boolean", "false", false],
    ["date", "2024-02-29", true],
    ["date", "2023-02-29", false],
    ["date", "2024-13-01", false],
    ["date", "2024-04-31", false],
    ["date", "2024-01-05T10:30", true],
    ["date", "2024-01-05 10:30:15.250Z", true],
    ["date", "2024-01-05T10:30+0200", true],
    ["date", "2024-01-05T10:30:00-05:00", true],
    ["date", "2024-01-05T25:00", false],
    ["date", "5 January 2024", false],
    ["date", new Date("invalid"), false],
    ["richtext", [{ insert: "bold", attributes: { bold: true } }], true],
    ["richtext", [{ text: "x" }], false],
  ])("%s %j accepted: %s", (kind, value, ok) => {
    expect(checkFieldValue(field(kind), value).ok).toBe(ok);
  });

  it("normalises what it accepts", () => {
    expect(checkFieldValue(field("date"), new Date(Date.UTC(2024, 0, 5)))).toEqual({
      ok: true,
      value: "2024-01-05T00:00:00.000Z",
    });
    expect(checkFieldValue(field("richtext"), "")).toEqual({ ok: true, value: [] });
    expect(checkFieldValue(field("richtext"), "x")).toEqual({ ok: true, value: [{ insert: "x" }] });
    expect(checkFieldValue(field("enum", ["slow", "fast"]), "fast")).toEqual({ ok: true, value: "fast" });
    expect(checkFieldValue(field("enum", ["slow", "fast"]), "medium").ok).toBe(false);
    expect(checkFieldValue(field("number"), undefined)).toEqual({ ok: true, value: undefined });
  });
});
