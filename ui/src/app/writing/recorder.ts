// Turns typing into stretch records: a stretch stays open while events keep coming, and closes
// after five quiet minutes, when the clock goes back or when the time zone changes.
import { makeStretch, type StretchRecord } from "./records";

/** Quiet time after which the open stretch is over. */
export const STALE_MS = 300_000;
/** Gaps between keystrokes from this long on are not active time. */
export const ACTIVE_GAP_MS = 60_000;
/** One local change adding this many words or more is a paste. */
export const PASTE_WORDS = 50;

const MINUTE_MS = 60_000;
let lastRead: { minute: number; offset: number } | undefined;

/**
 * The system time zone's offset at a time, in minutes east of UTC (never -0). Asked several times
 * a key, and the engine's reading costs a tenth of a millisecond in some browsers: the answer is
 * kept for the minute it was read in, offsets changing only on whole minutes (a zone changed in
 * the system's settings is seen within the minute).
 */
export const systemOffsetAt = (time: number): number => {
  const minute = Math.floor(time / MINUTE_MS);
  if (lastRead?.minute !== minute) lastRead = { minute, offset: -new Date(time).getTimezoneOffset() + 0 };
  return lastRead.offset;
};

interface OpenStretch {
  from: number;
  to: number;
  offset: number;
  written: number;
  pasted: number;
  removed: number;
  ms: number;
  before?: number;
  after?: number;
}

export class StretchRecorder {
  open: OpenStretch | undefined;
  lastKey: number | undefined;

  constructor(readonly offsetAt: (time: number) => number = systemOffsetAt) {}

  /** One local change of the word count by `delta`, the count being `wordsBefore` before it. */
  change(now: number, delta: number, wordsBefore?: number): StretchRecord | undefined {
    const closed = this.closeIfIdle(now);
    if (delta === 0 && !this.open) return closed;
    const open = this.opened(now, wordsBefore);
    open.to = now;
    if (wordsBefore !== undefined) open.after = Math.max(0, wordsBefore + delta);
    if (delta >= PASTE_WORDS) open.pasted += delta;
    else if (delta > 0) open.written += delta;
    else open.removed -= delta;
    return closed;
  }

  keystroke(now: number, words?: number): StretchRecord | undefined {
    const closed = this.closeIfIdle(now);
    const open = this.opened(now, words);
    if (this.lastKey !== undefined && now >= this.lastKey && now - this.lastKey < ACTIVE_GAP_MS) {
      open.ms += now - this.lastKey;
    }
    this.lastKey = now;
    open.to = Math.max(open.to, now);
    return closed;
  }

  /** Closes the open stretch when it is stale, and answers it. */
  closeIfIdle(now: number): StretchRecord | undefined {
    return this.isStale(now) ? this.close() : undefined;
  }

  /** The open stretch as a record, when it counted any word. */
  peek(): StretchRecord | undefined {
    const open = this.open;
    if (!open || open.written + open.pasted + open.removed === 0) return undefined;
    return makeStretch({ ...open, ms: Math.round(open.ms) });
  }

  close(): StretchRecord | undefined {
    const record = this.peek();
    this.open = undefined;
    this.lastKey = undefined;
    return record;
  }

  private isStale(now: number): boolean {
    const open = this.open;
    if (!open) return false;
    return now - open.to >= STALE_MS || now < open.to || this.offsetAt(now) !== open.offset;
  }

  private opened(now: number, words?: number): OpenStretch {
    this.open ??= {
      from: now,
      to: now,
      offset: this.offsetAt(now),
      written: 0,
      pasted: 0,
      removed: 0,
      ms: 0,
      ...(words !== undefined ? { before: words, after: words } : {}),
    };
    return this.open;
  }
}
