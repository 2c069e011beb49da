// The editing commands of text blocks, one named command per behaviour (the base keymap of
// keys/base.ts binds them and maps the input types to them). Each takes the block, its text
// behaviour, its selection and the input event, edits the CRDT text and commits through the
// engine's one write path (`transact`); each answers whether it handled the input.
import { ContainerBlock, type BlockSelection, type EditorBlock } from "./block.svelte";
import { isCaret, type Caret } from "./bookmarks";
import type { SplitRecord } from "./extension";
import { TextBehavior } from "./text.svelte";
import { graphemeAfter, graphemeBefore, wordRange } from "./text-utils";
import { uidToKeep, writeUid } from "./uids";
import type { Wyst } from "./wyst.svelte";

/** What an editing command works on. */
export interface EditArgs {
  block: EditorBlock;
  text: TextBehavior;
  selection: BlockSelection | undefined;
  event?: InputEvent;
}

export type EditCommand = (wyst: Wyst, args: EditArgs) => boolean;

const isTextBehavior = (block: EditorBlock) => block.behaviors.get("text") instanceof TextBehavior;
const caretAt = (block: EditorBlock, offset: number): Caret => ({ block, offset });

function clamp(value: number, max: number): number {
  return Math.max(0, Math.min(value, max));
}

function lineStart(text: string, at: number): number {
  return text.lastIndexOf("\n", at - 1) + 1;
}

function lineEnd(text: string, at: number): number {
  const end = text.indexOf("\n", at);
  return end === -1 ? text.length : end;
}

/** Deletes the span (when it is not empty), commits and puts the caret at its start. */
function deleteSpan(wyst: Wyst, { block, text }: EditArgs, from: number, to: number): true {
  void wyst.transact(() => {
    if (to > from) text.delete({ from, to });
    return caretAt(block, from);
  });
  return true;
}

/** Deletes the selection, or the span found from a collapsed caret. */
function deleteSelectionOr(wyst: Wyst, args: EditArgs, spanAt: (at: number) => { from: number; to: number }): true {
  const { selection } = args;
  if (!selection) return true;
  const span = selection.from !== selection.to ? selection : spanAt(selection.from);
  return deleteSpan(wyst, args, span.from, span.to);
}

/** Replaces the selection with the text; the caret goes after it. */
function replaceSelection(wyst: Wyst, { block, text, selection }: EditArgs, inserted: string): true {
  if (!selection) return true;
  void wyst.transact(() => {
    const at = text.deleteSelected(selection);
    if (inserted !== "") text.insert(at, inserted);
    return caretAt(block, at + inserted.length);
  });
  return true;
}

/** Typed text: an input rule may take it; else it replaces the selection and takes the marks around it. */
export const insertText: EditCommand = (wyst, args) => {
  const { block, text, selection, event } = args;
  // WebKit sends a spell checker's suggestion as an insertText whose text is on the data transfer,
  // aimed at the misspelt word.
  if (event && event.data === null && event.dataTransfer) return replaceText(wyst, args);
  const data = event?.data ?? "";
  if (!selection) return true;
  if (selection.from === selection.to && block.transformsEnabled !== false) {
    const before = text.text.slice(0, selection.from);
    for (const rule of wyst.inputRules) {
      if ((rule.inputType ?? "insertText") !== "insertText") continue;
      const match = before.match(rule.pattern);
      if (!match) continue;
      let done: unknown;
      try {
        done = rule.handler(wyst, block, match, { ...selection, data });
      } catch (error) {
        wyst.errors(error, `input rule ${String(rule.pattern)}`);
        continue;
      }
      // A rule that rewrote through a shortcut step (`replaceTyped`) has committed by itself.
      if (done instanceof Promise) return true;
      if (done === true) {
        wyst.clearStoredMarks();
        void wyst.transact(() => {
          text.refresh();
          return caretAt(block, selection.from);
        });
        return true;
      }
    }
  }
  void wyst.transact(() => {
    const at = text.deleteSelected(selection);
    text.insert(at, data);
    text.markTypedRun(at, data.length);
    return caretAt(block, at + data.length);
  });
  return true;
};

export const insertLineBreak: EditCommand = (wyst, args) => replaceSelection(wyst, args, "\n");

/** Text from outside the keyboard (a yank): the event's data or its plain text. */
export const insertYank: EditCommand = (wyst, args) => {
  if (!args.selection) return true;
  wyst.clearStoredMarks();
  const event = args.event;
  return replaceSelection(wyst, args, event?.data ?? event?.dataTransfer?.getData("text/plain") ?? "");
};

/** Backspace: joins with the block before at the very start, else deletes the grapheme before the caret. */
export const deleteBackward: EditCommand = (wyst, args) => {
  const { selection, text } = args;
  if (!selection) return false;
  if (selection.from === selection.to && selection.from === 0) return joinBackward(wyst, args);
  return deleteSelectionOr(wyst, args, (at) => ({ from: at - graphemeBefore(text.text, at), to: at }));
};

/** Delete: joins the block after at the very end, else deletes the grapheme after the caret. */
export const deleteForward: EditCommand = (wyst, args) => {
  const { selection, text } = args;
  if (!selection) return false;
  if (selection.from === selection.to && selection.from === text.text.length) return joinForward(wyst, args);
  return deleteSelectionOr(wyst, args, (at) => ({ from: at, to: at + graphemeAfter(text.text, at) }));
};

/**
 * Backspace at the start of a block, by its container's content rule: the first child of a
 * container with its own text joins that text; the first child of a container that must hold
 * blocks ("block+") leaves it, before it (the container goes when left empty); any other block
 * merges into the nearest text block before it.
 */
export const joinBackward: EditCommand = (wyst, { block }) => {
  const parent = block.parent;
  if (parent && block.index === 0) {
    if (parent.textBehavior) return isTextBehavior(parent) ? merge(wyst, parent, block) : true;
    if (parent.blockClass.content === "block+") return liftOut(wyst, block, parent);
  }
  const target = block.findBackward(isTextBehavior);
  return target ? merge(wyst, target, block) : false;
};

/** Delete at the end of a block: the nearest text block after it merges into it. */
export const joinForward: EditCommand = (wyst, { block }) => {
  const next = block.findForward(isTextBehavior);
  return next ? merge(wyst, block, next) : false;
};

/** Moves the block out of its container to stand before it; an emptied container goes. */
function liftOut(wyst: Wyst, block: EditorBlock, parent: ContainerBlock): true {
  void wyst.transact(() => {
    block.node.moveBefore(parent.node);
    if (parent.children.length <= 1) parent.destroy();
    return caretAt(block, 0);
  });
  return true;
}

/** Merges `source` into `target`; the caret goes to the target's old end. */
function merge(wyst: Wyst, target: EditorBlock, source: EditorBlock): true {
  if (wyst.trigger("onBeforeMerge", target, source) === wyst.BREAK) return true;
  void wyst.transact(() => {
    const offset = (target.behaviors.get("text") as TextBehavior).text.length;
    const emptied = source.parent;
    const uid = uidToKeep(wyst, target, source);
    target.consume(source);
    source.destroy();
    writeUid(wyst, target, uid);
    // A container that must hold blocks does not stay behind empty.
    if (
      emptied &&
      emptied !== target &&
      emptied.blockClass.content === "block+" &&
      emptied.node.children()?.length === 0
    ) {
      emptied.destroy();
    }
    return caretAt(target, offset);
  });
  return true;
}

const wordSpan =
  (wyst: Wyst, text: TextBehavior, direction: "backward" | "forward") =>
  (at: number): { from: number; to: number } => {
    const platform = direction === "forward" ? wyst.commands.platform : undefined;
    return wordRange(text.text, at, direction, { platform, language: wyst.lang });
  };

export const deleteWordBackward: EditCommand = (wyst, args) =>
  deleteSelectionOr(wyst, args, wordSpan(wyst, args.text, "backward"));
export const deleteWordForward: EditCommand = (wyst, args) =>
  deleteSelectionOr(wyst, args, wordSpan(wyst, args.text, "forward"));
export const deleteLineBackward: EditCommand = (wyst, args) =>
  deleteSelectionOr(wyst, args, (at) => ({ from: lineStart(args.text.text, at), to: at }));
export const deleteLineForward: EditCommand = (wyst, args) =>
  deleteSelectionOr(wyst, args, (at) => ({ from: at, to: lineEnd(args.text.text, at) }));
export const deleteSelection: EditCommand = (wyst, args) =>
  deleteSelectionOr(wyst, args, (at) => ({ from: at, to: at }));

export const deleteEntireLine: EditCommand = (wyst, args) => {
  const { selection, text } = args;
  if (selection) deleteSpan(wyst, args, lineStart(text.text, selection.from), lineEnd(text.text, selection.to));
  return true;
};

/** A spell-checker's replacement: the target range (else the selection) takes the text and keeps its marks. */
export const replaceText: EditCommand = (wyst, { block, text, selection, event }) => {
  const inserted = event?.dataTransfer?.getData("text/plain") || event?.data || "";
  const span =
    (event && text.targetSpan(event)) ?? (selection ? { from: selection.from, to: selection.to } : undefined);
  if (!span) return true;
  let [from, to] = span.from <= span.to ? [span.from, span.to] : [span.to, span.from];
  from = clamp(from, text.text.length);
  to = clamp(to, text.text.length);
  if (from === to && inserted === "") return true;
  const marks = from < to ? text.attributesAt(from) : {};
  wyst.clearStoredMarks();
  void wyst.transact(() => {
    if (to > from) text.delete({ from, to });
    if (inserted !== "") {
      text.insert(from, inserted);
      text.applyMarks(marks, { from, to: from + inserted.length });
    }
    return caretAt(block, from + inserted.length);
  });
  return true;
};

/** Exchanges the two graphemes before the caret (after the one at it), each with its marks. */
export const transpose: EditCommand = (wyst, { block, text, selection }) => {
  if (!selection || selection.from !== selection.to) return true;
  const value = text.text;
  const right = selection.from >= value.length ? value.length : selection.from + graphemeAfter(value, selection.from);
  const secondLength = graphemeBefore(value, right);
  const middle = right - secondLength;
  const firstLength = graphemeBefore(value, middle);
  const left = middle - firstLength;
  if (secondLength === 0 || firstLength === 0) return true;
  if (value.slice(left, middle) === "\n" || value.slice(middle, right) === "\n") return true;
  void wyst.transact(() => {
    text.exchange(left, middle, right);
    return caretAt(block, right);
  });
  return true;
};

/** Enter: the selection goes, then the block's split rule (or a line feed where Enter does not split). */
export const splitBlock: EditCommand = (wyst, args) => {
  const { block, text, selection } = args;
  if (!selection) return true;
  if (block.splitsOnEnter === false) return replaceSelection(wyst, args, "\n");
  void wyst.transact(() => {
    const at = text.deleteSelected(selection);
    const record: SplitRecord = { offset: at, delta: text.runsBetween(at, text.length) };
    const answer = block.ascend("onSplit", record, { event: true });
    return isCaret(answer) ? answer : undefined;
  });
  return true;
};

/** Tab in "indent" mode: a tab character replaces the selection and takes the stored marks. */
export const tabIndent: EditCommand = (wyst, { block, text, selection }) => {
  if (!selection || block.isolatesSelection) return false;
  void wyst.transact(() => {
    text.delete({ from: selection.from, to: selection.to });
    text.insert(selection.from, "\t");
    text.markTypedRun(selection.from, 1);
    return caretAt(block, selection.from + 1);
  });
  return true;
};

/** Shift+Tab in "indent" mode: the tab character just before a collapsed caret goes. */
export const tabOutdent: EditCommand = (wyst, { block, text, selection }) => {
  if (!selection || block.isolatesSelection) return false;
  const at = selection.from;
  if (at !== selection.to || at === 0 || text.text[at - 1] !== "\t") return false;
  wyst.clearStoredMarks();
  return deleteSpan(wyst, { block, text, selection }, at - 1, at);
};
