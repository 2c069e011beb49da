// The text behaviour: one CRDT text per text block, mirrored as a plain string and a run list
// for rendering. This is the text model: it edits the container and knows no DOM; the DOM
// positions live in view/positions.ts, the composition snapshot in view/composition.ts, and the
// editing behaviours are the named commands of editing.ts that `handleBeforeInput` hands the
// input to through the command registry's base keymap.
import { LoroText, type ContainerID, type Delta, type LoroTreeNode } from "loro-crdt";
import {
  EditorBlock,
  loadingData,
  type BlockSerializer,
  type BlockSelection,
  type ContentRule,
  type DOMPoint,
  type Props,
  type TextBehaviorLike,
} from "./block.svelte";
import type { ItemRange } from "./clipboard-items";
import { CLIPBOARD_FORMAT, type FragmentItem, type SplitRecord } from "./extension";
import { defaultForms } from "./forms";
import type { BlockId } from "./ids";
import { checkAddress } from "./links";
import { handleTextInput } from "./text-input";
import { normalizeRuns, settleMarkEdges, type Attributes, type Run } from "./text-utils";
import { restoreCompositionSnapshot, takeCompositionSnapshot, type CompositionSnapshot } from "./view/composition";
import { domPointAt, offsetOf, selectionWithin } from "./view/positions";
import type { Wyst } from "./wyst.svelte";

export type { InputRule, SplitRecord } from "./extension";
export { isTyping } from "./text-input";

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

function runLength(run: Run): number {
  return typeof run.insert === "string" ? run.insert.length : 1;
}

function isTruthy(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false;
}

export class TextBehavior implements TextBehaviorLike {
  readonly block: EditorBlock;
  readonly wyst: Wyst;
  /** Fetched when first used: most blocks of a long book are only read at first, and their text was read with their node. */
  #container: LoroText | undefined;
  text = $state.raw("");
  /** The runs, read from the container when first asked for: a long book draws few of its blocks at first. */
  #runs: readonly Run[] | undefined;
  #runsChanged = $state(0);
  readonly positions = $derived(this.text.length + 1);
  readonly wordCount = $derived.by(() => this.wyst.countWords(this.text, this.wyst.lang));
  #composition: CompositionSnapshot | undefined;

  constructor(block: EditorBlock, container?: LoroText) {
    this.block = block;
    this.wyst = block.wyst;
    const read = loadingData(block.node)?.text;
    // A text read with its node is the container's; without one the container may have to be made.
    if (typeof read === "string" && !container) this.text = read;
    else {
      this.#container = container ?? textOfNode(block.node);
      this.refresh();
    }
  }

  get container(): LoroText {
    return (this.#container ??= textOfNode(this.block.node));
  }

  /** The container changed in a commit or an import (the editor routes its events here). */
  changed(by: string): void {
    this.refresh();
    // The engine places the caret after its own edits; changes from elsewhere keep it in place.
    if (by !== "local") this.wyst.noteTextChange(this.block);
  }

  /** Re-reads the container; called on its changes and after local edits made before a commit. */
  refresh(): void {
    const text = this.container.toString();
    if (text !== this.text) this.text = text;
    if (this.#runs === undefined) return;
    const runs = this.#readRuns();
    if (sameRuns(runs, this.#runs)) return;
    this.#runs = runs;
    this.#runsChanged++;
  }

  get delta(): readonly Run[] {
    void this.#runsChanged;
    return (this.#runs ??= this.#readRuns());
  }

  #readRuns(): readonly Run[] {
    return normalizeRuns(this.container.toDelta() as Run[]);
  }

  get length(): number {
    return this.container.length;
  }

  /** The element that draws the text: the block's own (a container with a title draws it apart). */
  get element(): HTMLElement | undefined {
    return this.block.element;
  }

  /** The block's own selection in text offsets, while the block is selected. */
  get selection(): BlockSelection | undefined {
    const element = this.element;
    if (!this.block.selected || !element) return undefined;
    return selectionWithin(element, this.wyst.selection, this.text.length, (node, offset) =>
      this.modelOffset(node, offset),
    );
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
    if (name === "link" && checkAddress(value, "link") === undefined) {
      this.wyst.warn("applyMark: refused unsafe link href", value);
      return;
    }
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

  /** Splits the block by its split rule (the `onSplit` answer), inside the caller's transaction. */
  split(options: SplitOptions = {}, selection = this.selection): unknown {
    const offset = options.index ?? options.offset ?? options.from;
    const from = options.from ?? offset ?? selection?.from ?? 0;
    const to =
      options.to ??
      (options.length !== undefined ? from + options.length : undefined) ??
      offset ??
      selection?.to ??
      from;
    const record: SplitRecord = { offset: from, delta: this.runsBetween(from, to) };
    return this.block.ascend("onSplit", record);
  }

  // ---- DOM positions

  getDOMPoint(offset: number, root: Element | undefined = this.element): DOMPoint | undefined {
    return root ? domPointAt(root, offset) : undefined;
  }

  calculateOffset(node: Node, offset: number, root: Element | undefined = this.element): number {
    return root ? offsetOf(root, node, offset) : 0;
  }

  /** `calculateOffset` clamped to the text, except while composing. */
  modelOffset(node: Node, offset: number): number {
    const value = this.calculateOffset(node, offset);
    return this.wyst.composing ? value : Math.min(value, this.text.length);
  }

  // ---- input

  /** Hands the input to the editing command its type names (text-input.ts). */
  handleBeforeInput(event: InputEvent, selection = this.selection): boolean {
    return handleTextInput(this, event, selection);
  }

  /** Marks a typed run with the stored marks, then settles its edges; a block without marks takes none. */
  markTypedRun(offset: number, length: number): void {
    const stored = this.wyst.storedMarks;
    if (stored && length > 0 && this.block.marksEnabled !== false) {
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
    const changes = settleMarkEdges(
      delta,
      0,
      offset,
      offset + length,
      this.container.length,
      Object.keys(stored ?? {}),
    );
    for (const change of changes) {
      const range = { start: change.start, end: change.end };
      if (change.value === undefined) this.container.unmark(range, change.name);
      else this.container.mark(range, change.name, change.value);
    }
    this.refresh();
  }

  /** Deletes a non-collapsed selection; answers where the text now continues. */
  deleteSelected(selection: BlockSelection): number {
    if (selection.from < selection.to) this.container.delete(selection.from, selection.to - selection.from);
    this.refresh();
    return selection.from;
  }

  /** The marks of the run holding the offset. */
  attributesAt(offset: number): Attributes {
    let at = 0;
    for (const run of this.delta) {
      const end = at + runLength(run);
      if (offset < end) return run.attributes ?? {};
      at = end;
    }
    return {};
  }

  /** Applies every truthy mark of the record over the range. */
  applyMarks(marks: Attributes, range: { from: number; to: number }): void {
    for (const [name, value] of Object.entries(marks)) {
      if (isTruthy(value)) this.container.mark({ start: range.from, end: range.to }, name, value);
    }
    this.refresh();
  }

  /** Exchanges the text from `left` to `middle` with the text from `middle` to `right`, each keeping its marks. */
  exchange(left: number, middle: number, right: number): void {
    const first = this.text.slice(left, middle);
    const second = this.text.slice(middle, right);
    const firstMarks = this.attributesAt(left);
    const secondMarks = this.attributesAt(middle);
    this.container.delete(left, right - left);
    this.container.applyDelta([
      ...(left > 0 ? [{ retain: left }] : []),
      markedInsert(second, secondMarks),
      markedInsert(first, firstMarks),
    ]);
    this.refresh();
  }

  /** The event's first target range in text offsets, when both its ends lie in the block. */
  targetSpan(event: InputEvent): { from: number; to: number } | undefined {
    const range = event.getTargetRanges?.()[0];
    const element = this.element;
    if (!range || !element || !element.contains(range.startContainer) || !element.contains(range.endContainer))
      return undefined;
    return {
      from: this.calculateOffset(range.startContainer, range.startOffset),
      to: this.calculateOffset(range.endContainer, range.endOffset),
    };
  }

  // ---- composition

  snapshotForComposition(): void {
    const element = this.element;
    if (element) this.#composition = takeCompositionSnapshot(element, this.text);
  }

  /** Undoes what the input method wrote into the DOM when the text did not change. */
  restoreAfterComposition(): void {
    const snapshot = this.#composition;
    this.#composition = undefined;
    if (snapshot && this.container.toString() === snapshot.text) restoreCompositionSnapshot(snapshot);
  }
}

function markedInsert(text: string, marks: Attributes): Delta<string> {
  const attributes = Object.fromEntries(Object.entries(marks).filter(([, value]) => isTruthy(value)));
  return (Object.keys(attributes).length > 0 ? { insert: text, attributes } : { insert: text }) as Delta<string>;
}

function clamp(value: number, max: number): number {
  return Math.max(0, Math.min(value, max));
}

function sameRuns(a: readonly Run[], b: readonly Run[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (run, i) => run.insert === b[i]!.insert && JSON.stringify(run.attributes) === JSON.stringify(b[i]!.attributes),
    )
  );
}

/**
 * Hands each event on a block's text container to the block's text behaviour, through one
 * subscription of the document: one per text would cost a long book thousands of calls into the
 * CRDT at opening. Made before the editor's other subscriptions, so the texts are current when
 * they run. Answers the unsubscribe.
 */
export function followTexts(wyst: Wyst): () => void {
  /** Text container to the node holding it, learnt from the events' paths (costly to read). */
  const holders = new Map<ContainerID, BlockId>();
  return wyst.doc.subscribe((batch) => {
    const told = new Set<TextBehavior>();
    for (const event of batch.events) {
      if (!event.target.endsWith(":Text")) continue;
      let id = holders.get(event.target);
      if (id === undefined) {
        const [tree, node, key] = event.path;
        if (event.path.length !== 3 || tree !== "blocks" || key !== "text") continue;
        holders.set(event.target, (id = node as BlockId));
      }
      const text = wyst.blocks.get(id)?.behaviors.get("text");
      if (text instanceof TextBehavior && !told.has(text)) {
        told.add(text);
        text.changed(batch.by);
      }
    }
  });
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
  static override content: ContentRule = "text";

  readonly behavior: TextBehavior;

  constructor(wyst: Wyst, node: LoroTreeNode, container?: LoroText) {
    super(wyst, node);
    this.behavior = new TextBehavior(this, container);
    this.behaviors.set("text", this.behavior);
  }

  /** A new node with the type, the props, an empty text and then the given text and runs. */
  static override create(
    wyst: Wyst,
    type: string,
    props: TextProps = {},
    parentId?: BlockId,
    index?: number,
  ): EditorBlock {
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

  /** Every form from the text; the fragment item carries the type's own props. */
  override formSerializer(format: string): BlockSerializer | undefined {
    if (format === CLIPBOARD_FORMAT)
      return (_, range) => this.toClipboardBlock({ ...(range as ItemRange | undefined), props: this.ownProps() });
    return defaultForms[format];
  }

  /** One record per text run: `text` and the run's marks. */
  toJSON(): Record<string, unknown>[] {
    return this.delta
      .filter((run) => typeof run.insert === "string")
      .map((run) => ({ text: run.insert, ...(run.attributes ?? {}) }));
  }

  /** The fragment item of the block (or of part of its text). */
  toClipboardBlock(options: Partial<ItemRange> & { props?: Props } = {}): FragmentItem {
    const { from = 0, to = this.text.length, partial = false, props = {} } = options;
    const item: FragmentItem = { type: this.type, partial, delta: this.behavior.runsBetween(from, to) };
    if (Object.keys(props).length > 0) item.props = props;
    return item;
  }
}
