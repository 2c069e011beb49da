// What the block kinds share for their keys and typing shortcuts: the collapsed caret they act
// on, the keys a kind binds over the base keymap (commands scoped to its type), the typed
// shortcuts that turn a block into another kind (input rules), and the retyping of a block.
import type { EditorBlock, Props } from "../block.svelte";
import type { CommandContext, CommandDefinition } from "../commands";
import type { InputRule, InputRuleSelection } from "../extension";
import { TextBehavior } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";

/** A collapsed caret in a text block. */
export interface BlockCaret {
  block: EditorBlock;
  text: TextBehavior;
  offset: number;
}

/** The caret of a block: its text behaviour and offset, when the selection is collapsed. */
export function collapsedCaret(block: EditorBlock): { text: TextBehavior; offset: number } | undefined {
  const text = block.behaviors.get("text");
  const selection = block.selection;
  if (!(text instanceof TextBehavior) || !selection || selection.from !== selection.to) return undefined;
  return { text, offset: selection.from };
}

/** The collapsed caret of a command's context, in a block of the type when one is given. */
export function contextCaret(context: CommandContext, type?: string): BlockCaret | undefined {
  const block = context.block;
  if (!block || !context.isCollapsed || (type !== undefined && block.type !== type)) return undefined;
  const caret = collapsedCaret(block);
  return caret && { block, ...caret };
}

/**
 * A key of a block kind over the base keymap: a command scoped to the type, which applies at a
 * collapsed caret in one of its blocks where `applies` says so; elsewhere the base command runs.
 */
export function kindKey(
  type: string,
  label: string,
  keys: string[],
  applies: (caret: BlockCaret) => boolean,
  run: (wyst: Wyst, caret: BlockCaret) => unknown,
): CommandDefinition {
  const caretIn = (context: CommandContext) => {
    const caret = contextCaret(context, type);
    return caret && applies(caret) ? caret : undefined;
  };
  return {
    label,
    keys,
    scope: type,
    when: (context) => caretIn(context) !== undefined,
    run: (wyst, context) => {
      const caret = caretIn(context);
      if (!caret) return false;
      void run(wyst, caret);
      return true;
    },
  };
}

/** A typing shortcut of a space typed after text that matches the pattern: the handler's answer, or no match. */
export function spaceRule(
  pattern: RegExp,
  handler: (
    wyst: Wyst,
    block: EditorBlock,
    match: RegExpMatchArray,
    selection: InputRuleSelection,
  ) => Promise<void> | false,
): InputRule {
  return {
    pattern,
    handler: (wyst, block, match, selection) =>
      selection.data === " " ? handler(wyst, block, match, selection) : false,
  };
}

/**
 * A typed shortcut that retypes the block: the typed character goes in and is committed on its
 * own, then the first `length` characters (the typed one included) are deleted and the block
 * becomes `type`, so that one undo gives back what was typed; the caret then goes to its start.
 */
export function retypeTyped(
  wyst: Wyst,
  block: EditorBlock,
  typed: string,
  length: number,
  type: string,
  props: Props = {},
): Promise<void> {
  return rewriteStart(wyst, block, typed, length, () => block.retype(type, props));
}

/**
 * A typed marker the block already draws (a dialogue line's dash): the typed character goes in
 * and is committed, then the first `length` characters go as an undo step of their own.
 */
export function dropTyped(wyst: Wyst, block: EditorBlock, typed: string, length: number): Promise<void> {
  return rewriteStart(wyst, block, typed, length, () => undefined);
}

function rewriteStart(wyst: Wyst, block: EditorBlock, typed: string, length: number, then: () => void): Promise<void> {
  return wyst
    .shortcut(block, typed, (behavior) => {
      behavior.container.delete(0, length);
      then();
    })
    .then(() => {
      const live = wyst.blocks.get(block.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
}

/** Retypes the block in one transaction, the caret at its start. */
export function retypeHere(wyst: Wyst, block: EditorBlock, type: string, props: Props = {}): Promise<void> {
  return wyst.transact(() => block.retype(type, props), { caret: { block, offset: 0 } });
}
