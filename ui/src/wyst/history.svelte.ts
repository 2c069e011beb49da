// Commits and undo steps: every edit is one commit on one road; structural changes and pastes
// become steps of their own, silent origins are never recorded, and each step remembers the
// selection before it (for undo) and where it settled after it (for redo).
import { UndoManager, type Value } from "loro-crdt";
import type { EditorBlock, TextBehaviorLike } from "./block.svelte";
import {
  caretBookmark,
  placeSelection,
  resolvePoint,
  restoreBookmark,
  selectedCarets,
  takeBookmark,
  type Caret,
  type SelectionBookmark,
} from "./bookmarks";
import { readPendingTreeChanges, type PendingTreeChanges } from "./pending";
import type { Wyst } from "./wyst.svelte";

export const SILENT_ORIGIN = "wyst:silent";
const MERGE_INTERVAL_MS = 1000;
const MAX_UNDO_STEPS = 100;
const MAX_SETTLED = 200;

/** What a captured bookmark was taken from: the DOM selection, its placing and the document's version. */
interface CapturePoint {
  anchorNode: Node | null;
  anchorOffset: number;
  focusNode: Node | null;
  focusOffset: number;
  placements: number;
  operations: number;
}

interface CapturedSelection {
  bookmark: SelectionBookmark;
  placements: number;
  at: CapturePoint;
}

function capturePoint(wyst: Wyst): CapturePoint {
  const selection = wyst.selection.domSelection();
  return {
    anchorNode: selection?.anchorNode ?? null,
    anchorOffset: selection?.anchorOffset ?? 0,
    focusNode: selection?.focusNode ?? null,
    focusOffset: selection?.focusOffset ?? 0,
    placements: wyst.selection.placements,
    operations: wyst.doc.opCount(),
  };
}

function samePoint(a: CapturePoint, b: CapturePoint): boolean {
  return (Object.keys(a) as (keyof CapturePoint)[]).every((key) => a[key] === b[key]);
}

export interface CommitOptions {
  origin?: string;
}

export interface TransactOptions extends CommitOptions {
  /** Where the caret goes once the commit is drawn; else the change's answer, when it gives one. */
  caret?: Caret;
}

export class History {
  readonly undoManager: UndoManager;
  readonly #wyst: Wyst;

  pendingCommits = $state(0);
  undoing = $state(0);
  isolating = false;
  countdown = 0;
  #structuralSeen = false;
  #lastCaptured: CapturedSelection | undefined;
  #openStepKey: number | undefined;
  readonly #settled = new Map<number, SelectionBookmark>();
  #poppedStepKey: number | undefined;
  /** The caret after a shortcut's typed characters, taken before its transform changes the text. */
  #shortcutCaret: SelectionBookmark | undefined;
  #replaceScheduled = false;

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
    this.undoManager = new UndoManager(wyst.doc, {
      mergeInterval: MERGE_INTERVAL_MS,
      maxUndoSteps: MAX_UNDO_STEPS,
      excludeOriginPrefixes: [SILENT_ORIGIN],
      onPush: (toUndo, range) => ({ value: this.#pushed(toUndo, range.end) as unknown as Value, cursors: [] }),
      onPop: (fromUndo, item, range) =>
        this.#popped(fromUndo, item.value as unknown as SelectionBookmark | null, range.end),
    });
  }

  get lastCaptured(): SelectionBookmark | undefined {
    return this.#lastCaptured?.bookmark;
  }

  /** Commits what the change wrote: every write reaches the document through `transact` (or a shortcut). */
  async #commit(options: CommitOptions = {}, capture = true): Promise<void> {
    const wyst = this.#wyst;
    let changes = readPendingTreeChanges(wyst.doc, wyst.tree.id);
    wyst.flattenLeafChildren(changes);
    const length = wyst.doc.getPendingTxnLength();
    wyst.trigger("onBeforeTransaction", wyst);
    if (wyst.doc.getPendingTxnLength() !== length) changes = readPendingTreeChanges(wyst.doc, wyst.tree.id);

    const origin = typeof options.origin === "string" ? options.origin : undefined;
    const countdownBefore = this.countdown;
    let joined = false;
    const silent = origin?.startsWith(SILENT_ORIGIN) ?? false;
    if (!silent && !(this.isolating && this.countdown === 2) && this.#isStructural(changes)) {
      if (this.#structuralSeen) {
        this.undoManager.setMergeInterval(MERGE_INTERVAL_MS);
        joined = true;
      } else {
        this.#structuralSeen = true;
        queueMicrotask(() => (this.#structuralSeen = false));
        this.isolateUndoStep();
      }
    }

    this.pendingCommits++;
    try {
      wyst.doc.commit(origin === undefined ? undefined : { origin });
    } catch (error) {
      this.pendingCommits--;
      throw error;
    }
    if (joined && this.isolating) {
      this.countdown = countdownBefore;
      this.undoManager.setMergeInterval(0);
    }
    if (this.isolating && this.countdown === 0) {
      this.isolating = false;
      this.undoManager.setMergeInterval(MERGE_INTERVAL_MS);
    }
    await wyst.nextTick();
    this.pendingCommits--;
    if (capture) this.captureUndoSelection("settle");
  }

  #isStructural(changes: PendingTreeChanges): boolean {
    if (changes.treeOps) return true;
    for (const id of changes.typed) if (this.#wyst.blocks.has(id)) return true;
    return false;
  }

  isolateUndoStep(): void {
    this.isolating = true;
    this.countdown = 2;
    this.undoManager.setMergeInterval(0);
  }

  undo(): boolean {
    return this.#guarded(() => this.undoManager.canUndo() && this.undoManager.undo());
  }

  redo(): boolean {
    return this.#guarded(() => this.undoManager.canRedo() && this.undoManager.redo());
  }

  #guarded(run: () => boolean): boolean {
    this.pendingCommits++;
    this.undoing++;
    try {
      return run();
    } finally {
      void this.#wyst.nextTick().then(() => {
        this.pendingCommits--;
        this.undoing--;
      });
    }
  }

  #pushed(toUndo: boolean, key: number): SelectionBookmark | null {
    this.countdown = Math.max(0, this.countdown - 1);
    let bookmark: SelectionBookmark | undefined;
    if (this.#shortcutCaret) {
      bookmark = this.#shortcutCaret;
      this.#shortcutCaret = undefined;
    } else if (!toUndo && this.#poppedStepKey !== undefined) {
      bookmark = this.#settled.get(this.#poppedStepKey);
    }
    bookmark ??= this.#lastCaptured?.bookmark ?? this.#anchorCaret();
    this.#openStepKey = toUndo ? key : undefined;
    return bookmark ?? null;
  }

  #anchorCaret(): SelectionBookmark | undefined {
    const block = this.#wyst.selection.anchorBlock;
    return block ? caretBookmark({ block, offset: block.selection?.from ?? 0 }) : undefined;
  }

  #popped(fromUndo: boolean, bookmark: SelectionBookmark | null, key: number): void {
    this.#poppedStepKey = fromUndo ? key : undefined;
    this.#openStepKey = undefined;
    if (bookmark) void restoreBookmark(this.#wyst, bookmark, { scroll: true });
  }

  /** Remembers the selection ("user") or where it settled after the open step ("settle"). */
  captureUndoSelection(kind: "user" | "settle" = "user"): void {
    const wyst = this.#wyst;
    if (wyst.composing || this.pendingCommits > 0 || wyst.doc.getPendingTxnLength() > 0) return;
    const at = capturePoint(wyst);
    // The same DOM selection over the same document is the same bookmark: the keydown and the
    // selectionchange of every typed key would otherwise take the one the caret's placing took.
    if (kind === "user" && this.#lastCaptured && samePoint(this.#lastCaptured.at, at)) return;
    const bookmark = takeBookmark(wyst);
    if (!bookmark) return;
    this.#lastCaptured = { bookmark, placements: wyst.selection.placements, at };
    if (kind === "settle" && this.#openStepKey !== undefined) {
      this.#settled.delete(this.#openStepKey);
      this.#settled.set(this.#openStepKey, bookmark);
      if (this.#settled.size > MAX_SETTLED) this.#settled.delete(this.#settled.keys().next().value!);
    }
  }

  sealUndoEnd(): void {
    this.#openStepKey = undefined;
  }

  /** Runs the change, commits, then places the caret (on the block's live object, clamped to its text). */
  async transact(change: () => Caret | void | undefined, options: TransactOptions = {}): Promise<void> {
    const answer = change();
    const caret = options.caret ?? answer ?? undefined;
    // Placing the caret captures where the step settled: the commit does not take it first.
    await this.#commit(options, caret === undefined);
    const wyst = this.#wyst;
    const live = caret && wyst.blocks.get(caret.block.id);
    const placed =
      live && wyst.selection.setCursor(live, Math.max(0, Math.min(caret.offset, live.textBehavior?.text.length ?? 0)));
    if (caret && !placed) this.captureUndoSelection("settle");
  }

  /** Applies a typed shortcut so that undoing its transform leaves the typed characters. */
  async shortcut(block: EditorBlock, typed: string, transform: (text: TextBehaviorLike) => unknown): Promise<void> {
    const text = block.textBehavior;
    const selection = text?.selection;
    if (!block.transformsEnabled || !text || !selection) return;
    // Both steps are committed before the next key can arrive: a commit reaches the document
    // before its first wait, and a key typed in between would see the text half rewritten.
    let typedStep: Promise<void> | undefined;
    if (typed !== "") {
      text.container.insert(selection.from, typed);
      typedStep = this.#commit();
    }
    // The transform is an undo step of its own, even when it only rewrites text.
    this.isolateUndoStep();
    this.#shortcutCaret = caretBookmark({ block, offset: selection.from + typed.length });
    try {
      transform(text);
      await this.#commit();
    } finally {
      this.#shortcutCaret = undefined;
    }
    await typedStep;
  }

  /** Keeps the caret on its characters when a block's text changed under it (remote or undo). */
  noteTextChange(block: EditorBlock): void {
    const wyst = this.#wyst;
    const captured = this.#lastCaptured;
    if (!captured || this.#replaceScheduled || wyst.composing || this.undoing > 0) return;
    const { anchor, focus } = captured.bookmark;
    if (anchor.blockId !== block.id && focus.blockId !== block.id) return;
    if (wyst.selection.placements !== captured.placements) return;
    this.#replaceScheduled = true;
    void wyst.nextTick().then(() => {
      this.#replaceScheduled = false;
      if (wyst.selection.placements !== captured.placements || wyst.composing || this.undoing > 0) return;
      const from = resolvePoint(wyst, anchor, true);
      const to = resolvePoint(wyst, focus, true);
      if (!from || !to) return;
      const current = selectedCarets(wyst);
      const same =
        current &&
        current.anchor.block === from.block &&
        current.anchor.offset === from.offset &&
        current.focus.block === to.block &&
        current.focus.offset === to.offset;
      if (!same) placeSelection(wyst, from, to);
    });
  }

  /** Imports bytes from outside and keeps the selection where it was, without scrolling. */
  importRemote(bytes: Uint8Array): ReturnType<Wyst["doc"]["import"]> {
    const wyst = this.#wyst;
    const quiet = !wyst.composing && this.pendingCommits === 0 && wyst.doc.getPendingTxnLength() === 0;
    const bookmark = quiet ? takeBookmark(wyst) : undefined;
    const result = wyst.doc.import(bytes);
    if (bookmark) void restoreBookmark(wyst, bookmark, { scroll: false });
    return result;
  }
}
