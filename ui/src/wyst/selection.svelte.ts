// The editor's selection: a reactive mirror of the DOM selection mapped to blocks. The engine
// keeps no selection of its own; it reads the DOM's, marks the selected blocks and corrects
// positions it cannot edit at (see normalize.ts).
import { ContainerBlock, type EditorBlock } from "./block.svelte";
import { KeyMemories, normalizeSelection, repairSelection, trailingCaretCheck } from "./normalize";
import type { Wyst } from "./wyst.svelte";

export type NodeKind = "mine" | "foreign" | "none";
export type SelectionScope = "mine" | "foreign" | "outside";

const NAVIGATION_KEYS = new Set([
  "ArrowRight",
  "ArrowDown",
  "ArrowLeft",
  "ArrowUp",
  "Home",
  "End",
  "PageUp",
  "PageDown",
]);

export function elementOf(node: Node): Element | null {
  return node.nodeType === 1 ? (node as Element) : node.parentElement;
}

/** Whether a key event belongs to an input-method composition. */
export function isComposingKey(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229;
}

/** Runs a DOM selection operation; a failure is written to the console and answers the fallback. */
function attempt<T>(label: string, run: () => T, fallback: T): T {
  try {
    return run();
  } catch (error) {
    console.error(label, error);
    return fallback;
  }
}

function rangeHtml(range: Range): string {
  const holder = range.startContainer.ownerDocument!.createElement("div");
  holder.append(range.cloneContents());
  return holder.innerHTML;
}

export class EditorSelection {
  readonly #wyst: Wyst;
  root = $state<HTMLElement | undefined>(undefined);
  connected = $state(false);
  placements = $state(0);
  is = $state(false);
  anchorNode = $state<Node | null>(null);
  anchorOffset = $state(0);
  focusNode = $state<Node | null>(null);
  focusOffset = $state(0);
  isCollapsed = $state(true);
  rangeCount = $state(0);
  type = $state("None");
  direction = $state("none");
  ranges = $state.raw<Range[]>([]);
  readonly keys = new KeyMemories();

  readonly firstRange = $derived(this.ranges[0]);
  readonly lastRange = $derived(this.ranges[this.ranges.length - 1]);
  readonly startNode = $derived(this.firstRange?.startContainer ?? null);
  readonly startOffset = $derived(this.firstRange?.startOffset ?? 0);
  readonly endNode = $derived(this.firstRange?.endContainer ?? null);
  readonly endOffset = $derived(this.firstRange?.endOffset ?? 0);
  readonly hasSelection = $derived(!this.isCollapsed && this.rangeCount > 0);
  readonly hasMultipleRanges = $derived(this.rangeCount > 1);
  readonly commonAncestor = $derived(this.firstRange?.commonAncestorContainer ?? null);
  readonly anchorBlock = $derived(this.anchorNode ? this.blockAt(this.anchorNode) : undefined);
  readonly focusBlock = $derived(this.focusNode ? this.blockAt(this.focusNode) : undefined);
  readonly startBlock = $derived(this.startNode ? this.blockAt(this.startNode) : undefined);
  readonly endBlock = $derived(this.endNode ? this.blockAt(this.endNode) : undefined);
  readonly isRange = $derived(
    !this.isCollapsed && !!this.startBlock && !!this.endBlock && this.startBlock !== this.endBlock,
  );
  readonly blocks = $derived(this.#blocksBetween(this.startBlock, this.endBlock));
  readonly start = $derived(this.startBlock ? { block: this.startBlock, ...this.startBlock.selection } : undefined);
  readonly end = $derived(this.endBlock ? { block: this.endBlock, ...this.endBlock.selection } : undefined);

  #marked: ReadonlySet<EditorBlock> = new Set();
  #repairTimer: ReturnType<typeof setTimeout> | undefined;
  #detachDocument: (() => void) | undefined;
  #observers = new Map<Node, MutationObserver>();
  #normalizing = false;

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
  }

  get wyst(): Wyst {
    return this.#wyst;
  }

  // ---- the selected content (read when asked: it can be large)

  /** The text of the first range when the selection is not collapsed. */
  get text(): string {
    const range = this.firstRange;
    if (!range || this.isCollapsed) return "";
    return attempt("Erreur lors de l'extraction du contenu de la sélection:", () => range.toString(), "");
  }

  get html(): string {
    const range = this.firstRange;
    if (!range || this.isCollapsed) return "";
    return attempt("Erreur lors de l'extraction du contenu de la sélection:", () => rangeHtml(range), "");
  }

  get isEmpty(): boolean {
    return this.text === "";
  }

  get allText(): string {
    return this.ranges.map((range) => range.toString()).join("");
  }

  get allHtml(): string {
    return this.ranges.map(rangeHtml).join("");
  }

  get boundingRects(): DOMRect[] {
    return this.ranges.map((range) => range.getBoundingClientRect());
  }

  // ---- the root and ownership

  attachRoot(element: HTMLElement): () => void {
    this.#detachDocument?.();
    this.root = element;
    this.connected = true;
    const document = element.ownerDocument;
    const listeners: [string, (event: Event) => void, boolean][] = [
      ["selectionchange", () => this.#selectionChanged(), false],
      ["keydown", (event) => this.#keydown(event as KeyboardEvent), true],
      ["keyup", (event) => this.#keyup(event as KeyboardEvent), true],
      ["mousedown", (event) => this.#mousedown(event), true],
    ];
    for (const [name, listener, capture] of listeners) document.addEventListener(name, listener, capture);
    this.#detachDocument = () => {
      for (const [name, listener, capture] of listeners) document.removeEventListener(name, listener, capture);
    };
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

  scope(selection: Selection | null | undefined): SelectionScope {
    if (!selection || selection.rangeCount === 0) return "outside";
    const anchor = this.kindOf(selection.anchorNode);
    const focus = this.kindOf(selection.focusNode);
    if (anchor === "foreign" || focus === "foreign") return "foreign";
    if (anchor === "mine" || focus === "mine") return "mine";
    return "outside";
  }

  /** Whether the mirror shows the selection. */
  reflects(selection: Selection | null | undefined): boolean {
    const scope = this.scope(selection);
    if (scope !== "outside") return scope === "mine";
    const inControl = (node: Node | null | undefined) => !!node && !!elementOf(node)?.closest("[data-wyst-ui]");
    return !!selection && (inControl(selection.anchorNode) || inControl(selection.focusNode));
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
    return (this.root?.ownerDocument ?? globalThis.document)?.getSelection() ?? null;
  }

  // ---- the mirror

  /** Refreshes the mirror when the DOM selection differs from it; answers whether it did. */
  sync(): boolean {
    const selection = this.domSelection();
    const range = selection && selection.rangeCount > 0 ? safeRange(selection, 0) : undefined;
    const first = this.firstRange;
    const same =
      (selection?.anchorNode ?? null) === this.anchorNode &&
      (selection?.anchorOffset ?? 0) === this.anchorOffset &&
      (selection?.focusNode ?? null) === this.focusNode &&
      (selection?.focusOffset ?? 0) === this.focusOffset &&
      (selection?.rangeCount ?? 0) === this.rangeCount &&
      (selection?.type ?? "None") === this.type &&
      (range?.startContainer ?? null) === (first?.startContainer ?? null) &&
      (range?.startOffset ?? 0) === (first?.startOffset ?? 0) &&
      (range?.endContainer ?? null) === (first?.endContainer ?? null) &&
      (range?.endOffset ?? 0) === (first?.endOffset ?? 0);
    if (same) return false;
    this.refresh();
    return true;
  }

  refresh(): void {
    const before = [this.anchorNode, this.anchorOffset, this.focusNode, this.focusOffset];
    try {
      const selection = this.domSelection();
      if (!selection || !this.reflects(selection)) {
        this.#clear();
      } else {
        const ranges: Range[] = [];
        for (let index = 0; index < selection.rangeCount; index++) {
          const range = attempt(
            `Erreur lors de la récupération de la range ${index}:`,
            () => selection.getRangeAt(index),
            undefined,
          );
          if (range) ranges.push(range);
        }
        this.anchorNode = selection.anchorNode;
        this.anchorOffset = selection.anchorOffset;
        this.focusNode = selection.focusNode;
        this.focusOffset = selection.focusOffset;
        this.isCollapsed = selection.isCollapsed;
        this.rangeCount = selection.rangeCount;
        this.type = selection.type;
        this.direction = directionOf(selection);
        this.ranges = ranges;
        this.is = true;
      }
    } catch (error) {
      console.error("Erreur lors de la mise à jour de la sélection:", error);
      this.#clear();
    }
    this.#mark();
    const after = [this.anchorNode, this.anchorOffset, this.focusNode, this.focusOffset];
    if (before.some((value, i) => value !== after[i]) && this.anchorNode) {
      this.normalize();
      this.keys.direction = undefined;
      this.keys.shiftAnchor = undefined;
    }
  }

  #clear(): void {
    this.anchorNode = null;
    this.anchorOffset = 0;
    this.focusNode = null;
    this.focusOffset = 0;
    this.isCollapsed = true;
    this.rangeCount = 0;
    this.type = "None";
    this.direction = "none";
    this.ranges = [];
    this.is = false;
  }

  /** The blocks from `start` to `end` in a preorder walk of the tree, containers included. */
  #blocksBetween(start: EditorBlock | undefined, end: EditorBlock | undefined): ReadonlySet<EditorBlock> {
    if (!start || !end) return new Set();
    if (start === end) return new Set([start]);
    const blocks = new Set<EditorBlock>();
    for (let at: EditorBlock | undefined = start; at; at = nextInPreorder(at)) {
      if (!at.parents.some((parent) => parent.hidesChildren)) blocks.add(at);
      if (at === end) return blocks;
    }
    return new Set([start]);
  }

  #mark(): void {
    const blocks = this.blocks;
    if (blocks === this.#marked) return;
    for (const block of this.#marked) {
      block.selected = false;
      block.isSelectionStart = false;
      block.isSelectionEnd = false;
    }
    const list = [...blocks];
    list.forEach((block, i) => {
      block.selected = true;
      block.isSelectionStart = i === 0;
      block.isSelectionEnd = i === list.length - 1;
    });
    this.#marked = blocks;
  }

  // ---- listeners

  #selectionChanged(): void {
    this.sync();
    if (this.reflects(this.domSelection())) this.#wyst.captureUndoSelection("user");
  }

  #keydown(event: KeyboardEvent): void {
    this.sync();
    const mine = this.reflects(this.domSelection());
    if (mine) this.#wyst.captureUndoSelection("user");
    if (!isComposingKey(event)) {
      this.normalize();
      this.keys.clear();
      this.keys.remember(event, this);
    }
    if (NAVIGATION_KEYS.has(event.key)) this.#wyst.clearStoredMarks();
  }

  #keyup(event: KeyboardEvent): void {
    this.sync();
    if (!this.reflects(this.domSelection()) || isComposingKey(event) || this.#wyst.composing) return;
    this.normalize(true);
    trailingCaretCheck(this, event);
    // The browser's own caret moves scroll without the sheet's faded bands in mind: the engine's
    // rule (scroll padding and caret margin) then keeps the caret's line clear of them.
    if (NAVIGATION_KEYS.has(event.key)) this.#wyst.scheduleCaretScroll();
  }

  #mousedown(event: Event): void {
    const target = event.target as Node | null;
    if (target && this.kindOf(target) === "foreign") return;
    this.#wyst.clearStoredMarks();
    this.keys.clear();
    this.#wyst.sealUndoEnd();
  }

  // ---- placing the selection

  /** Sets the DOM selection, counts a placement and captures it for undo. */
  setBaseAndExtent(anchorNode: Node, anchorOffset: number, focusNode: Node, focusOffset: number): boolean {
    const selection = this.domSelection();
    if (!selection) return false;
    // A selection already there is not set again: the browser would redo its work for it.
    const there =
      selection.anchorNode === anchorNode &&
      selection.anchorOffset === anchorOffset &&
      selection.focusNode === focusNode &&
      selection.focusOffset === focusOffset;
    const done =
      there ||
      attempt(
        "Erreur lors de la définition de la base et extension:",
        () => {
          selection.setBaseAndExtent(anchorNode, anchorOffset, focusNode, focusOffset);
          return true;
        },
        false,
      );
    if (!done) return false;
    this.placements++;
    this.refresh();
    this.#wyst.captureUndoSelection("settle");
    return true;
  }

  /** A caret at the block's DOM point for the offset, when the block is shown. */
  setCursor(block: EditorBlock, offset: number): boolean {
    if (!block.element) this.#wyst.drawBlock(block);
    if (!block.element) return false;
    const point = block.getDOMPoint(offset);
    return point ? this.setBaseAndExtent(point.node, point.offset, point.node, point.offset) : false;
  }

  /** Selects the whole text of the block; false when its DOM points are not available. */
  selectBlockText(block: EditorBlock): boolean {
    return this.selectBetween(block, block);
  }

  /** From the start of the first block to the end of the last block's text. */
  selectBetween(first: EditorBlock, last: EditorBlock): boolean {
    for (const block of [first, last]) if (!block.element) this.#wyst.drawBlock(block);
    const start = first.element ? first.getDOMPoint(0) : undefined;
    const end = last.element ? last.getDOMPoint(last.textBehavior?.text.length ?? 0) : undefined;
    return !!start && !!end && this.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
  }

  /** Corrects DOM positions the engine cannot edit at; answers whether it moved the selection. */
  normalize(keyRelease = false): boolean {
    if (this.#normalizing) return false;
    this.#normalizing = true;
    try {
      return normalizeSelection(this, keyRelease);
    } finally {
      this.#normalizing = false;
    }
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
    repairSelection(this);
  }

  // ---- thin wrappers over the DOM selection, refreshing the mirror after acting

  #act<T>(label: string, run: (selection: Selection) => T, fallback: T): T {
    const selection = this.domSelection();
    if (!selection) return fallback;
    const result = attempt(label, () => run(selection), fallback);
    this.refresh();
    return result;
  }

  #done(run: (selection: Selection) => void): (selection: Selection) => boolean {
    return (selection) => {
      run(selection);
      return true;
    };
  }

  addRange(range: Range): boolean {
    return this.#act(
      "Erreur lors de l'ajout de la range:",
      this.#done((s) => s.addRange(range)),
      false,
    );
  }
  removeAllRanges(): boolean {
    return this.#act(
      "Erreur lors de la suppression des ranges:",
      this.#done((s) => s.removeAllRanges()),
      false,
    );
  }
  removeRange(range: Range): boolean {
    return this.#act(
      "Erreur lors de la suppression de la range:",
      this.#done((s) => s.removeRange(range)),
      false,
    );
  }
  getRangeAt(index: number): Range | undefined {
    const selection = this.domSelection();
    return selection
      ? attempt("Erreur lors de la récupération de la range:", () => selection.getRangeAt(index), undefined)
      : undefined;
  }
  collapse(node: Node | null, offset = 0): boolean {
    return this.#act(
      "Erreur lors de la réduction de la sélection:",
      this.#done((s) => s.collapse(node, offset)),
      false,
    );
  }
  collapseToStart(): boolean {
    return this.#act(
      "Erreur lors de la réduction au début:",
      this.#done((s) => s.collapseToStart()),
      false,
    );
  }
  collapseToEnd(): boolean {
    return this.#act(
      "Erreur lors de la réduction à la fin:",
      this.#done((s) => s.collapseToEnd()),
      false,
    );
  }
  selectAllChildren(node: Node): boolean {
    return this.#act(
      "Erreur lors de la sélection des enfants:",
      this.#done((s) => s.selectAllChildren(node)),
      false,
    );
  }
  extend(node: Node, offset = 0): boolean {
    return this.#act(
      "Erreur lors de l'extension de la sélection:",
      this.#done((s) => s.extend(node, offset)),
      false,
    );
  }
  containsNode(node: Node, partly = false): boolean {
    const selection = this.domSelection();
    return (
      !!selection &&
      attempt("Erreur lors de la vérification de contenance:", () => selection.containsNode(node, partly), false)
    );
  }
  createRange(): Range | undefined {
    return attempt(
      "Erreur lors de la création de la range:",
      () => (this.root?.ownerDocument ?? document).createRange(),
      undefined,
    );
  }
  createAllRanges(): Range[] {
    return attempt("Erreur lors de la création des ranges:", () => this.ranges.map((range) => range.cloneRange()), []);
  }
  getAllBoundingRects(): DOMRect[] {
    return this.boundingRects;
  }
  allRangesInElement(element: Element): boolean {
    return this.ranges.length > 0 && this.ranges.every((range) => element.contains(range.commonAncestorContainer));
  }
  filterRanges(keep: (range: Range) => boolean): Range[] {
    return this.ranges.filter(keep);
  }
  selectAll(): boolean {
    const root = this.root;
    return (
      !!root &&
      this.#act(
        "Erreur lors de la sélection de tout:",
        this.#done((s) => s.selectAllChildren(root)),
        false,
      )
    );
  }
  clear(): boolean {
    return this.removeAllRanges();
  }

  observe(element: Element, options: { observeAttributes?: boolean } = {}): boolean {
    if (!(element as HTMLElement).isContentEditable) console.warn("L'élément observé n'est pas contenteditable");
    return attempt(
      "Erreur lors de la configuration de l'observation:",
      () => {
        this.unobserve(element);
        const observer = new MutationObserver(() => this.refresh());
        observer.observe(element, {
          childList: true,
          subtree: true,
          characterData: true,
          ...(options.observeAttributes
            ? { attributes: true, attributeFilter: ["class", "style", "contenteditable"] }
            : {}),
        });
        this.#observers.set(element, observer);
        return true;
      },
      false,
    );
  }
  unobserve(element: Element): void {
    this.#observers.get(element)?.disconnect();
    this.#observers.delete(element);
  }
  unobserveAll(): void {
    for (const observer of this.#observers.values()) observer.disconnect();
    this.#observers.clear();
  }
  isObserving(element: Element): boolean {
    return this.#observers.has(element);
  }

  destroy(): void {
    clearTimeout(this.#repairTimer);
    this.#repairTimer = undefined;
    this.unobserveAll();
    this.#detachDocument?.();
    this.#detachDocument = undefined;
    this.root = undefined;
    this.connected = false;
    this.#clear();
    this.#mark();
  }
}

function safeRange(selection: Selection, index: number): Range | undefined {
  try {
    return selection.getRangeAt(index);
  } catch {
    return undefined;
  }
}

function directionOf(selection: Selection): string {
  const reported = (selection as Selection & { direction?: string }).direction;
  if (reported) return reported;
  if (selection.isCollapsed || !selection.anchorNode || !selection.focusNode) return "none";
  const order = selection.anchorNode.compareDocumentPosition(selection.focusNode);
  if (selection.anchorNode === selection.focusNode)
    return selection.anchorOffset <= selection.focusOffset ? "forward" : "backward";
  return order & Node.DOCUMENT_POSITION_FOLLOWING ? "forward" : "backward";
}

/** The next block in a preorder walk of the whole tree. */
function nextInPreorder(block: EditorBlock): EditorBlock | undefined {
  if (block instanceof ContainerBlock && block.children.length > 0) return block.children[0];
  for (let at: EditorBlock | undefined = block; at; at = at.parent) {
    const siblings = at.parent ? at.parent.children : at.wyst.children;
    const next = siblings[at.index + 1];
    if (next) return next;
  }
  return undefined;
}
