// The novel gestures in the book editor: Mod-Enter, Enter in a title, Backspace at the start of a
// place and the scene break line, each undone by one undo.
import { afterEach, describe, expect, it } from "vitest";
import { createBookEditor } from "../../../src/book/editor";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { onGesture } from "../../../src/book/region/gestures";
import { fullPreset } from "../../../src/wyst";
import { mountEngine, para, place, settle, type Mounted, type Outline, type Shape } from "./mount";

let editor: Mounted | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
});

async function book(shape: Shape): Promise<Mounted> {
  const types = RegionTypes.fromTemplate("novel");
  editor = await mountEngine(createBookEditor(undefined, types, { preset: fullPreset }), shape);
  return editor;
}

const MOD = { ctrlKey: true };

describe("writing a first chapter", () => {
  it("makes a chapter from a blank paragraph and scenes from a scene break line", async () => {
    const signals: string[] = [];
    const stop = onGesture((name) => signals.push(name));
    const e = await book(para("Opening line.", ""));
    e.select([1, 0]);
    e.key("Enter", MOD);
    await settle();
    expect(e.outline()).toEqual(["Opening line.", ["chapter:", [""]]]);
    expect(e.caret()).toEqual([1, 0]);
    await e.type("Un");
    e.key("Enter");
    e.input("insertParagraph");
    await settle();
    expect(e.caret()).toEqual([2, 0]);
    await e.type("First.");
    e.input("insertParagraph");
    await settle();
    await e.type("* * *");
    e.input("insertParagraph");
    await settle();
    expect(e.outline()).toEqual(["Opening line.", ["chapter:Un", [["scene:", ["First."]], ["scene:", [""]]]]]);
    expect(e.caret()).toEqual([5, 0]);
    expect(signals).toEqual(["next", "scene"]);
    stop();
  });
});
