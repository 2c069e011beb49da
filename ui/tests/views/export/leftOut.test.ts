import { afterEach, describe, expect, it } from "vitest";
import { setActiveI18n } from "../../../src/i18n/active";
import { I18n } from "../../../src/i18n/i18n.svelte";
import { leftOutLine } from "../../../src/views/export/leftOut";

const i18n = new I18n(null);
setActiveI18n(i18n);
afterEach(() => i18n.setLocale("en"));

describe("the line that names what an export leaves out", () => {
  it.each([
    ["en", {}, ""],
    ["en", { image: 2 }, "Left out of this file: 2 pictures."],
    [
      "en",
      { divider: 1, image: 1, video: 3, file: 1, "new-kind": 2, other: 1 },
      "Left out of this file: 1 divider, 1 picture, 3 videos, 1 attached file and 3 blocks of other kinds.",
    ],
    ["fr", { image: 1, file: 2 }, "Absents de ce fichier : 1 image et 2 fichiers joints."],
    ["fr", { divider: 2, "new-kind": 1 }, "Absents de ce fichier : 2 séparateurs et 1 bloc d’un autre type."],
  ])("in %s, for %j", (locale, counts, line) => {
    i18n.setLocale(locale);
    expect(leftOutLine(new Map(Object.entries(counts)))).toBe(line);
  });
});
