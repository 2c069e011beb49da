// The list and list-item blocks: a list is a container of items with a kind (bulleted, numbered
// or to-do); an item has its own line of text and may hold nested lists as its children.
import { LoroText, type LoroTreeNode } from "loro-crdt";
import {
  ContainerBlock,
  EditorBlock,
  resolveAmong,
  type ContentRule,
  type ItemWriterOptions,
  type Props,
  type RequiredParent,
} from "../../block.svelte";
import { CLIPBOARD_FORMAT, type FragmentItem, type SplitRecord } from "../../extension";
import type { BlockId } from "../../ids";
import { TextBehavior, type TextProps } from "../../text.svelte";
import type { Wyst } from "../../wyst.svelte";
import {
  itemFromHtml,
  listFromHtml,
  listHtmlSiblings,
  LIST_HTML_RULES,
  ITEM_HTML_RULES,
  itemHtml,
  listHtml,
} from "./html";
import { pasteIntoItem } from "./paste";
import { TitledContainer } from "../titled";
import { retypeItem, splitItem } from "./structure";
import { LIST, LIST_ITEM, listKind, listProps, validStart, type ListKind } from "./kinds";
import {
  itemAloneMarkdown,
  listFromMarkdown,
  listMarkdown,
  LIST_MARKDOWN_RULE,
  runBefore,
  type SiblingShape,
} from "./markdown";

/** The list's kind and start, mirrored from its node data. */
export class ListBehavior {
  listType = $state<ListKind>("bullet");
  start = $state<number | undefined>(undefined);

  read(node: LoroTreeNode): void {
    const listType = listKind(node.data.get("listType"));
    const start = validStart(listType, node.data.get("start"));
    if (listType !== this.listType) this.listType = listType;
    if (start !== this.start) this.start = start;
  }
}

export class ListBlock extends ContainerBlock {
  static override content: ContentRule = "block+";
  // In plain text a list is one line per item, nested items included.
  static override textSeparator = "\n";
  static override markdownRules = [LIST_MARKDOWN_RULE];
  static override fromMarkdown = listFromMarkdown;
  static override htmlRules = LIST_HTML_RULES;
  static override fromHTML = listFromHtml;
  static override htmlSiblings = listHtmlSiblings;
  static override toMarkdown = (item: FragmentItem, options: ItemWriterOptions) =>
    listMarkdown(item, 0, options.siblingsBefore ?? (options.before ? [options.before] : []));
  static override toHtml = (item: FragmentItem) => listHtml(item);

  readonly list = new ListBehavior();

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.list.read(node);
    this.behaviors.set("list", this.list);
    wyst.track(node.data.subscribe(() => this.list.read(node)));
    this.serializers.set("markdown", (block) =>
      listMarkdown(block.serialize(CLIPBOARD_FORMAT) as FragmentItem, 0, (block as ListBlock).siblingsBefore),
    );
  }

  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    const { listType, start } = listProps(props.listType, props.start);
    node.data.set("listType", listType);
    if (start !== undefined) node.data.set("start", start);
    return EditorBlock.load(wyst, node);
  }

  get listType(): ListKind {
    return this.list.listType;
  }

  get start(): number | undefined {
    return this.list.start;
  }

  /** Whether the list stands outside every other block. */
  get root(): boolean {
    return !this.parent;
  }

  override ownProps(): Props {
    return listProps(this.listType, this.start);
  }

  /** The props of the list copied from its i-th item on: an ordered list's numbering goes on. */
  override clipboardPropsFrom(index: number): Props {
    if (this.listType !== "ordered") return this.clipboardProps();
    return listProps("ordered", (this.start ?? 1) + index);
  }

  /** The blocks before this one among its siblings, as the Markdown writer tells adjacent lists apart. */
  get siblingsBefore(): SiblingShape[] {
    return this.siblings.slice(0, this.index).map((block) => ({
      type: block.type,
      props: block instanceof ListBlock ? { listType: block.listType } : {},
    }));
  }

  get items(): ListItem[] {
    return this.children.filter((child): child is ListItem => child instanceof ListItem);
  }

  /** Enter in one of the list's items. */
  onSplit(split: SplitRecord, options: { from?: EditorBlock } = {}): unknown {
    return options.from instanceof ListItem ? splitItem(this.wyst, this, options.from, split) : undefined;
  }

  /** Takes in the items of another list of the same kind, at the end. */
  override absorbs(other: EditorBlock): boolean {
    const list = other.behaviors.get("list");
    if (!(list instanceof ListBehavior)) {
      this.wyst.warn("Cannot merge: target block is not a list.");
      return false;
    }
    if (!(other instanceof ContainerBlock)) {
      this.wyst.warn("Cannot merge: target block is not a mega block.");
      return false;
    }
    if (list.listType !== this.listType) {
      this.wyst.warn("Cannot merge lists of different types.");
      return false;
    }
    this.adoptChildren(other.node.children() ?? []);
    return true;
  }
}

/** The item's line: edited as every text, drawn in the item's content element. */
class ItemText extends TextBehavior {
  override get element(): HTMLElement | undefined {
    return (this.block as ListItem).contentElement;
  }
}

export class ListItem extends TitledContainer {
  static override content: ContentRule = "text block*";
  static override textSeparator = "\n";
  static override htmlRules = ITEM_HTML_RULES;
  static override fromHTML = itemFromHtml;
  static override toMarkdown = (item: FragmentItem) =>
    itemAloneMarkdown(item, { kind: "bullet", number: 1, run: 0, indent: 0 });
  static override toHtml = (item: FragmentItem) => itemHtml(item);

  readonly behavior: ItemText;
  contentElement = $state<HTMLElement | undefined>(undefined);
  checked = $state<boolean | undefined>(undefined);

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behavior = new ItemText(this);
    this.behaviors.set("text", this.behavior);
    this.requiredParent = ITEM_PARENT;
    this.checked = checkedOf(node);
    wyst.track(
      node.data.subscribe(() => {
        const checked = checkedOf(node);
        if (checked !== this.checked) this.checked = checked;
      }),
    );
    this.serializers.set("json", (block) => (block as ListItem).toJson());
    this.serializers.set(CLIPBOARD_FORMAT, (block) => (block as ListItem).toFragmentItem());
    this.serializers.set("markdown", (block) => (block as ListItem).aloneMarkdown());
  }

  /** A new item node: its type, an empty text that then takes the given text and runs, and `checked` when given. */
  static override create(
    wyst: Wyst,
    type: string,
    props: TextProps = {},
    parentId?: BlockId,
    index?: number,
  ): EditorBlock {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    const container = node.data.setContainer("text", new LoroText());
    if (props.text) container.insert(0, props.text);
    if (props.delta && props.delta.length > 0) container.applyDelta(props.delta);
    if (typeof props.checked === "boolean") node.data.set("checked", props.checked);
    return EditorBlock.load(wyst, node);
  }

  get list(): ListBlock | undefined {
    return this.parent instanceof ListBlock ? this.parent : undefined;
  }

  get isTodo(): boolean {
    return this.list?.listType === "todo";
  }

  override get positions(): number {
    return this.behavior.positions + super.positions;
  }

  get sublists(): ListBlock[] {
    return this.children.filter((child): child is ListBlock => child instanceof ListBlock);
  }

  get sublist(): ListBlock | undefined {
    return this.sublists[0];
  }

  override ownProps(): Props {
    return this.isTodo ? { checked: this.checked === true } : {};
  }

  override resolveOffset(offset: number): { block: EditorBlock; offset: number } | undefined {
    const own = this.behavior.positions;
    if (offset < own) return { block: this, offset: Math.min(offset, this.text.length) };
    const rest = offset - own;
    if (rest < super.positions) return resolveAmong(this.children, rest);
    return { block: this, offset: this.text.length };
  }

  /** The last sub-list when it has that kind, else a new one of that kind at the end of the children. */
  getOrCreateSublist(kind: ListKind = this.list?.listType ?? "bullet"): EditorBlock {
    const last = this.children[this.children.length - 1];
    if (last instanceof ListBlock && last.listType === kind) return last;
    return this.wyst.insertPending(LIST, { listType: kind }, this.id, this.node.children()?.length ?? 0);
  }

  setChecked(value: boolean): Promise<void> {
    this.checked = value;
    return this.writeData(() => this.node.data.set("checked", value));
  }

  toggleChecked(): Promise<void> | undefined {
    if (this.wyst.readonly) return undefined;
    return this.setChecked(!this.checked);
  }

  // ---- text editing: the item's line is a text block's

  /** Input in the item's line is the text's; a selection over several of its blocks is the container's. */
  override beforeinput(event: InputEvent): unknown {
    const selection = this.behavior.selection;
    if (selection && this.contentElement?.contains(this.wyst.selection.anchorNode ?? null)) {
      return this.behavior.handleBeforeInput(event, selection);
    }
    return super.beforeinput(event);
  }

  /** An item given another type leaves its lists (every level of them). */
  override retype(type: string, props: Props = {}): void {
    if (type === LIST_ITEM) super.retype(type, props);
    else retypeItem(this.wyst, this.node, type, props);
  }

  override acceptPaste(items: unknown, options: { offset?: number }): unknown {
    return Array.isArray(items)
      ? pasteIntoItem(this, items as FragmentItem[], options.offset ?? this.selection?.from ?? this.text.length)
      : undefined;
  }

  // ---- forms

  toJson(): Record<string, unknown> {
    const record: Record<string, unknown> = {
      id: this.id,
      type: this.type,
      content: this.titleJson(),
    };
    if (this.isTodo) record.props = this.ownProps();
    const children = this.children.map((child) => child.serialize("json")).filter((value) => value !== undefined);
    if (children.length > 0) record.children = children;
    return record;
  }

  toFragmentItem(): FragmentItem {
    const item: FragmentItem = {
      type: this.type,
      partial: false,
      delta: this.behavior.runsBetween(0, this.text.length),
      props: this.ownProps(),
    };
    const sublists = this.sublists.map((list) => list.serialize(CLIPBOARD_FORMAT) as FragmentItem);
    if (sublists.length > 0) item.children = sublists;
    return item;
  }

  /** The item alone: indented by the marker widths of its ancestor items, numbered as in its list. */
  aloneMarkdown(): string {
    let indent = 0;
    for (let at = this.list?.parent; at instanceof ListItem; at = at.list?.parent) indent += at.markerWidth;
    const list = this.list;
    const kind = list?.listType ?? "bullet";
    return itemAloneMarkdown(this.toFragmentItem(), {
      kind,
      number: (list?.start ?? 1) + this.index,
      run: list ? runBefore(kind, list.siblingsBefore) : 0,
      indent,
    });
  }

  /** The width of this item's marker in its list. */
  get markerWidth(): number {
    const list = this.list;
    return list?.listType === "ordered" ? String((list.start ?? 1) + this.index).length + 2 : 2;
  }
}

/** An item outside a list is wrapped into one of its old list's kind, else a bulleted one. */
const ITEM_PARENT: RequiredParent = {
  type: LIST,
  props: (block) => ({ listType: block.parent instanceof ListBlock ? block.parent.listType : "bullet" }),
};

function checkedOf(node: LoroTreeNode): boolean | undefined {
  const value = node.data.get("checked");
  return typeof value === "boolean" ? value : undefined;
}
