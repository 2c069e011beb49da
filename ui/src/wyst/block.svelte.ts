// Block objects: one per live node of the `blocks` tree, mirroring it for the user interface.
import type { LoroText, LoroTreeNode } from "loro-crdt";
import { containerItems, type ClipboardAnswer, type ClipboardRange } from "./clipboard-items";
import type { FragmentItem, HookName } from "./extension";
import type { BlockId } from "./ids";
import type { NodeData } from "./nodeData";
import { defaultForms } from "./forms";
import type { Wyst } from "./wyst.svelte";

export type Props = Record<string, unknown>;
export type BlockPredicate = (block: EditorBlock) => boolean;

/** A DOM position: a node and an offset inside it. */
export interface DOMPoint {
  node: Node;
  offset: number;
}

/** A block's own selection, in its text offsets. */
export interface BlockSelection {
  from: number;
  to: number;
  isCollapsed?: boolean;
  direction?: string;
}

/**
 * What the engine needs of the behaviour kept under the key `text` by blocks that hold
 * editable text; the text blocks provide the full behaviour.
 */
export interface TextBehaviorLike {
  readonly container: LoroText;
  readonly text: string;
  readonly selection?: BlockSelection;
  /** The text offset of a DOM point inside the block's element. */
  calculateOffset(node: Node, offset: number, root?: Element): number;
  /** The DOM point of a text offset; none while the block is not shown. */
  getDOMPoint(offset: number, root?: Element): DOMPoint | undefined;
}

export type BlockSerializer = (block: EditorBlock, options?: unknown) => unknown;

/**
 * What a block holds: its own text, child blocks, or both (a title and a body). "block+" never
 * stays empty: Backspace at the start of its first child lifts that child out rather than
 * merging it away.
 */
export type ContentRule = "none" | "text" | "block*" | "block+" | "text block*";

/** A block-level Markdown rule, run by the Markdown reader. */
export interface MarkdownRule {
  priority?: number;
  detect: RegExp | ((line: string, lines: readonly string[], index: number, context: ReaderContext) => boolean);
  consume?: (lines: readonly string[], index: number, context: ReaderContext) => number;
  interruptsParagraph?: boolean | ((line: string) => boolean);
  table?: boolean;
  setext?: boolean;
}

/** An HTML rule: the elements a block type is read from. */
export interface HtmlRule {
  selector: string;
  props?: Props;
  priority?: number;
  filter?: (element: Element) => boolean;
  /** Media read out of the blocks they sit in (the paragraph around an image is cut around it). */
  embed?: boolean;
}

/** What a reader is given beside its input (the readers fill it in). */
export interface ReaderContext {
  joinLines?: boolean;
  softBreak?: string;
  [key: string]: unknown;
}

/** What a reader answers; the reader of the format turns it into fragment items. */
export type ReaderAnswer = FragmentItem | FragmentItem[] | undefined | object;

export interface ItemWriterOptions {
  before?: FragmentItem;
  after?: FragmentItem;
  /** Every item before this one among its siblings (a list's markers depend on the lists before it). */
  siblingsBefore?: readonly FragmentItem[];
  recurse?: (item: FragmentItem, options?: ItemWriterOptions) => string;
  recurseAll?: (items: readonly FragmentItem[], options?: ItemWriterOptions) => string;
}

/** {type, props}: the parent type a block must have; `props` answers the new parent's props. */
export interface RequiredParent {
  type: string;
  props?: (block: EditorBlock) => Props;
}

export interface SiblingSet {
  previous: EditorBlock | undefined;
  next: EditorBlock | undefined;
  previousNode: LoroTreeNode | undefined;
  nextNode: LoroTreeNode | undefined;
}

export interface FocusResult {
  start: DOMPoint | undefined;
  end: DOMPoint | undefined;
  options: { startOffset: number; endOffset: number };
}

export interface FocusOptions {
  start?: number;
  end?: number;
  offset?: number;
}

/**
 * The class of a block type, as registered by an extension: with its statics it is the type's
 * whole record (content rule, text separator, readers and item writers, placeholder).
 */
export interface BlockClass {
  new (wyst: Wyst, node: LoroTreeNode): EditorBlock;
  create(wyst: Wyst, type: string, props?: Props, parentId?: BlockId, index?: number): EditorBlock;
  readonly content: ContentRule;
  /** Joins the block's own text and its children's in the plain-text form. */
  readonly textSeparator: string;
  readonly placeholder: string | ((block: EditorBlock) => unknown) | undefined;
  readonly markdownRules: readonly MarkdownRule[];
  readonly fromMarkdown:
    ((lines: readonly string[], context: ReaderContext, rule: MarkdownRule) => ReaderAnswer) | undefined;
  readonly htmlRules: readonly HtmlRule[];
  readonly fromHTML:
    | ((element: Element, context?: ReaderContext, rule?: HtmlRule, siblings?: readonly Element[]) => ReaderAnswer)
    | undefined;
  readonly htmlSiblings: ((element: Element) => Element[]) | undefined;
  readonly toMarkdown: ((item: FragmentItem, options: ItemWriterOptions) => string) | undefined;
  readonly toHtml: ((item: FragmentItem, options: ItemWriterOptions) => string) | undefined;
  readonly prototype: EditorBlock;
}

/** The type written on a node, or "block" when it has none. */
export function typeOfNode(node: LoroTreeNode): string {
  return typeValue(node.data.get("type"));
}

const typeValue = (type: unknown): string => (typeof type === "string" ? type : "block");

/**
 * The node `EditorBlock.load` is building an object for, with the type it read off it and, when
 * the node was read whole, its data: the constructors take them rather than read the node again
 * (a long book has thousands of blocks, each read a call into the CRDT).
 */
let loading:
  | { readonly node: LoroTreeNode; readonly id: BlockId; readonly type: string; readonly data: NodeData | undefined }
  | undefined;

/** The data of the node whose object is being built, when it was read whole. */
export function loadingData(node: LoroTreeNode): NodeData | undefined {
  return loading?.node === node ? loading.data : undefined;
}

export class EditorBlock {
  static content: ContentRule = "none";
  static textSeparator = "\n\n";
  static htmlRules: readonly HtmlRule[] = [];
  static fromHTML: BlockClass["fromHTML"] = undefined;
  static htmlSiblings: BlockClass["htmlSiblings"] = undefined;
  static markdownRules: readonly MarkdownRule[] = [];
  static fromMarkdown: BlockClass["fromMarkdown"] = undefined;
  static toMarkdown: BlockClass["toMarkdown"] = undefined;

  /** This block as a container of blocks, when it is one: the engine's modules that the block
   * classes use themselves ask through this rather than `instanceof`, which would import the class. */
  asContainer(): ContainerBlock | undefined {
    return undefined;
  }
  static toHtml: BlockClass["toHtml"] = undefined;
  static placeholder: string | ((block: EditorBlock) => unknown) | undefined = undefined;

  /** Builds the object of the class registered for the node's `type` (the base class when none). */
  /** `data`, when given, is the node's data as read whole (see `readTree`); `id`, the node's id when already read. */
  static load(wyst: Wyst, node: LoroTreeNode, data?: NodeData, id: BlockId = node.id): EditorBlock {
    const type = data ? typeValue(data.type) : typeOfNode(node);
    const Class = wyst.registry.get(type) ?? EditorBlock;
    const outer = loading;
    loading = { node, id, type, data };
    let block: EditorBlock;
    try {
      block = new Class(wyst, node);
    } finally {
      loading = outer;
    }
    wyst.adopt(block);
    return block;
  }

  /** Creates a node under the parent (a root when none) at the index (the end when none). */
  static create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    for (const [key, value] of Object.entries(props)) node.data.set(key, value as never);
    return EditorBlock.load(wyst, node);
  }

  readonly wyst: Wyst;
  readonly node: LoroTreeNode;
  readonly id: BlockId;
  readonly type: string;
  readonly serializers = new Map<string, BlockSerializer>();
  readonly behaviors = new Map<string, unknown>();

  parent = $state<ContainerBlock | undefined>(undefined);
  index = $state(0);
  element = $state<HTMLElement | undefined>(undefined);
  selected = $state(false);
  isSelectionStart = $state(false);
  isSelectionEnd = $state(false);

  splitsOnEnter = true;
  transformsEnabled = true;
  marksEnabled = true;
  isolatesSelection = false;
  pastesAsPlainText = false;
  hidesChildren = false;
  requiredParent: RequiredParent | undefined = undefined;
  adoptsPastedTypes = false;

  constructor(wyst: Wyst, node: LoroTreeNode) {
    this.wyst = wyst;
    this.node = node;
    const loaded = loading?.node === node ? loading : undefined;
    this.id = loaded ? loaded.id : node.id;
    this.type = loaded ? loaded.type : typeOfNode(node);
  }

  get uid(): string | undefined {
    try {
      const uid = this.node.data.get("uid");
      return typeof uid === "string" && uid !== "" ? uid : undefined;
    } catch {
      return undefined;
    }
  }

  /** The text behaviour, when the block holds editable text. */
  get textBehavior(): TextBehaviorLike | undefined {
    return this.behaviors.get("text") as TextBehaviorLike | undefined;
  }

  get previous(): EditorBlock | undefined {
    return this.parent?.children[this.index - 1];
  }

  get next(): EditorBlock | undefined {
    return this.parent?.children[this.index + 1];
  }

  get parents(): EditorBlock[] {
    const parents: EditorBlock[] = [];
    for (let at = this.parent; at; at = at.parent) parents.push(at);
    return parents;
  }

  /** The block's record: its class and the statics on it. */
  get blockClass(): BlockClass {
    return this.constructor as BlockClass;
  }

  /** The type's own properties, written in the JSON (`props`) and the fragment item. */
  ownProps(): Props {
    return {};
  }

  get component(): unknown {
    return this.wyst.components.get(this.type);
  }

  get isIntermediate(): boolean {
    return this.selected && !this.isSelectionStart && !this.isSelectionEnd;
  }

  get selection(): BlockSelection | undefined {
    return undefined;
  }

  get positions(): number {
    return 0;
  }

  get wordCount(): number {
    return 0;
  }

  get placeholder(): string {
    const settings = this.wyst.placeholders;
    const text = this.textBehavior;
    if (!settings.enabled || !text || text.text !== "" || this.wyst.composingBlock === this) return "";
    if (settings.show === "focus") {
      const selection = this.wyst.selection;
      if (!selection.isCollapsed || selection.anchorBlock !== this) return "";
    }
    const Class = this.constructor as BlockClass;
    const entry = Object.hasOwn(settings.text, this.type) ? settings.text[this.type] : Class.placeholder;
    const value = typeof entry === "function" ? entry(this) : entry;
    return typeof value === "string" ? value : "";
  }

  /** The siblings this block's parent (or the root list) holds, in order. */
  protected get siblings(): readonly EditorBlock[] {
    return this.parent ? this.parent.children : this.wyst.children;
  }

  /** Visible children: none for a leaf or a block that hides them. */
  get visibleChildren(): readonly EditorBlock[] {
    return [];
  }

  findForward(predicate: BlockPredicate): EditorBlock | undefined {
    const inside = findFirst(this.visibleChildren, predicate);
    if (inside) return inside;
    for (let at: EditorBlock | undefined = this; at; at = at.parent) {
      const siblings = at.siblings;
      for (let i = at.index + 1; i < siblings.length; i++) {
        const sibling = siblings[i]!;
        if (predicate(sibling)) return sibling;
        const found = findFirst(sibling.visibleChildren, predicate);
        if (found) return found;
      }
    }
    return undefined;
  }

  findBackward(predicate: BlockPredicate): EditorBlock | undefined {
    for (let at: EditorBlock | undefined = this; at; at = at.parent) {
      const siblings = at.siblings;
      for (let i = at.index - 1; i >= 0; i--) {
        const sibling = siblings[i]!;
        const found = sibling.findLastDescendant(predicate);
        if (found) return found;
        if (predicate(sibling)) return sibling;
      }
      if (at.parent && predicate(at.parent)) return at.parent;
    }
    return undefined;
  }

  findLastDescendant(predicate: BlockPredicate): EditorBlock | undefined {
    const children = this.visibleChildren;
    for (let i = children.length - 1; i >= 0; i--) {
      const child = children[i]!;
      const found = child.findLastDescendant(predicate);
      if (found) return found;
      if (predicate(child)) return child;
    }
    return undefined;
  }

  getAdjacentSiblings(): SiblingSet {
    const siblings = this.siblings;
    const previous = siblings[this.index - 1];
    const next = siblings[this.index + 1];
    return { previous, next, previousNode: previous?.node, nextNode: next?.node };
  }

  resolveOffset(offset: number): { block: EditorBlock; offset: number } | undefined {
    return { block: this, offset };
  }

  transformTo(type: string, props: Props = {}): Promise<void> {
    return this.wyst.transact(() => this.retype(type, props));
  }

  retype(type: string, props: Props = {}): void {
    this.node.data.set("type", type);
    for (const [key, value] of Object.entries(props)) this.node.data.set(key, value as never);
  }

  destroy(): void {
    this.wyst.deleteNode(this.id);
  }

  insert(_index: number, _text: string): void {
    this.wyst.warn("Not implemented: insert text");
  }

  delete(_range?: unknown): void {
    this.wyst.warn("Not implemented: delete block");
  }

  split(_options?: unknown): unknown {
    this.wyst.warn("Not implemented: split block");
    return undefined;
  }

  getDOMPoint(_offset: number): DOMPoint | undefined {
    this.wyst.warn("getDOMPoint not implemented for block");
    return undefined;
  }

  absorbs(_other: EditorBlock): boolean {
    this.wyst.warn("Not implemented: check if block");
    return false;
  }

  mergeWith(other: EditorBlock): boolean {
    if (!this.absorbs(other)) return false;
    other.destroy();
    return true;
  }

  /** Merges `other` into this block ("from") or this block into `other` ("into"); answers the target. */
  consume(other: EditorBlock, direction: "from" | "into" = "from"): EditorBlock {
    const [target, source] = direction === "into" ? [other, this] : [this, other];
    const absorbed = target.absorbs(source);
    const children = source.node.children() ?? [];
    if (children.length > 0) {
      if (absorbed && target instanceof ContainerBlock) {
        target.adoptChildren(children);
      } else {
        moveAfter(this.wyst, target.node, children);
      }
    }
    if (!absorbed) moveAfter(this.wyst, target.node, [source.node]);
    return target;
  }

  acceptPaste(_items: unknown, _options: { offset?: number }): unknown {
    return undefined;
  }

  dragRange(): EditorBlock[] {
    return [this];
  }

  focus(options: FocusOptions = {}, measureOnly = false): FocusResult {
    const selection = this.selection;
    const startOffset = options.start ?? options.offset ?? selection?.from ?? 0;
    const endOffset = options.end ?? options.offset ?? selection?.to ?? 0;
    const start = this.getDOMPoint(startOffset);
    const end = this.getDOMPoint(endOffset);
    if (!measureOnly && start && end) {
      void this.wyst.afterTick(() =>
        this.wyst.selection.setBaseAndExtent(start.node, start.offset, end.node, end.offset),
      );
    }
    return { start, end, options: { startOffset, endOffset } };
  }

  /** Asks the ancestors (the parent's method, then the engine's hooks) to handle `name`. */
  ascend(name: string, argument?: unknown, options: Props = {}): unknown {
    const handler = this.parent ? (this.parent as unknown as Record<string, unknown>)[name] : undefined;
    if (typeof handler === "function") {
      const answer: unknown = handler.call(this.parent, argument, { ...options, from: this });
      if (answer) return answer;
    }
    const hookName = name as HookName;
    for (const hook of this.wyst.hooksByOwnerFirst(hookName, this.type)) {
      const answer = this.wyst.callHook(hookName, hook, [this, argument, options]);
      if (answer) return answer;
    }
    return false;
  }

  beforeinput(_event: InputEvent): unknown {
    return undefined;
  }

  keydown(_event: KeyboardEvent): unknown {
    return undefined;
  }

  /** Writes the block's own data (a prop the view changed) in one transaction. */
  protected writeData(change: () => void): Promise<void> {
    return this.wyst.transact(change);
  }

  /**
   * The serializer of a form when the block type sets none of its own: text and container
   * blocks write every form from their text and children, so that no kind drops content.
   */
  formSerializer(_format: string): BlockSerializer | undefined {
    return undefined;
  }

  serialize(format: string, options?: unknown): unknown {
    const serializer = this.serializers.get(format) ?? this.formSerializer(format);
    if (!serializer) {
      this.wyst.warn(`No serializer found for format "${format}" on block type "${this.type}"`);
      return undefined;
    }
    let value: unknown;
    try {
      value = serializer(this, options);
    } catch (error) {
      this.wyst.errors(error, `serializer "${format}" of block type "${this.type}"`);
      return undefined;
    }
    const uid = this.uid;
    if (format === "json" && this.wyst.stableIds && uid && isRecord(value)) return { ...value, uid };
    return value;
  }
}

export class ContainerBlock extends EditorBlock {
  static override content: ContentRule = "block+";

  children = $state.raw<EditorBlock[]>([]);

  override asContainer(): ContainerBlock {
    return this;
  }
  readonly #positions = $derived(this.children.reduce((sum, child) => sum + child.positions, 0));
  readonly #wordCount = $derived(this.children.reduce((sum, child) => sum + child.wordCount, 0));

  override get positions(): number {
    return this.#positions;
  }

  override get wordCount(): number {
    return this.#wordCount;
  }

  override get visibleChildren(): readonly EditorBlock[] {
    return this.hidesChildren ? [] : this.children;
  }

  /** Rebuilds `children` from the tree; `retyped` nodes get a new object when their type changed. */
  updateChildren(retyped?: ReadonlySet<string>): void {
    this.children = this.wyst.mirrorChildren(this, this.node.children() ?? [], retyped);
  }

  override resolveOffset(offset: number): { block: EditorBlock; offset: number } | undefined {
    return resolveAmong(this.children, offset);
  }

  /** Moves the blocks' nodes into this container, in order, from `index` (the end when none). */
  adoptChildren(blocks: readonly { id: BlockId }[], index?: number): void {
    let at = index ?? this.node.children()?.length ?? 0;
    for (const { id } of blocks) this.wyst.tree.move(id, this.id, at++);
  }

  /** Input over a selection that spans several of the container's blocks. */
  override beforeinput(event: InputEvent): unknown {
    return this.wyst.beforeinput(event);
  }

  clipboardProps(): Props {
    return this.ownProps();
  }

  override formSerializer(format: string): BlockSerializer | undefined {
    return defaultForms[format];
  }

  /** The props of a wrapper item whose children start at the child of that index. */
  clipboardPropsFrom(_index: number): Props {
    return this.clipboardProps();
  }

  /** The items for the part of a copied range that lies in this container. */
  serializeForClipboard(range: ClipboardRange): ClipboardAnswer {
    return containerItems(this, range);
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function findFirst(blocks: readonly EditorBlock[], predicate: BlockPredicate): EditorBlock | undefined {
  for (const block of blocks) {
    if (predicate(block)) return block;
    const found = findFirst(block.visibleChildren, predicate);
    if (found) return found;
  }
  return undefined;
}

/** Moves nodes, in order, to directly follow `target`. */
function moveAfter(wyst: Wyst, target: LoroTreeNode, nodes: readonly LoroTreeNode[]): void {
  let previous = target;
  for (const node of nodes) {
    wyst.tree.getNodeByID(node.id)?.moveAfter(previous);
    previous = node;
  }
}

/** Walks blocks subtracting their positions until the offset falls inside one. */
export function resolveAmong(
  blocks: readonly EditorBlock[],
  offset: number,
): { block: EditorBlock; offset: number } | undefined {
  let rest = offset;
  for (const block of blocks) {
    if (rest < block.positions) return block.resolveOffset(rest);
    rest -= block.positions;
  }
  const last = blocks[blocks.length - 1];
  if (!last) return undefined;
  return last.resolveOffset(Math.max(0, last.positions - 1));
}
