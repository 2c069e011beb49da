import { describe, expect, it } from "vitest";
import {
  chordOfEvent,
  chordText,
  detectPlatform,
  displayChord,
  isReserved,
  parseChord,
  type KeyLike,
} from "../../src/wyst/keys/chords";

const text = (value: unknown, platform: "mac" | "other" = "other") => {
  const chord = parseChord(value, platform);
  return chord ? chordText(chord) : null;
};

describe("chord notation", () => {
  it.each([
    // [written, canonical on "other", canonical on "mac"]
    ["Mod-z", "Ctrl-z", "Meta-z"],
    ["mod-shift-Z", "Ctrl-Shift-z", "Shift-Meta-z"],
    ["Shift-Alt-Ctrl-Meta-k", "Ctrl-Alt-Shift-Meta-k", "Ctrl-Alt-Shift-Meta-k"],
    ["Control-Option-x", "Ctrl-Alt-x", "Ctrl-Alt-x"],
    ["Opt-Cmd-Command-x", null, null],
    ["Cmd-Enter", "Meta-Enter", "Meta-Enter"],
    ["  Ctrl-return ", "Ctrl-Enter", "Ctrl-Enter"],
    ["esc", "Escape", "Escape"],
    ["Alt-del", "Alt-Delete", "Alt-Delete"],
    ["Ctrl-space", "Ctrl- ", "Ctrl- "],
    ["Ctrl-Spacebar", "Ctrl- ", "Ctrl- "],
    ["Alt-up", "Alt-ArrowUp", "Alt-ArrowUp"],
    ["alt-LEFT", "Alt-ArrowLeft", "Alt-ArrowLeft"],
    ["Ctrl-pgdn", "Ctrl-PageDown", "Ctrl-PageDown"],
    ["Shift-f24", "Shift-F24", "Shift-F24"],
    ["F25", null, null],
    ["Mod--", "Ctrl--", "Meta--"],
    ["Mod-!", "Ctrl-!", "Meta-!"],
    ["Mod-Shift-1", null, null],
    ["Shift-?", null, null],
    ["Shift-space", "Shift- ", "Shift- "],
    ["Shift-é", "Shift-é", "Shift-é"],
    ["Ctrl-Ctrl-a", null, null],
    ["Mod-Ctrl-a", null, "Ctrl-Meta-a"],
    ["Hyper-a", null, null],
    ["Ctrl-", null, null],
    ["Ctrl-ab", null, null],
    ["", null, null],
    ["   ", null, null],
    [42, null, null],
    [undefined, null, null],
  ])("%j reads as %j, and %j on the Mac", (written, other, mac) => {
    expect(text(written, "other")).toBe(other);
    expect(text(written, "mac")).toBe(mac);
  });
});

describe("the chord of a key press", () => {
  const press = (init: KeyLike & { altGraph?: boolean }): KeyLike => ({
    ...init,
    getModifierState: (key: string) => key === "AltGraph" && init.altGraph === true,
  });
  it.each([
    ["letter lowered", { key: "Z", code: "KeyZ", ctrlKey: true, shiftKey: true }, "Ctrl-Shift-z"],
    ["French layout: z on the W key", { key: "z", code: "KeyW", ctrlKey: true }, "Ctrl-z"],
    ["US Shift+1 gives ! without Shift", { key: "!", code: "Digit1", ctrlKey: true, shiftKey: true }, "Ctrl-!"],
    ["Shift+/ gives ?", { key: "?", code: "Slash", shiftKey: true, ctrlKey: true }, "Ctrl-?"],
    ["Shift+space keeps Shift", { key: " ", code: "Space", shiftKey: true, ctrlKey: true }, "Ctrl-Shift- "],
    ["named key", { key: "ArrowUp", code: "ArrowUp", metaKey: true, shiftKey: true }, "Shift-Meta-ArrowUp"],
    ["Mac Option+2 typing ™ is Alt-2", { key: "™", code: "Digit2", altKey: true }, "Alt-2"],
    ["dead key on a letter key", { key: "Dead", code: "KeyE", altKey: true }, "Alt-e"],
    ["dead key elsewhere", { key: "Dead", code: "BracketLeft" }, null],
    ["Unidentified on a digit key", { key: "Unidentified", code: "Digit4", ctrlKey: true }, "Ctrl-4"],
    ["Unidentified elsewhere", { key: "Unidentified", code: "" }, null],
    [
      "Shift+Tab as WebKitGTK sends it: Unidentified on the Tab key",
      { key: "Unidentified", code: "Tab", shiftKey: true },
      "Shift-Tab",
    ],
    ["Cyrillic letter on the Z key", { key: "я", code: "KeyZ", ctrlKey: true }, "Ctrl-z"],
    ["non-ASCII on a key without a base", { key: "ç", code: "Backslash", ctrlKey: true }, "Ctrl-ç"],
    ["modifier alone", { key: "Control", code: "ControlLeft", ctrlKey: true }, null],
    ["AltGraph key alone", { key: "AltGraph", code: "AltRight" }, null],
    ["empty key", { key: "", code: "KeyA" }, null],
    ["no key", { code: "KeyA" }, null],
    // AltGr typing: reported as AltGraph, or (Windows) as Control+Alt with the produced character.
    [
      "AltGr+0 typing @, AltGraph held",
      { key: "@", code: "Digit0", ctrlKey: true, altKey: true, altGraph: true },
      null,
    ],
    ["AltGr+0 typing @ as Control+Alt", { key: "@", code: "Digit0", ctrlKey: true, altKey: true }, null],
    ["AltGr+3 typing # as Control+Alt", { key: "#", code: "Digit3", ctrlKey: true, altKey: true }, null],
    ["AltGr+4 typing { as Control+Alt", { key: "{", code: "Digit4", ctrlKey: true, altKey: true }, null],
    ["AltGr+2 dead tilde as Control+Alt", { key: "Dead", code: "Digit2", ctrlKey: true, altKey: true }, null],
    ["AltGr+E typing € as Control+Alt", { key: "€", code: "KeyE", ctrlKey: true, altKey: true }, null],
    ["AltGr on Linux: no flags, AltGraph held", { key: "@", code: "Digit0", altGraph: true }, null],
    ["a real Control+Alt+digit", { key: "1", code: "Digit1", ctrlKey: true, altKey: true }, "Ctrl-Alt-1"],
    ["a real Control+Alt+letter", { key: "k", code: "KeyK", ctrlKey: true, altKey: true }, "Ctrl-Alt-k"],
    ["a real Alt+digit", { key: "1", code: "Digit1", altKey: true }, "Alt-1"],
  ])("%s", (_, init, expected) => {
    const chord = chordOfEvent(press(init));
    expect(chord ? chordText(chord) : null).toBe(expected);
  });

  it("matches the chord texts that name it", () => {
    const written = (value: string, platform: "mac" | "other") => text(value, platform);
    const pressed = (init: KeyLike) => chordText(chordOfEvent(press(init))!);
    expect(pressed({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true })).toBe(written("Mod-!", "other"));
    expect(pressed({ key: "z", code: "KeyZ", metaKey: true })).toBe(written("Mod-z", "mac"));
    expect(pressed({ key: "z", code: "KeyW", ctrlKey: true })).toBe(written("Mod-z", "other"));
    expect(pressed({ key: " ", code: "Space", altKey: true })).toBe(written("Alt-Space", "other"));
  });
});

describe("chords shown to the writer", () => {
  it.each([
    ["Mod-Shift-z", "⇧⌘Z", "Ctrl+Shift+Z"],
    ["Ctrl-Alt-Shift-Meta-k", "⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Meta+K"],
    ["Mod-Enter", "⌘↩", "Ctrl+Enter"],
    ["Alt-Backspace", "⌥⌫", "Alt+Backspace"],
    ["Ctrl-Delete", "⌃⌦", "Ctrl+Delete"],
    ["Shift-Tab", "⇧⇥", "Shift+Tab"],
    ["Escape", "⎋", "Esc"],
    ["Alt-space", "⌥Space", "Alt+Space"],
    ["Mod-Shift-ArrowUp", "⇧⌘↑", "Ctrl+Shift+Up"],
    ["Alt-ArrowDown", "⌥↓", "Alt+Down"],
    ["Alt-left", "⌥←", "Alt+Left"],
    ["Alt-right", "⌥→", "Alt+Right"],
    ["Mod-PageUp", "⌘⇞", "Ctrl+PageUp"],
    ["Mod-PageDown", "⌘⇟", "Ctrl+PageDown"],
    ["Mod-Home", "⌘↖", "Ctrl+Home"],
    ["Mod-End", "⌘↘", "Ctrl+End"],
    ["Alt-F2", "⌥F2", "Alt+F2"],
    ["Ctrl-Insert", "⌃Insert", "Ctrl+Insert"],
    ["Mod-!", "⌘!", "Ctrl+!"],
    ["not-a-chord", "", ""],
  ])("%j: %j on the Mac, %j elsewhere", (chord, mac, other) => {
    expect(displayChord(chord, "mac")).toBe(mac);
    expect(displayChord(chord, "other")).toBe(other);
  });

  it("shows a chord record as well as a text", () => {
    expect(displayChord({ key: "y", ctrl: true, alt: false, shift: false, meta: false }, "other")).toBe("Ctrl+Y");
  });
});

describe("reserved chords and the platform", () => {
  it.each([
    ["Ctrl-w", "other", true],
    ["Meta-w", "mac", true],
    ["Meta-w", "other", false],
    ["Ctrl-w", "mac", false],
    ["Ctrl-Tab", "mac", true],
    ["Ctrl-Shift-Tab", "other", true],
    ["Alt-F4", "other", true],
    ["Ctrl-5", "other", true],
    ["Meta-9", "mac", true],
    ["Ctrl--", "other", true],
    ["Ctrl-Alt-i", "other", true],
    ["F12", "mac", true],
    ["Ctrl-z", "other", false],
    ["Ctrl-Shift-d", "other", false],
  ] as const)("%s on %s reserved: %s", (canonical, platform, reserved) => {
    expect(isReserved(canonical, platform)).toBe(reserved);
  });

  it.each([
    [{ userAgentData: { platform: "macOS" }, platform: "Linux x86_64" }, "mac"],
    [{ userAgentData: { platform: "" }, platform: "MacIntel" }, "mac"],
    [{ platform: "", userAgent: "Mozilla/5.0 (iPad; CPU OS 17_0)" }, "mac"],
    [{ platform: "iPhone" }, "mac"],
    [{ userAgent: "Mozilla/5.0 (iPod touch)" }, "mac"],
    [{ platform: "Win32", userAgent: "Mozilla/5.0 (Macintosh)" }, "other"],
    [{ platform: "Linux x86_64" }, "other"],
    [undefined, "other"],
  ])("platform of %j is %s", (browser, platform) => {
    expect(detectPlatform(browser)).toBe(platform);
  });
});
