import { flushSync } from "svelte";
import { describe, expect, it } from "vitest";
import { LoroDoc } from "loro-crdt";
import { followSpelling, type SpellingHost, type SpellingLanguages } from "../../src/app/spelling.svelte";
import { Typography } from "../../src/book/typography.svelte";
import type { Locale } from "../../src/i18n/locale";

/** A root store's few members the follower reads, as reactive state. */
function host() {
  const state = $state({ locale: "en" as Locale, open: null as { typography: Typography | null } | null });
  const recorded: unknown[] = [];
  const app: SpellingHost = {
    i18n: {
      get locale() {
        return state.locale;
      },
    },
    library: {
      get open() {
        return state.open;
      },
    },
    errors: { record: (error) => recorded.push(error) },
  };
  return { state, app, recorded };
}

describe("the spell checker's languages", () => {
  it("follow the open book's typography and the interface's language, once per change", () => {
    const { state, app } = host();
    const sent: SpellingLanguages[] = [];
    const stop = followSpelling(app, async (languages) => void sent.push(languages));
    flushSync();
    const doc = new LoroDoc();
    const typography = new Typography({ paragraphs: "french" });
    state.open = { typography };
    flushSync();
    typography.change({ paragraphs: "block" }, doc, undefined);
    flushSync();
    typography.change({ paragraphs: "english" }, doc, undefined);
    flushSync();
    // The same languages again send nothing.
    typography.change({ face: "mono" }, doc, undefined);
    state.open = { typography };
    flushSync();
    state.locale = "fr";
    flushSync();
    state.open = null;
    flushSync();
    stop();
    state.locale = "en";
    flushSync();
    expect(sent).toEqual([
      { book: null, interface: "en" },
      { book: "fr", interface: "en" },
      { book: null, interface: "en" },
      { book: "en", interface: "en" },
      { book: "en", interface: "fr" },
      { book: null, interface: "fr" },
    ]);
  });

  it("records a refused call and goes on following", async () => {
    const { state, app, recorded } = host();
    const sent: SpellingLanguages[] = [];
    const refusal = new Error("the command webview_set_spelling_languages is not allowed");
    const stop = followSpelling(app, (languages) => {
      sent.push(languages);
      return sent.length === 1 ? Promise.reject(refusal) : Promise.resolve();
    });
    flushSync();
    await Promise.resolve();
    state.locale = "fr";
    flushSync();
    stop();
    expect(recorded).toEqual([refusal]);
    expect(sent.map((languages) => languages.interface)).toEqual(["en", "fr"]);
  });
});
