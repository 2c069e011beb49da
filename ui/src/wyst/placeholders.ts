// The `placeholders` option: whether empty text blocks show a hint, when, and which.
import type { EditorBlock } from "./block.svelte";

export type PlaceholderText = string | ((block: EditorBlock) => unknown);

export interface PlaceholderSettings {
  enabled: boolean;
  show: "focus" | "empty";
  text: Record<string, PlaceholderText>;
}

export type PlaceholderOption = boolean | { show?: string; text?: Record<string, PlaceholderText> } | undefined;

export function placeholderSettings(option: PlaceholderOption): PlaceholderSettings {
  if (option === false) return { enabled: false, show: "focus", text: {} };
  if (option === undefined || option === true) return { enabled: true, show: "focus", text: {} };
  return { enabled: true, show: option.show === "empty" ? "empty" : "focus", text: option.text ?? {} };
}
