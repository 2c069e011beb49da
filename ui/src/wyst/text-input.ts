// Input inside one text block: the base command that the input type names runs (or the command
// of the block's own type that takes its key). The hooks saw the event once before, on its way in.
import type { BlockSelection } from "./block.svelte";
import type { TextBehavior } from "./text.svelte";

const TYPING = new Set(["insertText", "insertParagraph", "insertLineBreak", "insertSoftLineBreak"]);

/** Input types that only stop the browser here; their commands act elsewhere. */
const PREVENT_ONLY = new Set([
  "formatBold",
  "formatItalic",
  "formatUnderline",
  "formatStrikeThrough",
  "formatSubscript",
  "formatSuperscript",
  "formatRemove",
  "historyUndo",
  "historyRedo",
]);

export const isTyping = (inputType: string) => TYPING.has(inputType);

/** The input's base command (or the command of the block's type bound to its key); the hooks saw the event before, in `dispatchEventToSelection`. */
export function handleTextInput(text: TextBehavior, event: InputEvent, selection: BlockSelection | undefined): boolean {
  const { block, wyst } = text;
  const type = event.inputType;
  if (PREVENT_ONLY.has(type)) {
    event.preventDefault();
    return true;
  }
  if (!wyst.commands.hasInput(type)) {
    wyst.warn("Unhandled input type:", type);
    return false;
  }
  return wyst.commands.runInput(type, { block, text, selection, event });
}
