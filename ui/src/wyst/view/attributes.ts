// The attributes every text-block view carries on its element.
import type { EditorBlock } from "../block.svelte";

export function textBlockAttributes(block: EditorBlock, className: string): Record<string, string | undefined> {
  const states = [
    className,
    block.wyst.debugging ? "debug" : "",
    block.selected ? "selected" : "",
    block.isSelectionStart ? "first" : "",
    block.isSelectionEnd ? "last" : "",
  ];
  return {
    "data-block-id": block.id,
    "data-block-type": block.type,
    "data-placeholder": block.placeholder || undefined,
    class: states.filter(Boolean).join(" "),
  };
}
