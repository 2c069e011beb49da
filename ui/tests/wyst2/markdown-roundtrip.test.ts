// The engine's Markdown and clipboard HTML of random documents, made of every block type of the
// full preset and of places, read back by the Markdown import and the HTML reader, give the same
// engine JSON. The generator is seeded,
// so that a failing document is the same on every run; its seed is in the failure's name.
import { afterAll, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import {
  CALLOUT_VARIANTS,
  CLIPBOARD_FORMAT,
  clipboardHtml,
  parseInertHtml,
  readHtml,
  type FragmentItem,
  type Wyst,
} from "../../src/wyst";
import { createWyst } from "../../src/wyst/presets";

type Json = Record<string, unknown>;

/** A small seeded generator (mulberry32). */
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (below: number) => Math.floor(next() * below);
  return { int, pick: <T>(items: readonly T[]): T => items[int(items.length)]!, chance: (p: number) => next() < p };
}
type Random = ReturnType<typeof generator>;

// Words that hold what a Markdown reader takes for syntax.
const WORDS = [
  "word",
  "Élan",
  "a*b",
  "snake_case",
  "x~y",
  "~~",
  "[note]",
  "<u>",
  "1.",
  "#tag",
  "back\\slash",
  "tick`s",
  "under_",
  "2 * 3",
  "-- dash",
  "> not",
  "<!-- /region -->",
  "!",
  "(paren)",
];
const MARKS = ["bold", "italic", "underline", "strikethrough"] as const;

function content(random: Random, lineBreaks: boolean): Json[] {
  const segments: Json[] = [];
  const count = 1 + random.int(3);
  for (let i = 0; i < count; i++) {
    const words = Array.from({ length: 1 + random.int(3) }, () => random.pick(WORDS));
    // A code span cannot hold a line break in Markdown.
    const code = random.chance(0.2);
    const segment: Json = { text: words.join(lineBreaks && !code && random.chance(0.2) ? "\n" : " ") };
    if (code) segment.code = true;
    else for (const mark of MARKS) if (random.chance(0.25)) segment[mark] = true;
    if (random.chance(0.15))
      segment.link = random.pick(["https://example.com/a", "mailto:me@example.com", "https://e.test/(x)"]);
    segments.push(segment);
    if (i < count - 1) segments.push({ text: " " });
  }
  return segments;
}

function listBlock(random: Random, depth: number): Json {
  const listType = random.pick(["bullet", "ordered", "todo"]);
  const children = Array.from({ length: 1 + random.int(3) }, () => {
    const item: Json = { type: "list-item", content: content(random, false) };
    if (listType === "todo") item.props = { checked: random.chance(0.5) };
    if (depth < 1 && random.chance(0.3)) item.children = [listBlock(random, depth + 1)];
    return item;
  });
  return {
    type: "list",
    props: { listType, ...(listType === "ordered" && random.chance(0.3) ? { start: 3 } : {}) },
    children,
  };
}

/** The leaf block types a document may hold, by what a format can carry back. */
type Kinds = readonly string[];

function toggleBlock(random: Random, depth: number, kinds: Kinds): Json {
  const children = Array.from({ length: random.int(3) }, () =>
    depth < 1 && random.chance(0.3) ? toggleBlock(random, depth + 1, kinds) : leafBlock(random, kinds, depth + 1),
  );
  return {
    type: "toggle",
    props: { collapsed: random.chance(0.5) },
    content: content(random, false),
    ...(children.length > 0 ? { children } : {}),
  };
}

const LEAVES: Record<string, (random: Random, depth: number, kinds: Kinds) => Json> = {
  paragraph: (random) => ({ type: "paragraph", content: content(random, true) }),
  heading: (random) => ({ type: "heading", props: { level: 1 + random.int(6) }, content: content(random, false) }),
  blockquote: (random) => ({ type: "blockquote", content: content(random, false) }),
  dialogue: (random) => ({ type: "dialogue", content: content(random, false) }),
  callout: (random) => ({
    type: "callout",
    props: { variant: random.pick(CALLOUT_VARIANTS) },
    content: content(random, true),
  }),
  code: (random) => ({
    type: "code",
    props: { language: random.pick(["js", "md", undefined]) },
    content: random.pick([
      "let a = 1;",
      "```\n  inner ````\nx",
      "# not a heading\n\n- nor a list",
      "<b>&amp;</b>\n\n  x",
    ]),
  }),
  divider: () => ({ type: "divider" }),
  list: (random) => listBlock(random, 0),
  toggle: (random, depth, kinds) => (depth < 1 ? toggleBlock(random, depth, kinds) : { type: "divider" }),
  image: (random) => ({
    type: "image",
    props: {
      ref: random.pick(["https://e.test/a.png", "data:image/png;base64,iVBORw0KGgo="]),
      alt: random.pick(["", "A [cat]", "x*y"]),
      name: "",
    },
  }),
  video: () => ({ type: "video", props: { ref: "https://e.test/v.mp4", alt: "", name: "" } }),
  file: (random) => ({
    type: "file",
    props: { ref: "https://e.test/n.pdf", alt: "", name: random.pick(["n.pdf", "notes (draft) & more.pdf"]) },
  }),
};

// Paragraphs are the commonest block of a book.
function leafBlock(random: Random, kinds: Kinds, depth = 0): Json {
  const kind = random.chance(0.2) ? "paragraph" : random.pick(kinds);
  return LEAVES[kind]!(random, depth, kinds);
}

const LEVELS = ["part", "chapter", "scene"] as const;

/** Blocks at a level: leaves, and places of the deeper levels (a place's own blocks come before its places). */
function blocksAt(random: Random, level: number, kinds: Kinds): Json[] {
  const blocks = Array.from({ length: random.int(3) }, () => leafBlock(random, kinds));
  if (level < LEVELS.length && random.chance(0.6)) {
    for (let i = 0; i < 1 + random.int(2); i++) {
      blocks.push({
        type: "region",
        props: { regionType: LEVELS[level], fields: {} },
        content: content(random, false),
        children: blocksAt(random, level + 1, kinds),
      });
    }
  }
  return blocks;
}

function randomDocument(seed: number, kinds: Kinds): Json {
  const random = generator(seed);
  const blocks = blocksAt(random, 0, kinds);
  return { version: 1, blocks: blocks.length > 0 ? blocks : [leafBlock(random, kinds)] };
}

/** The JSON without ids, which differ from one engine to the other. */
function withoutIds(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutIds);
  if (typeof value !== "object" || value === null) return value;
  return Object.fromEntries(
    Object.entries(value)
      .filter(([key]) => key !== "id" && key !== "uid")
      .map(([key, inner]) => [key, withoutIds(inner)]),
  );
}

const PLACES = { part: { level: 1 }, chapter: { level: 2 }, scene: { level: 3 } };
const engines: Wyst[] = [];
afterAll(() => engines.forEach((wyst) => wyst.destroy()));
const engine = () => {
  const wyst = createWyst({ extensions: [regionExtension({ types: PLACES })] });
  engines.push(wyst);
  return wyst;
};

const ALL = Object.keys(LEAVES);
// A dialogue line is an ordinary paragraph in HTML; a video and a file are links in Markdown.
const FORMATS = [
  {
    format: "Markdown",
    kinds: ALL.filter((kind) => kind !== "video" && kind !== "file"),
    write: (wyst: Wyst) => wyst.serialize("markdown") as string,
    read: (wyst: Wyst, markdown: string) => wyst.importMarkdown(markdown),
  },
  {
    format: "HTML",
    kinds: ALL.filter((kind) => kind !== "dialogue"),
    write: (wyst: Wyst) =>
      clipboardHtml(
        wyst,
        wyst.children.map((block) => block.serialize(CLIPBOARD_FORMAT) as FragmentItem),
      ),
    read: async (wyst: Wyst, html: string) => {
      const fragment = readHtml(parseInertHtml(html).body, wyst);
      return fragment !== undefined && (await wyst.importFragment(fragment));
    },
  },
];

describe.each(FORMATS)("$format read back", ({ kinds, write, read }) => {
  const written = engine();
  const readBack = engine();
  const seeds = Array.from({ length: 150 }, (_, i) => 1000 + i);

  it.each(seeds)("gives the same engine JSON for the document of seed %i", async (seed) => {
    expect(await written.importJSON(randomDocument(seed, kinds))).toBe(true);
    const text = write(written);
    expect(await read(readBack, text)).toBe(true);
    expect({ text, json: withoutIds(readBack.serialize("json")) }).toEqual({
      text,
      json: withoutIds(written.serialize("json")),
    });
  });
});
