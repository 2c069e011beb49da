// Extension records: everything a block type, mark or feature brings to an engine. A block type
// is its class (its content rule, serializers and readers live on it, see block.svelte.ts); a
// mark is a `MarkDefinition`; the seams below are the contracts later features plug into.
import type { BlockClass, EditorBlock, Props } from "./block.svelte";
import type { CommandDefinition, CommandContextProvider } from "./commands";
import type { EngineSerializer } from "./serializers";
import type { Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

/** The engine's lossless clipboard form of a block: its fragment item. */
export const CLIPBOARD_FORMAT = "application/x-wyst+json";

/** What a hook answers: `BREAK` stops the rest; anything else lets the next hook and the block act. */
export type HookAnswer = unknown;

/** What Enter (and a block's `split`) hands to the `onSplit` hooks: the split offset and the runs that leave. */
export interface SplitRecord {
  offset: number;
  delta: Run[];
}

/**
 * The hooks an extension may bring, by the moment the engine calls them. A block kind binds its
 * keys as `commands` scoped to its type and its typed shortcuts as `inputRules`, not as hooks;
 * `onBeforeInput` sees each input once, before the block does. `onSplit` is reached
 * through a block's `ascend`; the first truthy answer performs the split, inside the caller's
 * transaction (it never commits), and answers where the caret goes (a `Caret`) or true.
 */
export interface Hooks {
  onInit?: (wyst: Wyst) => void;
  onBeforeTransaction?: (wyst: Wyst, engine: Wyst) => HookAnswer;
  onBeforeInput?: (wyst: Wyst, event: InputEvent, block: EditorBlock) => HookAnswer;
  onKeyDown?: (wyst: Wyst, event: KeyboardEvent, block: EditorBlock) => HookAnswer;
  onSplit?: (wyst: Wyst, block: EditorBlock, split: SplitRecord, options: Props) => HookAnswer;
  onBeforeMerge?: (wyst: Wyst, target: EditorBlock, source: EditorBlock) => HookAnswer;
}

export type HookName = keyof Hooks;
export type Hook = NonNullable<Hooks[HookName]>;
/** The arguments a hook of that name receives after the engine. */
export type HookArguments<N extends HookName> = N extends HookName
  ? NonNullable<Hooks[N]> extends (wyst: Wyst, ...args: infer A) => unknown
    ? A
    : never
  : never;

export type Action = (wyst: Wyst, data: unknown, topic: string) => unknown;

/** How a mark expands at its edges when text is typed there. */
export interface TextStyle {
  expand: "before" | "after" | "none" | "both";
}

/** An HTML element a mark is read from, with the value it gives (true when none is given). */
export interface MarkHtmlRule {
  selector: string;
  value?: (element: Element) => unknown;
}

/** A mark: its name, how the run renderer draws it and how readers recognise it. */
export interface MarkDefinition {
  readonly name: string;
  /** The class the run renderer gives a span carrying the mark. */
  readonly className: string;
  /** How the mark expands at its edges (the CRDT text style); "none" when not given. */
  readonly expand?: TextStyle["expand"];
  readonly htmlRules?: readonly MarkHtmlRule[];
  /** The inline Markdown delimiter that opens and closes the mark, when it has one. */
  readonly markdown?: string;
}

/** A block of pasted, copied or imported content. */
export interface FragmentItem {
  type: string;
  props?: Props;
  delta?: Run[];
  children?: FragmentItem[];
  partial?: false | "start" | "end" | "both";
}

export interface Fragment {
  blocks: FragmentItem[];
  assets?: Record<string, unknown>;
  external?: boolean;
}

/** Reads one data-transfer format into a fragment. */
export interface PasteInterpreter {
  format: string;
  priority?: number;
  interpret(data: string, wyst: Wyst, options?: Props): Fragment | undefined;
  outranksFiles?(data: string): boolean;
}

/** Turns a pasted or dropped file into a media block item. */
export interface PasteFileHandler {
  priority?: number;
  accepts(file: File, wyst: Wyst): boolean;
  block(file: File, wyst: Wyst): FragmentItem | undefined;
}

/** The selection an input rule's handler receives, with the typed data. */
export interface InputRuleSelection {
  from: number;
  to: number;
  isCollapsed?: boolean;
  direction?: string;
  data: string;
}

/**
 * A typed-text rule: matched against the text before the caret, before the typed character goes
 * in. The handler answers true when it edited the text (the engine commits and keeps the caret),
 * or the promise of a shortcut step that commits by itself (marks/shortcuts.ts `replaceTyped`);
 * anything else lets the next rule try. An applied rule consumes the typed character.
 */
export interface InputRule {
  pattern: RegExp;
  handler: (wyst: Wyst, block: EditorBlock, match: RegExpMatchArray, selection: InputRuleSelection) => unknown;
  inputType?: string;
}

/** An entry a slash menu may list. */
export interface SlashCommand {
  title: string;
  icon?: string;
  aliases?: string[];
  group?: string;
  order?: number;
  when?: (wyst: Wyst, block: EditorBlock) => boolean;
  run: (wyst: Wyst) => unknown;
}

export interface ExtensionFields {
  block?: BlockClass;
  defaultBlock?: boolean;
  component?: unknown;
  hooks?: Hooks;
  serializers?: Record<string, EngineSerializer>;
  actions?: Record<string, Action>;
  commands?: Record<string, CommandDefinition>;
  commandContext?: CommandContextProvider;
  pasteInterpreters?: PasteInterpreter[];
  pasteFileHandlers?: PasteFileHandler[];
  inputRules?: InputRule[];
  slashCommands?: SlashCommand[];
  /** Marks this extension brings; each is also configured as a text style. */
  marks?: MarkDefinition[];
  textStyles?: Record<string, TextStyle>;
}

export interface Extension extends ExtensionFields {
  readonly name: string;
}

export function extension(name: string, fields: ExtensionFields = {}): Extension {
  return Object.freeze({ ...fields, name });
}
