// The block editor engine: one object per open editor, built from extension records.
import { LoroDoc, type LoroMap, type LoroTree, type LoroTreeNode } from "loro-crdt";
import { tick } from "svelte";
import { SvelteMap, SvelteSet } from "svelte/reactivity";
import { Files, type FilesConfig } from "./assets/files.svelte";
import { ContainerBlock, EditorBlock, resolveAmong, type BlockClass, type Props } from "./block.svelte";
import type { Caret, SelectionBookmark } from "./bookmarks";
import { cancelCaretScroll, revealBlock, scheduleCaretScroll, type ChangeSnapshot } from "./caret";
import * as clipboard from "./clipboard";
import { CommandRegistry } from "./commands";
import { handleEditorKeydown } from "./keys/chain";
import { CommandConfirm, type CommandConfirmOptions, type PendingCommand } from "./keys/confirm.svelte";
import { BASE_EXTENSION, baseKeymap, INPUT_COMMANDS } from "./keys/base";
import { CORE_EXTENSION, coreCommands } from "./keys/core";
import * as documents from "./documents";
import type {
  Action,
  Extension,
  Fragment,
  Hook,
  HookArguments,
  HookName,
  InputRule,
  MarkDefinition,
  PasteFileHandler,
  PasteInterpreter,
  SlashCommand,
  TextStyle,
} from "./extension";
import { insertFragment, type PasteTarget } from "./fragment";
import { History, type TransactOptions } from "./history.svelte";
import * as input from "./input";
import * as dragDrop from "./view/dragDrop";
import type { BlockId } from "./ids";
import { BlockMirror } from "./mirror";
import { wrapOrphan } from "./orphans";
import type { PendingTreeChanges } from "./pending";
import { placeholderSettings, type PlaceholderOption, type PlaceholderSettings } from "./placeholders";
import * as paste from "./paste";
import { Pulse, type PulseEvent } from "./pulse";
import { EditorSelection } from "./selection.svelte";
import { engineSerializers, type EngineSerializer } from "./serializers";
import { followTexts } from "./text.svelte";
import { StableIds } from "./uids";
import { countWords as defaultCountWords } from "./words";

export type TabMode = "focus" | "stay" | "indent";

export interface System {
  start?(): void;
  stop?(): void;
  dispose?(): void;
}

export interface WystOptions {
  snapshot?: Uint8Array;
  /** The document to edit, when the caller has assembled it already (the snapshot is then unused). */
  doc?: LoroDoc;
  extensions?: Extension[];
  files?: FilesConfig;
  placeholders?: PlaceholderOption;
  spellcheck?: boolean;
  lang?: string;
  countWords?: (text: string, lang?: string) => number;
  readonly?: boolean;
  stableIds?: boolean;
  tabDefault?: string;
  tab?: string;
  tabHint?: string | false;
  commandConfirm?: CommandConfirmOptions;
  keymap?: Record<string, unknown>;
  platform?: "mac" | "other";
  /** Where failures of hooks, actions, commands and serializers are reported. */
  errors?: ErrorSink;
}

/** Receives an error and the extension point it came from ("hook onSplit of \"list\""). */
export type ErrorSink = (error: unknown, source: string) => void;

const consoleSink: ErrorSink = (error, source) => console.error(`[Wyst] ${source} failed`, error);

const BREAK: unique symbol = Symbol("wyst.break");
const CONTINUE: unique symbol = Symbol("wyst.continue");
const LANG_TAG = /^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*$/;
const TAB_MODES: readonly string[] = ["focus", "stay", "indent"];
const DEFAULT_TAB_HINT = "Press Escape then Tab to leave the editor";

export class Wyst {
  static readonly BREAK = BREAK;
  static readonly CONTINUE = CONTINUE;
  readonly BREAK = BREAK;
  readonly CONTINUE = CONTINUE;

  readonly doc: LoroDoc;
  readonly tree: LoroTree;
  readonly content: LoroMap;
  readonly selection: EditorSelection;
  readonly history: History;
  readonly undoManager: History["undoManager"];
  readonly pulse = new Pulse();
  readonly registry = new Map<string, BlockClass>();
  defaultBlockType: string | undefined;
  readonly components = new Map<string, unknown>();
  readonly blocks = new SvelteMap<BlockId, EditorBlock>();
  readonly blocksByType = new SvelteMap<string, SvelteSet<EditorBlock>>();
  children = $state.raw<EditorBlock[]>([]);
  readonly systems = new Map<string, System>();
  /** Draws a block that the view has not drawn yet (a far place of a long book), before the caret goes in it. */
  drawBlock: (block: EditorBlock) => void = () => {};
  readonly hooks = new Map<HookName, Hook[]>();
  readonly hookOwners = new Map<Hook, string>();
  readonly inputRules: InputRule[] = [];
  readonly slashCommands: SlashCommand[] = [];
  readonly pasteInterpreters: PasteInterpreter[] = [];
  readonly pasteFileHandlers: PasteFileHandler[] = [];
  readonly serializers = new Map<string, EngineSerializer>(Object.entries(engineSerializers));
  /** The marks the extensions declared, in registration order (the order the renderer lists classes). */
  readonly marks = new Map<string, MarkDefinition>();
  readonly textStyles = new Map<string, TextStyle>();
  readonly errors: ErrorSink;
  readonly fileConfig: FilesConfig;
  readonly extensions: readonly Extension[];
  readonly stableIds: boolean;
  readonly countWords: (text: string, lang?: string) => number = defaultCountWords;
  readonly commands: CommandRegistry;
  readonly commandConfirm: CommandConfirm;

  placeholders = $state<PlaceholderSettings>(placeholderSettings(undefined));
  spellcheck = $state(true);
  storedMarks = $state<Record<string, boolean> | undefined>(undefined);
  debugging = $state(false);
  composing = $state(false);
  composingBlock = $state<EditorBlock | undefined>(undefined);
  dropTarget = $state<dragDrop.DropTarget | undefined>(undefined);
  tabDefault: TabMode = "focus";
  tab = $state<TabMode>("focus");
  tabHint = $state<string | false>(DEFAULT_TAB_HINT);
  /** Armed by Escape: the next Tab leaves the editor. */
  tabEscaped = false;
  /** True while the Tab press that leaves the editor is being handled. */
  tabWayOut = false;
  #readonly = $state(false);
  #lang = $state<string | undefined>(undefined);

  readonly #mirror = new BlockMirror(this);
  readonly #uids: StableIds | undefined;
  readonly #disposers: (() => void)[] = [];
  #internals: Readonly<Record<string, unknown>> | undefined;
  #trailingCaretOpen = false;

  constructor(options: WystOptions = {}) {
    this.errors = typeof options.errors === "function" ? options.errors : consoleSink;
    this.doc = options.doc ?? new LoroDoc();
    if (!options.doc && options.snapshot && options.snapshot.length > 0) this.doc.import(options.snapshot);
    this.selection = new EditorSelection(this);
    this.tree = this.doc.getTree("blocks");
    this.content = this.doc.getMap("content");
    this.track(followTexts(this));

    this.history = new History(this);
    this.undoManager = this.history.undoManager;

    this.extensions = options.extensions ?? [];
    this.fileConfig = options.files ?? {};
    this.placeholders = placeholderSettings(options.placeholders);
    this.spellcheck = options.spellcheck !== false;
    this.lang = options.lang;
    if (typeof options.countWords === "function") this.countWords = options.countWords;
    else if (options.countWords !== undefined) {
      this.warn(`Ignoring invalid "countWords" (not a function): ${String(options.countWords)}`);
    }
    this.readonly = options.readonly === true;
    this.stableIds = options.stableIds === true;
    if (this.stableIds) {
      this.#uids = new StableIds(this);
      this.#uids.start();
    }

    this.tabDefault = this.#tabMode("tabDefault", options.tabDefault, "focus");
    this.tab = this.#tabMode("tab", options.tab, this.tabDefault);
    if (typeof options.tabHint === "string" || options.tabHint === false) this.tabHint = options.tabHint;

    this.commandConfirm = new CommandConfirm(this, options.commandConfirm);
    this.systems.set("command-confirm", this.commandConfirm);
    this.commands = new CommandRegistry(this, { keymap: options.keymap, platform: options.platform });
    for (const [id, command] of Object.entries(coreCommands)) this.commands.register(id, command, CORE_EXTENSION);

    for (const extension of this.extensions) this.#register(extension);
    this.commands.registerBase(baseKeymap, INPUT_COMMANDS, BASE_EXTENSION);
    // One configuration for the whole document: the CRDT engine replaces it on every call.
    if (this.textStyles.size > 0) this.doc.configTextStyle(Object.fromEntries(this.textStyles));
    this.commands.checkKeymap();

    this.#mirror.loadRoots();
    Files.get(this);
    this.track(this.doc.subscribe((batch) => this.#follow(batch)));
    this.trigger("onInit");
  }

  // ---- settings

  get readonly(): boolean {
    return this.#readonly;
  }

  set readonly(value: boolean) {
    this.#readonly = Boolean(value);
    // The option is stored before the confirmation controller exists.
    if (this.#readonly) (this.commandConfirm as CommandConfirm | undefined)?.cancel("api");
  }

  get lang(): string | undefined {
    return this.#lang;
  }

  set lang(value: string | undefined) {
    if (value === undefined || value === null || value === "") this.#lang = undefined;
    else if (typeof value === "string" && LANG_TAG.test(value)) this.#lang = value;
    else this.warn(`Ignoring invalid "lang" (not a BCP 47 tag): ${String(value)}`);
  }

  /** The accessible hint about leaving the editor with Tab, when one applies. */
  get tabDescription(): string | undefined {
    return !this.readonly && this.tab !== "focus" && this.tabHint !== false ? this.tabHint : undefined;
  }

  rearmTab(): void {
    this.tabEscaped = false;
  }

  #tabMode(name: string, value: string | undefined, fallback: TabMode): TabMode {
    if (value === undefined) return fallback;
    if (TAB_MODES.includes(value)) return value as TabMode;
    if (value === "nest") this.warn(`Option "${name}": 'nest' is not implemented yet, using '${fallback}'`);
    else {
      this.warn(
        `Ignoring invalid option "${name}" (${JSON.stringify(value)}; expected 'focus', 'stay' or 'indent'), using '${fallback}'`,
      );
    }
    return fallback;
  }

  // ---- extensions and hooks

  #register(extension: Extension): void {
    const { name } = extension;
    if (extension.block) {
      this.registry.set(name, extension.block);
      if (extension.defaultBlock) this.defaultBlockType = name;
    }
    if (extension.component !== undefined) this.components.set(name, extension.component);
    for (const [hookName, hook] of Object.entries(extension.hooks ?? {}) as [HookName, Hook][]) {
      let list = this.hooks.get(hookName);
      if (!list) this.hooks.set(hookName, (list = []));
      list.push(hook);
      this.hookOwners.set(hook, name);
    }
    for (const [format, serializer] of Object.entries(extension.serializers ?? {})) {
      this.serializers.set(format, serializer);
    }
    for (const [topic, action] of Object.entries(extension.actions ?? {})) this.#subscribeAction(topic, action);
    for (const [id, command] of Object.entries(extension.commands ?? {})) this.commands.register(id, command, name);
    if (extension.commandContext) this.commands.addContextProvider(extension.commandContext, name);
    this.pasteInterpreters.push(...(extension.pasteInterpreters ?? []));
    if (extension.pasteFileHandlers) {
      this.pasteFileHandlers.push(...extension.pasteFileHandlers);
      this.pasteFileHandlers.sort((a, b) => (b.priority ?? 0) - (a.priority ?? 0));
    }
    this.inputRules.push(...(extension.inputRules ?? []));
    this.slashCommands.push(...(extension.slashCommands ?? []));
    for (const mark of extension.marks ?? []) {
      this.marks.set(mark.name, mark);
      this.textStyles.set(mark.name, { expand: mark.expand ?? "none" });
    }
    for (const [mark, style] of Object.entries(extension.textStyles ?? {})) this.textStyles.set(mark, style);
  }

  #subscribeAction(topic: string, action: Action): void {
    const listener = this.pulse.on(topic, async ({ event }) => {
      if (this.readonly) return undefined;
      try {
        return await action(this, event.data, event.topic);
      } catch (error) {
        this.errors(error, `action "${topic}"`);
        throw error;
      }
    });
    this.track(() => listener.destroy());
  }

  /**
   * Calls the hooks of a name in order; a hook answering `BREAK` stops the rest. A hook that
   * throws is reported and passed over, as if it had not answered.
   */
  trigger<N extends HookName>(name: N, ...args: HookArguments<N>): typeof BREAK | undefined {
    for (const hook of this.hooks.get(name) ?? []) {
      if (this.callHook(name, hook, args) === BREAK) return BREAK;
    }
    return undefined;
  }

  /** Calls one hook with the engine first; a failure is reported and answers nothing. */
  callHook(name: HookName, hook: Hook, args: readonly unknown[]): unknown {
    try {
      return (hook as (wyst: Wyst, ...rest: readonly unknown[]) => unknown)(this, ...args);
    } catch (error) {
      this.errors(error, `hook ${name} of "${this.hookOwners.get(hook) ?? "?"}"`);
      return undefined;
    }
  }

  /** The hooks of a name: those of the extension named `owner` first, then the others. */
  hooksByOwnerFirst(name: HookName, owner: string): Hook[] {
    const hooks = this.hooks.get(name) ?? [];
    const own = hooks.filter((hook) => this.hookOwners.get(hook) === owner);
    return [...own, ...hooks.filter((hook) => this.hookOwners.get(hook) !== owner)];
  }

  /** Brings the selection mirror up to date, then publishes the topic on the bus. */
  exec(topic: string, data?: unknown): Promise<PulseEvent> {
    this.selection.sync();
    return this.pulse.emit(topic, data);
  }

  // ---- the block mirror

  /** Used by the mirror: the root blocks in tree order. */
  setRootChildren(children: EditorBlock[]): void {
    this.children = children;
  }

  /** Used by `ContainerBlock.updateChildren`. */
  mirrorChildren(parent: ContainerBlock, nodes: readonly LoroTreeNode[], retyped?: ReadonlySet<string>): EditorBlock[] {
    return this.#mirror.rebuild(parent, nodes, retyped);
  }

  /** Rebuilds the root blocks from the tree. */
  updateRoots(): void {
    this.#mirror.loadRoots();
  }

  /** The reactive set of the blocks of one type (made on first use). */
  blocksOfType(type: string): SvelteSet<EditorBlock> {
    let set = this.blocksByType.get(type);
    if (!set) this.blocksByType.set(type, (set = new SvelteSet()));
    return set;
  }

  /** Registers a block object loaded for a node. */
  adopt(block: EditorBlock): void {
    this.blocks.set(block.id, block);
    this.blocksOfType(block.type).add(block);
  }

  #follow(batch: Parameters<Parameters<LoroDoc["subscribe"]>[0]>[0]): void {
    const changes = this.#mirror.follow(batch);
    if (this.#uids && changes.touched.length > 0) this.#uids.repair(changes.touched);
  }

  /** Moves the children of leaf blocks that received children out, to follow them. */
  flattenLeafChildren(changes: PendingTreeChanges): void {
    for (const id of new Set([...changes.parentsWithNewChildren, ...changes.typed])) {
      if (!this.tree.has(id) || this.tree.isNodeDeleted(id)) continue;
      const node = this.tree.getNodeByID(id);
      const Class = node && this.registry.get(String(node.data.get("type")));
      if (!node || !Class || Class === ContainerBlock || Class.prototype instanceof ContainerBlock) continue;
      let previous = node;
      for (const child of node.children() ?? []) {
        child.moveAfter(previous);
        previous = child;
      }
    }
  }

  get isEmpty(): boolean {
    return this.children.length === 0;
  }

  get positions(): number {
    return this.children.reduce((sum, child) => sum + child.positions, 0);
  }

  resolveDocumentOffset(offset: number): Caret | undefined {
    return resolveAmong(this.children, offset);
  }

  get lastVisibleBlock(): EditorBlock | undefined {
    let block = this.children[this.children.length - 1];
    while (block && block.visibleChildren.length > 0) {
      block = block.visibleChildren[block.visibleChildren.length - 1];
    }
    return block;
  }

  // ---- editing

  /** Creates a block of a registered type without committing. */
  insertPending(type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    const Class = this.registry.get(type);
    if (!Class) throw new Error(`Block type "${type}" not registered.`);
    return Class.create(this, type, props, parentId, index);
  }

  async insert(type: string, props: Props = {}, parentId?: BlockId, index?: number): Promise<EditorBlock> {
    let block: EditorBlock | undefined;
    await this.transact(() => void (block = this.insertPending(type, props, parentId, index)));
    return this.blocks.get(block!.id) ?? block!;
  }

  delete(block: EditorBlock): void {
    this.deleteNode(block.id);
  }

  deleteNode(id: BlockId): void {
    if (this.blocks.has(id)) this.tree.delete(id);
  }

  /** Wraps a placed block into a new block of its required parent type, when it needs one. */
  wrapOrphan(block: EditorBlock): EditorBlock | undefined {
    return wrapOrphan(this, block);
  }

  isolateUndoStep(): void {
    this.history.isolateUndoStep();
  }

  /**
   * The one write path of an edit: runs the change, commits, then (after the next render) puts
   * the caret at the change's answer or at `options.caret`, clamped to that block's text.
   */
  transact(change: () => Caret | void | undefined, options: TransactOptions = {}): Promise<void> {
    return this.history.transact(change, options);
  }

  shortcut(...args: Parameters<History["shortcut"]>): Promise<void> {
    return this.history.shortcut(...args);
  }

  undo(): boolean {
    return this.history.undo();
  }

  redo(): boolean {
    return this.history.redo();
  }

  captureUndoSelection(kind: "user" | "settle" = "user"): void {
    this.history.captureUndoSelection(kind);
  }

  sealUndoEnd(): void {
    this.history.sealUndoEnd();
  }

  noteTextChange(block: EditorBlock): void {
    this.history.noteTextChange(block);
  }

  importRemote(bytes: Uint8Array): ReturnType<LoroDoc["import"]> {
    return this.history.importRemote(bytes);
  }

  /** The last selection bookmark taken for undo. */
  get lastCapturedSelection(): SelectionBookmark | undefined {
    return this.history.lastCaptured;
  }

  // ---- stable ids

  writeUid(node: LoroTreeNode, uid: string): void {
    this.#uids?.write(node, uid);
  }

  blockByUid(uid: string): EditorBlock | undefined {
    return this.#uids?.blockByUid(uid);
  }

  // ---- serializing

  serialize(format: string): unknown {
    const serializer = this.serializers.get(format);
    if (!serializer) {
      this.warn(`No serializer registered for format "${format}" on Wyst`);
      return undefined;
    }
    try {
      return serializer(this);
    } catch (error) {
      this.errors(error, `serializer "${format}"`);
      return undefined;
    }
  }

  /** Replaces the content from the engine JSON (a document or its text); false when nothing was imported. */
  importJSON(source: unknown): Promise<boolean> {
    return documents.importJSON(this, source);
  }

  /** Replaces the content from Markdown, read by the Markdown reader. */
  importMarkdown(text: string): Promise<boolean> {
    return documents.importMarkdown(this, text);
  }

  /** Replaces the content with the fragment's items. */
  importFragment(fragment: Fragment): Promise<boolean> {
    return documents.importFragment(this, fragment);
  }

  // ---- clipboard and paste (clipboard.ts, paste.ts, fragment.ts)

  handleCopy(event: ClipboardEvent): void {
    clipboard.handleCopy(this, event);
  }

  handleCut(event: ClipboardEvent): Promise<void> {
    return clipboard.handleCut(this, event);
  }

  handlePaste(event: ClipboardEvent): Promise<void> {
    return paste.handlePaste(this, event);
  }

  /** Writes the selected range's forms onto the transfer; false when there is nothing to write. */
  writeClipboard(transfer: DataTransfer): boolean {
    return clipboard.writeClipboard(this, transfer).written;
  }

  /** Reads a data transfer (a paste or a drop) and inserts what it gives at the target, else at the selection. */
  runPastePipeline(transfer: DataTransfer, target?: PasteTarget): Promise<void> {
    return paste.runPastePipeline(this, transfer, target);
  }

  /** Inserts a fragment at the target, else at the selection; false when nothing was inserted. */
  insertFragment(fragment: Fragment, options: { at?: PasteTarget } = {}): Promise<boolean> {
    return insertFragment(this, fragment, options);
  }

  // ---- drag and drop (view/dragDrop.ts)

  handleDragStart(event: DragEvent): void {
    dragDrop.handleDragStart(this, event);
  }

  /** For `dragenter` and `dragover`. */
  handleDragOver(event: DragEvent): void {
    dragDrop.handleDragOver(this, event);
  }

  handleDragLeave(event: DragEvent): void {
    dragDrop.handleDragLeave(this, event);
  }

  handleDragEnd(): void {
    dragDrop.handleDragEnd(this);
  }

  handleDrop(event: DragEvent): Promise<void> {
    return dragDrop.handleDrop(this, event);
  }

  /** Inserts the transfer at the target; with a source (the engine's own drag record), moves. */
  dropAt(transfer: DataTransfer, target: PasteTarget, options: { source?: dragDrop.DragRecord } = {}): Promise<void> {
    return dragDrop.dropAt(this, transfer, target, options);
  }

  // ---- focus and the caret

  /** Resolves after the user interface has applied pending updates. */
  nextTick(): Promise<void> {
    return tick();
  }

  afterTick(run: () => void): Promise<void> {
    return tick().then(run);
  }

  /** Scrolls the block into view when it lies outside the visible part of its scrolling ancestors. */
  revealCaret(block: EditorBlock): void {
    revealBlock(this, block);
  }

  /** Brings the caret into view on the next frame (only when something changed, given a snapshot). */
  scheduleCaretScroll(snapshot?: ChangeSnapshot): void {
    scheduleCaretScroll(this, snapshot);
  }

  // ---- input (input.ts)

  handleBeforeinput(event: InputEvent): void {
    input.handleBeforeinput(this, event);
  }

  /** Input over a selection that spans several root blocks. */
  beforeinput(event: InputEvent): boolean {
    return input.multiBlockInput(this, event);
  }

  dispatchEventToSelection(
    method: "beforeinput" | "keydown",
    event: Event,
    hookName: "onBeforeInput" | "onKeyDown",
  ): void {
    input.dispatchEventToSelection(this, method, event, hookName);
  }

  handleCompositionStart(event: CompositionEvent): Promise<void> {
    return input.handleCompositionStart(this, event);
  }

  handleCompositionUpdate(event: CompositionEvent): void {
    input.handleCompositionUpdate(this, event);
  }

  handleCompositionEnd(event: CompositionEvent): Promise<void> {
    return input.handleCompositionEnd(this, event);
  }

  toggleStoredMark(mark: string): void {
    input.toggleStoredMark(this, mark);
  }

  clearStoredMarks(): void {
    this.storedMarks = undefined;
  }

  isMarkActive(mark: string): boolean {
    return input.isMarkActive(this, mark);
  }

  /** A key press on the editor's root: commands, then the editor's own keys (keys/chain.ts). */
  handleKeydown(event: KeyboardEvent): void {
    handleEditorKeydown(this, event);
  }

  // ---- confirmation gestures

  get pendingCommand(): PendingCommand | undefined {
    return this.commandConfirm.pendingCommand;
  }

  get commandAnnouncement(): string {
    return this.commandConfirm.announcement;
  }

  cancelPendingCommand(): void {
    this.commandConfirm.cancel("api");
  }

  pendingCommandOn(target: unknown): PendingCommand | undefined {
    return this.commandConfirm.pendingOn(target);
  }

  /** Selects {from, to} (blocks and offsets, or document offsets) after the next UI tick. */
  focus(range: { from?: Caret | number; to?: Caret | number } = {}): Promise<void> {
    return this.afterTick(() => {
      this.warn("Focusing from", range.from, "to", range.to);
      const current = this.selection.anchorBlock;
      const fallback: Caret | undefined = current
        ? { block: current, offset: current.selection?.from ?? 0 }
        : undefined;
      const resolve = (end: Caret | number | undefined) =>
        typeof end === "number" ? this.resolveDocumentOffset(end) : (end ?? fallback);
      const from = resolve(range.from);
      // A lone `from` is a caret there, not a selection reaching back to the current caret.
      const to = range.to === undefined ? from : (resolve(range.to) ?? from);
      for (const end of [from, to]) if (end) this.drawBlock(end.block);
      const start = from && from.block.getDOMPoint(from.offset);
      const end = to && to.block.getDOMPoint(to.offset);
      this.warn("Resolved DOM points:", start, end);
      if (start && end) this.selection.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
    });
  }

  /** Puts the caret at the end of the last text block, or in a new default block after the rest. */
  async openTrailingCaret(): Promise<EditorBlock | undefined> {
    if (this.#trailingCaretOpen) return undefined;
    this.#trailingCaretOpen = true;
    try {
      const last = this.lastVisibleBlock;
      const text = last?.textBehavior;
      if (last && text) {
        this.selection.setCursor(last, text.text.length);
        return last;
      }
      if (!this.defaultBlockType) return undefined;
      const block = await this.insert(this.defaultBlockType);
      this.selection.setCursor(block, 0);
      return block;
    } finally {
      this.#trailingCaretOpen = false;
    }
  }

  handleMousedown(event: MouseEvent): void {
    this.rearmTab();
    if (this.readonly || event.button !== 0 || event.defaultPrevented) return;
    if (!this.selection.root || event.target !== this.selection.root) return;
    const last = this.lastVisibleBlock;
    if (!last || last.textBehavior || !last.element) return;
    if (event.clientY > last.element.getBoundingClientRect().bottom) void this.openTrailingCaret();
  }

  // ---- lifecycle and diagnostics

  track<T extends () => void>(disposer: T): T {
    this.#disposers.push(disposer);
    return disposer;
  }

  destroy(): void {
    cancelCaretScroll(this);
    for (const dispose of this.#disposers.splice(0)) dispose();
    for (const system of this.systems.values()) system.stop?.();
    for (const system of this.systems.values()) system.dispose?.();
    this.selection.destroy();
  }

  warn(...args: unknown[]): void {
    if (this.debugging) console.warn("[Wyst]", ...args);
  }

  /** What the editor component and extensions reach beyond the public operations. */
  get internals(): Readonly<Record<string, unknown>> {
    if (this.#internals) return this.#internals;
    const selection = this.selection;
    const wyst = this;
    this.#internals = Object.freeze({
      pulse: this.pulse,
      commandConfirm: this.commandConfirm,
      hooks: this.hooks,
      hookOwners: this.hookOwners,
      inputRules: this.inputRules,
      pasteInterpreters: this.pasteInterpreters,
      pasteFileHandlers: this.pasteFileHandlers,
      undoManager: this.undoManager,
      content: this.content,
      fileConfig: this.fileConfig,
      get storedMarks() {
        return wyst.storedMarks;
      },
      set storedMarks(marks: Record<string, boolean> | undefined) {
        wyst.storedMarks = marks;
      },
      clearStoredMarks: () => this.clearStoredMarks(),
      toggleStoredMark: (mark: string) => this.toggleStoredMark(mark),
      dispatchEventToSelection: (
        method: "beforeinput" | "keydown",
        event: Event,
        hookName: "onBeforeInput" | "onKeyDown",
      ) => this.dispatchEventToSelection(method, event, hookName),
      handleKeydown: (event: KeyboardEvent) => this.handleKeydown(event),
      handleBeforeinput: (event: InputEvent) => this.handleBeforeinput(event),
      beforeinput: (event: InputEvent) => this.beforeinput(event),
      handleCompositionStart: (event: CompositionEvent) => this.handleCompositionStart(event),
      handleCompositionUpdate: (event: CompositionEvent) => this.handleCompositionUpdate(event),
      handleCompositionEnd: (event: CompositionEvent) => this.handleCompositionEnd(event),
      noteTextChange: (block: EditorBlock) => this.noteTextChange(block),
      captureUndoSelection: (kind?: "user" | "settle") => this.captureUndoSelection(kind),
      sealUndoEnd: () => this.sealUndoEnd(),
      updateRoots: () => this.updateRoots(),
      deleteNode: (id: BlockId) => this.deleteNode(id),
      rearmTab: () => this.rearmTab(),
      get tabDescription() {
        return wyst.tabDescription;
      },
      handleMousedown: (event: MouseEvent) => this.handleMousedown(event),
      selection: Object.freeze({
        normalize: () => selection.normalize(),
        scheduleRepair: () => selection.scheduleRepair(),
        repairAfterRemoval: () => selection.repairAfterRemoval(),
        get placements() {
          return selection.placements;
        },
        attachRoot: (element: HTMLElement) => selection.attachRoot(element),
        owns: (node: Node) => selection.owns(node),
        scope: (domSelection: Selection | null) => selection.scope(domSelection),
        get root() {
          return selection.root;
        },
      }),
    });
    return this.#internals;
  }
}
