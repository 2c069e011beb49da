// A long manuscript's review, shown from its opening while the rest of the preview is written:
// the opening takes no typing, asks nothing and is neither saved nor made a book; once the whole
// preview is in, it takes the opening's place with its questions, and what waited goes on with it.
import { describe, expect, it, vi } from "vitest";
import type { LoroDoc } from "loro-crdt";
import { importedDocument } from "../../../src/import/fromManuscript";
import * as preview from "../../../src/import/previewDocument";
import { readPlainText } from "../../../src/import/plainText";
import { prose } from "../analysis/fixtures";
import { startReview } from "./fixtures";

vi.mock("../../../src/import/previewDocument", async (original) => {
  const real = await original<typeof preview>();
  return { ...real, previewDocument: vi.fn(real.previewDocument) };
});

const read = () =>
  readPlainText(
    [
      "Chapter 1",
      "",
      prose(200, "en", 1),
      "",
      "* * *",
      "",
      prose(200, "en", 2),
      "",
      "CHAPTER TWO",
      "",
      prose(200, "en", 3),
    ].join("\n"),
  );

/**
 * The next preview answers its first items' document as the opening and holds the rest until
 * `finish`; stopping it once finished does nothing, as with the worker's.
 */
function streamNext(): { finish: (failure?: Error) => void; stopped: () => boolean } {
  let finish: (failure?: Error) => void = () => {};
  let stopped = false;
  let finished = false;
  vi.mocked(preview.previewDocument).mockImplementationOnce(async (items, types, styles) => {
    const real = vi.mocked(preview.previewDocument).getMockImplementation()!;
    const whole = await real(items, types, styles);
    const written = new Promise<{ doc: LoroDoc; blockIds: typeof whole.blockIds }>((resolve, reject) => {
      finish = (failure) => {
        finished = true;
        if (failure) reject(failure);
        else resolve({ doc: whole.source as LoroDoc, blockIds: whole.blockIds });
      };
    });
    const opening = importedDocument(items.slice(0, 2), types, styles).doc;
    return { source: opening, blockIds: new Map(), rest: { written, stop: () => (stopped ||= !finished) } };
  });
  return { finish: (failure) => finish(failure), stopped: () => stopped };
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("a long manuscript's review", () => {
  it("shows the opening read-only, asking nothing, and saves or creates only once whole", async () => {
    const plain = await startReview(read());
    const questions = plain.review.states.length;
    plain.review.dispose();
    expect(questions).toBeGreaterThan(0);

    const stream = streamNext();
    const { review, backend, created, stored } = await startReview(read());
    const opening = review.book!;
    expect([opening.partial, opening.engine!.readonly, review.states.length]).toEqual([true, true, 0]);
    const saving = review.save();
    const asked = review.create();
    await settled();
    expect([vi.mocked(backend.savePendingImport).mock.calls.length, review.creating]).toEqual([0, true]);

    stream.finish();
    await Promise.all([saving, asked]);
    // "Create the book" asked while the rest was read shows the points the whole preview leaves.
    expect([review.card, created.length]).toEqual(["create", 0]);
    await review.confirmCard();
    const whole = review.book!;
    expect(whole).not.toBe(opening);
    expect([whole.partial, whole.engine!.readonly, review.states.length]).toEqual([false, false, questions]);
    // The book made and the review saved hold the whole preview; the opening is let go.
    expect(vi.mocked(backend.savePendingImport).mock.calls.length).toBe(1);
    expect(created).toHaveLength(1);
    expect(stored[0]).toEqual(whole.engine!.doc.export({ mode: "snapshot" }));
    await settled();
    expect([opening.engine, stream.stopped()]).toEqual([null, false]);
    review.dispose();
  });

  it("makes the book asked for straight away, as a card left open asks it, of the whole preview", async () => {
    const stream = streamNext();
    const { review, created, stored } = await startReview(read());
    const creating = review.createNow();
    await settled();
    expect(created).toHaveLength(0);
    stream.finish();
    await creating;
    expect(created).toHaveLength(1);
    expect(stored[0]).toEqual(review.book!.engine!.doc.export({ mode: "snapshot" }));
    review.dispose();
  });

  it("skips a save that falls due while an answer's new preview is still being written", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { review, backend } = await startReview(read());
      const saves = () => vi.mocked(backend.savePendingImport).mock.calls;
      review.agree(review.states[0]!.key);
      const stream = streamNext();
      await review.answer("suggest:blankLines", { blankLineBreaks: true });
      expect(review.book!.partial).toBe(true);
      await vi.advanceTimersByTimeAsync(5_000);
      expect(saves()).toHaveLength(0);
      stream.finish();
      await vi.advanceTimersByTimeAsync(5_000);
      expect(saves()).toHaveLength(1);
      expect(saves()[0]![2]).toEqual(review.book!.engine!.doc.export({ mode: "snapshot" }));
      review.dispose();
    } finally {
      vi.useRealTimers();
    }
  });

  it("ends the import, the failure recorded, when the rest cannot be written", async () => {
    const stream = streamNext();
    const { review, host, app } = await startReview(read());
    const cancel = vi.spyOn(host, "cancel");
    stream.finish(new Error("planted: the worker stopped"));
    await settled();
    expect(cancel).toHaveBeenCalledOnce();
    expect(vi.mocked(app.errors.record)).toHaveBeenCalledWith(new Error("planted: the worker stopped"));
    review.dispose();
  });

  it("stops writing the rest when the review ends first", async () => {
    const stream = streamNext();
    const { review } = await startReview(read());
    review.dispose();
    await settled();
    expect(stream.stopped()).toBe(true);
  });
});
