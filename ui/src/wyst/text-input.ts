// Input inside one text block: the hooks see the event first, then the base command that the
// input type names runs (or the command of the block's own type that takes its key).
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

export function handleTextInput(text: TextBehavior, event: InputEvent, selection: BlockSelection | undefined): boolean {
  const { block, wyst } = text;
  if (!(block.transformsEnabled === false && isTyping(event.inputType))) {
    if (wyst.trigger("onBeforeInput", event, block) === wyst.BREAK) {
      event.preventDefault();
      return true;
    }
  }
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
