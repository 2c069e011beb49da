// The base keymap: the editing behaviours as named commands, the lowest tier of the command
// registry. A block type overrides one by binding a command of its own to the same key with
// its type as scope (a list item's Enter, a code block's Tab); `beforeinput` reaches these
// commands through the table of input types below, the key chain through select-all and Tab.
import type { CommandContext, CommandDefinition } from "../commands";
import * as edit from "../editing";
import { TextBehavior } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import { selectAll } from "./selectAll";

export const BASE_EXTENSION = "base";

/** The block, text and selection a base command works on: given, else the caret's. */
function editArgs(context: CommandContext, args: unknown): edit.EditArgs | undefined {
  const given = (args ?? {}) as Partial<edit.EditArgs>;
  const block = given.block ?? context.block;
  const text = block?.behaviors.get("text");
  if (!block || !(text instanceof TextBehavior)) return undefined;
  return { block, text, selection: "selection" in given ? given.selection : text.selection, event: given.event };
}

function editing(label: string, keys: string[], command: edit.EditCommand): CommandDefinition {
  return {
    label,
    keys,
    run: (wyst: Wyst, context: CommandContext, args?: unknown) => {
      const at = editArgs(context, args);
      return at ? command(wyst, at) : false;
    },
  };
}

export const baseKeymap: Readonly<Record<string, CommandDefinition>> = {
  insertText: editing("Type", [], edit.insertText),
  insertLineBreak: editing("New line", ["Shift-Enter"], edit.insertLineBreak),
  insertYank: editing("Yank", [], edit.insertYank),
  splitBlock: editing("Split block", ["Enter"], edit.splitBlock),
  deleteBackward: editing("Delete backward", ["Backspace"], edit.deleteBackward),
  deleteForward: editing("Delete forward", ["Delete"], edit.deleteForward),
  joinBackward: editing("Join with the block before", [], edit.joinBackward),
  joinForward: editing("Join with the block after", [], edit.joinForward),
  deleteWordBackward: editing("Delete word backward", [], edit.deleteWordBackward),
  deleteWordForward: editing("Delete word forward", [], edit.deleteWordForward),
  deleteLineBackward: editing("Delete to line start", [], edit.deleteLineBackward),
  deleteLineForward: editing("Delete to line end", [], edit.deleteLineForward),
  deleteEntireLine: editing("Delete line", [], edit.deleteEntireLine),
  deleteSelection: editing("Delete selection", [], edit.deleteSelection),
  replaceText: editing("Replace text", [], edit.replaceText),
  transpose: editing("Transpose", [], edit.transpose),
  tabIndent: editing("Indent", ["Tab"], edit.tabIndent),
  tabOutdent: editing("Outdent", ["Shift-Tab"], edit.tabOutdent),
  selectAll: {
    label: "Select all",
    keys: ["Mod-a"],
    run: (wyst, context) => (context.event ? selectAll(wyst, context.event) : false),
  },
};

/** The base command each input type runs. */
export const INPUT_COMMANDS: Readonly<Record<string, string>> = {
  insertText: "insertText",
  // WebKitGTK commits a dead key or an input method's text this way, after the composition ended.
  insertFromComposition: "insertText",
  insertLineBreak: "insertLineBreak",
  insertSoftLineBreak: "insertLineBreak",
  insertParagraph: "splitBlock",
  insertFromYank: "insertYank",
  insertReplacementText: "replaceText",
  insertTranspose: "transpose",
  deleteContentBackward: "deleteBackward",
  deleteContentForward: "deleteForward",
  deleteWordBackward: "deleteWordBackward",
  deleteWordForward: "deleteWordForward",
  deleteSoftLineBackward: "deleteLineBackward",
  deleteHardLineBackward: "deleteLineBackward",
  deleteSoftLineForward: "deleteLineForward",
  deleteHardLineForward: "deleteLineForward",
  deleteEntireSoftLine: "deleteEntireLine",
  deleteEntireHardLine: "deleteEntireLine",
  deleteContent: "deleteSelection",
  deleteByComposition: "deleteSelection",
};
