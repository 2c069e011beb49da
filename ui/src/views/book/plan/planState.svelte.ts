// What the plan keeps while its book is open: the places and runs opened or closed by hand, and
// the place that last held the caret (kept while the focus is elsewhere, in the plan for one).
import { untrack } from "svelte";
import { SvelteSet } from "svelte/reactivity";
import type { RegionEntry, RegionsIndex } from "../../../book";
import type { BlockId, Wyst } from "../../../wyst";
import type { OpenState } from "./rows";

export class PlanState implements OpenState {
  readonly opened = new SvelteSet<string>();
  readonly closed = new SvelteSet<string>();
  readonly runs = new SvelteSet<string>();
  caretPlace = $state<BlockId | undefined>(undefined);

  /** A place's chevron: an open row is closed by hand, a closed one opened. */
  togglePlace(id: string, wasOpen: boolean): void {
    this.opened.delete(id);
    this.closed.delete(id);
    (wasOpen ? this.closed : this.opened).add(id);
  }

  toggleRun(key: string): void {
    if (!this.runs.delete(key)) this.runs.add(key);
  }

  /** Opens the place or run for a moment; answers how to give back the state it had. */
  openForAWhile(key: string, isRun: boolean): () => void {
    if (isRun) {
      const had = this.runs.has(key);
      this.runs.add(key);
      return () => void (had || this.runs.delete(key));
    }
    const [opened, closed] = [this.opened.has(key), this.closed.has(key)];
    this.closed.delete(key);
    this.opened.add(key);
    return () => {
      if (!opened) this.opened.delete(key);
      if (closed) this.closed.add(key);
    };
  }

  /** Opens every place above the entry, so that its row shows. */
  openAncestors(entry: RegionEntry | undefined): void {
    for (let at = entry?.parent; at; at = at.parent) {
      this.closed.delete(at.block.id);
      this.opened.add(at.block.id);
    }
  }

  /** Follows the caret's place while the editor has the focus; answers how to stop. */
  followCaret(editor: Wyst, regions: RegionsIndex): () => void {
    let focused = $state(false);
    const read = () =>
      queueMicrotask(() => {
        const root = editor.selection.root;
        focused = !!root?.contains(root.ownerDocument.activeElement);
      });
    document.addEventListener("focusin", read);
    document.addEventListener("focusout", read);
    read();
    const stop = $effect.root(() => {
      $effect(() => {
        const block = editor.selection.anchorBlock;
        void regions.list;
        if (focused) this.caretPlace = untrack(() => regions.at(block)?.block.id);
      });
    });
    return () => {
      stop();
      document.removeEventListener("focusin", read);
      document.removeEventListener("focusout", read);
    };
  }
}

const states = new WeakMap<Wyst, PlanState>();

/** The plan's state of the book in this editor: one for as long as the editor lives. */
export function planStateOf(editor: Wyst): PlanState {
  let state = states.get(editor);
  if (!state) states.set(editor, (state = new PlanState()));
  return state;
}
