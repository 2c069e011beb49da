// The editor's selection: a reactive mirror of the DOM selection mapped to blocks.
import type { EditorBlock } from "./block.svelte";
import type { Wyst } from "./wyst.svelte";

export type NodeKind = "mine" | "foreign" | "none";

function elementOf(node: Node): Element | null {
  return node.nodeType === 1 ? (node as Element) : node.parentElement;
}

export class EditorSelection {
  readonly #wyst: Wyst;
  root = $state<HTMLElement | undefined>(undefined);
  connected = $state(false);
  placements = $state(0);
  anchorNode = $state<Node | null>(null);
  anchorOffset = $state(0);
  focusNode = $state<Node | null>(null);
  focusOffset = $state(0);
  isCollapsed = $state(true);
  rangeCount = $state(0);
  readonly anchorBlock = $derived(this.anchorNode ? this.blockAt(this.anchorNode) : undefined);
  readonly focusBlock = $derived(this.focusNode ? this.blockAt(this.focusNode) : undefined);
  #repairTimer: ReturnType<typeof setTimeout> | undefined;
  #detachDocument: (() => void) | undefined;

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
  }

  attachRoot(element: HTMLElement): () => void {
    this.#detachDocument?.();
    this.root = element;
    this.connected = true;
    const document = element.ownerDocument;
    const onChange = () => this.sync();
    document.addEventListener("selectionchange", onChange);
    this.#detachDocument = () => document.removeEventListener("selectionchange", onChange);
    this.refresh();
    return () => {
      if (this.root !== element) return;
      this.#detachDocument?.();
      this.#detachDocument = undefined;
      this.root = undefined;
      this.connected = false;
      this.#clear();
    };
  }

  /** "mine" under this root, "foreign" under another editor's root, else "none". */
  kindOf(node: Node | null | undefined): NodeKind {
    const root = node ? elementOf(node)?.closest("[data-wyst-root]") : null;
    if (!root) return "none";
    return root === this.root ? "mine" : "foreign";
  }

  owns(node: Node | null | undefined): boolean {
    return this.kindOf(node) === "mine";
  }

  closestOwn(node: Node, selector: string): Element | undefined {
    const found = elementOf(node)?.closest(selector);
    return found && this.root?.contains(found) ? found : undefined;
  }

  /** The block whose element holds the node, inside this editor. */
  blockAt(node: Node): EditorBlock | undefined {
    const start = node.nodeType === 1 ? (node as Element) : node.parentElement;
    const element = start ? this.closestOwn(start, "[data-block-id]") : undefined;
    const id = element?.getAttribute("data-block-id");
    return id ? this.#wyst.blocks.get(id as EditorBlock["id"]) : undefined;
  }

  /** The DOM selection, when the document has one. */
  domSelection(): Selection | null {
    return this.root?.ownerDocument.getSelection() ?? null;
  }

  /** Refreshes the mirror when the DOM selection differs from it; answers whether it did. */
  sync(): boolean {
    const selection = this.domSelection();
    const same =
      (selection?.anchorNode ?? null) === this.anchorNode &&
      (selection?.anchorOffset ?? 0) === this.anchorOffset &&
      (selection?.focusNode ?? null) === this.focusNode &&
      (selection?.focusOffset ?? 0) === this.focusOffset &&
      (selection?.rangeCount ?? 0) === this.rangeCount;
    if (same) return false;
    this.refresh();
    return true;
  }

  refresh(): void {
    const selection = this.domSelection();
    if (!selection || selection.rangeCount === 0 || !this.#reflects(selection)) {
      this.#clear();
      return;
    }
    this.anchorNode = selection.anchorNode;
    this.anchorOffset = selection.anchorOffset;
    this.focusNode = selection.focusNode;
    this.focusOffset = selection.focusOffset;
    this.isCollapsed = selection.isCollapsed;
    this.rangeCount = selection.rangeCount;
  }

  #reflects(selection: Selection): boolean {
    return this.owns(selection.anchorNode) || this.owns(selection.focusNode);
  }

  #clear(): void {
    this.anchorNode = null;
    this.anchorOffset = 0;
    this.focusNode = null;
    this.focusOffset = 0;
    this.isCollapsed = true;
    this.rangeCount = 0;
  }

  /** Sets the DOM selection, counts a placement and captures it for undo. */
  setBaseAndExtent(anchorNode: Node, anchorOffset: number, focusNode: Node, focusOffset: number): boolean {
    const selection = this.domSelection();
    if (!selection) return false;
    try {
      selection.setBaseAndExtent(anchorNode, anchorOffset, focusNode, focusOffset);
    } catch (error) {
      console.error("Erreur lors de la définition de la base et extension:", error);
      return false;
    }
    this.placements++;
    this.refresh();
    this.#wyst.captureUndoSelection("settle");
    return true;
  }

  /** A caret at the block's DOM point for the offset, when the block is shown. */
  setCursor(block: EditorBlock, offset: number): boolean {
    if (!block.element) return false;
    const point = block.getDOMPoint(offset);
    return point ? this.setBaseAndExtent(point.node, point.offset, point.node, point.offset) : false;
  }

  /** Corrects DOM positions the engine cannot edit at; answers whether it moved the selection. */
  normalize(): boolean {
    return false;
  }

  /** Schedules the repair of a selection left in removed blocks (one timer at a time). */
  scheduleRepair(): void {
    if (this.#repairTimer !== undefined) return;
    this.#repairTimer = setTimeout(() => {
      this.#repairTimer = undefined;
      this.repairAfterRemoval();
    }, 0);
  }

  repairAfterRemoval(): void {
    this.sync();
  }

  destroy(): void {
    clearTimeout(this.#repairTimer);
    this.#repairTimer = undefined;
    this.#detachDocument?.();
    this.#detachDocument = undefined;
    this.root = undefined;
    this.connected = false;
    this.#clear();
  }
}
