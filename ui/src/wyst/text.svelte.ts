// The text behaviour: one CRDT text per text block, edited through the block's input events,
// mirrored as a plain string and a run list for rendering, mapped to and from DOM positions.
import { LoroText, type Delta, type LoroTreeNode } from "loro-crdt";
import { EditorBlock, type BlockSelection, type DOMPoint, type Props, type TextBehaviorLike } from "./block.svelte";
import type { BlockId } from "./ids";
import { graphemeAfter, graphemeBefore, normalizeRuns, settleMarkEdges, wordRange, type Attributes, type Run } from "./text-utils";
import { uidToKeep, writeUid } from "./uids";
import type { Wyst } from "./wyst.svelte";

/** A typed-text rule of an extension: matched against the text before the caret. */
export interface InputRule {
  pattern: RegExp;
  handler: (wyst: Wyst, block: EditorBlock, match: RegExpMatchArray, selection: BlockSelection & { data: string }) => unknown;
  inputType?: string;
}

/** What a block's split hook receives: the split offset and the runs that leave the block. */
export interface SplitRecord {
  offset: number;
  delta: Run[];
}

export interface SplitOptions {
  index?: number;
  offset?: number;
  from?: number;
  to?: number;
  length?: number;
}

export interface DeleteRange {
  from?: number;
  to?: number;
  index?: number;
  length?: number;
}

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

function runLength(run: Run): number {
  return typeof run.insert === "string" ? run.insert.length : 1;
}

function isTruthy(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false;
}

interface CompositionSnapshot {
  text: string;
  children: Map<Node, Node[]>;
  data: Map<CharacterData, string>;
}

export class TextBehavior implements TextBehaviorLike {
  readonly block: EditorBlock;
  readonly wyst: Wyst;
  readonly container: LoroText;
  text = $state.raw("");
  delta = $state.raw<readonly Run[]>([]);
  readonly positions = $derived(this.text.length + 1);
  readonly wordCount = $derived.by(() => this.wyst.countWords(this.text, this.wyst.lang));
  #composition: CompositionSnapshot | undefined;

  constructor(block: EditorBlock, container?: LoroText) {
    this.block = block;
    this.wyst = block.wyst;
    this.container = container ?? textOfNode(block.node);
    this.refresh();
    const unsubscribe = this.container.subscribe(() => {
      this.refresh();
      this.wyst.noteTextChange(this.block);
    });
    this.wyst.track(unsubscribe);
  }

  /** Re-reads the container; called on its changes and after local edits made before a commit. */
  refresh(): void {
    const text = this.container.toString();
    if (text !== this.text) this.text = text;
    const delta = normalizeRuns(this.container.toDelta() as Run[]);
    if (!sameRuns(delta, this.delta)) this.delta = delta;
  }

  get length(): number {
    return this.container.length;
  }

  /** The block's own selection in text offsets, while the block is selected. */
  get selection(): BlockSelection | undefined {
    const element = this.block.element;
    const selection = this.wyst.selection;
    if (!this.block.selected || !element) return undefined;
    const range = selection.firstRange;
    if (!range) return undefined;
    const from = element.contains(range.startContainer) ? this.modelOffset(range.startContainer, range.startOffset) : 0;
    const to = element.contains(range.endContainer) ? this.modelOffset(range.endContainer, range.endOffset) : this.text.length;
    return { from, to, isCollapsed: from === to, direction: selection.direction };
  }

  // ---- editing

  insert(offset: number, text: string): void {
    this.container.insert(clamp(offset, this.container.length), text);
    this.refresh();
  }

  delete(range: DeleteRange = {}, selection = this.selection): void {
    const length = this.container.length;
    const fromEnd = (value: number) => (value < 0 ? length + value + 1 : value);
    const from = fromEnd(range.from ?? selection?.from ?? 0);
    const to = fromEnd(range.to ?? selection?.to ?? length);
    const index = range.index ?? from;
    const count = range.length ?? to - from;
    if (count > 0) this.container.delete(index, Math.min(count, length - index));
    this.refresh();
  }

  applyDelta(delta: Delta<string>[]): void {
    this.container.applyDelta(delta);
    this.refresh();
  }

  applyMark(name: string, value: unknown, range: { from: number; to: number } | undefined): void {
    if (!range || range.from === range.to) return;
    this.container.mark({ start: range.from, end: range.to }, name, value);
    this.refresh();
  }

  removeMark(name: string, range: { from: number; to: number } | undefined): void {
    if (!range || range.from === range.to) return;
    this.container.unmark({ start: range.from, end: range.to }, name);
    this.refresh();
  }

  isMarkActive(name: string, range: { from: number; to: number } | undefined): boolean {
    if (!range || range.from === range.to) return false;
    let at = 0;
    let overlapping = 0;
    for (const run of this.delta) {
      const end = at + runLength(run);
      if (end > range.from && at < range.to) {
        overlapping++;
        if (!isTruthy(run.attributes?.[name])) return false;
      }
      at = end;
    }
    return overlapping > 0;
  }

  /** The runs between two offsets. */
  runsBetween(from: number, to: number): Run[] {
    return from < to ? (normalizeRuns(this.container.sliceDelta(from, to) as Run[]) as Run[]) : [];
  }

  /** Appends the other block's runs when it holds a text behaviour too. */
  absorbs(other: EditorBlock): boolean {
    const text = other.behaviors.get("text");
    if (!(text instanceof TextBehavior)) return false;
    this.appendRuns(text.delta);
    return true;
  }

  appendRuns(runs: readonly Run[]): void {
    const length = this.container.length;
    const inserts = runs.filter((run) => typeof run.insert === "string") as Delta<string>[];
    if (inserts.length === 0) return;
    this.applyDelta(length > 0 ? [{ retain: length }, ...inserts] : inserts);
  }

  split(options: SplitOptions = {}, selection = this.selection): unknown {
    const offset = options.index ?? options.offset ?? options.from;
    const from = options.from ?? offset ?? selection?.from ?? 0;
    const to =
      options.to ?? (options.length !== undefined ? from + options.length : undefined) ?? offset ?? selection?.to ?? from;
    const record: SplitRecord = { offset: from, delta: this.runsBetween(from, to) };
    return this.block.ascend("onSplit", record);
  }

  // ---- DOM positions

  getDOMPoint(offset: number, root: Element | undefined = this.block.element): DOMPoint | undefined {
    if (!root) return undefined;
    const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    let total = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const length = (node as Text).data.length;
      if (total + length >= offset) return { node, offset: Math.max(0, offset - total) };
      total += length;
    }
    return { node: root, offset: root.childNodes.length };
  }

  calculateOffset(node: Node, offset: number, root: Element | undefined = this.block.element): number {
    if (!root) return 0;
    const range = root.ownerDocument.createRange();
    range.setStart(root, 0);
    try {
      range.setEnd(node, offset);
    } catch {
      return 0;
    }
    return range.toString().length;
  }

  /** `calculateOffset` clamped to the text, except while composing. */
  modelOffset(node: Node, offset: number): number {
    const value = this.calculateOffset(node, offset);
    return this.wyst.composing ? value : Math.min(value, this.text.length);
  }

  // ---- input

  handleBeforeInput(event: InputEvent, selection = this.selection): boolean {
    const block = this.block;
    const wyst = this.wyst;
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
    switch (type) {
      case "insertText":
        return this.#typed(event.data ?? "", selection);
      case "insertLineBreak":
      case "insertSoftLineBreak":
        return this.#replace(selection, "\n");
      case "insertParagraph":
        return this.#enter(selection);
      case "deleteContentBackward":
        return this.#backspace(selection);
      case "deleteContentForward":
        return this.#forwardDelete(selection);
      case "deleteWordBackward":
      case "deleteWordForward":
        return this.#deleteSpan(selection, (at) => {
          const direction = type === "deleteWordBackward" ? "backward" : "forward";
          const platform = direction === "forward" ? wyst.commands.platform : undefined;
          return wordRange(this.text, at, direction, { platform, language: wyst.lang });
        });
      case "deleteSoftLineBackward":
      case "deleteHardLineBackward":
        return this.#deleteSpan(selection, (at) => ({ from: lineStart(this.text, at), to: at }));
      case "deleteSoftLineForward":
      case "deleteHardLineForward":
        return this.#deleteSpan(selection, (at) => ({ from: at, to: lineEnd(this.text, at) }));
      case "deleteEntireSoftLine":
      case "deleteEntireHardLine":
        if (selection) this.#deleteRange(lineStart(this.text, selection.from), lineEnd(this.text, selection.to));
        return true;
      case "deleteContent":
        return this.#deleteSpan(selection, (at) => ({ from: at, to: at }));
      case "insertReplacementText":
        return this.#replacement(event, selection);
      case "insertFromYank":
        if (!selection) return true;
        wyst.clearStoredMarks();
        return this.#replace(selection, plainTextOf(event));
      case "insertTranspose":
        return this.#transpose(selection);
      default:
        wyst.warn("Unhandled input type:", type);
        return false;
    }
  }

  /** Marks a typed run with the stored marks, then settles its edges. */
  markTypedRun(offset: number, length: number): void {
    const stored = this.wyst.storedMarks;
    if (stored && length > 0) {
      for (const [name, on] of Object.entries(stored)) {
        if (on) this.container.mark({ start: offset, end: offset + length }, name, true);
        else this.container.unmark({ start: offset, end: offset + length }, name);
      }
    }
    if (length === 0 || this.block.marksEnabled === false) {
      this.refresh();
      return;
    }
    const delta = this.container.toDelta() as Run[];
    const changes = settleMarkEdges(delta, 0, offset, offset + length, this.container.length, Object.keys(stored ?? {}));
    for (const change of changes) {
      const range = { start: change.start, end: change.end };
      if (change.value === undefined) this.container.unmark(range, change.name);
      else this.container.mark(range, change.name, change.value);
    }
    this.refresh();
  }

  /** Commits, then puts the caret at the offset of this block after the next render. */
  commitWithCaret(offset: number): void {
    const block = this.block;
    void block.commit().then(() => {
      const live = this.wyst.blocks.get(block.id);
      if (live) this.wyst.selection.setCursor(live, clamp(offset, live.textBehavior?.text.length ?? 0));
    });
  }

  #deleteSelected(selection: BlockSelection): number {
    if (selection.from < selection.to) this.container.delete(selection.from, selection.to - selection.from);
    return selection.from;
  }

  #typed(data: string, selection: BlockSelection | undefined): boolean {
    if (!selection) return true;
    const wyst = this.wyst;
    if (selection.from === selection.to && this.block.transformsEnabled !== false) {
      const before = this.text.slice(0, selection.from);
      for (const rule of wyst.inputRules as InputRule[]) {
        if ((rule.inputType ?? "insertText") !== "insertText") continue;
        const match = before.match(rule.pattern);
        if (!match) continue;
        if (rule.handler(wyst, this.block, match, { ...selection, data }) === true) {
          wyst.clearStoredMarks();
          this.refresh();
          this.commitWithCaret(selection.from);
          return true;
        }
      }
    }
    const at = this.#deleteSelected(selection);
    this.container.insert(at, data);
    this.markTypedRun(at, data.length);
    this.commitWithCaret(at + data.length);
    return true;
  }

  #replace(selection: BlockSelection | undefined, text: string): boolean {
    if (!selection) return true;
    const at = this.#deleteSelected(selection);
    if (text !== "") this.container.insert(at, text);
    this.refresh();
    this.commitWithCaret(at + text.length);
    return true;
  }

  /** Deletes the selection, or the span found from a collapsed caret. */
  #deleteSpan(selection: BlockSelection | undefined, spanAt: (at: number) => { from: number; to: number }): boolean {
    if (!selection) return true;
    const span = selection.from !== selection.to ? selection : spanAt(selection.from);
    this.#deleteRange(span.from, span.to);
    return true;
  }

  #deleteRange(from: number, to: number): void {
    if (to > from) {
      this.container.delete(from, to - from);
      this.refresh();
    }
    this.commitWithCaret(from);
  }

  #backspace(selection: BlockSelection | undefined): boolean {
    if (!selection) return false;
    if (selection.from === selection.to && selection.from === 0) {
      const target = this.block.findBackward((block) => block.behaviors.get("text") instanceof TextBehavior);
      return target ? this.#merge(target, this.block) : false;
    }
    return this.#deleteSpan(selection, (at) => ({ from: at - graphemeBefore(this.text, at), to: at }));
  }

  #forwardDelete(selection: BlockSelection | undefined): boolean {
    if (!selection) return false;
    if (selection.from === selection.to && selection.from === this.text.length) {
      const next = this.block.findForward((block) => block.behaviors.get("text") instanceof TextBehavior);
      return next ? this.#merge(this.block, next) : false;
    }
    return this.#deleteSpan(selection, (at) => ({ from: at, to: at + graphemeAfter(this.text, at) }));
  }

  /** Merges `source` into `target`; the caret goes to the target's old end. */
  #merge(target: EditorBlock, source: EditorBlock): true {
    const wyst = this.wyst;
    if (wyst.trigger("onBeforeMerge", target, source) === wyst.BREAK) return true;
    const text = target.behaviors.get("text") as TextBehavior;
    const offset = text.text.length;
    const uid = uidToKeep(wyst, target, source);
    target.consume(source);
    source.destroy();
    writeUid(wyst, target, uid);
    void target.commit().then(() => {
      const live = wyst.blocks.get(target.id);
      if (live) wyst.selection.setCursor(live, offset);
    });
    return true;
  }

  #enter(selection: BlockSelection | undefined): boolean {
    if (!selection) return true;
    if (this.block.splitsOnEnter === false) return this.#replace(selection, "\n");
    const at = this.#deleteSelected(selection);
    this.refresh();
    const record: SplitRecord = { offset: at, delta: this.runsBetween(at, this.container.length) };
    this.block.ascend("onSplit", record, { event: true });
    return true;
  }

  #replacement(event: InputEvent, selection: BlockSelection | undefined): boolean {
    const text = event.dataTransfer?.getData("text/plain") || event.data || "";
    const span = this.#targetSpan(event) ?? (selection ? { from: selection.from, to: selection.to } : undefined);
    if (!span) return true;
    let [from, to] = span.from <= span.to ? [span.from, span.to] : [span.to, span.from];
    from = clamp(from, this.text.length);
    to = clamp(to, this.text.length);
    if (from === to && text === "") return true;
    const marks = from < to ? this.#attributesAt(from) : {};
    if (to > from) this.container.delete(from, to - from);
    if (text !== "") {
      this.container.insert(from, text);
      for (const [name, value] of Object.entries(marks)) {
        if (isTruthy(value)) this.container.mark({ start: from, end: from + text.length }, name, value);
      }
    }
    this.wyst.clearStoredMarks();
    this.refresh();
    this.commitWithCaret(from + text.length);
    return true;
  }

  #targetSpan(event: InputEvent): { from: number; to: number } | undefined {
    const range = event.getTargetRanges?.()[0];
    const element = this.block.element;
    if (!range || !element || !element.contains(range.startContainer) || !element.contains(range.endContainer)) return undefined;
    return {
      from: this.calculateOffset(range.startContainer, range.startOffset),
      to: this.calculateOffset(range.endContainer, range.endOffset),
    };
  }

  #attributesAt(offset: number): Attributes {
    let at = 0;
    for (const run of this.delta) {
      const end = at + runLength(run);
      if (offset < end) return run.attributes ?? {};
      at = end;
    }
    return {};
  }

  #transpose(selection: BlockSelection | undefined): boolean {
    if (!selection || selection.from !== selection.to) return true;
    const text = this.text;
    const right = selection.from >= text.length ? text.length : selection.from + graphemeAfter(text, selection.from);
    const secondLength = graphemeBefore(text, right);
    const middle = right - secondLength;
    const firstLength = graphemeBefore(text, middle);
    const left = middle - firstLength;
    if (secondLength === 0 || firstLength === 0) return true;
    const first = text.slice(left, middle);
    const second = text.slice(middle, right);
    if (first === "\n" || second === "\n") return true;
    const firstMarks = this.#attributesAt(left);
    const secondMarks = this.#attributesAt(middle);
    this.container.delete(left, right - left);
    this.container.applyDelta([
      ...(left > 0 ? [{ retain: left }] : []),
      markedInsert(second, secondMarks),
      markedInsert(first, firstMarks),
    ]);
    this.refresh();
    this.commitWithCaret(right);
    return true;
  }

  // ---- composition

  snapshotForComposition(): void {
    const element = this.block.element;
    if (!element) return;
    const snapshot: CompositionSnapshot = { text: this.text, children: new Map(), data: new Map() };
    const visit = (node: Node) => {
      snapshot.children.set(node, [...node.childNodes]);
      for (const child of node.childNodes) {
        if (child.nodeType === 3) snapshot.data.set(child as CharacterData, (child as CharacterData).data);
        else if (child.nodeType === 1 && !isNestedOrControl(child as Element)) visit(child);
      }
    };
    visit(element);
    this.#composition = snapshot;
  }

  restoreAfterComposition(): void {
    const snapshot = this.#composition;
    this.#composition = undefined;
    if (!snapshot || this.container.toString() !== snapshot.text) return;
    for (const [node, children] of snapshot.children) {
      const current = [...node.childNodes];
      if (current.length !== children.length || current.some((child, i) => child !== children[i])) {
        (node as Element).replaceChildren(...children);
      }
    }
    for (const [node, data] of snapshot.data) if (node.data !== data) node.data = data;
  }
}

function isNestedOrControl(element: Element): boolean {
  return element.hasAttribute("data-block-id") || element.hasAttribute("data-wyst-ui");
}

function markedInsert(text: string, marks: Attributes): Delta<string> {
  const attributes = Object.fromEntries(Object.entries(marks).filter(([, value]) => isTruthy(value)));
  return (Object.keys(attributes).length > 0 ? { insert: text, attributes } : { insert: text }) as Delta<string>;
}

function plainTextOf(event: InputEvent): string {
  return event.data ?? event.dataTransfer?.getData("text/plain") ?? "";
}

function lineStart(text: string, at: number): number {
  return text.lastIndexOf("\n", at - 1) + 1;
}

function lineEnd(text: string, at: number): number {
  const end = text.indexOf("\n", at);
  return end === -1 ? text.length : end;
}

function clamp(value: number, max: number): number {
  return Math.max(0, Math.min(value, max));
}

function sameRuns(a: readonly Run[], b: readonly Run[]): boolean {
  return a.length === b.length && a.every((run, i) => run.insert === b[i]!.insert && JSON.stringify(run.attributes) === JSON.stringify(b[i]!.attributes));
}

/** The node's `text` container, made empty when the node has none. */
function textOfNode(node: LoroTreeNode): LoroText {
  const existing = node.data.get("text");
  return existing instanceof LoroText ? existing : node.data.setContainer("text", new LoroText());
}

/** Props a text block is created with: its text and runs, besides the type's own props. */
export interface TextProps extends Props {
  text?: string;
  delta?: Delta<string>[];
}

/** The base of every block type whose own content is one text. */
export class TextBlock extends EditorBlock {
  readonly behavior: TextBehavior;

  constructor(wyst: Wyst, node: LoroTreeNode, container?: LoroText) {
    super(wyst, node);
    this.behavior = new TextBehavior(this, container);
    this.behaviors.set("text", this.behavior);
  }

  /** A new node with the type, the props, an empty text and then the given text and runs. */
  static override create(wyst: Wyst, type: string, props: TextProps = {}, parentId?: BlockId, index?: number): EditorBlock {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    const { text, delta, ...rest } = props;
    for (const [key, value] of Object.entries(rest)) node.data.set(key, value as never);
    const container = node.data.setContainer("text", new LoroText());
    if (text) container.insert(0, text);
    if (delta && delta.length > 0) container.applyDelta(delta);
    return EditorBlock.load(wyst, node);
  }

  get container(): LoroText {
    return this.behavior.container;
  }

  get text(): string {
    return this.behavior.text;
  }

  get delta(): readonly Run[] {
    return this.behavior.delta;
  }

  override get selection(): BlockSelection | undefined {
    return this.behavior.selection;
  }

  override get positions(): number {
    return this.behavior.positions;
  }

  override get wordCount(): number {
    return this.behavior.wordCount;
  }

  override beforeinput(event: InputEvent): unknown {
    return this.behavior.handleBeforeInput(event);
  }

  override getDOMPoint(offset: number): DOMPoint | undefined {
    return this.behavior.getDOMPoint(offset);
  }

  override absorbs(other: EditorBlock): boolean {
    return this.behavior.absorbs(other);
  }

  override insert(offset: number, text: string): void {
    this.behavior.insert(offset, text);
  }

  override delete(range?: DeleteRange): void {
    this.behavior.delete(range);
  }

  applyDelta(delta: Delta<string>[]): void {
    this.behavior.applyDelta(delta);
  }

  override split(options?: SplitOptions): unknown {
    return this.behavior.split(options);
  }

  /** One record per text run: `text` and the run's marks. */
  toJSON(): Record<string, unknown>[] {
    return this.delta
      .filter((run) => typeof run.insert === "string")
      .map((run) => ({ text: run.insert, ...(run.attributes ?? {}) }));
  }

  /** The fragment item of the block (or of part of its text). */
  toClipboardBlock(options: { from?: number; to?: number; partial?: boolean | string; props?: Props } = {}): Record<string, unknown> {
    const { from = 0, to = this.text.length, partial = false, props = {} } = options;
    return { type: this.type, partial, delta: this.behavior.runsBetween(from, to), props };
  }
}
