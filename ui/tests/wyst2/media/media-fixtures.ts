// Files and engines for the media tests: real bytes, real hashes, real engines.
import { createWyst, type CreateWystOptions } from "../../../src/wyst/presets";
import { Files, hashBytes, type Wyst } from "../../../src/wyst";
import { buildDocument, flatten, type Shape } from "../shapes";
import { asTransfer, clipboardEvent, FakeTransfer } from "../transfer";
import { mountView } from "../fixtures";
import { writeClipboard } from "../../../src/wyst/clipboard";
import { flushSync } from "svelte";

/** A 1×1 PNG. */
export const PNG_BYTES = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
  (c) => c.charCodeAt(0),
);

export const png = (name = "dot.png") => new File([PNG_BYTES], name, { type: "image/png" });

/** A file of the size whose bytes differ by the seed. */
export function sized(size: number, seed: number, name = `f${seed}.png`, type = "image/png"): File {
  const bytes = new Uint8Array(size);
  bytes.fill(seed % 256);
  return new File([bytes], name, { type });
}

export const pngHash = () => hashBytes(PNG_BYTES);

const opened: (() => void)[] = [];

/** An engine shown in the test document (the selection needs its view); `closeAll` ends them. */
export async function engine(options: CreateWystOptions = {}, shape: Shape = [["paragraph", "Text"]]): Promise<Wyst> {
  const wyst = createWyst({ stableIds: true, ...options });
  if (!options.snapshot) await buildDocument(wyst, shape);
  opened.push(mountView(wyst).destroy);
  flushSync();
  return wyst;
}

export function closeAll(): void {
  for (const close of opened.splice(0)) close();
}

/** Writes the clipboard of the whole document into a new transfer. */
export function copyAll(wyst: Wyst): FakeTransfer {
  const transfer = new FakeTransfer();
  const blocks = flatten(wyst.children);
  writeClipboard(wyst, asTransfer(transfer), {
    startBlock: blocks[0]!,
    startOffset: 0,
    endBlock: blocks[blocks.length - 1]!,
    endOffset: 0,
  });
  return transfer;
}

/** Pastes the transfer at the end of the first block and waits for the store. */
/** `untyped`: texts the transfer holds but lists no type for, as WebKitGTK gives a terminal's text. */
export async function paste(
  wyst: Wyst,
  data: Record<string, string>,
  files: File[] = [],
  options: { untyped?: Record<string, string> } = {},
): Promise<void> {
  flushSync();
  const first = [...flatten(wyst.children)].reverse().find((block) => block.textBehavior) ?? wyst.children[0]!;
  wyst.selection.setCursor(first, first.textBehavior?.text.length ?? 0);
  await wyst.handlePaste(clipboardEvent("paste", new FakeTransfer(data, files, options.untyped)) as ClipboardEvent);
  await idle(wyst);
}

/** Waits until the asset store's work has ended and the commits have settled. */
export async function idle(wyst: Wyst): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await Files.get(wyst).whenIdle();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

/** The media blocks' data, in document order. */
export function media(wyst: Wyst): Record<string, unknown>[] {
  return flatten(wyst.children)
    .filter((block) => ["image", "video", "file"].includes(block.type))
    .map((block) => {
      const { uid: _uid, text: _text, ...rest } = block.node.data.toJSON() as Record<string, unknown>;
      return rest;
    });
}
