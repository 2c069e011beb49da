// The language store that `plural` and `texts` read: set once by the root store's start.

import type { I18n } from "./i18n.svelte";

let active: I18n | undefined;

export function setActiveI18n(i18n: I18n): void {
  active = i18n;
}

export const activeI18n = (): I18n | undefined => active;

/** Plural forms of a count text: `other` always, `one` (and others) where the language has them. */
export type PluralForms = { other: string } & Partial<Record<Intl.LDMLPluralRule, string>>;

/** The form of the count's plural category, its "#" left in place (for a count shown in words). */
export function pluralForm(count: number, forms: PluralForms): string {
  const category = active ? active.pluralRule(count) : count === 1 ? "one" : "other";
  return forms[category] ?? forms.other;
}

/** The form of the count's plural category, with every "#" replaced by the formatted count. */
export function plural(count: number, forms: PluralForms): string {
  return pluralForm(count, forms).replaceAll("#", active ? active.formatNumber(count) : String(count));
}
