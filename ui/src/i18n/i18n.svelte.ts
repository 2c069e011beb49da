import { catalogue, type Catalogue } from "./catalogue";
import { normalizeLocale, type Locale } from "./locale";

type Formats = { number: Intl.NumberFormat; plural: Intl.PluralRules; relative: Intl.RelativeTimeFormat };

// One set per language, made at first use and kept for the page's life.
const formats = new Map<Locale, Formats>();

function formatsOf(locale: Locale): Formats {
  let made = formats.get(locale);
  if (!made) {
    made = {
      number: new Intl.NumberFormat(locale, { useGrouping: true }),
      plural: new Intl.PluralRules(locale, { type: "cardinal" }),
      relative: new Intl.RelativeTimeFormat(locale, { numeric: "auto" }),
    };
    formats.set(locale, made);
  }
  return made;
}

export type DateInput = Date | string | number | null | undefined;

const toDate = (value: DateInput): Date | undefined => {
  if (value === null || value === undefined || value === "") return undefined;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
};

const MINUTE = 60;
const HOUR = 3_600;
const DAY = 86_400;

/** The language of the user interface and its number, plural and date formats. */
export class I18n {
  locale = $state<Locale>("en");

  constructor(readonly app: unknown) {}

  get dictionary(): Catalogue {
    return catalogue[this.locale];
  }

  setLocale(tag: string): void {
    this.locale = normalizeLocale(tag);
  }

  useSystemLocale(): void {
    this.setLocale(navigator.languages?.[0] ?? navigator.language);
  }

  formatNumber(value: number): string {
    return formatsOf(this.locale).number.format(value);
  }

  pluralRule(count: number): Intl.LDMLPluralRule {
    return formatsOf(this.locale).plural.select(count);
  }

  /** How long ago a time was, in words ("just now", "3 hours ago", "in March"). */
  relative(value: DateInput, now: DateInput = new Date()): string {
    const date = toDate(value);
    const present = toDate(now) ?? new Date();
    if (!date) return "";
    const seconds = (date.getTime() - present.getTime()) / 1000;
    const days = Math.round(seconds / DAY);
    const format = formatsOf(this.locale).relative;
    if (seconds > -MINUTE) return this.dictionary.time.justNow;
    if (seconds > -HOUR) return format.format(Math.round(seconds / MINUTE), "minute");
    if (days === 0 && date.getDate() === present.getDate()) return format.format(Math.round(seconds / HOUR), "hour");
    if (days > -7) return format.format(Math.min(-1, days), "day");
    if (days > -35) return format.format(Math.round(days / 7), "week");
    return this.dictionary.time.inMonth(this.month(date, present));
  }

  /** The long month name, with the year when it is not the present one. */
  month(value: DateInput, now: DateInput = new Date()): string {
    return this.dateText(value, now, { month: "long" });
  }

  /** The day of the month and the long month name, with the year when it is not the present one. */
  day(value: DateInput, now: DateInput = new Date()): string {
    return this.dateText(value, now, { day: "numeric", month: "long" });
  }

  private dateText(value: DateInput, now: DateInput, fields: Intl.DateTimeFormatOptions): string {
    const date = toDate(value);
    if (!date) return "";
    const present = toDate(now) ?? new Date();
    const year = date.getFullYear() === present.getFullYear() ? {} : { year: "numeric" as const };
    return date.toLocaleDateString(this.locale, { ...fields, ...year });
  }
}
