// A long book's places drawn around the caret first, the rest after the view has started; a
// place the caret is sent to is drawn at once.
import { afterEach, describe, expect, it } from "vitest";
import { createBookEditor } from "../../../src/book/editor";
import { bindRegionTypes } from "../../../src/book/region/binding";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { drawAround, drawingOrder, NEAR_BLOCKS } from "../../../src/book/region/drawing.svelte";
import { fullPreset, type EditorBlock, type Wyst } from "../../../src/wyst";
import { mountView } from "../../wyst2/fixtures";
import { bookDoc, CURRENT_MARKS, snapshotOf, type BlockShape } from "../fixtures";

const range = (count: number) => Array.from({ length: count }, (_, i) => i);

/** Parts of chapters of scenes of paragraphs: `scenes` scenes of `paragraphs` paragraphs each. */
function book(parts: number, chapters: number, scenes: number, paragraphs: number): Wyst {
  const place = (regionType: string, title: string, children: BlockShape[]): BlockShape => ({
    type: "region",
    regionType,
    text: title,
    children,
  });
  const shape = range(parts).map((p) =>
    place(
      "part",
      `Part ${p + 1}`,
      range(chapters).map((c) =>
        place(
          "chapter",
          `Chapter ${c + 1}`,
          range(scenes).map((s) =>
            place(
              "scene",
              "",
              range(paragraphs).map((i) => ({ text: `p${p}c${c}s${s}: ${i}` })),
            ),
          ),
        ),
      ),
    ),
  );
  const types = RegionTypes.fromTemplate("novel");
  const wyst = createBookEditor(snapshotOf(bookDoc(shape, CURRENT_MARKS)), types, { preset: fullPreset });
  bindRegionTypes(wyst, types);
  return wyst;
}

/** The scenes in reading order. */
function scenesOf(wyst: Wyst): RegionBlock[] {
  const scenes: RegionBlock[] = [];
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      if (block instanceof RegionBlock && block.regionType === "scene") scenes.push(block);
      walk(block.visibleChildren);
    }
  };
  walk(wyst.children);
  return scenes;
}
const paragraphIn = (scene: RegionBlock, index = 0) => scene.children[index] as EditorBlock;
const shown = (wyst: Wyst) =>
  [...(wyst.blocksByType.get("paragraph") ?? [])].filter((block) => block.element?.isConnected).length;

let destroy: (() => void) | undefined;
afterEach(() => {
  destroy?.();
  destroy = undefined;
});

describe("the order the far places are drawn in", () => {
  it.each([
    [5, 2, [3, 1, 4, 0]],
    [5, 0, [1, 2, 3, 4]],
    [5, 4, [3, 2, 1, 0]],
    [1, 0, []],
  ])("%i leaves around leaf %i: %j", (count, center, order) => {
    expect(drawingOrder(count, center)).toEqual(order);
  });
});

describe("drawing a long book around its caret", () => {
  it("leaves the far scenes undrawn until the view has started, then draws them all", async () => {
    // 3 x 3 x 4 scenes of 25 paragraphs: 900 paragraphs, past the size of a long document.
    const wyst = book(3, 3, 4, 25);
    const inReadingOrder = scenesOf(wyst);
    const middle = inReadingOrder[18]!;
    const drawing = drawAround(wyst, paragraphIn(middle, 12))!;
    const drawn = inReadingOrder.map((scene) => scene.drawn);
    // The caret's scene and enough of its neighbours for NEAR_BLOCKS paragraphs on each side of the caret.
    expect(drawn).toEqual(inReadingOrder.map((_, i) => Math.abs(i - 18) <= 1));
    // Of the parts and chapters, only the caret's are drawn: the others do not even draw their
    // places' titles until their turn.
    const outer = [...wyst.blocksByType.get("region")!].filter(
      (block) => !inReadingOrder.includes(block as RegionBlock),
    ) as RegionBlock[];
    expect(outer.filter((place) => place.drawn).map((place) => place.title)).toEqual(["Part 2", "Chapter 2"]);

    const view = mountView(wyst);
    destroy = view.destroy;
    expect(shown(wyst)).toBe(3 * 25);
    const titled = () => outer.filter((place) => place.titleElement?.isConnected).length;
    // The three parts and the caret's part's three chapters.
    expect(titled()).toBe(6);
    await drawing.done;
    expect(inReadingOrder.every((scene) => scene.drawn)).toBe(true);
    expect(shown(wyst)).toBe(900);
    expect(titled()).toBe(outer.length);
  }, 60_000);

  it("draws at once the undrawn part, chapter and scene around a far paragraph the caret is put in, and not the other scenes", () => {
    const wyst = book(3, 3, 4, 25);
    const scenes = scenesOf(wyst);
    drawAround(wyst, paragraphIn(scenes[18]!, 12))!;
    const view = mountView(wyst);
    destroy = view.destroy;
    // A scene of the first part: its part and chapter are drawn with it, not the other chapters' scenes.
    const far = paragraphIn(scenes[5]!, 3);
    expect(far.element).toBeUndefined();
    expect(wyst.selection.setCursor(far, 2)).toBe(true);
    expect(far.element?.isConnected).toBe(true);
    expect(scenes.flatMap((scene, i) => (scene.drawn ? [i] : []))).toEqual([5, 17, 18, 19]);
  });

  // Scenes of 25 paragraphs: a side is drawn further only while it holds fewer than NEAR_BLOCKS.
  it.each([
    [12, [17, 18, 19]],
    [0, [17, 18]],
    [24 - NEAR_BLOCKS, [17, 18]],
    [NEAR_BLOCKS, [18, 19]],
    [24, [18, 19]],
  ])("with the caret in paragraph %i of its scene, draws scenes %j at once", (paragraph, scenes) => {
    const wyst = book(3, 3, 4, 25);
    const inReadingOrder = scenesOf(wyst);
    drawAround(wyst, paragraphIn(inReadingOrder[18]!, paragraph));
    expect(inReadingOrder.flatMap((scene, i) => (scene.drawn ? [i] : []))).toEqual(scenes);
  });

  it("holds the far scenes until the opening's work settles, and draws nothing once the view has gone", async () => {
    const frames = () => new Promise((resolve) => setTimeout(resolve, 100));
    const held = (stopFirst: boolean) => {
      const wyst = book(3, 3, 4, 25);
      const drawing = drawAround(wyst, paragraphIn(scenesOf(wyst)[18]!, 12))!;
      let settle!: () => void;
      drawing.holdUntil(new Promise<void>((resolve) => (settle = resolve)));
      const view = mountView(wyst);
      if (stopFirst) view.destroy();
      else destroy = view.destroy;
      return { wyst, drawing, settle };
    };
    const waiting = held(false);
    const before = shown(waiting.wyst);
    await frames();
    expect(shown(waiting.wyst)).toBe(before);
    waiting.settle();
    await waiting.drawing.done;
    expect(shown(waiting.wyst)).toBe(900);

    // The view went away while the drawing waited: the settling starts nothing.
    const gone = held(true);
    gone.settle();
    await frames();
    expect(scenesOf(gone.wyst).filter((scene) => scene.drawn)).toHaveLength(before / 25);
  }, 60_000);

  it("draws a far scene at once when the caret is put in it", () => {
    const wyst = book(3, 3, 4, 25);
    // Opened at the end of the book: the first scene is the farthest.
    const first = paragraphIn(scenesOf(wyst)[0]!);
    const drawing = drawAround(wyst, undefined)!;
    const view = mountView(wyst);
    destroy = view.destroy;
    drawing.stop();
    expect(first.element).toBeUndefined();
    expect(wyst.selection.setCursor(first, 3)).toBe(true);
    expect(first.element?.isConnected).toBe(true);
    expect(wyst.selection.anchorBlock).toBe(first);
  });

  it("draws a short book whole", () => {
    const wyst = book(1, 2, 2, 20);
    expect(drawAround(wyst, undefined)).toBeUndefined();
    expect(scenesOf(wyst).every((scene) => scene.drawn)).toBe(true);
  });
});
