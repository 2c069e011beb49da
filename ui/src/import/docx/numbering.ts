// The numbering part of a .docx: list definitions, their instances, and the counters that give
// each numbered paragraph its label.

import type { ListLabel } from "../paragraph";
import { numeral } from "../numerals";
import { attr, child, childrenNamed } from "../xml";
import { W } from "./names";
import type { StyleChain } from "./styles";
import { val } from "./styles";

interface Level {
  start: number;
  format: string;
  text: string;
  paragraphStyle: string | null;
}

interface Definition {
  levels: Map<number, Level>;
  numStyleLink: string | null;
  styleLink: string | null;
}

interface Instance {
  abstractId: string;
  startOverrides: Map<number, number>;
}

const integer = (value: string | null): number | undefined => {
  const parsed = value === null ? NaN : Number.parseInt(value, 10);
  return Number.isNaN(parsed) ? undefined : parsed;
};

function readLevel(element: Element): Level {
  const start = integer(val(child(element, W, "start")));
  return {
    start: start === undefined || start === 0 ? 1 : start,
    format: val(child(element, W, "numFmt")) ?? "decimal",
    text: val(child(element, W, "lvlText")) ?? "",
    paragraphStyle: val(child(element, W, "pStyle")),
  };
}

const PLACEHOLDER = /%([1-9])/g;

export class DocxNumbering {
  private readonly definitions = new Map<string, Definition>();
  private readonly instances = new Map<string, Instance>();
  private readonly counters = new Map<string, (number | undefined)[]>();

  constructor(doc: Document | undefined) {
    const root = doc?.documentElement;
    if (!root) return;
    for (const element of childrenNamed(root, W, "abstractNum")) {
      const levels = new Map<number, Level>();
      for (const level of childrenNamed(element, W, "lvl"))
        levels.set(integer(attr(level, W, "ilvl")) ?? 0, readLevel(level));
      this.definitions.set(attr(element, W, "abstractNumId") ?? "", {
        levels,
        numStyleLink: val(child(element, W, "numStyleLink")),
        styleLink: val(child(element, W, "styleLink")),
      });
    }
    for (const element of childrenNamed(root, W, "num")) {
      const startOverrides = new Map<number, number>();
      for (const override of childrenNamed(element, W, "lvlOverride")) {
        const start = integer(val(child(override, W, "startOverride")));
        if (start !== undefined) startOverrides.set(integer(attr(override, W, "ilvl")) ?? 0, start);
      }
      this.instances.set(attr(element, W, "numId") ?? "", {
        abstractId: val(child(element, W, "abstractNumId")) ?? "",
        startOverrides,
      });
    }
  }

  /** An instance's levels: its definition's, or those of the definition its style link points to. */
  private levelsOf(instance: Instance): Map<number, Level> | undefined {
    const definition = this.definitions.get(instance.abstractId);
    if (definition?.numStyleLink) {
      for (const linked of this.definitions.values())
        if (linked.styleLink === definition.numStyleLink) return linked.levels;
    }
    return definition?.levels;
  }

  /** The label of a numbered paragraph; counting it raises its instance's counter. */
  label(numId: string, ownLevel: number | undefined, chain: StyleChain): ListLabel | undefined {
    const instance = this.instances.get(numId);
    const levels = instance && this.levelsOf(instance);
    if (!instance || !levels) return undefined;
    const ids = chain.map((style) => style.id);
    let levelIndex = ownLevel;
    if (levelIndex === undefined) {
      for (const [index, level] of levels)
        if (level.paragraphStyle !== null && ids.includes(level.paragraphStyle)) levelIndex ??= index;
    }
    levelIndex ??= 0;
    const level = levels.get(levelIndex);
    if (!level) return undefined;
    if (level.format === "bullet") return { bullet: true, text: level.text.trim() };
    const startOf = (index: number): number => instance.startOverrides.get(index) ?? levels.get(index)?.start ?? 1;
    const counters = this.counters.get(numId) ?? [];
    this.counters.set(numId, counters);
    const counter = counters[levelIndex];
    counters[levelIndex] = counter === undefined ? startOf(levelIndex) : counter + 1;
    counters.length = levelIndex + 1;
    if (level.format === "none") return { bullet: false, text: "" };
    const text = level.text.replace(PLACEHOLDER, (_, digit: string) => {
      const index = Number(digit) - 1;
      return numeral(counters[index] ?? startOf(index), levels.get(index)?.format ?? "decimal");
    });
    return { bullet: false, text: text.trim() };
  }
}
