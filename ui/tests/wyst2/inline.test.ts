// The inline writers: runs with marks as Markdown and HTML, the escapes that keep text from being
// read as syntax, and the delimiter rule the Markdown reader shares.
import { describe, expect, it } from "vitest";
import {
  codeSpan,
  delimiterFlanking,
  escapeHtml,
  escapeMarkdownText,
  linkDestination,
  runsToHtml,
  runsToMarkdown,
  type Run,
} from "../../src/wyst";
import { createWyst } from "../../src/wyst/presets";
import { buildDocument, type Shape } from "./shapes";

const t = (insert: string, attributes?: Record<string, unknown>): Run =>
  attributes ? { insert, attributes } : { insert };
const B = { bold: true };
const I = { italic: true };

describe("Markdown of runs", () => {
  it.each<[string, Run[], string]>([
    ["plain text", [t("plain")], "plain"],
    ["nothing", [], ""],
    ["an empty run", [t("", B)], ""],
    ["bold", [t("a "), t("b", B), t(" c")], "a **b** c"],
    ["italic", [t("i", I)], "*i*"],
    ["strike-through", [t("s", { strikethrough: true })], "~~s~~"],
    ["underline", [t("u", { underline: true })], "<u>u</u>"],
    [
      "marks outermost first",
      [t("x", { italic: true, bold: true, underline: true, strikethrough: true })],
      "<u>~~***x***~~</u>",
    ],
    [
      "bold kept open across a bold italic part",
      [t("a", B), t("b", { bold: true, italic: true }), t("c", B)],
      "**a*b*c**",
    ],
    ["italic then bold italic reopens in order", [t("a", I), t("b", { bold: true, italic: true })], "*a****b***"],
    ["spaces moved outside the delimiters", [t("x"), t(" bold ", B), t("y")], "x **bold** y"],
    ["a bold run of spaces alone", [t("a"), t("  ", B), t("b")], "a  b"],
    ["false marks count as absent", [t("x", { bold: false, italic: null })], "x"],
    ["code", [t("a "), t("f(x)", { code: true })], "a `f(x)`"],
    ["code closes the open marks", [t("a", B), t("c", { code: true, bold: true }), t("d", B)], "**a**`c`**d**"],
    ["code holding a backtick", [t("`x", { code: true })], "`` `x ``"],
    ["code holding a run of one backtick", [t("a`b", { code: true })], "``a`b``"],
    ["code with a space at each end", [t(" x ", { code: true })], "`  x  `"],
    ["code of spaces only", [t("  ", { code: true })], "`  `"],
    ["a link", [t("see "), t("here", { link: "https://example.org" })], "see [here](https://example.org)"],
    [
      "a link over bold and plain runs",
      [t("a", { link: "x.html", bold: true }), t("b", { link: "x.html" })],
      "[**a**b](x.html)",
    ],
    ["two links side by side", [t("a", { link: "1.html" }), t("b", { link: "2.html" })], "[a](1.html)[b](2.html)"],
    ["a link with a space", [t("x", { link: "my file.html" })], "[x](<my file.html>)"],
    ["a link with unbalanced parentheses", [t("x", { link: "a)b" })], "[x](<a)b>)"],
    ["a link with balanced parentheses", [t("x", { link: "f(1).html" })], "[x](f(1).html)"],
    ["an unsafe link drops to its text", [t("x", { link: "javascript:alert(1)" })], "x"],
    ["a line feed as a hard break", [t("a\nb")], "a\\\nb"],
    ["a line start after a break is escaped", [t("a\n# b")], "a\\\n\\# b"],
    ["embedded objects give nothing", [t("a"), { insert: { image: 1 } }, t("b")], "ab"],
  ])("%s", (_, runs, markdown) => {
    expect(runsToMarkdown(runs)).toBe(markdown);
  });

  it("writes line feeds bare with raw breaks", () => {
    expect(runsToMarkdown([t("a\nb")], { rawBreaks: true })).toBe("a\nb");
  });

  it.each([
    ["# Title", "\\# Title"],
    ["###### six", "\\###### six"],
    ["####### seven", "####### seven"],
    ["#tag", "#tag"],
    ["#", "\\#"],
    ["  # indented", "  \\# indented"],
    ["> quoted", "\\> quoted"],
    ["- item", "\\- item"],
    ["+ item", "\\+ item"],
    ["-dash", "-dash"],
    ["--", "\\--"],
    ["--- rule", "\\--- rule"],
    ["1. first", "1\\. first"],
    ["12) twelfth", "12\\) twelfth"],
    ["1.5 litres", "1.5 litres"],
  ])("escapes the line start of %j", (text, markdown) => {
    expect(runsToMarkdown([t(text)])).toBe(markdown);
  });

  it("keeps a region marker line recognisable to the region writer's escape", () => {
    expect(runsToMarkdown([t("<!-- region:chapter {} -->")])).toBe("<!-- region:chapter {} -->");
  });
});

describe("escaping Markdown text", () => {
  it.each([
    ["a_b", "a_b"],
    ["_a_", "\\_a\\_"],
    ["snake_case_name", "snake_case_name"],
    ["a\\b", "a\\\\b"],
    ["*star* `tick` [box]", "\\*star\\* \\`tick\\` \\[box\\]"],
    ["~one", "~one"],
    ["~~two", "\\~\\~two"],
    ["a <u>b</u>", "a \\<u>b\\</u>"],
    ["<underline>", "<underline>"],
    ["<details open>", "\\<details open>"],
    ["<detailsx>", "<detailsx>"],
    ["</summary>", "\\</summary>"],
    ["<https://example.org>", "\\<https://example.org>"],
    ["<a:b c>", "<a:b c>"],
    ["<me@example.org>", "\\<me@example.org>"],
    ["1 < 2 > 0", "1 < 2 > 0"],
    ["<b>", "<b>"],
  ])("%j is written %j", (text, escaped) => {
    expect(escapeMarkdownText(text)).toBe(escaped);
  });

  it("looks at the characters written around the text for underscores and tildes", () => {
    expect(escapeMarkdownText("_b", " ", undefined)).toBe("\\_b");
    expect(escapeMarkdownText("b_", "a", undefined)).toBe("b\\_");
    expect(escapeMarkdownText("_", "a", "b")).toBe("_");
    expect(escapeMarkdownText("~", "~", undefined)).toBe("\\~");
  });
});

describe("code spans and link destinations", () => {
  it.each([
    ["x", "`x`"],
    ["a``b", "`a``b`"],
    ["a`b``c", "```a`b``c```"],
    ["`", "`` ` ``"],
    [" a", "` a`"],
  ])("code %j is %j", (code, span) => {
    expect(codeSpan(code)).toBe(span);
  });

  it.each([
    ["https://example.org/a\\b", "https://example.org/a\\\\b"],
    ["", "<>"],
    ["a<b", "<a\\<b>"],
    ["(a", "<(a>"],
    ["a\u0001b", "<a\u0001b>"],
    ["my\\ file", "<my\\\\ file>"],
  ])("destination %j is %j", (href, written) => {
    expect(linkDestination(href)).toBe(written);
  });
});

describe("delimiter flanking", () => {
  it.each<[string, string | undefined, string | undefined, boolean, boolean]>([
    ["*", undefined, "a", true, false],
    ["*", "a", undefined, false, true],
    ["*", "a", "b", true, true],
    ["*", " ", " ", false, false],
    ["_", "a", "b", false, false],
    ["_", " ", "b", true, false],
    ["_", "a", ".", false, true],
    ["_", "_", "b", false, false],
    ["~", "\u00a0", "x", true, false],
  ])("%s between %j and %j: open %s, close %s", (delimiter, before, after, canOpen, canClose) => {
    expect(delimiterFlanking(delimiter, before, after)).toEqual({ canOpen, canClose });
  });
});

describe("HTML of runs", () => {
  it.each<[string, Run[], string]>([
    ["plain text escaped", [t(`a<b & "c" 'd'`)], "a&lt;b &amp; &quot;c&quot; &#39;d&#39;"],
    [
      "every mark, code innermost and the link outermost",
      [
        t("x", {
          code: true,
          bold: true,
          italic: true,
          underline: true,
          strikethrough: true,
          link: "https://e.org/?a=1&b=2",
        }),
      ],
      '<a href="https://e.org/?a=1&amp;b=2"><s><u><em><strong><code>x</code></strong></em></u></s></a>',
    ],
    ["an unsafe link keeps its text", [t("x", { link: "jav&#x61;script:alert(1)", bold: true })], "<strong>x</strong>"],
    ["embedded objects give nothing", [t("a"), { insert: { image: 1 } }], "a"],
    ["runs joined without separator", [t("a", B), t("b")], "<strong>a</strong>b"],
  ])("%s", (_, runs, html) => {
    expect(runsToHtml(runs)).toBe(html);
  });

  it("escapes none as the empty string", () => {
    expect(escapeHtml(undefined)).toBe("");
  });
});

describe("paragraph and heading writers", () => {
  const runs = [t("The "), t("dark", B), t(" road")];
  it.each<[string, Shape, string, string]>([
    ["a paragraph", [["paragraph", "", { delta: runs }]], "The **dark** road", "<p>The <strong>dark</strong> road</p>"],
    [
      "a heading of its level",
      [["heading", "", { level: 2, delta: runs }]],
      "## The **dark** road",
      "<h2>The <strong>dark</strong> road</h2>",
    ],
    ["a heading of a level out of range", [["heading", "Title", { level: 9 }]], "# Title", "<h1>Title</h1>"],
    [
      "a paragraph that reads as a heading",
      [["paragraph", "# not a heading"]],
      "\\# not a heading",
      "<p># not a heading</p>",
    ],
    ["an empty heading", [["heading", "", { level: 3 }]], "", ""],
  ])("writes %s", async (_, shape, markdown, html) => {
    const wyst = createWyst();
    await buildDocument(wyst, shape);
    expect([wyst.serialize("markdown"), wyst.children[0]!.serialize("html")]).toEqual([markdown, html]);
    wyst.destroy();
  });
});
