import { describe, expect, it } from "vitest";
import { bookWords, countWords, lastSentence } from "../../src/book/words";

function wordLike(text: string, language?: string): number {
  return [...new Intl.Segmenter(language, { granularity: "word" }).segment(text)].filter((s) => s.isWordLike).length;
}

describe("countWords", () => {
  it.each([
    ["", 0],
    ["—", 0],
    ["… ! ? « »", 0],
    ["2024", 1],
    ["In 2024, she left.", 4],
    ["well-known", 1],
    ["l'homme aujourd’hui", 2],
    ["Ça déménage", 2],
    ["👍 🎉🎉", 0],
    ["word👍", 1],
    ["tab\tnew\nline\u00a0nbsp\u2003em\u3000ideographic\u0085nel", 7],
  ])("%j counts %d", (text, words) => {
    expect(countWords(text)).toBe(words);
  });

  it("cuts segmented scripts with the segmenter", () => {
    const japanese = "日本語の文章です";
    expect(wordLike(japanese)).toBeGreaterThan(1);
    expect(countWords(japanese)).toBe(wordLike(japanese));
    const chinese = "我们今天去公园";
    expect(countWords(`We went out ${chinese}`)).toBe(3 + wordLike(chinese));
    const thai = "สวัสดีครับ";
    expect(countWords(thai)).toBe(wordLike(thai, "th"));
  });

  it("falls back to the default locale for an unusable language", () => {
    expect(countWords("日本語の文章です", "not a tag!")).toBe(wordLike("日本語の文章です"));
    expect(countWords("two words", "xx-invalid-tag-that-is-long")).toBe(2);
  });
});

describe("countWords against the rule as regular expressions say it", () => {
  const segmented =
    /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Thai}\p{Script=Lao}\p{Script=Khmer}\p{Script=Myanmar}]/u;
  const segmenter = new Intl.Segmenter(undefined, { granularity: "word" });
  const segments = (token: string) => [...segmenter.segment(token)].filter((s) => s.isWordLike).length;
  const byRule = (text: string) =>
    text
      .split(/\p{White_Space}+/u)
      .filter((token) => /[\p{L}\p{N}]/u.test(token))
      .reduce((sum, token) => sum + (segmented.test(token) ? segments(token) : 1), 0);

  // Up to the kana: every code the count reads without the regular expressions lies below them.
  it("counts every code up to the kana alone, inside a word and beside punctuation as the rule does", () => {
    const differing: string[] = [];
    for (const code of [...Array(0x3100).keys(), 0xfeff, 0xfffd]) {
      const c = String.fromCharCode(code);
      const text = `${c} a${c}b ${c}. “${c}” 1${c}`;
      if (countWords(text) !== byRule(text)) differing.push(code.toString(16));
    }
    expect(differing).toEqual([]);
  });

  it.each([
    ["astral letters and emoji", "𝐀𝐁 word👍 👍 𠀀𠀁 a\u{1F3FD}"],
    ["curly quotes and dashes", "“Don’t,” she said—twice… ‘no’ – «oui»"],
    ["white space of every kind", "a\u0085b\u00a0c\u1680d\u2000e\u200af\u2028g\u202fh\u205fi\u3000j\ufeffk\u200bl"],
    ["a token running to the end", "the end"],
  ])("%s", (_, text) => {
    expect(countWords(text)).toBe(byRule(text));
  });
});

describe("bookWords", () => {
  it("sums the top-level blocks", () => {
    expect(bookWords({ children: [{ wordCount: 3 }, { wordCount: 0 }, { wordCount: 40 }] })).toBe(43);
    expect(bookWords({ children: [] })).toBe(0);
  });
});

describe("lastSentence", () => {
  const a = (n: number) => "a".repeat(n);

  it.each([
    ["an empty text", "", ""],
    ["only blank lines", "\n  \n\t\n", ""],
    ["the last of several sentences", "She left. He stayed behind.", "He stayed behind."],
    ["the line before a blank last line", "First line.\nThe end came. Quietly.\n   \n", "Quietly."],
    ["a trimmed line", "  The end.  ", "The end."],
    ["exactly the limit", a(240), a(240)],
    ["a long line without a sentence end", a(300), `${a(239)}…`],
    ["trailing white space at the cut", `${a(230)}         ${a(60)}`, `${a(230)}…`],
  ])("%s", (_, text, sentence) => {
    expect(lastSentence(text)).toBe(sentence);
  });

  it.each([
    ["a surrogate pair", `${a(238)}😀${a(10)}`, `${a(238)}…`],
    ["an emoji with a skin tone", `${a(236)}👍🏽${a(10)}`, `${a(236)}…`],
    ["a family joined by zero-width joiners", `${a(233)}👨‍👩‍👧${a(10)}`, `${a(233)}…`],
    ["an emoji that fits", `${a(235)}😀${a(10)}`, `${a(235)}😀aa…`],
  ])("never cuts %s", (_, text, sentence) => {
    const result = lastSentence(text);
    expect(result).toBe(sentence);
    expect(result).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
  });
});
