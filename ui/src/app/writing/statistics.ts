// What the writing journals add up to: periods of writing, writing days (turning at 04:00 local
// time), the words of each day, the streak, the period under way and the offer to resume one.
// Pure functions of their inputs and of the clock they are given.
import {
  isStretch,
  mergeRecords,
  recordEnd,
  recordKey,
  type JournalRecord,
  type MarkRecord,
  type StretchRecord,
} from "./records";

const MINUTE_MS = 60_000;
const DAY_MS = 86_400_000;
/** The writing day turns at 04:00 local time. */
const DAY_TURN_MS = 4 * 3_600_000;
/** A gap this long or longer between two stretches starts a new period. */
export const PERIOD_GAP_MS = 3 * 3_600_000;
/** How long a resume offer stands after a cut or after a new period began. */
export const RESUME_WINDOW_MS = 10 * MINUTE_MS;
/** The previous period must have ended less than this long ago to be resumed. */
export const RESUME_REACH_MS = 12 * 3_600_000;

export interface Period {
  from: number;
  to: number;
  offset: number;
  day: string;
  written: number;
  pasted: number;
  removed: number;
  ms: number;
  before?: number;
  records: number;
  cutAt?: number;
}

export interface ResumeOffer {
  readonly previous: Period;
  readonly at: number;
}

export type DayWords = Record<string, number>;

export interface WritingSummary {
  readonly periods: readonly Period[];
  readonly current: Period | undefined;
  readonly resumeOffer: ResumeOffer | undefined;
  readonly today: string;
  readonly todayWords: number;
  readonly perDay: DayWords;
  readonly days: readonly string[];
  readonly writingDays: number;
  readonly streak: number;
}

export function writingDayOf(time: number, offset: number): string {
  return new Date(time + offset * MINUTE_MS - DAY_TURN_MS).toISOString().slice(0, 10);
}

const dayNumber = (day: string): number => Math.round(Date.parse(`${day}T00:00:00Z`) / DAY_MS);
const dayOfNumber = (number: number): string => new Date(number * DAY_MS).toISOString().slice(0, 10);

/** Of the marks whose `at` lies in [from, to], the one made last (the later in the list on a tie). */
function decidingMark(marks: readonly MarkRecord[], from: number, to: number): MarkRecord | undefined {
  let deciding: MarkRecord | undefined;
  for (const mark of marks) {
    if (mark.at < from || mark.at > to) continue;
    if (!deciding || mark.madeAt >= deciding.madeAt) deciding = mark;
  }
  return deciding;
}

function periodOf(stretch: StretchRecord): Period {
  const { from, to, offset, written, pasted, removed, ms, before } = stretch;
  return {
    from,
    to,
    offset,
    day: writingDayOf(from, offset),
    written,
    pasted,
    removed,
    ms,
    ...(before !== undefined ? { before } : {}),
    records: 1,
  };
}

export function buildPeriods(records: readonly JournalRecord[], now = Infinity): Period[] {
  const { stretches, marks } = sortedRecords(records);
  const periods: Period[] = [];
  for (const stretch of stretches) addStretch(periods, stretch, marks, now);
  closeLastPeriod(periods, marks);
  return periods;
}

function sortedRecords(records: readonly JournalRecord[]): { stretches: StretchRecord[]; marks: MarkRecord[] } {
  const marks = records.filter((record): record is MarkRecord => !isStretch(record));
  const stretches = records.filter(isStretch).sort(byStart);
  return { stretches, marks };
}

const byStart = (a: StretchRecord, b: StretchRecord): number => a.from - b.from || a.to - b.to;

/** Adds the stretch, which sorts after every stretch before it, to the periods; changes only the last. */
function addStretch(periods: Period[], stretch: StretchRecord, marks: readonly MarkRecord[], now: number): void {
  const last = periods.at(-1);
  const deciding = last ? decidingMark(marks, last.to, stretch.from) : undefined;
  const joins = deciding ? deciding.k === "resume" : !!last && stretch.from - last.to < PERIOD_GAP_MS;
  if (last && joins && stretch.from > now === last.from > now) {
    last.to = Math.max(last.to, stretch.to);
    last.written += stretch.written;
    last.pasted += stretch.pasted;
    last.removed += stretch.removed;
    last.ms += stretch.ms;
    last.records += 1;
    return;
  }
  if (last && deciding?.k === "cut") last.cutAt = deciding.at;
  periods.push(periodOf(stretch));
}

/** A cut after the last stretch ends the last period there. */
function closeLastPeriod(periods: Period[], marks: readonly MarkRecord[]): void {
  const last = periods.at(-1);
  const closing = last ? decidingMark(marks, last.to, Infinity) : undefined;
  if (last && closing?.k === "cut") last.cutAt = closing.at;
}

/** A journal's writing days (its records alone) and the time of its last record. */
export function journalTotals(
  records: readonly JournalRecord[],
  now = Infinity,
): { writingDays: number; lastAt: number | undefined } {
  const days = new Set(buildPeriods(records, now).map((period) => period.day));
  const lastAt = records.length > 0 ? Math.max(...records.map(recordEnd)) : undefined;
  return { writingDays: days.size, lastAt };
}

export function resumeOfferOf(periods: readonly Period[], now: number): ResumeOffer | undefined {
  const last = periods.at(-1);
  if (!last || last.from > now) return undefined;
  if (last.cutAt !== undefined) {
    const stands = now - last.cutAt < RESUME_WINDOW_MS && now - last.to < RESUME_REACH_MS;
    return stands ? { previous: last, at: last.cutAt } : undefined;
  }
  const previous = periods.at(-2);
  if (!previous || now - last.from >= RESUME_WINDOW_MS || now - previous.to >= RESUME_REACH_MS) return undefined;
  return { previous, at: last.from };
}

function streakOf(days: readonly string[], today: string): number {
  const numbers = new Set(days.map(dayNumber));
  let day = dayNumber(today);
  if (!numbers.has(day)) day -= 1;
  let streak = 0;
  while (numbers.has(day - streak)) streak += 1;
  return streak;
}

export interface SummaryInput {
  readonly journals: readonly (readonly JournalRecord[])[];
  readonly legacy: DayWords;
  readonly now: number;
  readonly offset: number;
}

export function summarizeWriting({ journals, legacy, now, offset }: SummaryInput): WritingSummary {
  return summaryFromPeriods(buildPeriods(mergeRecords(journals), now), legacy, now, offset);
}

/**
 * The closed records of the journals, their periods made once: a summary asked at every key adds
 * only the stretch under way, where reading a year of records again would take longer than the key.
 * The answers are those of `summarizeWriting` over the closed records and the one under way.
 */
export class ClosedRecords {
  readonly #journals: readonly (readonly JournalRecord[])[];
  readonly #source: readonly (readonly JournalRecord[])[];
  readonly #lengths: readonly number[];
  readonly #keys: ReadonlySet<string>;
  readonly #marks: readonly MarkRecord[];
  readonly #last: StretchRecord | undefined;
  /** Made as if every stretch lay before the clock, the last period not yet closed by a cut. */
  readonly #periods: readonly Period[];

  constructor(journals: readonly (readonly JournalRecord[])[]) {
    // A copy: the caller's lists grow, and a summary made without the kept periods reads these.
    this.#journals = journals.map((list) => [...list]);
    this.#source = journals;
    this.#lengths = journals.map((list) => list.length);
    const merged = mergeRecords(journals);
    this.#keys = new Set(merged.map(recordKey));
    const { stretches, marks } = sortedRecords(merged);
    this.#marks = marks;
    this.#last = stretches.at(-1);
    const periods: Period[] = [];
    for (const stretch of stretches) addStretch(periods, stretch, marks, Infinity);
    this.#periods = periods.map((period) => Object.freeze(period));
  }

  /** Whether these are the lists it was made of, none grown since. */
  describes(journals: readonly (readonly JournalRecord[])[]): boolean {
    return (
      journals === this.#source &&
      journals.length === this.#lengths.length &&
      journals.every((list, i) => list.length === this.#lengths[i])
    );
  }

  summarize(open: JournalRecord | undefined, { legacy, now, offset }: Omit<SummaryInput, "journals">): WritingSummary {
    const stretch = open && isStretch(open) && !this.#keys.has(recordKey(open)) ? open : undefined;
    const kept =
      (open === undefined || stretch !== undefined) &&
      (this.#last === undefined || this.#last.from <= now) &&
      (stretch === undefined || this.#last === undefined || byStart(this.#last, stretch) <= 0);
    if (!kept) {
      const journals = open ? [...this.#journals, [open]] : this.#journals;
      return summarizeWriting({ journals, legacy, now, offset });
    }
    // Only the last period changes: it is copied, the kept ones are shared.
    const periods = [...this.#periods];
    const last = periods.at(-1);
    if (last) periods[periods.length - 1] = { ...last };
    if (stretch) addStretch(periods, stretch, this.#marks, now);
    closeLastPeriod(periods, this.#marks);
    return summaryFromPeriods(periods, legacy, now, offset);
  }
}

function summaryFromPeriods(periods: readonly Period[], legacy: DayWords, now: number, offset: number): WritingSummary {
  const perDay: DayWords = { ...legacy };
  for (const period of periods) perDay[period.day] = (perDay[period.day] ?? 0) + period.written;
  const days = [...new Set([...Object.keys(legacy), ...periods.map((period) => period.day)])].sort();
  const today = writingDayOf(now, offset);
  const started = periods.filter((period) => period.from <= now).at(-1);
  const current = started && started.cutAt === undefined && now - started.to < PERIOD_GAP_MS ? started : undefined;
  return {
    periods,
    current,
    resumeOffer: resumeOfferOf(periods, now),
    today,
    todayWords: perDay[today] ?? 0,
    perDay,
    days,
    writingDays: days.length,
    streak: streakOf(days, today),
  };
}

/** What the book gained since the period began, and the part of it not written in the period. */
export function periodBalance(period: Period, wordsNow: number): { result: number; other: number } {
  const net = period.written + period.pasted - period.removed;
  if (period.before === undefined) return { result: net, other: 0 };
  const result = wordsNow - period.before;
  return { result, other: result - net };
}

/** The whole-day totals kept from before the writing journals, in the book meta key `stats`. */
export interface LegacyCounts {
  readonly sessions: number;
  readonly firstSessionAt: string | undefined;
  readonly days: DayWords;
}

export function readLegacyCounts(stats: unknown): LegacyCounts {
  if (typeof stats !== "object" || stats === null || Array.isArray(stats))
    return { sessions: 0, firstSessionAt: undefined, days: {} };
  const { sessions, firstSessionAt, days } = stats as Record<string, unknown>;
  const kept: DayWords = {};
  if (typeof days === "object" && days !== null && !Array.isArray(days)) {
    for (const [day, words] of Object.entries(days))
      if (typeof words === "number" && Number.isFinite(words)) kept[day] = words;
  }
  return {
    sessions: Number.isInteger(sessions) ? (sessions as number) : 0,
    firstSessionAt: typeof firstSessionAt === "string" ? firstSessionAt : undefined,
    days: kept,
  };
}

const DAY_FORM = /^\d{4}-\d{2}-\d{2}$/;

/** The legacy days that count as writing days: a date that parses, with words above 0. */
export function legacyWritingDays(legacy: LegacyCounts): DayWords {
  const days: DayWords = {};
  for (const [day, words] of Object.entries(legacy.days)) {
    if (words > 0 && DAY_FORM.test(day) && dayOfNumber(dayNumber(day)) === day) days[day] = words;
  }
  return days;
}
