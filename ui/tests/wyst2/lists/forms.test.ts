// Lists in their written forms and read back: Markdown markers and indentation, HTML, the engine
// JSON, and the readers of Markdown lines, HTML lists, flat lists and word-processor paragraphs,
// run through the engine's Markdown and HTML readers.
import { afterEach, describe, expect, it } from "vitest";
import {
  itemHtml,
  itemMarkdown,
  parseInertHtml,
  readHtml as readHtmlBody,
  readMarkdown as readMarkdownText,
  type FragmentItem,
  type Wyst,
} from "../../../src/wyst";
import { createWyst } from "../../../src/wyst/presets";
import { buildDocument } from "../shapes";
import { list } from "./outline";

const readMarkdown = (wyst: Wyst, text: string, joinLines = false): FragmentItem[] =>
  readMarkdownText(wyst, text, { joinLines }) ?? [];
const readHtml = (wyst: Wyst, html: string): FragmentItem[] =>
  readHtmlBody(parseInertHtml(html).body, wyst)?.blocks ?? [];

let wyst: Wyst;
afterEach(() => wyst?.destroy());

const engine = () => (wyst = createWyst());

/** A list item: its kind, props and items. */
const L = (listType: string, children: FragmentItem[], props: Record<string, unknown> = {}): FragmentItem => ({
  type: "list",
  partial: false,
  props: { listType, ...props },
  children,
});
const I = (text: string, children: FragmentItem[] = [], props: Record<string, unknown> = {}): FragmentItem => ({
  type: "list-item",
  partial: false,
  props,
  delta: text === "" ? [] : [{ insert: text }],
  ...(children.length > 0 ? { children } : {}),
});
/** Several blocks side by side, as a container the writers do not know writes them. */
const side = (...children: FragmentItem[]): FragmentItem => ({ type: "stack", children });

describe("the Markdown writer", () => {
  it.each<[string, FragmentItem, string]>([
    [
      "two adjacent bulleted lists use - then *",
      side(L("bullet", [I("a")]), L("bullet", [I("b")]), L("bullet", [I("c")])),
      "- a\n\n* b\n\n- c",
    ],
    [
      "two adjacent numbered lists use . then )",
      side(L("ordered", [I("a")]), L("ordered", [I("b")], { start: 4 })),
      "1. a\n\n4) b",
    ],
    [
      "a bulleted list after a numbered one starts again with -",
      side(L("ordered", [I("a")]), L("bullet", [I("b")])),
      "1. a\n\n- b",
    ],
    [
      "to-do items carry their box",
      L("todo", [I("done", [], { checked: true }), I("open", [], { checked: false })]),
      "- [x] done\n- [ ] open",
    ],
    [
      "items 9 and 10 indent their sub-lists by 3 and 4 spaces",
      L("ordered", [I("nine", [L("bullet", [I("x")])]), I("ten", [L("bullet", [I("y")])])], { start: 9 }),
      "9. nine\n   - x\n10. ten\n    - y",
    ],
    [
      "an item's second sub-list of the same kind alternates its bullet",
      L("bullet", [I("a", [L("bullet", [I("x")]), L("bullet", [I("y")])])]),
      "- a\n  - x\n  * y",
    ],
    ["a line break in an item is a hard break", L("bullet", [I("one\ntwo")]), "- one\\\ntwo"],
    [
      "fenced code in an item is kept raw at the item's indentation",
      L("bullet", [I("Intro\n```\nlet *a* = 1;\n```\nafter")]),
      "- Intro\n  ```\n  let *a* = 1;\n  ```\n  after",
    ],
    [
      "a fence after an empty line is written inline",
      L("bullet", [I("Intro\n\n```\ncode\n```")]),
      "- Intro\\\n\\\n\\`\\`\\`\\\ncode\\\n\\`\\`\\`",
    ],
  ])("%s", (_, item, expected) => {
    expect(itemMarkdown(engine(), item)).toBe(expected);
  });

  it("writes an item alone indented by its ancestors' markers and numbered as in its list", async () => {
    engine();
    await buildDocument(wyst, [list("ordered", ["a", ["b", [["bullet", ["deep"]]]]], { start: 9 })]);
    const deep = [...wyst.blocks.values()].find((block) => block.textBehavior?.text === "deep")!;
    expect(deep.serialize("markdown")).toBe("    - deep");
    expect(wyst.serialize("markdown")).toBe("9. a\n10. b\n    - deep");
  });
});

describe("the HTML writer and the engine JSON", () => {
  it.each<[string, FragmentItem, string]>([
    [
      "a numbered list starting at 0 keeps its start",
      L("ordered", [I("zero")], { start: 0 }),
      '<ol start="0"><li>zero</li></ol>',
    ],
    ["a numbered list starting at 1 writes no start", L("ordered", [I("one")], { start: 1 }), "<ol><li>one</li></ol>"],
    [
      "a to-do list has the task class and disabled boxes",
      L("todo", [I("done", [], { checked: true }), I("open", [], { checked: false })]),
      '<ul class="contains-task-list"><li><input type="checkbox" disabled checked> done</li><li><input type="checkbox" disabled> open</li></ul>',
    ],
    [
      "sub-lists sit inside their item",
      L("bullet", [I("a", [L("ordered", [I("b")])])]),
      "<ul><li>a<ol><li>b</li></ol></li></ul>",
    ],
  ])("%s", (_, item, expected) => {
    expect(itemHtml(engine(), item)).toBe(expected);
  });

  it.each<[string, unknown, unknown]>([
    ["1", 1, undefined],
    ["0", 0, 0],
    ["3", 3, 3],
    ["a negative number", -2, undefined],
    ["a fraction", 2.5, undefined],
    ["a text number", "7", 7],
  ])("stores the start %s as %s", async (_, start, stored) => {
    engine();
    await buildDocument(wyst, [list("ordered", ["a"], { start })]);
    expect(wyst.children[0]!.node.data.get("start")).toBe(stored);
  });

  it("writes lists and items in the engine JSON with their props and children", async () => {
    engine();
    await buildDocument(wyst, [
      list("todo", [["task", [["bullet", ["sub"]]]]]),
      ["paragraph", "gap"],
      list("ordered", ["n"], { start: 5 }),
    ]);
    const json = wyst.serialize("json") as { blocks: Record<string, unknown>[] };
    const strip = (value: unknown): unknown =>
      Array.isArray(value)
        ? value.map(strip)
        : value && typeof value === "object"
          ? Object.fromEntries(
              Object.entries(value)
                .filter(([key]) => key !== "id")
                .map(([key, v]) => [key, strip(v)]),
            )
          : value;
    expect(strip(json.blocks)).toEqual([
      {
        type: "list",
        props: { listType: "todo" },
        children: [
          {
            type: "list-item",
            content: [{ text: "task" }],
            props: { checked: false },
            children: [
              {
                type: "list",
                props: { listType: "bullet" },
                children: [{ type: "list-item", content: [{ text: "sub" }] }],
              },
            ],
          },
        ],
      },
      { type: "paragraph", content: [{ text: "gap" }] },
      {
        type: "list",
        props: { listType: "ordered", start: 5 },
        children: [{ type: "list-item", content: [{ text: "n" }] }],
      },
    ]);
  });
});

/** A read list as compact text: kind (start), then items indented. */
function shape(items: readonly FragmentItem[], depth = 0): string[] {
  return items.flatMap((item) => {
    const pad = "  ".repeat(depth);
    if (item.type === "list") {
      const start = item.props?.start === undefined ? "" : ` ${String(item.props.start)}`;
      return [`${pad}${String(item.props?.listType)}${start}`, ...shape(item.children ?? [], depth + 1)];
    }
    if (item.type === "divider") return [`${pad}divider`];
    const box = typeof item.props?.checked === "boolean" ? (item.props.checked ? "[x] " : "[ ] ") : "";
    const text = (item.delta ?? []).map((run) => run.insert).join("");
    return [`${pad}${box}${JSON.stringify(text)}`, ...shape(item.children ?? [], depth + 1)];
  });
}

describe("the Markdown reader", () => {
  it.each<[string, string, string[], boolean?]>([
    ["markers and nesting by indentation", "- a\n  - b\n- c", ["bullet", '  "a"', "    bullet", '      "b"', '  "c"']],
    ["a change of bullet starts another list", "- a\n* b", ["bullet", '  "a"', "bullet", '  "b"']],
    ["numbers keep the first as start", "3. three\n4. four", ["ordered 3", '  "three"', '  "four"']],
    ["a list from 1 stores no start", "1) one", ["ordered", '  "one"']],
    [
      "a capital X is a checked task",
      "- [X] upper\n- [ ] open\n- [] empty",
      ["todo", '  [x] "upper"', '  [ ] "open"', '  [ ] "empty"'],
    ],
    [
      "a blank line then an indented line stays in the item, by a hard break",
      "- one\n\n  more\n- two",
      ["bullet", '  "one\\nmore"', '  "two"'],
    ],
    ["a lazy line stays out of the list on paste", "- one\ntwo", ["bullet", '  "one"', '"two"']],
    ["a line after a hard break stays in the item", "- one\\\ntwo", ["bullet", '  "one\\ntwo"']],
    ["a soft break is a space on import", "- one\ntwo", ["bullet", '  "one two"'], true],
    [
      "a thematic break ends the list and is a divider",
      "- a\n- - -\n- b",
      ["bullet", '  "a"', "divider", "bullet", '  "b"'],
    ],
    ["a line indented less than the list after a blank ends it", "- a\n\nplain", ["bullet", '  "a"', '"plain"']],
  ])("%s", (_, text, expected, joinLines) => {
    expect(shape(readMarkdown(engine(), text, joinLines))).toEqual(expected);
  });

  it("reads back a fenced code block inside an item unchanged", () => {
    engine();
    const item = L("bullet", [I("Intro\n```js\nlet a = [1, 2];\n  * not a list\n```\nafter"), I("next")]);
    const written = itemMarkdown(wyst, item);
    expect(shape(readMarkdown(wyst, written))).toEqual(shape([item]));
  });

  it.each<[string, FragmentItem]>([
    [
      "nested kinds and numbers",
      L("ordered", [I("nine", [L("todo", [I("t", [], { checked: true })])]), I("ten", [L("bullet", [I("x")])])], {
        start: 9,
      }),
    ],
    ["hard breaks and escaped markers", L("bullet", [I("- not\n2. a list"), I("*stars*")])],
  ])("reads back what it writes: %s", (_, item) => {
    engine();
    expect(shape(readMarkdown(wyst, itemMarkdown(wyst, item)))).toEqual(shape([item]));
  });
});

describe("the HTML reader rules", () => {
  it.each<[string, string, string[]]>([
    [
      "a list with a nested list",
      "<ul><li>a<ol start='0'><li>b</li></ol></li><li>c</li></ul>",
      ["bullet", '  "a"', "    ordered 0", '      "b"', '  "c"'],
    ],
    [
      "task lists by class and checkboxes",
      '<ul class="contains-task-list"><li><input type="checkbox" checked> done</li><li><p><input type="checkbox"> open</p></li></ul>',
      ["todo", '  [x] "done"', '  [ ] "open"'],
    ],
    [
      "aria-checked without a box",
      '<ul><li aria-checked="true">yes</li><li aria-checked="false">no</li></ul>',
      ["todo", '  [x] "yes"', '  [ ] "no"'],
    ],
    [
      "a flat list with aria-level 1, 2, 2, 1",
      '<ul><li aria-level="1">one</li><li aria-level="2">one.a</li><li aria-level="2">one.b</li><li aria-level="1">two</li></ul>',
      ["bullet", '  "one"', "    bullet", '      "one.a"', '      "one.b"', '  "two"'],
    ],
    [
      "a flat list nested by directly nested lists, with kinds from list-style-type",
      '<ol start="4"><li>four</li><ul><li style="list-style-type: lower-alpha">a</li></ul><li>five</li></ol>',
      ["ordered 4", '  "four"', "    ordered", '      "a"', '  "five"'],
    ],
    [
      "a flat list continued by the next list that starts deeper",
      '<ul><li aria-level="1">one</li></ul>\n<ul><li aria-level="2">deeper</li></ul><ul><li aria-level="1">apart</li></ul>',
      ["bullet", '  "one"', "    bullet", '      "deeper"', "bullet", '  "apart"'],
    ],
  ])("%s", (_, html, expected) => {
    expect(shape(readHtml(engine(), html))).toEqual(expected);
  });

  it("reads a word processor's list paragraphs into nested numbered lists, without their hidden markers", () => {
    const marker = (text: string) =>
      `<span style='mso-list:Ignore'>${text}<span style='font:7.0pt "Times New Roman"'>&nbsp;&nbsp;&nbsp; </span></span>`;
    const html = [
      `<p class=MsoListParagraphCxSpFirst style='text-indent:-18.0pt;mso-list:l0 level1 lfo1'><![if !supportLists]>${marker("1.")}<![endif]>First</p>`,
      `<!-- a comment between --> <p class=MsoListParagraphCxSpMiddle style='mso-list:l0 level2 lfo1'>${marker("a.")}Inner</p>`,
      `<p class=MsoListParagraphCxSpMiddle style='mso-list:l0 level1 lfo1'>${marker("2.")}Second</p>`,
      `<p class=MsoListParagraphCxSpLast style='mso-list:l0 level1 lfo1'>${marker("3.")}&nbsp;</p>`,
      `<p class=MsoListParagraph style='mso-list:l1 level1 lfo2'>${marker("·")}Another list</p>`,
    ].join("\n");
    expect(shape(readHtml(engine(), html))).toEqual([
      "ordered",
      '  "First"',
      "    ordered",
      '      "Inner"',
      '  "Second"',
      "bullet",
      '  "Another list"',
    ]);
  });

  it.each<[string, string[]]>([
    ["(3)", ["ordered 3"]],
    ["3)", ["ordered 3"]],
    ["b)", ["ordered"]],
    ["i.", ["ordered"]],
    ["o", ["bullet"]],
    ["§", ["bullet"]],
  ])("takes the word-processor marker %j for the list's kind", (marker, expected) => {
    const html = `<p style='mso-list:l0 level1 lfo1'><span style='mso-list:ignore'>${marker}&nbsp;</span>Item</p>`;
    expect(shape(readHtml(engine(), html)).slice(0, 1)).toEqual(expected);
  });
});
