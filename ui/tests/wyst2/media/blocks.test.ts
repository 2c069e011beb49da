// The image, video and file blocks: what their views show for each state, their written forms
// and what the readers make of HTML and Markdown.
import { flushSync } from "svelte";
import { afterEach, describe, expect, it } from "vitest";
import {
  FileBlock,
  Files,
  ImageBlock,
  itemHtml,
  itemMarkdown,
  parseInertHtml,
  readHtml,
  readMarkdown,
  uploadFile,
  VideoBlock,
  type FragmentItem,
  type Wyst,
} from "../../../src/wyst";
import { closeAll, engine, idle, media, png, pngHash, sized } from "./media-fixtures";

afterEach(closeAll);

const UNKNOWN = `wyst-asset:sha256-${"0".repeat(64)}`;
const shown = (wyst: Wyst) =>
  [...document.querySelectorAll("[data-block-type=image], [data-block-type=video], [data-block-type=file]")].filter(
    (element) => wyst.blocks.has(element.getAttribute("data-block-id") as never),
  );

describe("what a media block shows", () => {
  it.each<[string, string, Record<string, unknown>, string]>([
    ["a missing image with its alternative text", "image", { ref: UNKNOWN, alt: "A cat" }, "Missing file — A cat"],
    ["a missing image without one", "image", { ref: UNKNOWN }, "Missing file"],
    ["a failed upload", "image", { ref: UNKNOWN, status: "error" }, "⚠️ Upload failed"],
    ["an image without a reference", "image", {}, "No image"],
    ["a video without a reference", "video", {}, "No video"],
    ["a missing file", "file", { ref: UNKNOWN, name: "notes.pdf" }, "📎 notes.pdf Missing file"],
    ["a file without a reference", "file", {}, "📎 file"],
  ])("%s", async (_, type, props, text) => {
    const wyst = await engine({}, [[type, "", props]]);
    await idle(wyst);
    flushSync();
    const [element] = shown(wyst);
    expect(element!.textContent!.replace(/\s+/g, " ").trim()).toBe(text);
    expect(element!.getAttribute("contenteditable")).toBe("false");
    expect(element!.hasAttribute("data-wyst-inert")).toBe(true);
  });

  it("draws a stored image, not draggable, and links a stored file with its name", async () => {
    const wyst = await engine({}, [["paragraph", "Text"]]);
    const { ref } = await Files.get(wyst).ingest(png());
    await wyst.insert("image", { ref, alt: "Dot" });
    await wyst.insert("file", { ref, name: "dot.png" });
    await idle(wyst);
    flushSync();
    const image = document.querySelector<HTMLImageElement>("figure.wyst-image img")!;
    expect(image.getAttribute("src")).toMatch(/^blob:/);
    expect(image.getAttribute("alt")).toBe("Dot");
    expect(image.getAttribute("draggable")).toBe("false");
    const chip = document.querySelector<HTMLAnchorElement>("a.wyst-file-chip")!;
    expect(chip.getAttribute("download")).toBe("dot.png");
    expect(chip.getAttribute("href")).toMatch(/^blob:/);
  });

  it("shows a chosen file pending with its preview, then ready with its stored reference", async () => {
    const wyst = await engine();
    wyst.selection.setCursor(wyst.children[0]!, 4);
    const upload = uploadFile(wyst, "image", png("chosen.png"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    flushSync();
    expect(media(wyst)).toMatchObject([{ status: "pending", name: "chosen.png", ref: "" }]);
    expect(document.querySelector("figure.wyst-image img")!.getAttribute("src")).toMatch(/^blob:/);
    expect(document.querySelector(".wyst-image-spinner")!.textContent).toBe("Uploading…");
    await upload;
    await idle(wyst);
    flushSync();
    expect(media(wyst)).toEqual([
      { type: "image", ref: `wyst-asset:${await pngHash()}`, alt: "", name: "chosen.png", status: "ready" },
    ]);
    expect(document.querySelector(".wyst-image-spinner")).toBeNull();
  });

  it("makes a file above the limit a rejected block with the store's reason", async () => {
    const wyst = await engine({ files: { maxFileSize: 1024 } });
    wyst.selection.setCursor(wyst.children[0]!, 4);
    await uploadFile(wyst, "file", sized(2048, 1, "big.bin", "application/octet-stream"));
    expect(media(wyst)).toEqual([
      {
        type: "file",
        ref: "",
        alt: "",
        name: "big.bin",
        status: "rejected",
        reason: { code: "too-large", message: "The file is too large (2 KB); the limit is 1 KB." },
      },
    ]);
    expect((wyst.children[1] as FileBlock).reason?.code).toBe("too-large");
  });
});

describe("the blocks' exported state", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["a ready image", { ref: UNKNOWN, alt: "A" }, { ref: UNKNOWN, alt: "A", name: "" }],
    [
      "an upload that never finished",
      { ref: "wyst-pending:1", status: "pending" },
      { ref: "", alt: "", name: "", status: "missing" },
    ],
    ["an upload under way", { ref: UNKNOWN, status: "pending" }, { ref: UNKNOWN, alt: "", name: "" }],
    [
      "a failed upload with its reason",
      { ref: UNKNOWN, status: "error", reason: { code: "upload-failed", message: "The upload failed: offline" } },
      {
        ref: UNKNOWN,
        alt: "",
        name: "",
        status: "error",
        reason: { code: "upload-failed", message: "The upload failed: offline" },
      },
    ],
    [
      "an unknown reason, dropped",
      { ref: UNKNOWN, status: "error", reason: { code: "gone", message: "?" } },
      { ref: UNKNOWN, alt: "", name: "", status: "error" },
    ],
  ])("writes %s", async (_, props, exported) => {
    const wyst = await engine({}, [["image", "", props]]);
    expect((wyst.children[0] as ImageBlock).exportProps()).toEqual(exported);
  });
});

describe("written forms", () => {
  const wystPromise = () => engine();
  it.each<[string, FragmentItem, string, string]>([
    [
      "an image",
      { type: "image", props: { ref: "https://e.test/a.png", alt: "A [cat]" } },
      "![A \\[cat\\]](https://e.test/a.png)",
      '<img src="https://e.test/a.png" alt="A [cat]">',
    ],
    ["an image without a reference", { type: "image", props: { ref: "", alt: "A cat" } }, "A cat", "<p>A cat</p>"],
    ["an image with an unsafe reference", { type: "image", props: { ref: "javascript:alert(1)", alt: "" } }, "", ""],
    [
      "a video",
      { type: "video", props: { ref: "https://e.test/v.mp4", alt: "", name: "clip.mp4" } },
      "[clip.mp4](https://e.test/v.mp4)",
      '<video src="https://e.test/v.mp4" controls></video>',
    ],
    [
      "a video without a reference",
      { type: "video", props: { ref: "", alt: "", name: "clip.mp4" } },
      "clip.mp4",
      "<p>clip.mp4</p>",
    ],
    [
      "a file",
      { type: "file", props: { ref: "https://e.test/n.pdf", name: "n.pdf" } },
      "[n.pdf](https://e.test/n.pdf)",
      '<a href="https://e.test/n.pdf" download="n.pdf">n.pdf</a>',
    ],
    ["a file without a reference or name", { type: "file", props: { ref: "" } }, "file", "<p>file</p>"],
  ])("writes %s", async (_, item, markdown, html) => {
    const wyst = await wystPromise();
    expect(itemMarkdown(wyst, item)).toBe(markdown);
    expect(itemHtml(wyst, item)).toBe(html);
  });
});

describe("readers", () => {
  const readH = (wyst: Wyst, html: string) =>
    readHtml(parseInertHtml(html).body, wyst)?.blocks.map(({ type, props, delta }) => ({ type, props, delta }));

  it.each<[string, string, unknown]>([
    [
      "an image",
      '<img src="https://e.test/a.png" alt="A">',
      [{ type: "image", props: { ref: "https://e.test/a.png", alt: "A" }, delta: undefined }],
    ],
    ["an image with an unsafe address: nothing", '<img src="javascript:alert(1)">', []],
    [
      "a video from its source",
      '<video><source src="https://e.test/v.mp4"></video>',
      [{ type: "video", props: { ref: "https://e.test/v.mp4", alt: "" }, delta: undefined }],
    ],
    [
      "a video without any source",
      "<video></video>",
      [{ type: "video", props: { ref: "", alt: "" }, delta: undefined }],
    ],
    [
      "a download link",
      '<a href="https://e.test/n.pdf" download="n.pdf">Notes</a>',
      [{ type: "file", props: { ref: "https://e.test/n.pdf", name: "n.pdf" }, delta: undefined }],
    ],
    [
      "a download link with a javascript: address, as a paragraph",
      '<a href="javascript:alert(1)" download>Notes</a>',
      [{ type: "paragraph", props: undefined, delta: [{ insert: "Notes" }] }],
    ],
  ])("reads %s", async (_, html, items) => {
    const wyst = await engine();
    expect(readH(wyst, html) ?? []).toEqual(items);
  });

  it.each<[string, string, string[]]>([
    ["an image alone on its line", "![A](https://e.test/a.png)", ["image"]],
    [
      "an image followed by text, as a paragraph with the image split out",
      "![A](https://e.test/a.png) and more",
      ["image", "paragraph"],
    ],
  ])("reads Markdown: %s", async (_, markdown, types) => {
    const wyst = await engine();
    expect(readMarkdown(wyst, markdown)?.map((item) => item.type)).toEqual(types);
  });
});

// The classes are what the registry holds for the three types.
it("registers the three media types in the full preset", async () => {
  const wyst = await engine();
  expect([wyst.registry.get("image"), wyst.registry.get("video"), wyst.registry.get("file")]).toEqual([
    ImageBlock,
    VideoBlock,
    FileBlock,
  ]);
});
