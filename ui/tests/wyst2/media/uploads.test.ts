// Uploads to a host, driven by a test host: pending files become ready with their hosted
// address, progress, cancelling, released files, failures and the automatic retries after a
// restart.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  Files,
  MemoryBlobStore,
  MemoryOutbox,
  retryDelay,
  retrySettings,
  type FilesConfig,
  type Wyst,
} from "../../../src/wyst";
import { createWyst } from "../../../src/wyst/presets";
import { closeAll, engine, idle, media, paste, png, pngHash } from "./media-fixtures";
import { TestHost } from "./test-host";

afterEach(() => {
  vi.useRealTimers();
  closeAll();
});

async function hostedEngine(
  host: TestHost,
  config: FilesConfig = {},
): Promise<{ wyst: Wyst; files: Files; ref: string }> {
  const wyst = await engine({ files: { onBeforePersist: host.host, ...config } });
  await Files.get(wyst).whenResumed();
  return { wyst, files: Files.get(wyst), ref: `wyst-asset:${await pngHash()}` };
}

const statuses = (wyst: Wyst) =>
  media(wyst).map((block) => [block.status, (block.reason as { message?: string } | undefined)?.message]);

describe("without a host", () => {
  it("has nothing pending: a pasted file is ready at once", async () => {
    const wyst = await engine();
    await paste(wyst, {}, [png()]);
    const files = Files.get(wyst);
    expect(files.hosted).toBe(false);
    expect(files.pendingUploads()).toBe(0);
    expect(statuses(wyst)).toEqual([["ready", undefined]]);
  });
});

describe("the start-up pass", () => {
  // A file pasted in an editor whose host has not answered yet, opened again without a host: the
  // pass finds the pending block and makes it ready. The editor's first build reads every node;
  // the pass takes the blocks from that reading only while the document is as it was read.
  it.each([
    ["as the editor read it", false],
    ["changed between the editor's build and the pass", true],
  ])("makes a file left pending ready, the document %s", async (_, changedAfterBuild) => {
    const store = new MemoryBlobStore();
    const before = await hostedEngine(new TestHost(), { store });
    const empty = before.wyst.doc.export({ mode: "snapshot" });
    const version = before.wyst.doc.oplogVersion();
    await paste(before.wyst, {}, [png()]);
    expect(statuses(before.wyst)).toEqual([["pending", undefined]]);
    const pasted = before.wyst.doc.export({
      mode: changedAfterBuild ? "update" : "snapshot",
      from: changedAfterBuild ? version : undefined,
    });

    const after = createWyst({ stableIds: true, snapshot: changedAfterBuild ? empty : pasted, files: { store } });
    if (changedAfterBuild) after.doc.import(pasted);
    await Files.get(after).whenResumed();
    await idle(after);
    expect(statuses(after)).toEqual([["ready", undefined]]);
  });
});

describe("with a host", () => {
  it("keeps a pasted file pending while it uploads, then ready with its hosted address", async () => {
    const host = new TestHost();
    const { wyst, files, ref } = await hostedEngine(host);
    await paste(wyst, {}, [png()]);
    expect(statuses(wyst)).toEqual([["pending", undefined]]);
    expect(files.isUploading(ref)).toBe(true);
    expect(files.pendingUploads()).toBe(1);
    expect(host.last.file.name).toBe("dot.png");

    host.last.progress(0.5);
    expect(files.progress(ref)).toBe(0.5);
    host.last.progress(7);
    expect(files.progress(ref)).toBe(1);

    host.last.answer("https://cdn.test/dot.png");
    await idle(wyst);
    expect(statuses(wyst)).toEqual([["ready", undefined]]);
    expect(files.indexEntry(ref.slice("wyst-asset:".length))?.url).toBe("https://cdn.test/dot.png");
    expect([files.isUploading(ref), files.progress(ref), files.pendingUploads()]).toEqual([false, undefined, 0]);
  });

  it("shows a cancelled upload with its reason and retries it only when asked", async () => {
    const host = new TestHost();
    const { wyst, files, ref } = await hostedEngine(host, { autoRetry: { initialDelay: 0 } });
    await paste(wyst, {}, [png()]);
    expect(files.cancel(ref)).toBe(true);
    await idle(wyst);
    expect(statuses(wyst)).toEqual([["error", "The upload was cancelled."]]);
    expect(host.uploads).toHaveLength(1);
    expect(files.cancel(ref)).toBe(false);

    const retried = files.retry(ref);
    await idle(wyst);
    expect(statuses(wyst)).toEqual([["pending", undefined]]);
    host.last.answer("https://cdn.test/dot.png");
    expect(await retried).toBe(true);
    await idle(wyst);
    expect(statuses(wyst)).toEqual([["ready", undefined]]);
  });

  it("marks a failed upload with the host's message", async () => {
    const host = new TestHost();
    const { wyst } = await hostedEngine(host);
    await paste(wyst, {}, [png()]);
    host.last.fail("the disk is full");
    await idle(wyst);
    expect(statuses(wyst)).toEqual([["error", "The upload failed: the disk is full"]]);
  });

  it("stops uploading a file whose only block is deleted, without marking anything failed", async () => {
    const host = new TestHost();
    const outbox = new MemoryOutbox();
    const { wyst, files, ref } = await hostedEngine(host, { outbox });
    await paste(wyst, {}, [png()]);
    const upload = host.last;
    await wyst.transact(() => wyst.children[1]!.destroy());
    await idle(wyst);
    expect(upload.signal.aborted).toBe(true);
    expect(files.isUploading(ref)).toBe(false);
    expect((await outbox.list()).map((record) => record.state)).toEqual(["pending"]);
    // Brought back by undo, the file uploads again.
    wyst.undo();
    await idle(wyst);
    expect(host.uploads).toHaveLength(2);
    expect(files.isUploading(ref)).toBe(true);
  });
});

describe("automatic retries after a restart", () => {
  it.each([
    [0, 0],
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [6, 60_000],
    [7, 60_000],
  ])("waits, after %i attempts, %i ms", (made, delay) => {
    expect(retryDelay(made, retrySettings(undefined)!)).toBe(delay);
  });

  it.each<[string, unknown, unknown]>([
    ["the defaults", undefined, { initialDelay: 2000, maxDelay: 60_000, maxAttempts: 8 }],
    [
      "invalid values replaced",
      { initialDelay: -1, maxDelay: Number.NaN, maxAttempts: 2.7 },
      { initialDelay: 2000, maxDelay: 60_000, maxAttempts: 2 },
    ],
    ["at least one attempt", { maxAttempts: 0 }, { initialDelay: 2000, maxDelay: 60_000, maxAttempts: 1 }],
    ["off", false, undefined],
  ])("reads %s", (_, option, settings) => {
    expect(retrySettings(option as never)).toEqual(settings);
  });

  it("retries a failed upload at once, then after 2 and 4 s, and waits for the network when offline", async () => {
    const store = new MemoryBlobStore();
    const outbox = new MemoryOutbox();
    const first = new TestHost();
    const before = await hostedEngine(first, { store, outbox });
    await paste(before.wyst, {}, [png()]);
    first.last.fail("offline");
    await idle(before.wyst);
    expect((await outbox.list()).map((record) => record.state)).toEqual(["error"]);

    const host = new TestHost();
    host.failing = "still offline";
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const after = await engine({
      snapshot: before.wyst.doc.export({ mode: "snapshot" }),
      files: { onBeforePersist: host.host, store, outbox },
    });
    const files = Files.get(after);
    const attempts = async () => (await outbox.list())[0]?.attempts;
    await files.whenResumed();
    await vi.advanceTimersByTimeAsync(0);
    expect(await attempts()).toBe(2);
    await vi.advanceTimersByTimeAsync(1999);
    expect(await attempts()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(await attempts()).toBe(3);
    await vi.advanceTimersByTimeAsync(4000);
    expect(await attempts()).toBe(4);

    const online = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await attempts()).toBe(4);
    online.mockReturnValue(true);
    host.failing = undefined;
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    host.last.answer("https://cdn.test/dot.png");
    await vi.advanceTimersByTimeAsync(10);
    expect(statuses(after)).toEqual([["ready", undefined]]);
    expect(await outbox.list()).toEqual([]);
    online.mockRestore();
  });
});
