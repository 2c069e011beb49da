// `wyst-paste`: the engine's own clipboard form, read back as it was written.
import { CLIPBOARD_FORMAT, extension, type Fragment } from "../extension";
import type { Wyst } from "../wyst.svelte";

function versionOf(value: unknown): number {
  if (value === undefined) return 1;
  if (typeof value === "number" || typeof value === "string") return Number(value);
  return Number.NaN;
}

/** The parsed payload when it is version 1 with blocks; none otherwise (the next format is tried). */
export function readWystClipboard(data: string, wyst: Wyst): Fragment | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return undefined;
  }
  if (typeof parsed !== "object" || parsed === null) return undefined;
  const payload = parsed as { version?: unknown; blocks?: unknown };
  if (!Array.isArray(payload.blocks) || payload.blocks.length === 0) return undefined;
  if (versionOf(payload.version) !== 1) {
    wyst.warn(
      `paste: unsupported ${CLIPBOARD_FORMAT} version "${String(payload.version)}" (this editor reads version 1): falling back to the next format`,
    );
    return undefined;
  }
  return parsed as Fragment;
}

export const wystPasteExtension = extension("wyst-paste", {
  pasteInterpreters: [{ format: CLIPBOARD_FORMAT, priority: 100, interpret: readWystClipboard }],
});
