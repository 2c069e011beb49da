import { afterEach, describe, expect, it } from "vitest";
import { addParagraph, makeWyst, mount } from "./fixtures";

afterEach(() => document.body.replaceChildren());

describe("selection ownership", () => {
  async function twoEditors() {
    const mine = makeWyst();
    const block = addParagraph(mine, "mine");
    await mine.transact(() => undefined);
    const other = makeWyst();
    const foreign = addParagraph(other, "theirs");
    await other.transact(() => undefined);
    mount(mine);
    mount(other);
    const outside = document.createElement("p");
    outside.textContent = "page";
    const control = document.createElement("span");
    control.setAttribute("data-wyst-ui", "");
    control.textContent = "menu";
    document.body.append(outside, control);
    return {
      mine,
      text: block.element!.firstChild!,
      foreign: foreign.element!.firstChild!,
      outside: outside.firstChild!,
      control: control.firstChild!,
    };
  }

  it("tells whose a DOM selection is and mirrors only this editor's", async () => {
    const { mine, text, foreign, outside, control } = await twoEditors();
    const cases: [string, Node, Node, string, boolean][] = [
      ["inside", text, text, "mine", true],
      ["from here into another editor", text, foreign, "foreign", false],
      ["in another editor", foreign, foreign, "foreign", false],
      ["from the page into here", outside, text, "mine", true],
      ["in the page", outside, outside, "outside", false],
      ["in an engine control", control, control, "outside", true],
    ];
    for (const [label, anchor, focus, scope, mirrored] of cases) {
      const selection = document.getSelection()!;
      selection.setBaseAndExtent(anchor, 0, focus, 1);
      mine.selection.refresh();
      expect([label, mine.selection.scope(selection), mine.selection.anchorNode !== null]).toEqual([
        label,
        scope,
        mirrored,
      ]);
    }
    expect(mine.selection.kindOf(outside)).toBe("none");
  });

  it("maps the mirrored anchor to its block and counts placements", async () => {
    const { mine, text } = await twoEditors();
    const block = mine.children[0]!;
    expect(mine.selection.setCursor(block, 2)).toBe(true);
    expect(mine.selection.anchorBlock).toBe(block);
    expect([mine.selection.anchorOffset, mine.selection.placements]).toEqual([2, 1]);
    expect(text.parentElement!.getAttribute("data-block-id")).toBe(block.id);
  });
});
