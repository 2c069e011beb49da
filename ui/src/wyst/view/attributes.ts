// The attributes every text-block view carries on its element.
import type { EditorBlock } from "../block.svelte";

/**
 * The text block's element attributes. The placeholder comes from the component's own derived
 * value: it reads the block's text, and read here it would set every attribute again per key.
 */
export function textBlockAttributes(
  block: EditorBlock,
  className: string,
  placeholder: string,
): Record<string, string | undefined> {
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
    "data-placeholder": placeholder || undefined,
    class: states.filter(Boolean).join(" "),
  };
}
