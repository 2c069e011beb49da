// Small block types and a plain DOM renderer, standing in for the real text blocks and views.
import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";
import {
  ContainerBlock,
  EditorBlock,
  extension,
  Wyst,
  type BlockId,
  type BlockSelection,
  type DOMPoint,
  type Extension,
  type Props,
  type TextBehaviorLike,
  type WystOptions,
} from "../../src/wyst";

class PlainText implements TextBehaviorLike {
  readonly #block: EditorBlock;
  constructor(block: EditorBlock) {
    this.#block = block;
  }
  get container(): LoroText {
    return this.#block.node.data.get("text") as LoroText;
  }
  get text(): string {
    return this.container?.toString() ?? "";
  }
  get selection(): BlockSelection | undefined {
    const element = this.#block.element;
    const selection = element?.ownerDocument.getSelection();
    if (!element || !selection?.anchorNode || !element.contains(selection.anchorNode)) return undefined;
    const from = this.calculateOffset(selection.anchorNode, selection.anchorOffset, element);
    const to = selection.focusNode ? this.calculateOffset(selection.focusNode, selection.focusOffset, element) : from;
    return { from: Math.min(from, to), to: Math.max(from, to), isCollapsed: from === to };
  }
  calculateOffset(node: Node, offset: number, root = this.#block.element): number {
    if (!root) return 0;
    const range = root.ownerDocument.createRange();
    range.setStart(root, 0);
    range.setEnd(node, offset);
    return range.toString().length;
  }
  getDOMPoint(offset: number, root = this.#block.element): DOMPoint | undefined {
    const node = root?.firstChild;
    return node ? { node, offset: Math.min(offset, node.textContent?.length ?? 0) } : undefined;
  }
}

function createWithText(
  Class: typeof EditorBlock,
  wyst: Wyst,
  type: string,
  props: Props,
  parentId?: BlockId,
  index?: number,
) {
  const node = wyst.tree.createNode(parentId, index);
  node.data.set("type", type);
  const { text = "", ...rest } = props as Props & { text?: string };
  for (const [key, value] of Object.entries(rest)) node.data.set(key, value as never);
  node.data.setContainer("text", new LoroText()).insert(0, String(text));
  return Class.load(wyst, node);
}

export class Paragraph extends EditorBlock {
  static override placeholder = "Start writing...";
  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behaviors.set("text", new PlainText(this));
    this.serializers.set("json", (block) => ({
      id: block.id,
      type: block.type,
      content: [{ text: block.textBehavior!.text }],
    }));
    this.serializers.set("markdown", (block) => block.textBehavior!.text);
  }
  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number) {
    return createWithText(Paragraph, wyst, type, props, parentId, index);
  }
  override getDOMPoint(offset: number): DOMPoint | undefined {
    return this.textBehavior!.getDOMPoint(offset);
  }
}

export class List extends ContainerBlock {
  static override textSeparator = "\n";
}

export class ListItem extends Paragraph {
  override requiredParent = { type: "list", props: () => ({ listType: "bullet" }) };
  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number) {
    return createWithText(ListItem, wyst, type, props, parentId, index);
  }
}

export class Toggle extends ContainerBlock {
  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.hidesChildren = node.data.get("collapsed") === true;
  }
}

export const blockExtensions: Extension[] = [
  extension("paragraph", { block: Paragraph, defaultBlock: true }),
  extension("list", { block: List }),
  extension("list-item", { block: ListItem }),
  extension("toggle", { block: Toggle }),
];

export function makeWyst(options: WystOptions = {}): Wyst {
  return new Wyst({ extensions: blockExtensions, ...options });
}

/** Adds a paragraph with the text at the end of the roots (or under a parent), uncommitted. */
export function addParagraph(wyst: Wyst, text: string, parentId?: BlockId): EditorBlock {
  return wyst.insertPending("paragraph", { text }, parentId);
}

export function textsOf(blocks: readonly EditorBlock[]): string[] {
  return blocks.map((block) => block.textBehavior?.text ?? `<${block.type}>`);
}

/** The mirrored tree as nested [type or text, children] for compact comparisons. */
export function outline(blocks: readonly EditorBlock[]): unknown[] {
  return blocks.map((block) => {
    const label = block.textBehavior?.text ?? block.type;
    return block instanceof ContainerBlock ? [label, outline(block.children)] : label;
  });
}

/**
 * Shows the engine's blocks in a root element: one element per block carrying `data-block-id`,
 * a text node for text blocks; refreshed after every change of the document.
 */
export function mount(wyst: Wyst): HTMLElement {
  const root = document.createElement("div");
  root.setAttribute("data-wyst-root", "");
  root.contentEditable = "true";
  document.body.append(root);
  const draw = (parent: HTMLElement, blocks: readonly EditorBlock[]) => {
    parent.replaceChildren();
    for (const block of blocks) {
      const element = block.element ?? document.createElement("div");
      element.setAttribute("data-block-id", block.id);
      const text = block.textBehavior?.text;
      if (text !== undefined) {
        const node = element.firstChild?.nodeType === 3 ? (element.firstChild as Text) : document.createTextNode("");
        if (node.data !== text) node.data = text;
        element.replaceChildren(node);
      }
      if (block instanceof ContainerBlock) draw(element, block.children);
      block.element = element;
      parent.append(element);
    }
  };
  const redraw = () => draw(root, wyst.children);
  redraw();
  wyst.track(wyst.doc.subscribe(redraw));
  wyst.track(wyst.selection.attachRoot(root));
  wyst.track(() => root.remove());
  return root;
}

/** Puts the DOM caret (or a range) in text blocks, as the writer's click would. */
export function select(wyst: Wyst, anchor: [EditorBlock, number], focus: [EditorBlock, number] = anchor): void {
  const from = anchor[0].getDOMPoint(anchor[1])!;
  const to = focus[0].getDOMPoint(focus[1])!;
  document.getSelection()!.setBaseAndExtent(from.node, from.offset, to.node, to.offset);
  wyst.selection.refresh();
  wyst.captureUndoSelection("user");
}

/** The DOM selection as [block text, offset] pairs. */
export function caretOf(wyst: Wyst): { anchor: [string, number]; focus: [string, number] } | undefined {
  const selection = document.getSelection();
  if (!selection?.anchorNode || !selection.focusNode) return undefined;
  const at = (node: Node, offset: number): [string, number] => {
    const block = wyst.selection.blockAt(node)!;
    return [block.textBehavior!.text, block.textBehavior!.calculateOffset(node, offset, block.element)];
  };
  return {
    anchor: at(selection.anchorNode, selection.anchorOffset),
    focus: at(selection.focusNode, selection.focusOffset),
  };
}

/** Lets pending UI ticks, restores and redraws run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

/** Another computer holding a copy of the engine's document. */
export function peerOf(wyst: Wyst, peer: number): LoroDoc {
  const doc = new LoroDoc();
  doc.setPeerId(peer);
  doc.import(wyst.doc.export({ mode: "snapshot" }));
  return doc;
}

/** The text container of a block as another computer's document holds it. */
export function peerText(doc: LoroDoc, block: EditorBlock): LoroText {
  return doc.getTree("blocks").getNodeByID(block.id)!.data.get("text") as LoroText;
}

/** Sends another computer's changes to the engine. */
export function send(from: LoroDoc, to: Wyst): void {
  to.importRemote(from.export({ mode: "update", from: to.doc.oplogVersion() }));
}
