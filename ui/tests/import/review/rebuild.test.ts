// The preview rewritten after an answer, while its document is being written elsewhere: the
// preview shown takes no typing meanwhile, and only the preview last asked for is shown.
import { describe, expect, it, vi } from "vitest";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import * as preview from "../../../src/import/previewDocument";
import { readPlainText } from "../../../src/import/plainText";
import { prose } from "../analysis/fixtures";
import type { Wyst } from "../../../src/wyst";
import { startReview } from "./fixtures";

vi.mock("../../../src/import/previewDocument", async (original) => {
  const real = await original<typeof preview>();
  return { ...real, previewDocument: vi.fn(real.previewDocument) };
});

const long = (seed: number) => prose(320, "en", seed);
/** Three chapters each set off by one blank line: blank-line scene breaks change the content. */
const read = () => readPlainText(["Chapter 1", "", long(1), "", "", long(2), "", "Chapter 2", "", long(3)].join("\n"));

type Written = ReturnType<typeof preview.previewDocument>;

const scenes = (editor: Wyst) =>
  [...editor.blocks.values()].filter((block) => block instanceof RegionBlock && block.regionType === "scene").length;

/** The next preview's document, held until `release` is called. */
function holdNext(): { release: () => void } {
  let release = () => {};
  vi.mocked(preview.previewDocument).mockImplementationOnce((...args) => {
    const written = vi.mocked(preview.previewDocument).getMockImplementation()!;
    return new Promise((resolve) => (release = () => resolve(written(...args) as Written))) as Written;
  });
  return { release: () => release() };
}

describe("a preview rewritten after an answer", () => {
  it("leaves the shown preview read-only until its replacement shows, then the new one is editable", async () => {
    const { review } = await startReview(read());
    const first = review.book!;
    const held = holdNext();
    const answered = review.answer("suggest:blankLines", { blankLineBreaks: true });
    expect([review.book, first.engine!.readonly]).toEqual([first, true]);
    held.release();
    await answered;
    expect(review.book).not.toBe(first);
    expect(review.book!.engine!.readonly).toBe(false);
    review.dispose();
  });

  it("shows the preview last asked for, even when an earlier one finishes after it", async () => {
    // The earlier answer's preview would hold scenes.
    expect(
      analyzeManuscript(read(), { blankLineBreaks: true }).content.some((item) => item.type === "sceneBreak"),
    ).toBe(true);
    const { review, host } = await startReview(read());
    const early = holdNext();
    const first = review.answer("suggest:blankLines", { blankLineBreaks: true });
    const second = review.answer("suggest:blankLines", { blankLineBreaks: false });
    await second;
    const shown = review.book;
    early.release();
    await first;
    expect(review.book).toBe(shown);
    expect([host.options.blankLineBreaks, scenes(review.book!.engine!)]).toEqual([false, 0]);
    review.dispose();
  });
});
