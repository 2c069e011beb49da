// Typing shortcuts: input rules that rewrite the text before the caret as the writer types. The
// `typography` extension turns two hyphens and a space into an em dash; `markdown-shortcuts`
// turns inline Markdown delimiters into marks once the closing delimiter is typed. Each rewrite
// is a shortcut step: the typed character is committed first, the rewrite after it as an undo
// step of its own, so that one undo gives back exactly what was typed.
//
// Other extensions add their own rules the same way: an `InputRule` in their `inputRules`
// whose handler answers `replaceTyped(...)` when it applies (see `InputRule` in extension.ts).
import type { EditorBlock } from "../block.svelte";
import { extension, type InputRule, type InputRuleSelection } from "../extension";
import { TextBehavior } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";

/** The rewrite of a shortcut: the span of the text (typed character included) and what replaces it. */
export interface TypedReplacement {
  from: number;
  to: number;
  insert: string;
  /** Marks applied with value true over the inserted text. */
  marks?: readonly string[];
  /** Where the caret goes; after the inserted text by default. */
  caret?: number;
}

/**
 * Runs a rule's rewrite as a shortcut step: the typed character goes in and is committed, then
 * the replacement is made and committed as its own undo step, and the caret is placed.
 */
export function replaceTyped(
  wyst: Wyst,
  block: EditorBlock,
  typed: string,
  replacement: TypedReplacement,
): Promise<void> {
  const { from, to, insert, marks = [], caret = from + insert.length } = replacement;
  wyst.clearStoredMarks();
  return wyst
    .shortcut(block, typed, (behavior) => {
      const text = behavior as TextBehavior;
      text.container.delete(from, to - from);
      if (insert !== "") text.container.insert(from, insert);
      for (const mark of marks) text.applyMark(mark, true, { from, to: from + insert.length });
      text.refresh();
    })
    .then(() => {
      const live = wyst.blocks.get(block.id);
      if (live) wyst.selection.setCursor(live, Math.min(caret, live.textBehavior?.text.length ?? 0));
    });
}

/** The character before an offset: a whole surrogate pair, or empty at the start. */
export function characterBefore(text: string, offset: number): string {
  if (offset <= 0) return "";
  const low = text.charCodeAt(offset - 1);
  const pair =
    offset >= 2 &&
    low >= 0xdc00 &&
    low <= 0xdfff &&
    text.charCodeAt(offset - 2) >= 0xd800 &&
    text.charCodeAt(offset - 2) <= 0xdbff;
  return text.slice(pair ? offset - 2 : offset - 1, offset);
}

/** Whether typed text at the offset becomes inline code: Markdown is not read inside code. */
export function typesInCode(wyst: Wyst, text: TextBehavior, offset: number): boolean {
  const stored = wyst.storedMarks?.code;
  if (stored !== undefined) return stored;
  return offset > 0 && Boolean(text.attributesAt(offset - 1).code) && Boolean(text.attributesAt(offset).code);
}

/** The text behaviour a shortcut may rewrite, when the caret is outside inline code. */
function rewritable(wyst: Wyst, block: EditorBlock, selection: InputRuleSelection): TextBehavior | undefined {
  const text = block.behaviors.get("text");
  if (!(text instanceof TextBehavior) || selection.from !== selection.to) return undefined;
  return typesInCode(wyst, text, selection.from) ? undefined : text;
}

const DASH_RULE: InputRule = {
  pattern: /--$/,
  handler: (wyst, block, match, selection) => {
    const text = rewritable(wyst, block, selection);
    const start = match.index!;
    if (!text || selection.data !== " " || characterBefore(text.text, start) === "-") return false;
    return replaceTyped(wyst, block, " ", { from: start, to: selection.from + 1, insert: "\u2014 " });
  },
};

export const typographyExtension = extension("typography", { inputRules: [DASH_RULE] });

const LETTER_OR_DIGIT = /^[\p{L}\p{N}]/u;
const WORD_CHARACTER = /^[\p{L}\p{N}_]$/u;

interface DelimiterRule {
  pattern: RegExp;
  closing: string;
  marks: readonly string[];
  notAfter: (character: string) => boolean;
  noIntrawordClose?: boolean;
}

/** Inner text: no delimiter character, not beginning or ending with white space. */
const inner = (c: string) => `([^${c}\\s](?:[^${c}]*[^${c}\\s])?)`;
const is = (c: string) => (character: string) => character === c;
const isWordCharacter = (character: string) => WORD_CHARACTER.test(character);

const DELIMITER_RULES: readonly DelimiterRule[] = [
  {
    pattern: new RegExp(`\\*\\*\\*${inner("*")}\\*\\*$`, "u"),
    closing: "*",
    marks: ["bold", "italic"],
    notAfter: is("*"),
  },
  { pattern: new RegExp(`\\*\\*${inner("*")}\\*$`, "u"), closing: "*", marks: ["bold"], notAfter: is("*") },
  { pattern: new RegExp(`\\*${inner("*")}$`, "u"), closing: "*", marks: ["italic"], notAfter: is("*") },
  {
    pattern: new RegExp(`___${inner("_")}__$`, "u"),
    closing: "_",
    marks: ["bold", "italic"],
    notAfter: isWordCharacter,
    noIntrawordClose: true,
  },
  {
    pattern: new RegExp(`__${inner("_")}_$`, "u"),
    closing: "_",
    marks: ["bold"],
    notAfter: isWordCharacter,
    noIntrawordClose: true,
  },
  {
    pattern: new RegExp(`_${inner("_")}$`, "u"),
    closing: "_",
    marks: ["italic"],
    notAfter: isWordCharacter,
    noIntrawordClose: true,
  },
  { pattern: /`([^`]*[^`\s][^`]*)$/, closing: "`", marks: ["code"], notAfter: is("`") },
  { pattern: new RegExp(`~~${inner("~")}~$`, "u"), closing: "~", marks: ["strikethrough"], notAfter: is("~") },
];

function delimiterRule(rule: DelimiterRule): InputRule {
  return {
    pattern: rule.pattern,
    handler: (wyst, block, match, selection) => {
      const text = rewritable(wyst, block, selection);
      const content = match[1] ?? "";
      const start = match.index!;
      if (!text || selection.data !== rule.closing || content === "") return false;
      if (rule.notAfter(characterBefore(text.text, start))) return false;
      if (rule.noIntrawordClose && LETTER_OR_DIGIT.test(text.text.slice(selection.from))) return false;
      return replaceTyped(wyst, block, selection.data, {
        from: start,
        to: selection.from + 1,
        insert: content,
        marks: rule.marks,
      });
    },
  };
}

export const markdownShortcutsExtension = extension("markdown-shortcuts", {
  inputRules: DELIMITER_RULES.map(delimiterRule),
});
