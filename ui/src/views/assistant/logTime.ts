// The time label of a journal line: "today" or "yesterday" with the time, else the day and the
// short month with the time, each in the locale's own form.
import type { Locale } from "../../i18n/locale";

const DAY_MS = 86_400_000;

export interface DayWords {
  today(time: string): string;
  yesterday(time: string): string;
}

const midnight = (date: Date): number => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

/** The label of an entry's time seen at `now`; empty for a time that does not parse. */
export function logTime(at: string, locale: Locale, words: DayWords, now: Date): string {
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return "";
  const time = date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
  // Local midnights, rounded: a day of 23 or 25 hours still counts as one.
  const days = Math.round((midnight(now) - midnight(date)) / DAY_MS);
  if (days === 0) return words.today(time);
  if (days === 1) return words.yesterday(time);
  return `${date.toLocaleDateString(locale, { day: "numeric", month: "short" })} ${time}`;
}
