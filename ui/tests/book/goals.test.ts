import { LoroDoc, LoroText } from "loro-crdt";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createBookEditor } from "../../src/book/editor";
import { bindRegionTypes } from "../../src/book/region/binding";
import { BookGoals, GOAL_ORIGIN, goalValue, progressOf, reachedRecord, sumOfGoals } from "../../src/book/goals.svelte";
import { readMeta } from "../../src/book/meta";
import { RegionTypes } from "../../src/book/placeTypes.svelte";
import type { RegionBlock } from "../../src/book/region/block.svelte";
import { recordOrigins } from "./commits";
import { fullPreset } from "../../src/wyst/presets";
import { add, type Outline } from "./engine";

const T = "2026-03-01T10:00:00.000Z";
const LATER = "2026-03-02T10:00:00.000Z";
const words = (n: number, word = "word") => Array.from({ length: n }, () => word).join(" ");

afterEach(() => vi.useRealTimers());

/** A book of the outlines, with its goal store loaded; `places` in document order. */
async function goalBook(...outlines: Outline[]) {
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(undefined, types, { preset: fullPreset });
  bindRegionTypes(editor, types);
  const places: RegionBlock[] = [];
  for (const outline of outlines) add(editor, outline);
  await editor.transact(() => undefined);
  const walk = (blocks: readonly unknown[]) => {
    for (const block of blocks as RegionBlock[]) {
      if (block.type !== "region") continue;
      places.push(block);
      walk(block.children);
    }
  };
  walk(editor.children);
  const goals = new BookGoals();
  goals.load(editor);
  return { editor, goals, places, origins: recordOrigins(editor.doc) };
}

/** Cuts the first `count` words ("word ") of the place's first paragraph. */
async function cutWords(place: RegionBlock, count: number) {
  const text = place.children[0]!.node.data.get("text") as LoroText;
  text.delete(0, count * "word ".length);
  await place.wyst.transact(() => undefined);
}

describe("goal values and records", () => {
  it.each([
    [1, 1],
    [2_000_000, 2_000_000],
    [2_000_001, undefined],
    [0, undefined],
    [-3, undefined],
    [1.5, undefined],
    ["1200", undefined],
    [Number.NaN, undefined],
    [null, undefined],
  ])("a stored goal of %j reads as %j", (stored, goal) => {
    expect(goalValue(stored)).toBe(goal);
  });

  it.each([
    ["the same words and a time", 800, { words: 800, at: T }, { words: 800, at: T }],
    ["other words", 800, { words: 900, at: T }, undefined],
    ["an empty time", 800, { words: 800, at: "" }, undefined],
    ["no time", 800, { words: 800 }, undefined],
    ["no goal", undefined, { words: 800, at: T }, undefined],
    ["not a record", 800, "reached", undefined],
  ])("a record with %s holds: %j", (_, goal, stored, record) => {
    expect(reachedRecord(goal, stored)).toEqual(record);
  });

  it.each([
    [500, 1000, { goal: 1000, fraction: 0.5, remaining: 500, passedBy: 0, reached: false }],
    [1500, 1000, { goal: 1000, fraction: 1, remaining: 0, passedBy: 500, reached: true }],
    [1000, 1000, { goal: 1000, fraction: 1, remaining: 0, passedBy: 0, reached: true }],
    [-20, 1000, { goal: 1000, fraction: 0, remaining: 1020, passedBy: 0, reached: false }],
  ])("%i words against %i", (count, goal, progress) => {
    expect(progressOf(count, goal)).toEqual(progress);
  });

  it("has no progress and no sum without goals", () => {
    expect(progressOf(300, undefined)).toBeUndefined();
    expect(sumOfGoals([undefined, undefined])).toBeUndefined();
    expect(sumOfGoals([1000, undefined, 2500])).toEqual({ total: 3500, count: 2, size: 3 });
  });
});

describe("place goals", () => {
  it("records the reaching, keeps it after a cut, and drops it when the goal changes", async () => {
    const { goals, places } = await goalBook(["chapter:One", [["scene:", [words(1000)]]]]);
    const scene = places[1]!;
    expect(goals.setPlaceGoal(scene, 800)).toBe(true);
    expect(scene.rawFields.goalReached).toMatchObject({ words: 800 });
    const at = goals.reachedOf(scene)!.at;

    await cutWords(scene, 300);
    expect(scene.wordCount).toBe(700);
    expect(goals.settle(LATER)).toBe(false);
    expect(goals.reachedOf(scene)).toEqual({ words: 800, at });
    expect(goals.progressOfPlace(scene)).toMatchObject({ reached: false, remaining: 100 });

    expect(goals.setPlaceGoal(scene, 900)).toBe(true);
    expect(scene.rawFields).toMatchObject({ goal: 900 });
    expect(scene.rawFields.goalReached).toBeUndefined();
    expect(goals.settle(LATER)).toBe(false);
  });

  it("writes a record when the words reach a goal set before", async () => {
    const { editor, goals, places } = await goalBook(["scene:", [words(10)]]);
    goals.setPlaceGoal(places[0]!, 12);
    expect(goals.reachedOf(places[0]!)).toBeUndefined();
    const text = places[0]!.children[0]!.node.data.get("text") as LoroText;
    text.insert(text.length, " two more");
    await editor.transact(() => undefined);
    expect(goals.settle(T)).toBe(true);
    expect(goals.reachedOf(places[0]!)).toEqual({ words: 12, at: T });
  });

  it("refuses an invalid value and changes nothing", async () => {
    const { goals, places, origins } = await goalBook(["scene:", [words(5)]]);
    for (const value of [0, 2_000_001, 2.5, Number.NaN]) expect(goals.setPlaceGoal(places[0]!, value)).toBe(false);
    expect(places[0]!.rawFields).toEqual({});
    expect(origins).toEqual([]);
  });

  it("makes no commit for the same goal again, but still settles", async () => {
    const { goals, places, origins } = await goalBook(["scene:", [words(5)]]);
    const scene = places[0]!;
    // A goal stored without its record, as another computer could leave it.
    scene.writeField("goal", 5);
    scene.wyst.doc.commit();
    expect(goals.setPlaceGoal(scene, 5)).toBe(true);
    expect(origins).toEqual(["", GOAL_ORIGIN]);
    expect(goals.reachedOf(scene)).toMatchObject({ words: 5 });
    expect(goals.setPlaceGoal(scene, 5)).toBe(true);
    expect(origins).toHaveLength(2);
  });

  it("deletes, at the next settle, a record whose words are not the goal", async () => {
    const { goals, places } = await goalBook(["scene:", [words(5)]]);
    const scene = places[0]!;
    scene.writeField("goal", 50);
    scene.writeField("goalReached", { words: 40, at: T });
    scene.wyst.doc.commit();
    expect(goals.reachedOf(scene)).toBeUndefined();
    expect(goals.settle(LATER)).toBe(true);
    expect("goalReached" in scene.rawFields).toBe(false);
  });

  it("removes both fields in one silent commit, and nothing without them", async () => {
    const { goals, places, origins } = await goalBook(["scene:", [words(5)]]);
    goals.removePlaceGoal(places[0]!);
    expect(origins).toEqual([]);
    goals.setPlaceGoal(places[0]!, 3);
    goals.removePlaceGoal(places[0]!);
    expect(places[0]!.rawFields).toEqual({});
    expect(origins).toEqual([GOAL_ORIGIN, GOAL_ORIGIN, GOAL_ORIGIN]);
  });

  it("sums the goals of sub-places and of the top-level places", async () => {
    const { goals, places } = await goalBook(
      [
        "part:One",
        [
          [
            "chapter:A",
            [
              ["scene:", ["x"]],
              ["scene:", ["y"]],
            ],
          ],
          ["chapter:B", []],
        ],
      ],
      ["part:Two", []],
    );
    const [part, chapterA, scene1, scene2, chapterB] = places;
    goals.setPlaceGoal(scene1!, 1200);
    goals.setPlaceGoal(scene2!, 800);
    goals.setPlaceGoal(chapterB!, 3000);
    goals.setPlaceGoal(part!, 20000);
    expect(goals.childrenSum(chapterA!)).toEqual({ total: 2000, count: 2, size: 2 });
    expect(goals.childrenSum(part!)).toEqual({ total: 3000, count: 1, size: 2 });
    expect(goals.childrenSum(scene1!)).toBeUndefined();
    expect(goals.topLevelSum()).toEqual({ total: 20000, count: 1, size: 2 });
  });

  it("is left alone by undo", async () => {
    const { editor, goals, places } = await goalBook(["scene:", [words(3)]]);
    const text = places[0]!.children[0]!.node.data.get("text") as LoroText;
    text.insert(0, "Typed ");
    await editor.transact(() => undefined);
    goals.setPlaceGoal(places[0]!, 900);
    editor.undo();
    await editor.nextTick();
    expect(goals.goalOf(places[0]!)).toBe(900);
    expect(text.toString().startsWith("Typed")).toBe(false);
  });
});

describe("the book goal", () => {
  it("sets, settles and removes the book goal in the meta map", async () => {
    const { editor, goals, origins } = await goalBook(["scene:", [words(30)]]);
    expect(goals.setBookGoal(3_000_000)).toBe(false);
    expect(goals.setBookGoal(20)).toBe(true);
    expect(goals.bookGoal).toBe(20);
    expect(goals.bookReached).toMatchObject({ words: 20 });
    expect(goals.progressOfBook()).toMatchObject({ reached: true, passedBy: 10 });
    expect(goals.progressOfBook(5)).toMatchObject({ reached: false, remaining: 15 });
    goals.removeBookGoal();
    expect([readMeta(editor.doc, "goal"), readMeta(editor.doc, "goalReached")]).toEqual([undefined, undefined]);
    expect([goals.bookGoal, goals.bookReached]).toEqual([undefined, undefined]);
    expect(origins.every((origin) => origin === GOAL_ORIGIN)).toBe(true);
  });

  it("follows a goal that another computer set", async () => {
    const { editor, goals } = await goalBook(["scene:", [words(3)]]);
    const other = new LoroDoc();
    other.import(editor.doc.export({ mode: "snapshot" }));
    other.getMap("tansel").set("goal", 50_000);
    other.commit();
    editor.doc.import(other.export({ mode: "update", from: editor.doc.oplogVersion() }));
    await vi.waitFor(() => expect(goals.bookGoal).toBe(50_000));
    goals.stop();
    other.getMap("tansel").set("goal", 60_000);
    other.commit();
    editor.doc.import(other.export({ mode: "update", from: editor.doc.oplogVersion() }));
    await Promise.resolve();
    expect(goals.bookGoal).toBe(50_000);
  });

  it("settles 400 ms after the last call of settleSoon", async () => {
    vi.useFakeTimers();
    const { goals, places } = await goalBook(["scene:", [words(5)]]);
    places[0]!.writeField("goal", 5);
    places[0]!.wyst.doc.commit();
    goals.settleSoon();
    vi.advanceTimersByTime(300);
    goals.settleSoon();
    vi.advanceTimersByTime(300);
    expect(goals.reachedOf(places[0]!)).toBeUndefined();
    vi.advanceTimersByTime(100);
    expect(goals.reachedOf(places[0]!)).toMatchObject({ words: 5 });
  });
});
