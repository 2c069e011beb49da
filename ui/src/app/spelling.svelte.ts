// The spell checker's languages follow the writer: the open book's and the interface's. The
// window shell holds the checker; it is told again whenever either language changes.
import { inWindowShell, shellCall } from "../backend/shell";
import type { ParagraphStyle } from "../book/typography.svelte";
import type { Locale } from "../i18n/locale";

export type BookLanguage = "fr" | "en";

export interface SpellingLanguages {
  /** The open book's language; null when no book is open or its language is not known. */
  readonly book: BookLanguage | null;
  readonly interface: Locale;
}

/** What the follower reads of the root store. */
export interface SpellingHost {
  readonly i18n: { readonly locale: Locale };
  readonly library: { readonly open: { readonly typography: { readonly paragraphs: ParagraphStyle } | null } | null };
  readonly errors: { record(error: unknown): void };
}

/** A book's language as its typography tells it: French or English paragraphs; block paragraphs say neither. */
export function bookLanguage(paragraphs: ParagraphStyle | undefined): BookLanguage | null {
  if (paragraphs === "french") return "fr";
  if (paragraphs === "english") return "en";
  return null;
}

const toShell = (languages: SpellingLanguages): Promise<unknown> =>
  inWindowShell()
    ? shellCall("webview_set_spelling_languages", { book: languages.book ?? undefined, interface: languages.interface })
    : Promise.resolve();

/** Sends the languages now and on each change, once per change; the returned function stops. */
export function followSpelling(
  app: SpellingHost,
  send: (languages: SpellingLanguages) => Promise<unknown> = toShell,
): () => void {
  let sent = "";
  return $effect.root(() => {
    $effect(() => {
      const languages: SpellingLanguages = {
        book: bookLanguage(app.library.open?.typography?.paragraphs),
        interface: app.i18n.locale,
      };
      const key = `${languages.book}/${languages.interface}`;
      if (key === sent) return;
      sent = key;
      send(languages).catch((error: unknown) => app.errors.record(error));
    });
  });
}
