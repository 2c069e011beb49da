// The asset store on real engines: content addresses, size limits, the clipboard's embedded
// files, adoption of pasted media, showing and holding addresses, and the document's old
// inline media.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  ASSETS_MAP,
  DocumentBlobStore,
  Files,
  formatSize,
  hashBytes,
  readReason,
  type BlobStoreContext,
  type SystemClipboard,
  type Wyst,
} from "../../../src/wyst";
import { CLIPBOARD_FORMAT } from "../../../src/wyst/extension";
import { withDroppedFiles } from "../../../src/wyst/paste";
import { FakeTransfer } from "../transfer";
import { closeAll, copyAll, engine, idle, media, paste, png, PNG_BYTES, pngHash, sized } from "./media-fixtures";

const make = engine;
afterEach(() => {
  closeAll();
  vi.useRealTimers();
});

const documentStore = { store: (context: BlobStoreContext) => new DocumentBlobStore(context) };

describe("sizes and reasons", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1 MB"],
    [3_670_016, "3.5 MB"],
  ])("writes %i bytes as %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each<[string, unknown, unknown]>([
    ["a known code with its message", { code: "corrupt", message: "Bad." }, { code: "corrupt", message: "Bad." }],
    [
      "a known code without a message",
      { code: "cancelled" },
      { code: "cancelled", message: "The upload was cancelled." },
    ],
    [
      "an empty message",
      { code: "unavailable", message: "" },
      { code: "unavailable", message: "The file is not available." },
    ],
    [
      "a long message, cut",
      { code: "upload-failed", message: "x".repeat(400) },
      { code: "upload-failed", message: "x".repeat(300) },
    ],
    ["an unknown code", { code: "exploded", message: "Boom." }, undefined],
    ["no record", "too-large", undefined],
  ])("reads %s", (_, stored, read) => {
    expect(readReason(stored)).toEqual(read);
  });
});

describe("storing pasted files", () => {
  it("keeps the same image pasted twice once, both blocks showing it", async () => {
    const wyst = await make();
    await paste(wyst, {}, [png("a.png")]);
    await paste(wyst, {}, [png("b.png")]);
    const hash = await pngHash();
    expect(media(wyst)).toEqual([
      { type: "image", ref: `wyst-asset:${hash}`, alt: "", name: "b.png", status: "ready" },
      { type: "image", ref: `wyst-asset:${hash}`, alt: "", name: "a.png", status: "ready" },
    ]);
    const files = Files.get(wyst);
    expect(files.indexedHashes()).toEqual([hash]);
    expect(await files.store.keys()).toEqual([hash]);
    expect(files.indexEntry(hash)).toEqual({ mime: "image/png", name: "a.png", size: PNG_BYTES.length });
  });

  it("refuses a file above the limit with both sizes in the reason, and logs it", async () => {
    const wyst = await make({ files: { maxFileSize: 2 * 1024 * 1024 } });
    await paste(wyst, {}, [sized(3_670_016, 1, "big.png")]);
    expect(media(wyst)).toEqual([
      {
        type: "image",
        ref: "",
        alt: "",
        name: "big.png",
        status: "rejected",
        reason: { code: "too-large", message: "The file is too large (3.5 MB); the limit is 2 MB." },
      },
    ]);
    expect(await Files.get(wyst).store.keys()).toEqual([]);
  });
});

describe("the system clipboard as its owner offered it", () => {
  const texts = (wyst: Wyst) => wyst.children.map((block) => [block.type, block.textBehavior?.text]);

  it("is read for every paste but the engine's own copy, and its image is the paste's file", async () => {
    let asked = 0;
    const image = png("image.png");
    const wyst = await make({
      files: {
        systemClipboard: async () => (asked++, { html: '<img src="https://example.com/a.png">', files: [image] }),
      },
    });
    await paste(wyst, {
      [CLIPBOARD_FORMAT]: JSON.stringify({ version: 1, blocks: [{ type: "paragraph", delta: [{ insert: "own" }] }] }),
    });
    expect(asked).toBe(0);
    await paste(wyst, { "text/html": '<img src="https://example.com/a.png">' });
    expect(asked).toBe(1);
    expect(media(wyst).map((block) => [block.name, block.ref !== ""])).toEqual([["image.png", true]]);
  });

  it("gives its own HTML and text in place of the web view's, and a text the event lists no type for pastes", async () => {
    const wyst = await make({
      files: { systemClipboard: async () => ({ html: "<p>Owner's <b>words</b></p>", text: "Owner's words" }) },
    });
    await paste(wyst, { "text/html": "<p>· Rewritten</p>" });
    expect(texts(wyst)).toEqual([["paragraph", "TextOwner's words"]]);

    const bare = await make({ files: { systemClipboard: async () => ({ html: "", text: "" }) } });
    await paste(bare, {}, [], { untyped: { "text/plain": "from a terminal" } });
    expect(texts(bare)).toEqual([["paragraph", "Textfrom a terminal"]]);
  });

  it.each<[string, () => Promise<SystemClipboard>, number]>([
    ["an empty clipboard pastes nothing", async () => ({}), 0],
    ["a failed read pastes nothing and is reported", () => Promise.reject(new Error("no display")), 1],
  ])("%s", async (_, systemClipboard, reported) => {
    const errors: string[] = [];
    const wyst = await make({ files: { systemClipboard }, errors: (_error, source) => errors.push(source) });
    await paste(wyst, {});
    expect(texts(wyst)).toEqual([["paragraph", "Text"]]);
    expect(errors).toEqual(reported ? ["systemClipboard"] : []);
  });
});

describe("a drop that lists addresses and carries no file", () => {
  const drop = (data: Record<string, string>, files: File[] = []) =>
    new FakeTransfer(data, files) as unknown as DataTransfer;

  it("gets the host's files of it, its other addresses staying text", async () => {
    const most: number[] = [];
    const wyst = await make({
      files: {
        maxFileSize: 4096,
        droppedFiles: async (limit) => (most.push(limit), [{ uri: "file:///tmp/boat.png", file: png("boat.png") }]),
      },
    });
    const files = await withDroppedFiles(
      wyst,
      drop({ "text/uri-list": "# a comment\r\nhttps://example.com/sea\r\n", "text/html": "<a href=x>boat</a>" }),
    );
    expect([...files.files].map((file) => file.name)).toEqual(["boat.png"]);
    expect([files.getData("text/uri-list"), files.getData("text/plain"), files.getData("text/html")]).toEqual([
      "https://example.com/sea",
      "https://example.com/sea",
      "",
    ]);
    expect(most).toEqual([4096]);
  });

  it.each<[string, Record<string, string>, File[]]>([
    ["a drop that carries its files", { "text/uri-list": "" }, [png("own.png")]],
    ["a drop of text", { "text/plain": "words" }, []],
  ])("asks nothing of the host for %s", async (_, data, files) => {
    let asked = 0;
    const wyst = await make({ files: { droppedFiles: async () => (asked++, []) } });
    const kept = await withDroppedFiles(wyst, drop(data, files));
    expect(asked).toBe(0);
    expect([...kept.files].map((file) => file.name)).toEqual(files.map((file) => file.name));
  });

  it("keeps the drop as it is when the host fails, and reports it", async () => {
    const errors: string[] = [];
    const wyst = await make({
      files: { droppedFiles: () => Promise.reject(new Error("gone")) },
      errors: (_error, source) => errors.push(source),
    });
    const kept = await withDroppedFiles(wyst, drop({ "text/uri-list": "", "text/html": "<p>x</p>" }));
    expect([kept.files.length, kept.getData("text/html"), errors]).toEqual([0, "<p>x</p>", ["droppedFiles"]]);
  });
});

describe("the clipboard's files", () => {
  // Megabyte files: the default limit itself is what is shown.
  it("embeds files up to 2 MiB together, and names every file omitted beyond", { timeout: 30_000 }, async () => {
    const wyst = await make();
    for (const seed of [1, 2]) await paste(wyst, {}, [sized(1_048_576, seed)]);
    const fits = JSON.parse(copyAll(wyst).getData(CLIPBOARD_FORMAT));
    expect(Object.values(fits.assets).map((asset) => typeof (asset as { data?: unknown }).data)).toEqual([
      "string",
      "string",
    ]);

    await paste(wyst, {}, [sized(1_048_576, 3)]);
    const over = JSON.parse(copyAll(wyst).getData(CLIPBOARD_FORMAT));
    expect(Object.values(over.assets)).toEqual(
      Array(3).fill({ mime: "image/png", name: expect.any(String), size: 1_048_576, omitted: true }),
    );
  });

  it.each<[string, (bytes: Uint8Array) => Record<string, unknown>, Record<string, unknown>]>([
    [
      "embedded bytes: stored and ready",
      (bytes) => ({ mime: "image/png", name: "a.png", size: bytes.length, data: btoa(String.fromCharCode(...bytes)) }),
      { status: "ready" },
    ],
    [
      "bytes that do not match the hash: missing, corrupt",
      () => ({ mime: "image/png", name: "a.png", size: 3, data: btoa("bad") }),
      {
        status: "missing",
        reason: { code: "corrupt", message: "The file does not match its fingerprint and was ignored." },
      },
    ],
    [
      "bytes left out of the copy: missing, not embedded",
      (bytes) => ({ mime: "image/png", name: "a.png", size: bytes.length, omitted: true }),
      {
        status: "missing",
        reason: {
          code: "not-embedded",
          message: "The file was not included in the copy (too large or not loaded yet).",
        },
      },
    ],
  ])("adopts a pasted image with %s", async (_, record, expected) => {
    const hash = await pngHash();
    const target = await make();
    const payload = {
      version: 1,
      blocks: [{ type: "image", partial: false, props: { ref: `wyst-asset:${hash}`, alt: "A" } }],
      assets: { [hash]: record(PNG_BYTES) },
    };
    await paste(target, { [CLIPBOARD_FORMAT]: JSON.stringify(payload) });
    expect(media(target)).toEqual([{ type: "image", ref: `wyst-asset:${hash}`, alt: "A", name: "", ...expected }]);
    expect(await Files.get(target).store.has(hash)).toBe(expected.status === "ready");
  });

  it("pastes images too large together into another editor as missing, not embedded", async () => {
    const source = await make({ files: { maxInlineSize: 65_536 } });
    for (const seed of [1, 2, 3]) await paste(source, {}, [sized(32_768, seed)]);
    const target = await make();
    await paste(target, { [CLIPBOARD_FORMAT]: copyAll(source).getData(CLIPBOARD_FORMAT) });
    expect(media(target).map((block) => [block.status, (block.reason as { code: string } | undefined)?.code])).toEqual(
      Array(3).fill(["missing", "not-embedded"]),
    );
  });

  it("writes inline data addresses into the HTML and none into the text", async () => {
    const wyst = await make();
    await paste(wyst, {}, [png()]);
    const transfer = copyAll(wyst);
    expect(transfer.getData("text/html")).toBe(
      `<p>Text</p>\n<img src="data:image/png;base64,${btoa(String.fromCharCode(...PNG_BYTES))}" alt="">`,
    );
    expect(transfer.getData("text/plain")).not.toContain("wyst-asset");
  });
});

describe("showing a stored file", () => {
  it("answers loading first, then ready for a stored file and missing for an unknown one", async () => {
    const wyst = await make();
    await paste(wyst, {}, [png()]);
    const files = Files.get(wyst);
    const ref = `wyst-asset:${await pngHash()}`;
    const unknown = `wyst-asset:sha256-${"0".repeat(64)}`;
    // A fresh engine on the same document has remembered no address yet.
    const reopened = await make({ snapshot: wyst.doc.export({ mode: "snapshot" }), files: { store: files.store } });
    const store = Files.get(reopened);
    expect([store.state(ref), store.state(unknown)]).toEqual(["loading", "loading"]);
    await idle(reopened);
    expect([store.state(ref), store.state(unknown)]).toEqual(["ready", "missing"]);
    expect(store.resolve(ref)).toMatch(/^blob:/);
  });

  it("revokes an address released and not held again after 1000 ms, keeps one held again", async () => {
    const wyst = await make();
    const files = Files.get(wyst);
    // A file no block shows: only the test holds it.
    const { ref } = await files.ingest(png());
    const release = files.hold(ref);
    files.resolve(ref);
    await idle(wyst);
    const address = files.resolve(ref);
    expect(address).toMatch(/^blob:/);
    vi.useFakeTimers();
    release();
    release();
    vi.advanceTimersByTime(500);
    const again = files.hold(ref);
    vi.advanceTimersByTime(600);
    expect(files.resolve(ref)).toBe(address);
    again();
    vi.advanceTimersByTime(1000);
    vi.useRealTimers();
    expect(files.state(ref)).toBe("loading");
  });
});

describe("the document's old inline media", () => {
  async function legacyDocument(): Promise<Uint8Array> {
    const wyst = await make();
    wyst.doc.getMap(ASSETS_MAP).set("old-1", { data: PNG_BYTES, type: "image/png", name: "old.png" });
    await wyst.insert("image", { ref: "wyst-asset:old-1", alt: "Old", status: "ready", name: "old.png" });
    return wyst.doc.export({ mode: "snapshot" });
  }

  it("keeps them in the document, under their hash, when the store is the document", async () => {
    const wyst = await make({ snapshot: await legacyDocument(), files: documentStore });
    await idle(wyst);
    const hash = await hashBytes(PNG_BYTES);
    expect(media(wyst)).toEqual([
      { type: "image", ref: `wyst-asset:${hash}`, alt: "Old", name: "old.png", status: "ready" },
    ]);
    expect(wyst.doc.getMap(ASSETS_MAP).keys()).toEqual([hash]);
    expect(Files.get(wyst).indexEntry(hash)).toEqual({ mime: "image/png", name: "old.png", size: PNG_BYTES.length });
    // Undo never takes the move back.
    expect(wyst.undo()).toBe(false);
  });

  it("leaves them where they are when the store would not keep them", async () => {
    const wyst = await make({ snapshot: await legacyDocument() });
    await idle(wyst);
    expect(media(wyst)[0]!.ref).toBe("wyst-asset:old-1");
    expect(wyst.doc.getMap(ASSETS_MAP).keys()).toEqual(["old-1"]);
    const files = Files.get(wyst);
    expect(files.state("wyst-asset:old-1")).toBe("ready");
    expect(files.resolve("wyst-asset:old-1")).toMatch(/^blob:/);
  });

  it("keeps a pasted file's bytes in a document store, so a reopened engine shows it", async () => {
    const wyst = await make({ files: documentStore });
    await paste(wyst, {}, [png()]);
    const reopened = await make({ snapshot: wyst.doc.export({ mode: "snapshot" }), files: documentStore });
    const ref = `wyst-asset:${await pngHash()}`;
    Files.get(reopened).state(ref);
    await idle(reopened);
    expect(Files.get(reopened).state(ref)).toBe("ready");
  });
});
