import { describe, expect, it } from "vitest";
import { buildRegionConfig } from "../../../src/book/region/config";
import {
  CLOSING_MARKER,
  canonicalJson,
  decodeTypeToken,
  encodeTypeId,
  escapeMarkerLines,
  openingMarker,
  parseMarkerLine,
  readRegion,
  writeItems,
  type MarkdownItem,
} from "../../../src/book/region/markdown";

const config = buildRegionConfig({
  part: { level: 1 },
  chapter: { level: 2 },
  scene: { level: 3 },
});

const p = (markdown: string): MarkdownItem => ({ kind: "block", markdown });
const region = (type: string, title: string, children: MarkdownItem[] = [], fields = {}): MarkdownItem => ({
  kind: "region",
  type,
  fields,
  title,
  children,
});

/** A small reader: regions through the real rule, every other chunk a paragraph, escapes undone. */
function read(markdown: string): MarkdownItem[] {
  const lines = markdown.split("\n");
  const items: MarkdownItem[] = [];
  let at = 0;
  let paragraph: string[] = [];
  const flush = () => {
    if (paragraph.length) items.push(p(paragraph.join("\n").replace(/^\\</gm, "<")));
    paragraph = [];
  };
  while (at < lines.length) {
    const span = readRegion(lines, at, config);
    if (span) {
      flush();
      items.push(region(span.type, span.title, read(span.body.join("\n")), span.fields));
      at = span.next;
    } else if (lines[at]!.trim() === "") {
      flush();
      at += 1;
    } else {
      paragraph.push(lines[at]!);
      at += 1;
    }
  }
  flush();
  return items;
}

describe("marker lines", () => {
  it("encode the type id and sort and escape the fields", () => {
    expect(encodeTypeId("scène 1/a_b-c")).toBe("sc%C3%A8ne%201%2Fa_b-c");
    expect(encodeTypeId("a\uD800b")).toBe("a_b");
    expect(decodeTypeToken("sc%C3%A8ne")).toBe("scène");
    expect(decodeTypeToken("%E0%A4%A")).toBeUndefined();
    expect(canonicalJson({ b: 1, a: { d: "<&>", c: "\u2028" } })).toBe(
      '{"a":{"c":"\\u2028","d":"\\u003c\\u0026\\u003e"},"b":1}',
    );
    expect(openingMarker("chapter", { mood: "--> dark" })).toBe('<!-- region:chapter {"mood":"--\\u003e dark"} -->');
  });

  it.each([
    ['<!-- region:chapter {"a":1} -->', { type: "chapter", fields: { a: 1 } }],
    ["<!-- region:sc%C3%A8ne {} -->  \t", { type: "scène", fields: {} }],
    ['<!-- region:chapter {"__proto__":{"x":1},"y":2} -->', { type: "chapter", fields: { y: 2 } }],
    ["<!-- region:chapter [1] -->", undefined],
    ["<!-- region:chapter null -->", undefined],
    ["<!-- region:chapter {broken -->", undefined],
    ["<!-- region:chap ter {} -->", undefined],
    ["<!-- region:%E0%A4%A {} -->", undefined],
    [" <!-- region:chapter {} -->", undefined],
    [`<!-- region:chapter {"a":"${"x".repeat(1_000_000)}"} -->`, undefined],
  ])("%s", (line, marker) => {
    expect(parseMarkerLine(line)).toEqual(marker);
  });
});

describe("writing regions", () => {
  it("closes a region followed by ordinary text, and not one followed by its own level", () => {
    const markdown = writeItems(config, [
      region("chapter", "One", [p("First.")]),
      region("chapter", "Two", [p("Second.")]),
      p("After."),
    ]);
    expect(markdown).toBe(
      [
        "<!-- region:chapter {} -->\n## One",
        "First.",
        "<!-- region:chapter {} -->\n## Two",
        "Second.",
        CLOSING_MARKER,
        "After.",
      ].join("\n\n"),
    );
  });

  it("closes a nested region that is last in a region that closes", () => {
    const markdown = writeItems(config, [
      region("chapter", "One", [p("Intro."), region("scene", "", [p("Inside.")])]),
      p("Outside."),
    ]);
    expect(markdown).toBe(
      [
        "<!-- region:chapter {} -->\n## One",
        "Intro.",
        "<!-- region:scene {} -->",
        "Inside.",
        CLOSING_MARKER,
        CLOSING_MARKER,
        "Outside.",
      ].join("\n\n"),
    );
  });

  it("closes a region before a deeper one, and writes a bare heading line when needed", () => {
    const markdown = writeItems(config, [region("chapter", "", [p("# Not a title")]), region("scene", "S", [])]);
    expect(markdown).toBe(
      ["<!-- region:chapter {} -->\n##", "# Not a title", CLOSING_MARKER, "<!-- region:scene {} -->\n### S"].join(
        "\n\n",
      ),
    );
  });

  it("passes over blocks without Markdown", () => {
    expect(writeItems(config, [region("part", "I", [p("")]), p("")])).toBe("<!-- region:part {} -->\n# I");
  });
});

describe("reading regions back", () => {
  const books: Array<[string, MarkdownItem[]]> = [
    [
      "siblings and text after",
      [region("chapter", "One", [p("First.")]), region("chapter", "Two", [p("Second.")]), p("After.")],
    ],
    [
      "nesting three deep",
      [
        region("part", "I", [
          p("Opening."),
          region("chapter", "One", [region("scene", "a", [p("x")]), region("scene", "b", [p("y")]), p("tail")]),
          region("chapter", "Two", [p("z")]),
        ]),
        region("part", "II", []),
        p("Loose."),
      ],
    ],
    ["an empty title over a heading", [region("chapter", "", [p("## Heading child"), p("Text.")])]],
    ["fields", [region("scene", "S", [p("x")], { mood: "<dark>", pace: 3 })]],
    [
      "marker-like text in paragraphs",
      [
        region("chapter", "One", [p("<!-- /region -->"), p("<!-- region:part {} -->"), p("line\n<!-- /region -->  ")]),
        p("<!-- region:scene {} -->"),
      ],
    ],
  ];
  it.each(books)("%s", (_, items) => {
    expect(read(writeItems(config, items))).toEqual(items);
  });

  it("passes over fenced code and reads undeclared types as the default", () => {
    const lines = [
      "<!-- region:mystery {} -->",
      "# Title",
      "```",
      "<!-- /region -->",
      "```",
      "body",
      "<!-- /region -->",
      "after",
    ];
    const span = readRegion(lines, 0, config)!;
    expect(span).toMatchObject({ type: "part", title: "Title", next: 7 });
    expect(span.body).toEqual(["```", "<!-- /region -->", "```", "body"]);
  });

  it("runs an unclosed fence to the end", () => {
    const lines = ["<!-- region:scene {} -->", "~~~", "<!-- region:part {} -->", "<!-- /region -->"];
    expect(readRegion(lines, 0, config)).toMatchObject({ body: lines.slice(1), next: 4 });
  });

  it("ends a region before a marker of its own level, whatever is nested", () => {
    const lines = ["<!-- region:chapter {} -->", "<!-- region:scene {} -->", "x", "<!-- region:chapter {} -->", "y"];
    expect(readRegion(lines, 0, config)).toMatchObject({ title: "", body: lines.slice(1, 3), next: 3 });
  });

  it("escapes only lines outside fences", () => {
    expect(escapeMarkerLines("```\n<!-- /region -->\n```\n<!-- /region -->")).toBe(
      "```\n<!-- /region -->\n```\n\\<!-- /region -->",
    );
    expect(escapeMarkerLines("<!-- a comment -->")).toBe("<!-- a comment -->");
  });
});
