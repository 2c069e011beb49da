// The system clipboard as the program that owns it offered it, for the book editor's paste and the
// library's pasted manuscript: the window's web view rewrites the HTML, lists no type for a text
// offered only as UTF8_STRING or STRING and hands the page nothing of an image.
import { inWindowShell, shellCall } from "../../backend/shell";
import type { SystemClipboard } from "../../wyst";

const IMAGE_SIGNATURES: readonly [string, string, readonly number[]][] = [
  ["image/png", "png", [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]],
  ["image/jpeg", "jpg", [0xff, 0xd8, 0xff]],
  ["image/gif", "gif", [0x47, 0x49, 0x46, 0x38]],
];

/** The image the shell read as a file of its type (the shell answers only the bytes of a PNG, JPEG or GIF, a bitmap made PNG). */
export function clipboardImageFile(bytes: Uint8Array): File | null {
  const found = IMAGE_SIGNATURES.find(([, , signature]) => signature.every((byte, i) => bytes[i] === byte));
  if (!found) return null;
  const [type, extension] = found;
  return new File([bytes as Uint8Array<ArrayBuffer>], `image.${extension}`, { type });
}

/** What the clipboard's owner offers; nothing outside the window shell. */
export async function readSystemClipboard(): Promise<SystemClipboard> {
  if (!inWindowShell()) return {};
  const [html, text, image] = await Promise.all([
    shellCall("clipboard_read_html"),
    shellCall("clipboard_read_text"),
    shellCall("clipboard_read_image"),
  ]);
  const file = image.length > 0 ? clipboardImageFile(image) : null;
  return { html, text, files: file ? [file] : [] };
}

/** The texts of a paste, the clipboard owner's own where it offers them. */
export async function ownerTexts(given: { html?: string; text?: string }): Promise<{ html?: string; text?: string }> {
  let offered: SystemClipboard;
  try {
    offered = await readSystemClipboard();
  } catch (error) {
    console.error("[clipboard] the system clipboard could not be read:", error);
    return given;
  }
  return {
    html: offered.html && /\S/.test(offered.html) ? offered.html : given.html,
    text: offered.text ? offered.text : given.text,
  };
}
