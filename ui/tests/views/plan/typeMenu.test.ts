// The type menu's model on engine documents: the current type is checked and never disabled, a
// type the editor cannot give is disabled, a type that takes the place out of its parent names it.
import { afterEach, describe, expect, it } from "vitest";
import type { PlaceTypeSet } from "../../../src/book";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { regionsOf } from "../../../src/book/region/regions.svelte";
import type { Wyst } from "../../../src/wyst";
import { typeMenuModel } from "../../../src/views/book/plan/typeMenu";
import { add, regionEditor } from "../../book/engine";

let editor: Wyst | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
});

// The book's set names a type that the editor's configuration does not hold.
const TYPES: PlaceTypeSet = { ...RegionTypes.fromTemplate("novel").types, aside: { level: 4, name: "Aside" } };

describe("the type menu of a place", () => {
  it("checks the current type, disables what cannot be given and names the parent a change leaves", async () => {
    editor = regionEditor(RegionTypes.fromTemplate("novel").forWyst()).wyst;
    add(editor, [
      "chapter:One",
      [
        ["scene:A", ["a"]],
        ["scene:B", ["b"]],
      ],
    ]);
    await editor.transact(() => undefined);
    const regions = regionsOf(editor)!;
    const scene = regions.list.find((entry) => entry.title === "B")!;
    const model = typeMenuModel(editor, regions, scene, TYPES, (entry) => entry.title);
    const read = Object.fromEntries(
      model.types.map((choice) => [choice.id, [choice.current, choice.disabled, choice.leaves ?? ""]]),
    );
    expect(read).toEqual({
      part: [false, false, "One"],
      chapter: [false, false, "One"],
      scene: [true, false, ""],
      prologue: [false, false, "One"],
      interlude: [false, false, "One"],
      epilogue: [false, false, "One"],
      lieu: [false, false, "One"],
      aside: [false, true, ""],
    });
    expect([model.enter, model.leave]).toEqual([undefined, "One"]);
  });
});
