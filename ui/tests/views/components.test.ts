import { mount, unmount, type Component } from "svelte";
import { describe, expect, it } from "vitest";
import BookMiniature from "../../src/views/components/BookMiniature.svelte";
import Hint from "../../src/views/components/Hint.svelte";
import Icon from "../../src/views/components/Icon.svelte";
import Keys from "../../src/views/components/Keys.svelte";
import ProgressRing from "../../src/views/components/ProgressRing.svelte";
import { iconImage } from "../../src/views/components/icons";
import { pageLines, ringGeometry, stackHeight } from "../../src/views/components/ring";
import { hintPieces, keyPieces, platformShortcuts, shortcutText } from "../../src/views/components/shortcut";

function render<P extends Record<string, unknown>>(
  component: Component<P>,
  props: P,
): { host: HTMLElement; done: () => void } {
  const host = document.createElement("div");
  document.body.append(host);
  const app = mount(component, { target: host, props });
  return { host, done: () => (unmount(app), host.remove()) };
}

describe("book miniature", () => {
  it.each([
    [0, 0],
    [-5, 0],
    [1, 1],
    [120_000, 7],
    [1_000_000, 10],
  ])("a count of %i words stacks %i pixels", (words, height) => {
    expect(stackHeight(words)).toBe(height);
  });

  it("draws no stack and no back sheet without words, and both with them", () => {
    const empty = render(BookMiniature, { words: 0 });
    expect(empty.host.querySelectorAll(".stack, .back-sheet, .page-line")).toHaveLength(0);
    expect(empty.host.querySelector(".top-sheet")?.getAttribute("y")).toBe("7.5");
    empty.done();
    const thick = render(BookMiniature, { words: 120_000 });
    expect(thick.host.querySelector(".stack")?.getAttribute("height")).toBe("7");
    expect(thick.host.querySelectorAll(".page-line")).toHaveLength(pageLines(7).length);
    expect(pageLines(7)).toEqual([1, 3, 5]);
    expect(thick.host.querySelector(".top-sheet")?.getAttribute("y")).toBe("0.5");
    thick.done();
  });

  it("gives each drawing a filter id of its own", () => {
    const a = render(BookMiniature, { words: 10 });
    const b = render(BookMiniature, { words: 10 });
    const id = (host: HTMLElement) => host.querySelector("filter")!.id;
    expect(id(a.host)).toMatch(/^miniature-\d+$/);
    expect(id(a.host)).not.toBe(id(b.host));
    a.done();
    b.done();
  });
});

describe("key labels and hints", () => {
  it.each([
    ["Ctrl+J", [{ text: "Ctrl+J" }]],
    ["↵⌫", [{ glyph: "enter" }, { glyph: "backspace" }]],
    ["⌘↵", [{ text: "⌘" }, { glyph: "enter" }]],
  ])("cuts the key label %s", (label, pieces) => {
    expect(keyPieces(label)).toEqual(pieces);
  });

  it.each([
    ["{enter} Start · Esc to cancel", [{ glyph: "enter" }, { text: "Start · Esc to cancel" }]],
    [
      "{enter} Resume the review · {backspace} to abandon it",
      [{ glyph: "enter" }, { text: "Resume the review · " }, { glyph: "backspace" }, { text: "to abandon it" }],
    ],
    ["no keys here", [{ text: "no keys here" }]],
  ])("cuts the hint %s", (text, pieces) => {
    expect(hintPieces(text)).toEqual(pieces);
  });

  it("draws a hint's keys as key caps and a label's glyphs as icons", () => {
    const hint = render(Hint, { text: "{enter} Resume" });
    expect(hint.host.querySelectorAll("kbd.hint-key svg")).toHaveLength(1);
    expect(hint.host.textContent).toBe("Resume");
    hint.done();
    const keys = render(Keys, { k: "⌘↵" });
    expect(keys.host.querySelectorAll("svg.key-icon")).toHaveLength(1);
    expect(keys.host.textContent).toBe("⌘");
    keys.done();
  });

  it.each([
    ["MacIntel", "⌘,"],
    ["iPad", "⌘,"],
    ["Win32", "Ctrl+,"],
    ["Linux x86_64", "Ctrl+,"],
  ])("writes a shortcut on %s as %s", (platform, text) => {
    expect(shortcutText(",", { platform } as Navigator)).toBe(text);
  });

  it.each([
    ["MacIntel", "Plan (⌘J)", "Plan (⌘J)"],
    ["Linux x86_64", "Plan (⌘J)", "Plan (Ctrl+J)"],
    ["Win32", "⌘E · ⌘J", "Ctrl+E · Ctrl+J"],
    ["Linux x86_64", "the ⌘ key", "the ⌘ key"],
    ["MacIntel", "⌥1 to ⌥5", "⌥1 to ⌥5"],
    ["Linux x86_64", "⌥1 to ⌥5", "Alt+1 to Alt+5"],
    ["Win32", "⌥1 à ⌥5", "Alt+1 à Alt+5"],
  ])("writes the catalogue's shortcuts on %s: %s", (platform, text, shown) => {
    expect(platformShortcuts(text, { platform } as Navigator)).toBe(shown);
  });
});

describe("icons and the progress ring", () => {
  it("draws the filled mark by the even-odd rule in its own box, and line icons stroked", () => {
    const mark = render(Icon, { name: "mark", size: 13 });
    const svg = mark.host.querySelector("svg")!;
    expect([svg.getAttribute("fill"), svg.getAttribute("fill-rule"), svg.getAttribute("stroke")]).toEqual([
      "currentColor",
      "evenodd",
      "none",
    ]);
    expect(Number(svg.getAttribute("width"))).toBeCloseTo((13 * 796.2) / 1000, 5);
    expect(svg.getAttribute("viewBox")).toBe("0 0 796.2 1000");
    mark.done();
    const enter = render(Icon, { name: "enter" });
    const line = enter.host.querySelector("svg")!;
    expect([line.getAttribute("fill"), line.getAttribute("stroke-width"), line.getAttribute("width")]).toEqual([
      "none",
      "1.4",
      "14",
    ]);
    enter.done();
  });

  it("makes a CSS image of an icon in the asked colour", () => {
    const image = iconImage("enter", "#a8a8a4");
    expect(image.startsWith('url("data:image/svg+xml,')).toBe(true);
    const svg = decodeURIComponent(image.slice('url("data:image/svg+xml,'.length, -2));
    expect(svg).toContain('stroke="#a8a8a4"');
    expect(svg.match(/<path /g)).toHaveLength(2);
  });

  it.each([
    [0.5, 0.5],
    [1.7, 0],
    [-1, 1],
  ])("a ring at %f leaves %f of the circle open", (fraction, open) => {
    const ring = ringGeometry(20, 2, fraction);
    expect(ring.r).toBe(9);
    expect(ring.offset).toBeCloseTo(ring.circumference * open, 6);
  });

  it("hides the arc of a bare ring", () => {
    const ring = render(ProgressRing, { size: 20, stroke: 2, fraction: 0.3, bare: true });
    expect(ring.host.querySelectorAll(".ring-track")).toHaveLength(1);
    expect(ring.host.querySelectorAll(".ring-arc")).toHaveLength(0);
    ring.done();
  });
});
