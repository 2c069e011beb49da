// The writer's text of a failure: one per kind, in the interface's language, never the back end's
// technical English.
import { afterEach, describe, expect, it } from "vitest";
import { BackendError, ERROR_KINDS } from "../../../src/backend/shell";
import { setActiveI18n } from "../../../src/i18n/active";
import { catalogue } from "../../../src/i18n/catalogue";
import { I18n } from "../../../src/i18n/i18n.svelte";
import { errorText } from "../../../src/views/components/errorText";

const i18n = new I18n(undefined);
setActiveI18n(i18n);
afterEach(() => i18n.setLocale("en"));

const TECHNICAL = "zip: entry book.loro: CRC error";

describe("errorText", () => {
  it.each(["en", "fr"] as const)("gives each kind its own %s text, never the back end's", (locale) => {
    i18n.setLocale(locale);
    for (const kind of ERROR_KINDS) {
      const text = errorText(new BackendError(TECHNICAL, 500, kind));
      expect(text, kind).toBe(catalogue[locale].errors[kind]);
      expect(text, kind).not.toContain("zip:");
    }
  });

  it.each([
    ["en", new BackendError(TECHNICAL, 500, "zip"), "The book file is damaged."],
    ["fr", new BackendError(TECHNICAL, 500, "zip"), "Le fichier du livre est abîmé."],
    ["fr", new BackendError("disk full", 500, "io"), "Le fichier n’a pas pu être lu ou écrit."],
    ["en", new Error("no book 7 in the library"), "Something went wrong: try again."],
    ["fr", "a thrown string", "Quelque chose s’est mal passé\u202f: réessaie."],
  ])("in %s, %o reads %j", (locale, error, text) => {
    i18n.setLocale(locale);
    expect(errorText(error)).toBe(text);
  });
});
