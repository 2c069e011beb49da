export const LOCALES = ["en", "fr"] as const;
export type Locale = (typeof LOCALES)[number];

/** The catalogue language of a language tag: its part before the first "-", when known. */
export function normalizeLocale(tag: string | null | undefined): Locale {
  const language = (tag ?? "").toLowerCase().split("-")[0] ?? "";
  return (LOCALES as readonly string[]).includes(language) ? (language as Locale) : "en";
}
