// Marks come from the extensions: the run renderer draws each with the class its record gives,
// and the presets' rich-text marks apply (the CRDT text is configured with every declared mark).
import { afterEach, describe, expect, it } from "vitest";
import { extension, type TextBlock } from "../../src/wyst";
import { mountEditor, settle, type Mounted } from "./fixtures";

const highlight = extension("highlight", { marks: [{ name: "highlight", className: "wyst-highlight" }] });

let editor: Mounted;
afterEach(() => editor?.destroy());

async function marked(marks: string[]): Promise<HTMLElement | null> {
  editor = await mountEditor([["paragraph", "marked text"]], { extensions: [highlight] });
  const block = editor.blocks()[0] as TextBlock;
  for (const mark of marks) block.behavior.applyMark(mark, true, { from: 0, to: 6 });
  await editor.wyst.commit();
  await settle();
  return block.element!.querySelector("span");
}

describe("marks drawn by the run renderer", () => {
  it.each([
    ["bold", "wyst-bold"],
    ["italic", "wyst-italic"],
    ["underline", "wyst-underline"],
    ["code", "wyst-code"],
    ["strikethrough", "wyst-strikethrough"],
    ["highlight", "wyst-highlight"],
  ])("applies %s with the full preset and draws it as %s", async (mark, className) => {
    const span = await marked([mark]);
    expect(span?.className).toBe(className);
    expect(span?.textContent).toBe("marked");
  });

  it("lists the classes of several marks in the order the marks were registered", async () => {
    const span = await marked(["highlight", "strikethrough", "bold"]);
    expect(span?.className).toBe("wyst-bold wyst-strikethrough wyst-highlight");
  });
});
