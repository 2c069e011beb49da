import { describe, expect, it } from "vitest";
import { arrowChoice, isTabKey, pageOf, shortFolder, wrapTarget } from "../../src/views/settings/sheet";
import { updateButton } from "../../src/views/settings/updateButton";

describe("shortFolder", () => {
  it.each([
    ["C:\\Users\\Ann\\Documents\\Tansel", "Documents/Tansel"],
    ["/home/ann/Documents/Tansel/", "Documents/Tansel"],
    ["/Tansel", "Tansel"],
    ["/", "/"],
  ])("%s is shown as %s", (path, shown) => {
    expect(shortFolder(path)).toBe(shown);
  });
});

describe("pageOf", () => {
  it.each([
    ["general", "general"],
    ["assistant", "assistant"],
    ["about", "about"],
    ["nowhere", "about"],
  ])("%s shows %s", (section, page) => {
    expect(pageOf(section)).toBe(page);
  });
});

describe("wrapTarget", () => {
  const [a, b, c] = ["a", "b", "c"].map((id) => Object.assign(document.createElement("button"), { id }));
  const ring = [a!, b!, c!];
  it.each([
    ["Tab on the last goes to the first", c, false, a],
    ["Shift+Tab on the first goes to the last", a, true, c],
    ["Tab in the middle goes on as usual", b, false, null],
    ["Tab from outside the ring enters it at the first", null, false, a],
  ])("%s", (_, current, backwards, target) => {
    expect(wrapTarget(ring, current ?? null, backwards)).toBe(target);
  });
});

describe("isTabKey", () => {
  it.each([
    [{ key: "Tab", code: "Tab" }, true],
    // Shift+Tab as WebKitGTK reports it.
    [{ key: "Unidentified", code: "Tab" }, true],
    [{ key: "a", code: "KeyA" }, false],
  ])("%j is Tab: %s", (event, tab) => {
    expect(isTabKey(event)).toBe(tab);
  });
});

describe("arrowChoice", () => {
  const looks = ["ring", "line", "numbers"] as const;
  it.each([
    ["ArrowRight", "ring", "line"],
    ["ArrowDown", "numbers", "ring"],
    ["ArrowLeft", "ring", "numbers"],
    ["ArrowUp", "line", "ring"],
    ["Enter", "line", null],
  ] as const)("%s from %s chooses %s", (key, current, next) => {
    expect(arrowChoice(looks, current, key)).toBe(next);
  });
});

describe("the Updates button", () => {
  it.each([
    ["checking", "ready", "ready", "Install Tansel 0.3.4"],
    ["checking", "idle", "checking", "Checking…"],
    ["idle", "downloading", "downloading", "Downloading…"],
    ["upToDate", "idle", "upToDate", "Tansel is up to date"],
    ["failed", "idle", "failed", "Could not check, try again later"],
    ["idle", "idle", "check", "Check now"],
  ] as const)("%s while the flow is %s says %s", (status, state, kind, text) => {
    const button = updateButton(status, state, "0.3.4");
    expect([button.kind, button.text]).toEqual([kind, text]);
  });
});
