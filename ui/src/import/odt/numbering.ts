// The list styles and the outline numbering of an .odt, with the counters that give list items
// and numbered headings their labels.

import type { ListLabel } from "../paragraph";
import { numeral } from "../numerals";
import { attr, descendants, elementsOf } from "../xml";
import { STYLE, TEXT } from "./names";

interface Level {
  kind: "number" | "bullet" | "image";
  format: string;
  prefix: string;
  suffix: string;
  start: number;
  shown: number;
  bullet: string;
}

type Levels = Map<number, Level>;

const KINDS: Record<string, Level["kind"]> = {
  "list-level-style-number": "number",
  "list-level-style-bullet": "bullet",
  "list-level-style-image": "image",
  "outline-level-style": "number",
};

const FORMATS: Record<string, string> = {
  "1": "decimal",
  a: "lowerLetter",
  A: "upperLetter",
  i: "lowerRoman",
  I: "upperRoman",
  "01": "decimalZero",
};

/** A count attribute: 1 when absent, zero or not a number. */
function count(element: Element, ns: string, local: string): number {
  const value = Number.parseInt(attr(element, ns, local) ?? "", 10);
  return Number.isNaN(value) || value === 0 ? 1 : value;
}

function readLevels(style: Element): Levels {
  const levels: Levels = new Map();
  for (const element of elementsOf(style)) {
    const kind = element.namespaceURI === TEXT ? KINDS[element.localName] : undefined;
    if (!kind) continue;
    levels.set(count(element, TEXT, "level"), {
      kind,
      format: attr(element, STYLE, "num-format") ?? "",
      prefix: attr(element, STYLE, "num-prefix") ?? "",
      suffix: attr(element, STYLE, "num-suffix") ?? "",
      start: count(element, TEXT, "start-value"),
      shown: count(element, TEXT, "display-levels"),
      bullet: attr(element, TEXT, "bullet-char") ?? "",
    });
  }
  return levels;
}

/** Counters by level; setting one discards the deeper ones. */
type Counters = (number | undefined)[];

export class OdtNumbering {
  private readonly listStyles = new Map<string, Levels>();
  private readonly outline: Levels = new Map();
  private readonly counters = new Map<string, Counters>();
  private readonly outlineCounters: Counters = [];

  constructor(sources: readonly Document[]) {
    for (const source of sources) {
      for (const style of descendants(source, TEXT, "list-style"))
        this.listStyles.set(attr(style, STYLE, "name") ?? "", readLevels(style));
      for (const style of descendants(source, TEXT, "outline-style"))
        for (const [level, found] of readLevels(style)) this.outline.set(level, found);
    }
  }

  /** A new top-level list of this style counts from its start again. */
  restart(listStyle: string): void {
    this.counters.delete(listStyle);
  }

  listLabel(listStyle: string, level: number, start: number | undefined): ListLabel | undefined {
    const levels = this.listStyles.get(listStyle);
    if (!levels) return undefined;
    const counters = this.counters.get(listStyle) ?? [];
    this.counters.set(listStyle, counters);
    return label(levels, counters, level, start);
  }

  outlineLabel(level: number, start: number | undefined): ListLabel | undefined {
    return label(this.outline, this.outlineCounters, level, start);
  }
}

function label(levels: Levels, counters: Counters, level: number, start: number | undefined): ListLabel | undefined {
  const found = levels.get(level);
  if (!found || found.kind === "image") return undefined;
  if (found.kind === "bullet") return { bullet: true, text: found.bullet.trim() };
  const counter = counters[level];
  counters[level] = start ?? (counter === undefined ? found.start : counter + 1);
  counters.length = level + 1;
  if (found.format === "") return { bullet: false, text: `${found.prefix}${found.suffix}`.trim() };
  const numbers: string[] = [];
  for (let at = Math.max(1, level - found.shown + 1); at <= level; at++) {
    const format = levels.get(at)?.format || found.format;
    numbers.push(numeral(counters[at] ?? levels.get(at)?.start ?? 1, FORMATS[format] ?? "decimal"));
  }
  return { bullet: false, text: `${found.prefix}${numbers.join(".")}${found.suffix}`.trim() };
}
