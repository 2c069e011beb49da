import { describe, expect, it } from "vitest";
import { isNewerVersion, newsLines, releaseNotesFor, updateChannel } from "../../../src/app/update/release";

describe("isNewerVersion", () => {
  it.each([
    ["0.3.4", "0.3.3", true],
    ["0.3.3", "0.3.4", false],
    ["0.3.3", "0.3.3", false],
    ["v1.2", "1.1.9", true],
    ["1.0.0", "1.0.0-beta", true],
    ["1.0.0-beta", "1.0.0", false],
    ["1.0.0-beta.11", "1.0.0-beta.2", true],
    ["1.0.0-beta", "1.0.0-alpha", true],
    ["1.0.0-alpha.1", "1.0.0-alpha", true],
    ["1.0.0-alpha", "1.0.0-alpha.1", false],
    ["1.0.0-alpha.beta", "1.0.0-alpha.1", true],
    ["1.0.0+build7", "1.0.0", false],
    ["1.0", "1.0.0", false],
    [" 0.10.0 ", "0.9.9", true],
    ["1.0.0-rc.1-x", "1.0.0-rc.1", false],
  ])("%s over %s is %s", (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe("releaseNotesFor", () => {
  const both = JSON.stringify({ en: "- quicker", fr: "- plus vif" });
  it.each([
    ["plain notes", "- quicker", "fr", "- quicker"],
    ["the language's member", both, "fr", "- plus vif"],
    ["the language of a region tag", both, "fr-CA", "- plus vif"],
    ["English when the language has none", both, "de", "- quicker"],
    ["the first member without English", JSON.stringify({ de: "schneller", it: "più" }), "fr", "schneller"],
    ["empty when the member is no text", JSON.stringify({ en: 3 }), "en", ""],
    ["the text when it is not JSON", "{ broken", "en", "{ broken"],
    ["the text when the JSON is a list", "[1]", "en", "[1]"],
  ])("%s", (_, notes, language, expected) => {
    expect(releaseNotesFor(notes, language)).toBe(expected);
  });
});

describe("newsLines", () => {
  it.each([
    [
      "markers, headings and empty lines",
      "# 0.3.4\r\n\n- quicker\n* calmer\n• kinder\n+ wider\n",
      3,
      ["quicker", "calmer", "kinder"],
    ],
    ["numbered lines", "1. one\n  12.   two  \n", 3, ["one", "two"]],
    ["a marker not followed by white space stays", "-dash\n1.5 times\n", 3, ["-dash", "1.5 times"]],
    ["no more than the count", "a\nb\nc\nd", 3, ["a", "b", "c"]],
    ["nothing", "", 3, []],
  ])("%s", (_, text, count, lines) => {
    expect(newsLines(text, count)).toEqual(lines);
  });
});

describe("updateChannel", () => {
  it.each([
    ["https://updates.tansel.app/alpha/latest.json", "alpha"],
    ["https://updates.tansel.app/beta/latest.json", "beta"],
    ["https://updates.tansel.app/latest.json", ""],
    ["https://updates.tansel.app/Alpha2/latest.json", ""],
    ["https://updates.tansel.app/alpha/latest.yaml", ""],
  ])("%s is %j", (url, channel) => {
    expect(updateChannel(url)).toBe(channel);
  });
});
