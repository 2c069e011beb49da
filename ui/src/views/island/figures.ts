// What the island shows, as plain values computed from the session's period, the counter
// setting and the book goal: the rest view, the card and the book-goal editor draw these.
import type { IslandCount } from "../../app/settings.svelte";
import type { PeriodBalance } from "../../app/writing/session.svelte";
import type { ResumeOffer } from "../../app/writing/statistics";
import type { ReachedRecord } from "../../book";
import { texts } from "../../i18n/texts";
import { figure } from "../../i18n/wording";
import { readGoalField } from "../goals/figures";

/** The number the island shows: what the book gained, or what was written. */
export const countText = (period: PeriodBalance, mode: IslandCount): string =>
  mode === "book" ? texts.island.gained(period.result) : texts.session.words(period.words);

/** Nothing to show: no period yet, or the counter counts what was written and nothing was. */
export const isIdle = (period: PeriodBalance, mode: IslandCount): boolean =>
  period.start === undefined || (mode === "written" && period.words === 0);

export interface RingOnlyInput {
  readonly open: boolean;
  readonly resumeOffer: ResumeOffer | undefined;
  readonly typing: boolean;
  readonly idle: boolean;
}

export const isRingOnly = ({ open, resumeOffer, typing, idle }: RingOnlyInput): boolean =>
  !open && !resumeOffer && (typing || idle);

export function clockText(time: number): string {
  const date = new Date(time);
  return texts.island.clock(date.getHours(), date.getMinutes());
}

/** Whether a time lies before the local midnight that began the day of `now`. */
export function beforeToday(time: number, now: number): boolean {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  return time < midnight.getTime();
}

/** "for your book since 21:10", "written since yesterday 23:10"; empty without a period. */
export function sinceText(period: PeriodBalance, mode: IslandCount, now: number): string {
  if (period.start === undefined) return "";
  const clock = clockText(period.start);
  return beforeToday(period.start, now)
    ? texts.island.sinceForYesterday[mode](clock)
    : texts.island.sinceFor[mode](clock);
}

export function resumeText(offer: ResumeOffer, now: number): string {
  const from = offer.previous.from;
  return texts.island.resume(clockText(from), beforeToday(from, now));
}

/** "· 42% of the book": rounded down, at most 100. */
export const percentOfBook = (words: number, goal: number): string =>
  texts.island.ofBook(Math.min(100, Math.floor((Math.max(0, words) / goal) * 100)));

export interface EquationTerm {
  /** The operator before the term; none for the first. */
  readonly operator: "+" | "−" | undefined;
  readonly text: string;
  readonly highlighted: boolean;
  readonly title?: string;
}

export interface Equation {
  readonly terms: readonly EquationTerm[];
  readonly result: string;
  readonly resultHighlighted: boolean;
}

/** The period's balance as a sum; none when it would only repeat the count. */
export function equationOf(period: PeriodBalance, mode: IslandCount): Equation | undefined {
  const terms: EquationTerm[] = [
    { operator: undefined, text: texts.island.equation.written(period.words), highlighted: mode === "written" },
  ];
  if (period.pasted !== 0) terms.push({ operator: "+", text: texts.island.pasted(period.pasted), highlighted: false });
  if (period.removed !== 0)
    terms.push({ operator: "−", text: texts.island.removed(period.removed), highlighted: false });
  if (period.other !== 0) {
    terms.push({
      operator: period.other > 0 ? "+" : "−",
      text: texts.island.equation.other(Math.abs(period.other)),
      highlighted: false,
      title: texts.island.equation.otherTitle,
    });
  }
  if (terms.length === 1 && period.result === period.words) return undefined;
  return { terms, result: texts.island.equation.forBook(period.result), resultHighlighted: mode === "book" };
}

/** "writing days · 3 in a row": the streak only from three days on. */
export const daysText = (writingDays: number, streak: number): string =>
  texts.session.daysLabel(writingDays) + (streak >= 3 ? ` ${texts.island.streak(streak)}` : "");

export const writingTime = (ms: number): string => texts.island.duration(Math.round(ms / 60_000));

// ---- the book-goal editor --------------------------------------------------------

export const fieldDiffers = (text: string, goal: number | undefined): boolean => readGoalField(text) !== (goal ?? 0);

export const fieldTextOf = (goal: number | undefined): string => (goal === undefined ? "" : figure(goal));

export interface GoalStateInput {
  readonly words: number;
  /** The field's value (0 for none). */
  readonly value: number;
  readonly goal: number | undefined;
  readonly reached: ReachedRecord | undefined;
  /** The day of a reached record as "{day month}" in the interface's language. */
  readonly day: (at: string) => string;
}

/** The state after "{n} written": the reached day first while the field holds the current goal. */
export function bookGoalState({ words, value, goal, reached, day }: GoalStateInput): string {
  if (value === 0) return texts.island.book.noGoal;
  if (value === goal && reached) return texts.island.book.reachedOn(day(reached.at));
  if (words === value) return texts.island.book.reached;
  if (words > value) return texts.island.book.passed(words - value);
  return texts.island.book.left(value - words);
}

// ---- size ----------------------------------------------------------------------------

export const OPEN_WIDTH = 372;
export const REST_HEIGHT = 32;
export const ANNOUNCING_HEIGHT = 40;

export interface SizeInput {
  readonly announcing: boolean;
  readonly open: boolean;
  readonly ringOnly: boolean;
  /** The natural widths and height of the parts, as laid out. */
  readonly announcementWidth: number;
  readonly cardHeight: number;
  readonly restWidth: number;
}

export function islandSize(input: SizeInput): { width: number; height: number } {
  if (input.announcing) return { width: input.announcementWidth, height: ANNOUNCING_HEIGHT };
  if (input.open) return { width: OPEN_WIDTH, height: input.cardHeight };
  if (input.ringOnly) return { width: REST_HEIGHT, height: REST_HEIGHT };
  return { width: input.restWidth, height: REST_HEIGHT };
}
