// The pile of sheets without drawing it: how a word count is composed into units, how the pile
// falls, lands and sleeps, and which figures stand under it.
import { beforeAll, describe, expect, it } from "vitest";
import { setActiveI18n } from "../../src/i18n/active";
import { I18n } from "../../src/i18n/i18n.svelte";
import { PileFeed, type PileInputs } from "../../src/views/library/pile/feed";
import { figuresOf, type Arrival } from "../../src/views/library/pile/figures";
import { DEFAULT_SETTINGS, PileSimulation } from "../../src/views/library/pile/simulation";
import { composition, stack, THICKEST } from "../../src/views/library/pile/units";
import { rowWords, type ShownRow } from "../../src/views/library/rows";

describe("the units of a pile", () => {
  it.each([
    [0, 1, null],
    [300, 2, null],
    [301, 3, null],
    [1200, 5, null],
    [1201, 3, 0.05],
    [120_000, 3, 0.9],
  ])("%i words: %i loose sheets on a block of %s", (words, sheets, block) => {
    const drawn = composition(words);
    expect(drawn.sheets).toBe(sheets);
    if (block === null) expect(drawn.block).toBeNull();
    else expect(drawn.block).toBeCloseTo(block, 6);
    expect(drawn.m === 0).toBe(block === null);
  });

  it.each([
    ["a negative count", -600],
    ["a text", "abc"],
    ["not a number", Number.NaN],
    ["infinity", Number.POSITIVE_INFINITY],
  ])("%s draws one empty sheet", (_, words) => {
    expect(composition(words as number)).toEqual({ sheets: 1, block: null, m: 0 });
  });

  it("a count far beyond any book draws a ream no thicker than the thickest", () => {
    expect(composition(1e300).block).toBe(THICKEST);
    expect(composition(2_000_000).block).toBeGreaterThan(0.9);
  });

  it("stacks the block first and the title sheet last, each resting above the one before", () => {
    const { units, total } = stack(120_000);
    expect(units.map((u) => u.thick > 0)).toEqual([true, false, false, false]);
    expect(units.slice(1).every((u) => u.parent === units[0])).toBe(true);
    for (let i = 1; i < units.length; i++)
      expect(units[i]!.slot).toBeGreaterThan(units[i - 1]!.slot + units[i - 1]!.thick);
    expect(total).toBeCloseTo(units.at(-1)!.slot, 9);
    // A sheet is one face of 23 × 34 vertices; the block adds its four walls.
    expect(units[1]!.base.length).toBe(23 * 34 * 3);
    expect(units[0]!.base.length).toBeGreaterThan(23 * 34 * 3);
    expect(units[0]!.topCount).toBe(22 * 33 * 6);
  });
});

describe("the pile's motion", () => {
  const settings = { ...DEFAULT_SETTINGS, placeholder: "" };
  const run = (pile: PileSimulation, seconds: number) => {
    for (let t = 0; t < seconds; t += 1 / 60) pile.advance(1 / 60);
  };

  it("falls in by its duration, every unit landed at its slot, then only breathes", () => {
    const pile = new PileSimulation(settings, () => false);
    pile.show(120_000, "fall");
    expect(pile.units.every((u) => !u.landed)).toBe(true);
    run(pile, pile.end + 0.05);
    expect(pile.units.every((u) => u.landed)).toBe(true);
    expect(pile.top).toBe(3);
    run(pile, 6);
    for (const u of pile.units) expect(u.z).toBeCloseTo(u.slot, 2);
    expect(pile.asleep).toBe(true);
    expect(pile.breathing).toBe(true);
    // Ten seconds of a ream's frames: room for a loaded machine.
  }, 20_000);

  it("with reduced motion is at rest at once, does not breathe, and a nudge moves nothing", () => {
    const pile = new PileSimulation(settings, () => true);
    pile.show(900, "fall");
    expect(pile.units.every((u) => u.landed && u.visible && u.h === 0)).toBe(true);
    pile.advance(1 / 60);
    pile.nudge();
    pile.advance(1 / 60);
    expect(pile.units.every((u) => u.vk === 0)).toBe(true);
    expect(pile.asleep).toBe(true);
    expect(pile.breathing).toBe(false);
  });

  it("showing the same count again keeps the units and runs the fall again; another count rebuilds them", () => {
    const pile = new PileSimulation(settings, () => false);
    pile.show(600, "fall");
    const units = pile.units;
    run(pile, pile.end + 0.1);
    pile.show(600, "settle");
    expect(pile.units).toBe(units);
    expect(pile.units.some((u) => !u.landed)).toBe(true);
    pile.show(601, "settle");
    expect(pile.units).not.toBe(units);
  });

  it("a settle lowers every unit into place within its span", () => {
    const pile = new PileSimulation(settings, () => false);
    pile.show(5000, "settle");
    expect(pile.end).toBeCloseTo(0.42 + 0.07 * 3, 6);
    run(pile, pile.end + 0.05);
    expect(pile.units.every((u) => u.landed)).toBe(true);
  });

  it("hostile counts move like ordinary piles, with no position that is not a number", () => {
    for (const words of [-600, "abc", 1e300] as unknown[]) {
      const pile = new PileSimulation(settings, () => false);
      pile.show(words as number, "fall");
      run(pile, pile.end + 0.5);
      for (const u of pile.units) expect([...u.points].every(Number.isFinite)).toBe(true);
    }
  });
});

describe("the figures under the pile", () => {
  beforeAll(() => {
    const i18n = new I18n(undefined);
    i18n.setLocale("en");
    setActiveI18n(i18n);
  });

  const book = (manifest: Record<string, unknown>, extra: Record<string, unknown> = {}): ShownRow =>
    ({
      id: "b",
      path: "/b.tansel",
      missing: false,
      tooNew: false,
      manifest: { format: 1, id: "b", title: "B", ...manifest },
      ...extra,
    }) as ShownRow;
  const shown = (...args: Parameters<typeof figuresOf>) => figuresOf(...args).map((f) => `${f.value} ${f.label}`);

  it.each([
    [
      "an ordinary book with writing days",
      book({ words: 12_400, writingDays: 1, createdAt: "2024-03-04T10:00:00Z" }),
      null,
      ["12,400 words", "1 writing day", "in March 2024 started"],
    ],
    ["a book without writing days", book({ words: 1 }), null, ["1 word", "today started"]],
    ["a hostile count", book({ words: -600, writingDays: "x" }), null, ["0 words", "0 writing days", "today started"]],
    ["no row", undefined, null, ["0 words", "today started"]],
  ])("%s", (_, row, kind, lines) => {
    expect(shown(row, kind as null, null, "")).toEqual(lines);
  });

  it("a too-new book names the version that wrote it unless it is unknown, and this one", () => {
    const tooNew = book({ words: 300, writtenBy: { tansel: "3.1.0" } }, { tooNew: true });
    expect(shown(tooNew, "tooNew", null, "2.0.0")).toEqual([
      "300 words",
      "Tansel 3.1.0 written with",
      "Tansel 2.0.0 here",
    ]);
    const unknown = book({ words: 300, writtenBy: { tansel: "unknown" } }, { tooNew: true });
    expect(shown(unknown, "tooNew", null, "2.0.0")).toEqual(["300 words", "Tansel 2.0.0 here"]);
  });

  it("a failed book says its words are intact; an arrival that is ready counts its chapters and dialogue", () => {
    expect(shown(book({ words: 2 }), "failed", null, "")[0]).toBe("2 words, intact");
    const arrival: Arrival = { phase: "ready", words: 80_000, chapters: 12, dialogue: 1 };
    expect(shown(book({ words: 2 }), "ordinary", arrival, "")).toEqual([
      "80,000 words",
      "12 chapters",
      "1 line of dialogue",
    ]);
  });

  it("the rows' word count reads the manifest as outside input", () => {
    for (const [words, read] of [
      [-600, 0],
      ["abc", 0],
      [1e300, 1e300],
      [Number.POSITIVE_INFINITY, 0],
      [12.7, 12],
    ] as const)
      expect(rowWords(book({ words }))).toBe(read);
  });
});

describe("what the pile picture asks of its scene", () => {
  const none: PileInputs = { draft: null, renaming: null, entry: null, arrival: null };
  const shows = (feed: PileFeed, inputs: Partial<PileInputs>) => feed.next({ ...none, ...inputs }).show;
  const arriving = (phase: Arrival["phase"], words = 0): Arrival => ({ phase, words, chapters: 0, dialogue: 0 });

  it("in the zone, the first draft falls and typed letters do not; a read manuscript falls as its own pile", () => {
    const feed = new PileFeed();
    expect(shows(feed, { draft: "" })).toEqual({ words: 0, mode: "fall" });
    expect(shows(feed, { draft: "T" })).toBeNull();
    expect(shows(feed, { draft: "The" })).toBeNull();
    expect(shows(feed, { draft: "", arrival: arriving("reading") })).toEqual({ words: 0, mode: "fall" });
    expect(shows(feed, { draft: "", arrival: arriving("reading") })).toBeNull();
    expect(shows(feed, { draft: "", arrival: arriving("ready", 42_000) })).toEqual({ words: 42_000, mode: "fall" });
    expect(shows(feed, { draft: "Roman", arrival: arriving("ready", 42_000) })).toBeNull();
    expect(feed.next({ ...none, draft: "Roman", arrival: arriving("refused") }).title).toMatchObject({
      text: "Roman",
      fresh: false,
    });
  });

  it("a book just created from the zone keeps its pile; another row settles; the same row only retitles", () => {
    const feed = new PileFeed();
    shows(feed, { draft: "" });
    shows(feed, { draft: "  Night Train " });
    expect(shows(feed, { entry: { id: "n", title: "Night Train", words: 0 } })).toBeNull();
    expect(shows(feed, { entry: { id: "n", title: "Night Train", words: 0 } })).toBeNull();
    expect(shows(feed, { entry: { id: "o", title: "Old", words: 9000 } })).toEqual({ words: 9000, mode: "settle" });
    shows(feed, { draft: "Other" });
    // Leaving the zone for a book of the same title but with words is another pile.
    expect(shows(feed, { entry: { id: "x", title: "Other", words: 12 } })).toEqual({ words: 12, mode: "settle" });
  });

  it("a rename shows the edited text with a caret, untitled when blank, and the pile stays", () => {
    const feed = new PileFeed();
    shows(feed, { entry: { id: "o", title: "Old", words: 9000 } });
    expect(feed.next({ ...none, renaming: "New", entry: { id: "o", title: "Old", words: 9000 } })).toEqual({
      title: { text: "New", fresh: false, untitled: false, caret: true },
      show: null,
    });
    expect(feed.next({ ...none, renaming: "  " }).title).toMatchObject({ untitled: true, caret: true });
    expect(shows(feed, { entry: { id: "o", title: "Old", words: 9000 } })).toBeNull();
  });

  it("no row shows an empty fresh sheet; a hostile count settles as an ordinary pile", () => {
    const feed = new PileFeed();
    expect(feed.next(none)).toEqual({
      title: { text: "", fresh: true, untitled: false, caret: false },
      show: { words: 0, mode: "settle" },
    });
    expect(shows(feed, { entry: { id: "h", title: "H", words: "abc" } })).toEqual({ words: 0, mode: "settle" });
  });
});
