// The code block: preformatted plain text with an optional language, edited without marks or
// typing shortcuts; Enter inserts a line break and Tab indents.
import type { LoroTreeNode } from "loro-crdt";
import type {
  BlockClass,
  BlockSelection,
  BlockSerializer,
  HtmlRule,
  MarkdownRule,
  Props,
  ReaderContext,
} from "../block.svelte";
import type { CommandContext, CommandDefinition } from "../commands";
import { CLIPBOARD_FORMAT, extension, type FragmentItem } from "../extension";
import { defaultForms, plainText } from "../forms";
import { escapeHtml } from "../html";
import { TextBlock } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import { leaveByArrow, plainArrow } from "./arrows";
import CodeView from "./Code.svelte";
import { kindKey, retypeTyped, spaceRule } from "./typed";

export const CODE = "code";

const LANGUAGE = /^[A-Za-z0-9_#+.-]+$/;
const OPENING_FENCE = /^( {0,3})(`{3,}(?=[^`]*$)|~{3,})(.*)$/;
const TYPED_FENCE = /^```([A-Za-z0-9_#+.-]*)$/;
const INDENT = "  ";

/** A language as stored: none when empty. */
const languageOf = (value: unknown): string | undefined =>
  typeof value === "string" && value !== "" ? value : undefined;

/** The closing fence of an opening one: the same character, at least as many, then only blanks. */
function closesFence(line: string, fence: string): boolean {
  const match = /^ {0,3}(`+|~+)[ \t]*$/.exec(line);
  return match !== null && match[1]![0] === fence[0] && match[1]!.length >= fence.length;
}

/** The number of lines of the fenced block that opens at the line, through its closing fence or the end; none when no fence opens there. */
export function fenceEnd(lines: readonly string[], index: number): number | undefined {
  const fence = OPENING_FENCE.exec(lines[index] ?? "")?.[2];
  if (fence === undefined) return undefined;
  for (let at = index + 1; at < lines.length; at++) if (closesFence(lines[at]!, fence)) return at - index + 1;
  return lines.length - index;
}

const consumeFence = (lines: readonly string[], index: number) => fenceEnd(lines, index) ?? 1;

function codeFromMarkdown(lines: readonly string[]): FragmentItem | undefined {
  const opening = OPENING_FENCE.exec(lines[0] ?? "");
  if (!opening || lines.length === 1) return undefined;
  const [, indent, fence, info] = opening;
  const closed = lines.length > 1 && closesFence(lines[lines.length - 1]!, fence!);
  const body = lines.slice(1, closed ? -1 : undefined);
  const outdent = new RegExp(`^ {0,${indent!.length}}`);
  return codeItem(body.map((line) => line.replace(outdent, "")).join("\n"), languageOf(info!.trim().split(/\s+/)[0]));
}

function codeItem(text: string, language: string | undefined): FragmentItem {
  return { type: CODE, props: { language }, delta: text === "" ? [] : [{ insert: text }] };
}

/** The language named by an element's class (with one of the prefixes) or data attribute. */
function namedLanguage(
  element: Element | null,
  prefixes: readonly string[],
  attributes: readonly string[] = [],
): string | undefined {
  if (!element) return undefined;
  for (const name of element.classList) {
    const prefix = prefixes.find((candidate) => name.startsWith(candidate));
    const language = prefix && name.slice(prefix.length);
    if (language && LANGUAGE.test(language)) return language;
  }
  for (const attribute of attributes) {
    const value = element.getAttribute(attribute);
    if (value && LANGUAGE.test(value)) return value;
  }
  return undefined;
}

function codeFromHtml(element: Element): FragmentItem {
  const copy = element.cloneNode(true) as Element;
  for (const br of copy.querySelectorAll("br")) br.replaceWith("\n");
  const code = element.querySelector("code");
  const own = ["language-", "lang-"];
  const data = ["data-language", "data-lang"];
  const language =
    namedLanguage(code, own) ??
    namedLanguage(element, own) ??
    namedLanguage(code, [], data) ??
    namedLanguage(element, [], data) ??
    namedLanguage(element.parentElement, ["language-", "highlight-source-"]);
  return codeItem(copy.textContent ?? "", language);
}

/** The fence of a text: one backquote longer than its longest run of them, at least three. */
export function codeFence(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  return "`".repeat(Math.max(3, longest + 1));
}

export class Code extends TextBlock {
  static override placeholder = "Code\u2026";
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 30, detect: OPENING_FENCE, consume: consumeFence, interruptsParagraph: true },
  ];
  static override fromMarkdown: BlockClass["fromMarkdown"] = codeFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [{ selector: "pre", priority: 10 }];
  static override fromHTML: BlockClass["fromHTML"] = codeFromHtml;
  static override toMarkdown = (item: FragmentItem) => {
    const text = plainText(item.delta);
    const fence = codeFence(text);
    const info = String(item.props?.language ?? "").replace(/[\s`]/g, "");
    return `${fence}${info}\n${text}\n${fence}`;
  };
  static override toHtml = (item: FragmentItem) => {
    const language = languageOf(item.props?.language);
    const named = language && LANGUAGE.test(language) ? ` class="language-${language}"` : "";
    return `<pre><code${named}>${escapeHtml(plainText(item.delta))}</code></pre>`;
  };

  override splitsOnEnter = false;
  override transformsEnabled = false;
  override marksEnabled = false;
  override pastesAsPlainText = true;

  language = $state<string | undefined>(undefined);

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.language = languageOf(node.data.get("language"));
    wyst.track(node.data.subscribe(() => (this.language = languageOf(node.data.get("language")))));
  }

  override ownProps(): Props {
    return { language: this.language };
  }

  setLanguage(value: string | undefined): Promise<void> {
    const language = languageOf(value);
    this.language = language;
    return this.writeData(() => {
      if (language === undefined) this.node.data.delete("language");
      else this.node.data.set("language", language);
    });
  }

  /** The engine JSON holds the plain text; the fragment item its runs and the language. */
  override formSerializer(format: string): BlockSerializer | undefined {
    if (format === "json")
      return () => ({ id: this.id, type: CODE, props: { language: this.language }, content: this.text });
    if (format === CLIPBOARD_FORMAT) return () => this.toClipboardBlock({ props: this.ownProps() });
    return defaultForms[format];
  }

  override keydown(event: KeyboardEvent): unknown {
    const arrow = plainArrow(event);
    if (arrow) return leaveByArrow(this.wyst, this, this.text, arrow) ? true : undefined;
    if ((event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "a")
      return this.#selectAll();
    return undefined;
  }

  /** Enter: a line break that keeps the indentation of the caret's line. */
  newLine(selection: BlockSelection): Promise<void> {
    const lineStart = this.text.lastIndexOf("\n", selection.from - 1) + 1;
    const indent = /^[ \t]*/.exec(this.text.slice(lineStart, selection.from))![0];
    return this.wyst.transact(() => {
      const at = this.behavior.deleteSelected(selection);
      this.behavior.insert(at, `\n${indent}`);
      return { block: this, offset: at + 1 + indent.length };
    });
  }

  /** Tab and Shift+Tab: the touched lines move in or out; the selection follows their text. */
  shiftLines(selection: BlockSelection, direction: "in" | "out"): void {
    const edit = direction === "out" ? outdentLines(this.text, selection) : indentLines(this.text, selection);
    if (!edit) return;
    const backward = selection.direction === "backward";
    void this.wyst
      .transact(() => {
        this.behavior.delete({ from: 0, to: this.text.length });
        this.behavior.insert(0, edit.text);
      })
      .then(() => this.#select(backward ? edit.to : edit.from, backward ? edit.from : edit.to));
  }

  /** Puts the focus on the language picker, when it can take it. */
  focusPicker(): boolean {
    const picker = this.element?.parentElement?.querySelector<HTMLSelectElement>("select.wyst-code-lang");
    if (!picker || picker.disabled) return false;
    picker.focus();
    return true;
  }

  /** Mod+A selects the block's text first; once it is all selected (or empty) the engine's select-all goes on. */
  #selectAll(): true | undefined {
    const selection = this.selection;
    if (this.text === "" || (selection && selection.from === 0 && selection.to === this.text.length)) return undefined;
    this.#select(0, this.text.length);
    return true;
  }

  #select(anchor: number, focus: number): void {
    const start = this.getDOMPoint(anchor);
    const end = this.getDOMPoint(focus);
    if (start && end) this.wyst.selection.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
  }
}

interface LineEdit {
  text: string;
  from: number;
  to: number;
}

/** The starts of the lines a selection touches; a line that starts at the selection's end after a line feed is not touched. */
function touchedLineStarts(text: string, from: number, to: number): number[] {
  const starts = [text.lastIndexOf("\n", from - 1) + 1];
  for (let at = text.indexOf("\n", from); at !== -1 && at + 1 < to; at = text.indexOf("\n", at + 1))
    starts.push(at + 1);
  return starts;
}

function indentLines(text: string, selection: { from: number; to: number }): LineEdit {
  const { from, to } = selection;
  if (!text.slice(from, to).includes("\n")) {
    return {
      text: text.slice(0, from) + INDENT + text.slice(to),
      from: from + INDENT.length,
      to: from + INDENT.length,
    };
  }
  const starts = touchedLineStarts(text, from, to).filter((start) => text[start] !== undefined && text[start] !== "\n");
  return rewriteLines(
    text,
    selection,
    starts.map((start) => ({ start, remove: 0, insert: INDENT })),
  );
}

function outdentLines(text: string, selection: { from: number; to: number }): LineEdit | undefined {
  const edits = touchedLineStarts(text, selection.from, selection.to).flatMap((start) => {
    const remove = text[start] === "\t" ? 1 : (/^ {1,2}/.exec(text.slice(start))?.[0].length ?? 0);
    return remove > 0 ? [{ start, remove, insert: "" }] : [];
  });
  return edits.length > 0 ? rewriteLines(text, selection, edits) : undefined;
}

/** Applies edits at line starts; each end of the selection moves by the edits before it, so the selection grows over new indentation. */
function rewriteLines(
  text: string,
  selection: { from: number; to: number },
  edits: { start: number; remove: number; insert: string }[],
): LineEdit {
  const shift = (offset: number) =>
    edits.reduce(
      (moved, edit) =>
        edit.start < offset ? moved + edit.insert.length - Math.min(edit.remove, offset - edit.start) : moved,
      offset,
    );
  let out = text;
  for (const edit of [...edits].reverse())
    out = out.slice(0, edit.start) + edit.insert + out.slice(edit.start + edit.remove);
  return { text: out, from: shift(selection.from), to: shift(selection.to) };
}

/** The code block holding the whole selection of a command's context. */
function selectedCode(context: CommandContext): { block: Code; selection: BlockSelection } | undefined {
  const { block, selection } = context;
  if (!(block instanceof Code) || selection.anchorBlock !== selection.focusBlock) return undefined;
  const within = block.selection;
  return within && { block, selection: within };
}

/** A key of the code block over its whole selection; a run answering false lets the key go on. */
function codeKey(
  label: string,
  keys: string[],
  when: (context: CommandContext) => boolean,
  run: (code: Code, selection: BlockSelection, context: CommandContext) => unknown,
): CommandDefinition {
  return {
    label,
    keys,
    scope: CODE,
    when: (context) => selectedCode(context) !== undefined && when(context),
    run: (_wyst, context) => {
      const code = selectedCode(context);
      return code !== undefined && run(code.block, code.selection, context) !== false;
    },
  };
}

const always = () => true;

const codeKeys: Record<string, CommandDefinition> = {
  "code:newline": codeKey("New line", ["Enter", "Shift-Enter"], always, (code, selection) => code.newLine(selection)),
  "code:indent": codeKey(
    "Indent lines",
    ["Tab"],
    (context) => !context.wyst.tabWayOut,
    (code, selection) => code.shiftLines(selection, "in"),
  ),
  // After Escape, Shift+Tab goes to the language picker instead.
  "code:outdent": codeKey("Outdent lines", ["Shift-Tab"], always, (code, selection, context) =>
    context.wyst.tabWayOut ? code.focusPicker() : code.shiftLines(selection, "out"),
  ),
  "code:leave": kindKey(
    CODE,
    "Make the code a paragraph",
    ["Backspace"],
    ({ offset }) => offset === 0,
    (wyst, { block }) =>
      wyst.transact(
        () => {
          block.node.data.delete("language");
          block.retype("paragraph");
        },
        { caret: { block, offset: 0 } },
      ),
  ),
  // "```lang" and Enter make a paragraph a code block of that language.
  "code:fence": kindKey(
    "paragraph",
    "Make a code block",
    ["Enter"],
    ({ text }) => TYPED_FENCE.test(text.text),
    (wyst, { block, text }) =>
      wyst.transact(
        () => {
          const language = TYPED_FENCE.exec(text.text)![1];
          text.container.delete(0, text.length);
          block.retype(CODE, language ? { language } : {});
        },
        { caret: { block, offset: 0 } },
      ),
  ),
};

/** "```lang" and a space at the end of a block's text make it a code block. */
const typedFence = spaceRule(TYPED_FENCE, (wyst, block, match, selection) => {
  if (block instanceof Code || selection.from !== block.textBehavior?.text.length) return false;
  return retypeTyped(wyst, block, " ", selection.from + 1, CODE, match[1] ? { language: match[1] } : {});
});

export const codeExtension = extension(CODE, {
  block: Code,
  component: CodeView,
  slashCommands: [
    {
      title: "Code",
      icon: "<>",
      aliases: ["code", "snippet"],
      group: "blocks",
      order: 0,
      run: (wyst: Wyst) => wyst.exec("code:block"),
    },
  ],
  actions: { "code:block": (wyst) => wyst.exec("block:transform", { type: CODE }) },
  commands: codeKeys,
  inputRules: [typedFence],
});
