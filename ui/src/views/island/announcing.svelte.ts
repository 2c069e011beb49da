// The island's announcement line: which announcement it shows, its countdown (paused while the
// pointer is over the island) and its end, which hands the next one over from the announcer.
import type { Announcement } from "../../app/writing/announcer";

/** Leaving the island gives the announcement at least this much more time. */
export const RESUME_AT_LEAST_MS = 1200;
/** The text stays this long after the end, so that it fades out rather than vanishes. */
export const CLEAR_AFTER_MS = 600;

/** The time bar: it shrinks from `from` (a fraction of full) to empty over `ms` while running. */
export interface TimeBar {
  readonly from: number;
  readonly ms: number;
  readonly running: boolean;
}

/** Counts an announcement's time down; an infinite duration never ends by itself. */
export class Countdown {
  bar = $state.raw<TimeBar>({ from: 1, ms: 0, running: false });
  #left: number;
  #startedAt = 0;
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    duration: number,
    private readonly onEnd: () => void,
    private readonly now: () => number = Date.now,
  ) {
    this.#left = duration;
  }

  get left(): number {
    return this.bar.running ? Math.max(0, this.#left - (this.now() - this.#startedAt)) : this.#left;
  }

  start(): void {
    if (this.bar.running) return;
    this.#startedAt = this.now();
    this.bar = { from: this.bar.from, ms: this.#left, running: true };
    if (Number.isFinite(this.#left)) this.#timer = setTimeout(this.onEnd, this.#left);
  }

  pause(): void {
    if (!this.bar.running) return;
    const left = this.left;
    const { from, ms } = this.bar;
    clearTimeout(this.#timer);
    this.#left = left;
    this.bar = { from: Number.isFinite(ms) && ms > 0 ? (from * left) / ms : from, ms: 0, running: false };
  }

  resume(): void {
    if (this.bar.running) return;
    this.#left = Math.max(this.#left, RESUME_AT_LEAST_MS);
    this.start();
  }

  stop(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
  }
}

export interface AnnouncementSource {
  readonly announced: Announcement | undefined;
  readonly announcer: { done(): void };
}

/** What the announcement area shows and whether it is announcing now. */
export class AnnouncementLine {
  shown = $state.raw<Announcement | undefined>(undefined);
  announcing = $state(false);
  countdown = $state.raw<Countdown | undefined>(undefined);
  #hover = false;
  #clearTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly source: AnnouncementSource,
    private readonly now: () => number = Date.now,
  ) {}

  /** Shows the session's current announcement when the card is closed and none is shown. */
  offer(cardOpen: boolean): void {
    const next = this.source.announced;
    if (!next || cardOpen || this.announcing) return;
    clearTimeout(this.#clearTimer);
    this.shown = next;
    this.announcing = true;
    const countdown = new Countdown(next.duration, () => this.end(), this.now);
    this.countdown = countdown;
    if (!this.#hover) countdown.start();
  }

  hover(over: boolean): void {
    this.#hover = over;
    if (over) this.countdown?.pause();
    else this.countdown?.resume();
  }

  /** The action button: the announcement ends, then its action runs. */
  act(): void {
    const action = this.shown?.action;
    this.end();
    void Promise.resolve(action?.()).catch((error) => console.error("the announcement's action failed:", error));
  }

  end(): void {
    if (!this.announcing) return;
    this.countdown?.stop();
    this.countdown = undefined;
    this.announcing = false;
    clearTimeout(this.#clearTimer);
    this.#clearTimer = setTimeout(() => {
      if (!this.announcing) this.shown = undefined;
    }, CLEAR_AFTER_MS);
    this.source.announcer.done();
  }

  stop(): void {
    this.countdown?.stop();
    clearTimeout(this.#clearTimer);
  }
}
