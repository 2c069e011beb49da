import { describe, expect, it } from "vitest";
import {
  blobToBase64,
  jpegName,
  MAX_IMAGE_BYTES,
  prepareImage,
  shrinkImage,
  takeWindowCapture,
  type Bitmap,
  type ImageTools,
} from "../../../src/app/feedback/images";

type Tried = [width: number, height: number, quality: number];

/** An encoder whose JPEG weighs what `bytes` says for that size and quality. */
function fakeEncoder(bytes: (width: number, height: number, quality: number) => number) {
  const tried: Tried[] = [];
  const encode = async (_: Bitmap, width: number, height: number, quality: number) => {
    tried.push([width, height, quality]);
    return new Blob([new Uint8Array(bytes(width, height, quality))], { type: "image/jpeg" });
  };
  return { tried, encode };
}

const TOO_BIG = MAX_IMAGE_BYTES + 1;

describe("shrinkImage", () => {
  it("tries three qualities at each size, then 30 % smaller", async () => {
    const { tried, encode } = fakeEncoder((width) => (width > 1680 ? TOO_BIG : 1000));
    const jpeg = await shrinkImage({ width: 6000, height: 4000 }, encode);
    expect(jpeg.size).toBe(1000);
    expect(tried).toEqual([
      [2400, 1600, 0.85],
      [2400, 1600, 0.7],
      [2400, 1600, 0.55],
      [1680, 1120, 0.85],
    ]);
  });

  it("answers the first quality that fits", async () => {
    const { tried, encode } = fakeEncoder((_, __, quality) => (quality > 0.6 ? TOO_BIG : MAX_IMAGE_BYTES));
    await shrinkImage({ width: 800, height: 600 }, encode);
    expect(tried.map(([, , q]) => q)).toEqual([0.85, 0.7, 0.55]);
    expect(tried[0]).toEqual([800, 600, 0.85]);
  });

  it("stops once a scale below 0.1 has been tried", async () => {
    const { tried, encode } = fakeEncoder(() => TOO_BIG);
    await expect(shrinkImage({ width: 6000, height: 4000 }, encode)).rejects.toThrow(
      "the image cannot be made small enough",
    );
    expect([...new Set(tried.map(([w]) => w))]).toEqual([2400, 1680, 1176, 823, 576]);
    expect(tried).toHaveLength(15);
  });

  it.each([
    ["a thin tall picture", 1, 20_000, [1, 2400]],
    ["a small picture keeps its size", 300, 200, [300, 200]],
    ["halves round up", 4800, 5, [2400, 3]],
  ])("%s", async (_, width, height, size) => {
    const { tried, encode } = fakeEncoder(() => 10);
    await shrinkImage({ width, height }, encode);
    expect(tried[0]!.slice(0, 2)).toEqual(size);
  });
});

describe("prepareImage", () => {
  const fileOf = (type: string, size: number) => new Blob([new Uint8Array(size).fill(65)], { type });

  function fakeTools() {
    const decoded: string[] = [];
    let closed = 0;
    const tools: ImageTools = {
      decode: async (file) => {
        decoded.push(file.type);
        return { width: 100, height: 50, close: () => closed++ };
      },
      encode: async () => new Blob([new Uint8Array([1, 2, 3])], { type: "image/jpeg" }),
    };
    return { tools, decoded, closed: () => closed };
  }

  it.each([
    ["a small PNG", "image/png", 10, "Tansel.png", "Tansel.png", "image/png", false],
    ["a JPEG of exactly 3 MiB", "image/jpeg", MAX_IMAGE_BYTES, "photo.jpeg", "photo.jpeg", "image/jpeg", false],
    ["a PNG above 3 MiB", "image/png", MAX_IMAGE_BYTES + 1, "Tansel.png", "Tansel.jpg", "image/jpeg", true],
    ["a small GIF", "image/gif", 10, "cat.anim.gif", "cat.anim.jpg", "image/jpeg", true],
    ["a WebP without a dot", "image/webp", 10, "picture", "picture.jpg", "image/jpeg", true],
  ])("%s", async (_, type, size, name, sentName, sentType, shrunk) => {
    const { tools, decoded, closed } = fakeTools();
    const file = fileOf(type, size);
    const prepared = await prepareImage(file, name, tools);
    expect(prepared.name).toBe(sentName);
    expect(prepared.type).toBe(sentType);
    expect(decoded).toEqual(shrunk ? [type] : []);
    expect(closed()).toBe(shrunk ? 1 : 0);
    const data = shrunk ? "AQID" : await blobToBase64(file);
    expect(prepared.data).toBe(data);
    expect(prepared.url).toBe(`data:${sentType};base64,${data}`);
  });

  it("fails when the file cannot be decoded", async () => {
    const tools: ImageTools = { decode: () => Promise.reject(new Error("bad picture")), encode: async () => null };
    await expect(prepareImage(fileOf("image/gif", 10), "x.gif", tools)).rejects.toThrow("bad picture");
  });

  it("names the JPEG after the last extension only", () => {
    expect([jpegName("a.b.png"), jpegName("plain"), jpegName(".png")]).toEqual(["a.b.jpg", "plain.jpg", ".jpg"]);
  });
});

describe("takeWindowCapture", () => {
  it("wraps the command's bytes in a PNG file", async () => {
    const file = await takeWindowCapture(async () => new Uint8Array([137, 80, 78, 71]));
    expect(file.type).toBe("image/png");
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(new Uint8Array([137, 80, 78, 71]));
  });

  it("fails on an empty answer and passes the command's failure through", async () => {
    await expect(takeWindowCapture(async () => new Uint8Array())).rejects.toThrow("the capture is empty");
    await expect(
      takeWindowCapture(() => Promise.reject(new Error("capture: the window is not on a screen"))),
    ).rejects.toThrow("capture: the window is not on a screen");
  });

  it("reads a file as its Base64", async () => {
    expect(await blobToBase64(new Blob(["hello"]))).toBe("aGVsbG8=");
    expect(await blobToBase64(new Blob([]))).toBe("");
  });
});
