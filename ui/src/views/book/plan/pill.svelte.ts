// The goal pill beside the plan: which row it stands by, when it shows and when it goes. The first
// showing waits a little; once shown it follows the pointer from row to row at once. A row
// focused from the keyboard keeps the pill for a moment, whatever the pointer does.
export const PILL_DELAY_MS = 150;
export const FOCUS_HOLD_MS = 600;
/** The pill stands this far to the right of the panel's edge. */
const PILL_GAP = 8;

export interface PillContent {
  readonly text: string;
  /** The "Set a goal" pill of a place without a goal. */
  readonly empty: boolean;
}

export interface PillShown extends PillContent {
  readonly key: string;
  /** In the window's coordinates. */
  readonly left: number;
  readonly centre: number;
  readonly first: boolean;
}

export interface PillSource {
  /** What the row's pill says, or none when it has none (`overCount`: the pointer is on its words). */
  content(row: HTMLElement, overCount: boolean): PillContent | undefined;
  panel(): HTMLElement | undefined;
}

export class GoalPillState {
  shown = $state<PillShown | undefined>(undefined);
  #timer: ReturnType<typeof setTimeout> | undefined;
  #pending: { row: HTMLElement; content: PillContent } | undefined;
  #heldUntil = 0;
  #held: HTMLElement | undefined;

  constructor(private readonly source: PillSource) {}

  #place(row: HTMLElement, content: PillContent, first: boolean): void {
    const panel = this.source.panel();
    if (!panel) return;
    const count = row.querySelector(".row-count, .tag") ?? row;
    const box = count.getBoundingClientRect();
    this.shown = {
      ...content,
      key: row.dataset.row ?? "",
      left: panel.getBoundingClientRect().right + PILL_GAP,
      centre: box.top + box.height / 2,
      first,
    };
  }

  /** The pointer moved over the plan: over this row (or none), on its words or not. */
  pointer(row: HTMLElement | null, overCount: boolean): void {
    if (performance.now() < this.#heldUntil) return;
    this.#held = undefined;
    const content = row ? this.source.content(row, overCount) : undefined;
    if (!row || !content) return this.hide();
    if (this.shown) return this.#place(row, content, false);
    this.#pending = { row, content };
    this.#timer ??= setTimeout(() => {
      this.#timer = undefined;
      if (this.#pending) this.#place(this.#pending.row, this.#pending.content, true);
      this.#pending = undefined;
    }, PILL_DELAY_MS);
  }

  /** A row took the keyboard focus: a row with a goal shows its pill at once. */
  focus(row: HTMLElement): void {
    const content = this.source.content(row, false);
    if (!content || content.empty) return;
    clearTimeout(this.#timer);
    this.#timer = undefined;
    this.#held = row;
    this.#heldUntil = performance.now() + FOCUS_HOLD_MS;
    this.#place(row, content, !this.shown);
  }

  /** The plan scrolled: a pill just given by the keyboard stays on its row; any other goes. */
  scroll(): void {
    const held = this.#held;
    const content = held && performance.now() < this.#heldUntil ? this.source.content(held, false) : undefined;
    if (held && content) this.#place(held, content, false);
    else this.hide();
  }

  hide(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
    this.#pending = undefined;
    this.#held = undefined;
    this.#heldUntil = 0;
    this.shown = undefined;
  }
}
