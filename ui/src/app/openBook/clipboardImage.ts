// An image on the system clipboard, as a file for the book editor's paste: the window's web view
// hands the page's paste event nothing for an image, so the window shell reads it.
import { inWindowShell, shellCall } from "../../backend/shell";

export async function clipboardImageFiles(): Promise<readonly File[]> {
  if (!inWindowShell()) return [];
  const png = await shellCall("clipboard_read_image");
  return png.length > 0 ? [new File([png as Uint8Array<ArrayBuffer>], "image.png", { type: "image/png" })] : [];
}
