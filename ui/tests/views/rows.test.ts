// What a pending import's row says: where its text came from, its format and when it was left.
import { beforeAll, describe, expect, it } from "vitest";
import { pendingEntry } from "../../src/app/library.svelte";
import { setActiveI18n } from "../../src/i18n/active";
import { I18n } from "../../src/i18n/i18n.svelte";
import { pendingSentence } from "../../src/views/library/rows";

const days = (n: number) => new Date(Date.now() - n * 86_400_000).toISOString();

describe("the sentence of a pending import's row", () => {
  beforeAll(() => {
    const i18n = new I18n(undefined);
    i18n.setLocale("en");
    setActiveI18n(i18n);
  });

  it.each([
    [{ fileName: "draft.docx", formatKey: "docx" }, "draft.docx · Word · left 3 days ago at the plan's review"],
    [{ fileName: "", formatKey: "paste" }, "Pasted text · Pasted · left 3 days ago at the plan's review"],
    [{ fileName: "notes.xyz", formatKey: "xyz" }, "notes.xyz · File · left 3 days ago at the plan's review"],
  ])("%o reads “%s”", (meta, sentence) => {
    const pending = { id: "p", title: "Draft", words: 900, createdAt: days(4), updatedAt: days(3), ...meta };
    expect(pendingSentence(pendingEntry(pending))).toBe(sentence);
  });
});
