import { flushSync, mount, unmount, type Component } from "svelte";
import { afterEach, describe, expect, it } from "vitest";
import { I18n } from "../../src/i18n/i18n.svelte";
import { setActiveI18n } from "../../src/i18n/active";
import {
  BookGoals,
  RegionTypes,
  bindRegionTypes,
  createBookEditor,
  progressOf,
  regionsOf,
  type RegionEntry,
} from "../../src/book";
import { fullPreset } from "../../src/wyst/presets";
import GoalLine from "../../src/views/goals/GoalLine.svelte";
import GoalPopover from "../../src/views/goals/GoalPopover.svelte";
import GoalRing from "../../src/views/goals/GoalRing.svelte";
import {
  filledWidth,
  goalRowFigures,
  goalState,
  pillText,
  popoverPlacement,
  readGoalField,
  sumPlural,
} from "../../src/views/goals/figures";
import { add } from "../book/engine";

const i18n = new I18n(null);
setActiveI18n(i18n);
afterEach(() => i18n.setLocale("en"));

function render<P extends Record<string, unknown>>(component: Component<P>, props: P) {
  const host = document.createElement("div");
  document.body.append(host);
  const app = mount(component, { target: host, props });
  return { host, app, done: () => (unmount(app), host.remove()) };
}

const words = (n: number) => Array.from({ length: n }, () => "word").join(" ");

describe("goal figures", () => {
  it.each([
    [0.5, "50.0%"],
    [0.12345, "12.3%"],
    [2 / 3, "66.7%"],
    [1.4, "100.0%"],
    [-0.2, "0.0%"],
  ])("a fraction of %d fills %s", (fraction, width) => {
    expect(filledWidth(fraction)).toBe(width);
  });

  it.each([
    ["en", /^1,500 \/ 1,000 · 150%$/],
    // French groups digits with a narrow space and puts a space before the percent sign.
    ["fr", /^1\s500 \/ 1\s000 · 150\s%$/],
  ])("the pill in %s reads the words, the goal and 150 percent, not capped", (locale, text) => {
    i18n.setLocale(locale);
    expect(pillText(1500, 1000)).toMatch(text);
  });

  it.each([
    ["12 000", 12000],
    ["12,000", 12000],
    ["12.000 words", 12000],
    ["twelve", 0],
    ["", 0],
    ["99999999", 2_000_000],
  ])("the field %j reads as %i", (text, value) => {
    expect(readGoalField(text)).toBe(value);
  });

  it.each([
    [1200, 0, "no goal"],
    [800, 1000, "200 left"],
    [1000, 1000, "reached"],
    [1250, 1000, "passed by 250"],
  ])("%i words against a field of %i: %s", (count, value, state) => {
    expect(goalState(count, value)).toBe(state);
  });

  it("shows each look's figure, the pill unless the look shows numbers, and nothing while goals are off", () => {
    expect(goalRowFigures(2340, 4500, "ring")).toEqual({
      ring: { fraction: 0.52, reached: false },
      pill: "2,340 / 4,500 · 52%",
    });
    expect(goalRowFigures(4870, 4500, "line")).toEqual({
      line: { width: "100.0%", reached: true },
      pill: "4,870 / 4,500 · 108%",
    });
    expect(goalRowFigures(860, 1200, "numbers")).toEqual({ numbers: "/ 1,200" });
    expect(goalRowFigures(1480, undefined, "numbers")).toEqual({ pill: "Set a goal" });
    expect(goalRowFigures(1480, 2000, "ring", false)).toEqual({});
  });

  it.each([
    [
      "below the row",
      { panelWidth: 288, planBottom: 800, rowTop: 100, rowBottom: 128, countRight: 270, height: 180 },
      { left: 26, top: 132 },
    ],
    [
      "above a row near the bottom",
      { panelWidth: 288, planBottom: 800, rowTop: 640, rowBottom: 668, countRight: 270, height: 180 },
      { left: 26, top: 456 },
    ],
    [
      "kept inside a narrow panel",
      { panelWidth: 260, planBottom: 800, rowTop: 100, rowBottom: 128, countRight: 300, height: 180 },
      { left: 8, top: 132 },
    ],
    [
      "never left of 4 px",
      { panelWidth: 288, planBottom: 800, rowTop: 100, rowBottom: 128, countRight: 100, height: 180 },
      { left: 4, top: 132 },
    ],
  ])("places the popover %s", (_, box, placement) => {
    expect(popoverPlacement(box)).toEqual(placement);
  });

  it("names the sub-places by their one type's plural, else sections", () => {
    const types = RegionTypes.fromTemplate("novel").types;
    expect(sumPlural(["scene", "scene"], types)).toBe(types.scene!.plural);
    expect(sumPlural(["scene", "chapter"], types)).toBe("sections");
    expect(sumPlural(["nameless"], { nameless: { level: 2, name: "Thing" } })).toBe("places");
  });
});

describe("the row ring and line", () => {
  it("marks the ring reached or not, and draws the arc only with a goal", () => {
    const ring = render(GoalRing, { progress: progressOf(1000, 800), place: "a" });
    const span = ring.host.querySelector("[data-testid=row-ring]")!;
    expect(span.getAttribute("data-reached")).toBe("true");
    expect(span.querySelector(".ring-arc")).not.toBeNull();
    ring.done();
    const bare = render(GoalRing, { progress: undefined, place: "b" });
    expect(bare.host.querySelector("[data-testid=row-ring]")!.getAttribute("data-reached")).toBe("false");
    expect(bare.host.querySelector(".ring-arc")).toBeNull();
    bare.done();
  });

  it("fills the line to the progress with one decimal, and draws nothing without a goal", () => {
    const line = render(GoalLine, { progress: progressOf(2340, 4500) });
    expect((line.host.querySelector(".row-line-fill") as HTMLElement).style.width).toBe("52.0%");
    expect(line.host.querySelector(".row-line")!.getAttribute("data-reached")).toBe("false");
    line.done();
    const none = render(GoalLine, { progress: undefined });
    expect(none.host.querySelector(".row-line")).toBeNull();
    none.done();
  });
});

describe("the goal popover", () => {
  async function scene(count: number, goal?: number) {
    const types = RegionTypes.fromTemplate("novel");
    const editor = createBookEditor(undefined, types, { preset: fullPreset });
    bindRegionTypes(editor, types);
    add(editor, ["scene:", [words(count)]]);
    await editor.transact(() => undefined);
    const goals = new BookGoals();
    goals.load(editor);
    const place = regionsOf(editor)!.list[0]!;
    if (goal) goals.setPlaceGoal(place, goal);
    return { goals, place, types: types.types };
  }

  function open(goals: BookGoals, place: RegionEntry, types: RegionTypes["types"]) {
    const closed: boolean[] = [];
    const popover = render(GoalPopover, {
      goals,
      place,
      types,
      left: 4,
      top: 10,
      onclose: (focus: boolean) => closed.push(focus),
    });
    flushSync();
    const field = popover.host.querySelector<HTMLInputElement>(".goal-field")!;
    const type = (text: string) => {
      field.value = text;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      flushSync();
    };
    const key = (name: string) =>
      field.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
    return { popover, field, type, key, closed };
  }

  it("sets the typed goal on Enter, digit groups and all", async () => {
    const { goals, place, types } = await scene(1000);
    const { popover, field, type, key, closed } = open(goals, place, types);
    expect(document.activeElement).toBe(field);
    type("12 000");
    expect(popover.host.querySelector(".goal-state")!.textContent).toContain("11,000 left");
    key("Enter");
    expect(goals.goalOf(place)).toBe(12000);
    expect(closed).toEqual([true]);
    key("Enter");
    expect(closed).toEqual([true]);
    popover.done();
  });

  it("removes the goal when only letters are typed, and keeps it on Escape", async () => {
    const { goals, place, types } = await scene(1000, 800);
    const first = open(goals, place, types);
    expect(first.field.value).toBe("800");
    first.type("lots");
    first.key("Escape");
    expect(goals.goalOf(place)).toBe(800);
    first.popover.done();
    const second = open(goals, place, types);
    second.type("lots");
    second.key("Enter");
    expect(goals.goalOf(place)).toBeUndefined();
    expect("goalReached" in place.block.rawFields).toBe(false);
    second.popover.done();
  });

  it("saves on a press outside it, without asking the focus back", async () => {
    const { goals, place, types } = await scene(10);
    const { type, closed, popover } = open(goals, place, types);
    type("3,000");
    document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect([goals.goalOf(place), closed]).toEqual([3000, [false]]);
    popover.done();
  });
});
