// Extension presets and the engine factory. Later block types join the presets that name them.
import { blockExtension } from "./blocks/block";
import { calloutExtension } from "./blocks/callout.svelte";
import { codeExtension } from "./blocks/code.svelte";
import { defaultDialogueExtension } from "./blocks/dialogue";
import { dividerExtension } from "./blocks/divider";
import { headingExtension } from "./blocks/heading.svelte";
import { listExtension, listItemExtension } from "./blocks/list/extension";
import { fileExtension, imageExtension, videoExtension } from "./blocks/media";
import { paragraphExtension } from "./blocks/paragraph";
import { quoteExtension } from "./blocks/quote";
import { toggleExtension } from "./blocks/toggle.svelte";
import type { Extension } from "./extension";
import { htmlPasteExtension } from "./interpreters/html";
import { markdownPasteExtension } from "./interpreters/markdown";
import { plainTextPasteExtension } from "./interpreters/plainText";
import { wystPasteExtension } from "./interpreters/wyst";
import { richTextExtension } from "./marks/richText";
import { markdownShortcutsExtension, typographyExtension } from "./marks/shortcuts";
import { Wyst, type TabMode, type WystOptions } from "./wyst.svelte";

export const minimalPreset: readonly Extension[] = Object.freeze([
  paragraphExtension,
  plainTextPasteExtension,
  htmlPasteExtension,
  wystPasteExtension,
  blockExtension,
]);
const typingShortcuts = [typographyExtension, markdownShortcutsExtension];
const pasting = [plainTextPasteExtension, htmlPasteExtension, markdownPasteExtension, wystPasteExtension];
export const prosePreset: readonly Extension[] = Object.freeze([
  paragraphExtension,
  richTextExtension,
  ...typingShortcuts,
  plainTextPasteExtension,
  htmlPasteExtension,
  wystPasteExtension,
  markdownPasteExtension,
  blockExtension,
]);
export const documentPreset: readonly Extension[] = Object.freeze([
  paragraphExtension,
  headingExtension,
  quoteExtension,
  dividerExtension,
  codeExtension,
  calloutExtension,
  toggleExtension,
  imageExtension,
  videoExtension,
  fileExtension,
  richTextExtension,
  ...typingShortcuts,
  ...pasting,
  blockExtension,
]);
export const fullPreset: readonly Extension[] = Object.freeze([
  paragraphExtension,
  headingExtension,
  listExtension,
  listItemExtension,
  quoteExtension,
  dividerExtension,
  codeExtension,
  calloutExtension,
  toggleExtension,
  imageExtension,
  videoExtension,
  fileExtension,
  defaultDialogueExtension,
  richTextExtension,
  ...typingShortcuts,
  ...pasting,
  blockExtension,
]);

const TAB_DEFAULTS = new Map<readonly Extension[], TabMode>([
  [minimalPreset, "focus"],
  [prosePreset, "focus"],
  [documentPreset, "stay"],
  [fullPreset, "stay"],
]);

export interface CreateWystOptions extends Omit<WystOptions, "extensions"> {
  preset?: readonly Extension[];
  extensions?: readonly Extension[];
}

/** A new engine from a preset (the full one by default) followed by the given extensions. */
export function createWyst(options: CreateWystOptions = {}): Wyst {
  const { preset = fullPreset, extensions = [], ...rest } = options;
  return new Wyst({ tabDefault: TAB_DEFAULTS.get(preset) ?? "focus", ...rest, extensions: [...preset, ...extensions] });
}
