// The pictures a feedback message carries: the window capture, and any picture made small
// enough to send (a PNG or JPEG of at most 3 MiB as it is, anything else as a JPEG).

import { backend } from "../../backend/backend";

export const MAX_IMAGE_BYTES = 3_145_728;
const LONGEST_SIDE = 2400;
const QUALITIES = [0.85, 0.7, 0.55] as const;
const SMALLEST_SCALE = 0.1;
const SCALE_STEP = 0.7;
const SENT_AS_IS = new Set(["image/png", "image/jpeg"]);

export type ImageType = "image/png" | "image/jpeg";

/** A picture ready to send: its bytes in Base64 (`data`) and a data URL for its thumbnail. */
export interface PreparedImage {
  name: string;
  type: ImageType;
  data: string;
  url: string;
}

/** A decoded picture: its size, drawn on a canvas by the encoder. */
export interface Bitmap {
  readonly width: number;
  readonly height: number;
}

/** Draws the bitmap on a white canvas of the given size and encodes it as JPEG at the quality. */
export type JpegEncoder = (bitmap: Bitmap, width: number, height: number, quality: number) => Promise<Blob | null>;

/** The window as the screen shows it, a PNG file. */
export async function takeWindowCapture(capture: () => Promise<Uint8Array> = backend.captureWindow): Promise<Blob> {
  const bytes = await capture();
  if (!bytes || bytes.length === 0) throw new Error("the capture is empty");
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "image/png" });
}

/** The bytes of a file in Base64: what follows the first comma of its data URL. */
export function blobToBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("the file cannot be read"));
    reader.onload = () => {
      const url = String(reader.result ?? "");
      const comma = url.indexOf(",");
      resolve(comma < 0 ? "" : url.slice(comma + 1));
    };
    reader.readAsDataURL(file);
  });
}

// The bitmaps it draws are those that `createImageBitmap` decoded.
const canvasJpeg: JpegEncoder = (bitmap, width, height, quality) => {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) return Promise.resolve(null);
  // Transparent parts become white, as a JPEG has no transparency.
  context.fillStyle = "#fff";
  context.fillRect(0, 0, width, height);
  context.drawImage(bitmap as ImageBitmap, 0, 0, width, height);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
};

/** A side at scale `s`: rounded half up, at least 1. */
const scaled = (side: number, s: number) => Math.max(1, Math.floor(side * s + 0.5));

/** A JPEG of at most 3 MiB: three qualities at each size, 30 % smaller at each pass. */
export async function shrinkImage(bitmap: Bitmap, encode: JpegEncoder = canvasJpeg): Promise<Blob> {
  let s = Math.min(1, LONGEST_SIDE / Math.max(bitmap.width, bitmap.height));
  for (;;) {
    const width = scaled(bitmap.width, s);
    const height = scaled(bitmap.height, s);
    for (const quality of QUALITIES) {
      const jpeg = await encode(bitmap, width, height, quality);
      if (jpeg && jpeg.size <= MAX_IMAGE_BYTES) return jpeg;
    }
    if (s < SMALLEST_SCALE) throw new Error("the image cannot be made small enough");
    s *= SCALE_STEP;
  }
}

/** The name without its last extension, then ".jpg". */
export function jpegName(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot < 0 ? name : name.slice(0, dot)}.jpg`;
}

/** What the decoding and the encoding are made of; the tests hand in their own. */
export interface ImageTools {
  decode(file: Blob): Promise<Bitmap & { close(): void }>;
  encode: JpegEncoder;
}

const browserTools: ImageTools = { decode: (file) => createImageBitmap(file), encode: canvasJpeg };

/** The file as it will be sent: kept when it is small enough and of a sent type, else shrunk. */
export async function prepareImage(file: Blob, name: string, tools: ImageTools = browserTools): Promise<PreparedImage> {
  let kept = file;
  let type: ImageType;
  let keptName = name;
  if (SENT_AS_IS.has(file.type) && file.size <= MAX_IMAGE_BYTES) {
    type = file.type as ImageType;
  } else {
    const bitmap = await tools.decode(file);
    try {
      kept = await shrinkImage(bitmap, tools.encode);
    } finally {
      bitmap.close();
    }
    type = "image/jpeg";
    keptName = jpegName(name);
  }
  const data = await blobToBase64(kept);
  return { name: keptName, type, data, url: `data:${type};base64,${data}` };
}
