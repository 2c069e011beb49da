// Small pieces of wording shared by the catalogue's text functions of both languages.

import { plural } from "./active";

/** The count in the language's number format. */
export const figure = (count: number): string => plural(count, { other: "#" });

/** "+" for a positive count, the minus sign for a negative one, nothing for zero. */
export const signOf = (count: number): string => (count > 0 ? "+" : count < 0 ? "−" : "");

/** A count with its sign, in the language's number format ("+1,200", "−640", "0"). */
export const signed = (count: number): string => signOf(count) + figure(Math.abs(count));

export const twoDigits = (value: number): string => String(value).padStart(2, "0");

/** Items joined by ", " with the language's "and" before the last one; a single item alone. */
export function joinList(items: readonly string[], and: string): string {
  if (items.length < 2) return items[0] ?? "";
  return `${items.slice(0, -1).join(", ")}${and}${items.at(-1)}`;
}

/** A surname as the page heads show it: in capitals, its spaces kept together. */
export const headSurname = (surname: string): string => surname.toUpperCase().replaceAll(" ", "\u00a0");

/** A screen size such as "1920x1080" written "1920 × 1080". */
export const screenSize = (screen: string): string => screen.replace("x", " × ");

/** A writing time in minutes: "42 min" under an hour, else "1 h 05". */
export const duration = (minutes: number): string =>
  minutes >= 60 ? `${Math.floor(minutes / 60)} h ${twoDigits(minutes % 60)}` : `${minutes} min`;
