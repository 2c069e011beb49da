import { describe, expect, it } from "vitest";
import { faceForKey } from "../../src/views/book/faceKeys";
import { bookLayout, countsAsTyping } from "../../src/views/book/layout";
import { glideHeight, glideSettled, glideStep, type Glide } from "../../src/views/library/glide";
import { libraryKey, movedChoice, type KeySituation } from "../../src/views/library/keys";
import { windowInsets } from "../../src/views/windowbar/insets";

describe("the face keys", () => {
  const key = (
    code: string,
    modifiers: { alt?: boolean; ctrl?: boolean; meta?: boolean; altGraph?: boolean } = {},
  ) => ({
    code,
    altKey: modifiers.alt ?? true,
    ctrlKey: modifiers.ctrl ?? false,
    metaKey: modifiers.meta ?? false,
    getModifierState: (name: string) => name === "AltGraph" && (modifiers.altGraph ?? false),
  });

  it.each([
    ["Alt+1", key("Digit1"), "serif"],
    ["Alt+3", key("Digit3"), "slab"],
    ["Alt+5", key("Digit5"), "machine"],
    ["Alt+6", key("Digit6"), undefined],
    ["Alt+3 on the number pad", key("Numpad3"), undefined],
    ["3 without Alt", key("Digit3", { alt: false }), undefined],
    ["Ctrl+Alt+3", key("Digit3", { ctrl: true }), undefined],
    ["Meta+Alt+3", key("Digit3", { meta: true }), undefined],
    // AltGr+3 types "#" on a French keyboard; the web view reports it with Alt held too.
    ["AltGr+3", key("Digit3", { altGraph: true }), undefined],
  ])("%s chooses %s", (_, event, face) => {
    expect(faceForKey(event)).toBe(face);
  });
});

describe("book layout", () => {
  it.each([
    // width, column, plan asked, panel open, window buttons' room → plan shown, shift
    [1280, 540, true, true, 0, true, -146],
    [1280, 640, true, true, 0, false, -52],
    [1280, 760, true, true, 0, false, -112],
    [1280, 640, true, false, 0, true, 0],
    [1280, 640, false, false, 0, false, 0],
    // A column whose left margin is already under 24 pixels does not move for the panel.
    [1000, 960, false, true, 0, false, 0],
    // The panel stands left of the window's own buttons: the plan cedes and the column moves further.
    [1280, 540, true, true, 136, false, -138],
    [1280, 640, false, true, 136, false, -188],
  ])(
    "at %i px with a %i px column, plan %s, panel %s, %i px of window buttons",
    (width, column, plan, panel, right, shown, shift) => {
      const layout = bookLayout(width, column, plan, panel, right);
      expect(layout.planShown).toBe(shown);
      expect(layout.plan).toBe(shown ? 288 : 0);
      expect(layout.shift).toBe(shift);
    },
  );

  it.each([
    [{ key: "a" }, true],
    [{ key: "Backspace" }, true],
    [{ key: "Enter" }, true],
    [{ key: "é" }, true],
    [{ key: "z", ctrlKey: true }, false],
    [{ key: "ArrowDown" }, false],
    [{ key: "1", altKey: true }, false],
  ])("%o counts as typing: %s", (key, typing) => {
    expect(countsAsTyping({ ctrlKey: false, metaKey: false, altKey: false, ...key })).toBe(typing);
  });
});

describe("library keys", () => {
  const at = (over: Partial<KeySituation> = {}): KeySituation => ({
    view: "books",
    chosen: 1,
    rows: 3,
    inField: false,
    onStage: true,
    undoShown: false,
    menuOpen: false,
    importRuns: false,
    confirmOpen: false,
    ...over,
  });
  const key = (k: string, mods: Partial<KeyboardEvent> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    ...mods,
  });

  it.each([
    ["Mod+Z with a toast", key("z", { ctrlKey: true }), at({ undoShown: true }), "undo"],
    ["Mod+Z in a field", key("z", { metaKey: true }), at({ undoShown: true, inField: true }), undefined],
    ["Mod+Z without a toast", key("z", { ctrlKey: true }), at(), undefined],
    ["Escape with a menu open", key("Escape"), at({ menuOpen: true }), "closeMenu"],
    ["Escape on the zone with rows", key("Escape"), at({ chosen: 0 }), "chooseFirst"],
    ["Escape on the zone without rows", key("Escape"), at({ chosen: 0, rows: 0 }), undefined],
    ["Enter in the title field", key("Enter"), at({ chosen: 0, inField: true, onStage: false }), "act"],
    ["Enter on a button", key("Enter"), at({ onStage: false }), undefined],
    ["F2 on a row", key("F2"), at(), "rename"],
    ["F2 on the zone", key("F2"), at({ chosen: 0 }), undefined],
    ["Backspace in a field", key("Backspace"), at({ inField: true }), undefined],
    ["Delete on a row", key("Delete"), at(), "remove"],
    ["N", key("N"), at(), "newBook"],
    ["N with Ctrl", key("n", { ctrlKey: true }), at(), undefined],
    ["n typed into a field", key("n"), at({ inField: true }), undefined],
    ["Backspace in the trash", key("Backspace"), at({ view: "trash" }), "backToBooks"],
    ["Escape in the trash's confirmation", key("Escape"), at({ view: "trash", confirmOpen: true }), "closeConfirm"],
    ["F2 in the trash", key("F2"), at({ view: "trash" }), undefined],
    ["N in the trash", key("n"), at({ view: "trash" }), undefined],
  ])("%s", (_, event, situation, action) => {
    expect(libraryKey(event, situation)).toBe(action);
  });

  it.each([
    [0, -1, 3, false, 0],
    [3, 1, 3, false, 3],
    [0, 1, 3, false, 1],
    [1, -1, 3, true, 1],
    [1, 1, 0, true, 1],
  ])("from %i by %i among %i rows (trash %s) lands on %i", (chosen, step, rows, trash, landed) => {
    expect(movedChoice(chosen, step, rows, trash)).toBe(landed);
  });
});

describe("the glide", () => {
  it("reaches the row and settles, the edges moving out faster than in", () => {
    let glide: Glide = { top: 0, bottom: 40, vTop: 0, vBottom: 0 };
    const first = glideStep(glide, -100, 140, 1 / 60);
    // Both edges move outward here: the top up, the bottom down, with the stiffer spring.
    expect(first.top).toBeLessThan(0);
    expect(first.bottom).toBeGreaterThan(40);
    let steps = 0;
    while (!glideSettled(glide, 100, 160) && steps < 1000) {
      glide = glideStep(glide, 100, 160, 1 / 60);
      steps += 1;
    }
    expect(steps).toBeLessThan(200);
    expect(glide.top).toBeCloseTo(100, 0);
    expect(glideHeight({ top: 10, bottom: 12, vTop: 0, vBottom: 0 })).toBe(12);
  });
});

describe("window insets", () => {
  it.each([
    [true, false, { left: 70, right: 0, ownButtons: false }],
    [true, true, { left: 0, right: 0, ownButtons: false }],
    [false, false, { left: 0, right: 136, ownButtons: true }],
  ])("mac %s, full screen %s", (mac, full, insets) => {
    expect(windowInsets(mac, full)).toEqual(insets);
  });
});
