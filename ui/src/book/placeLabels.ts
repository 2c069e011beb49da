// Numbers, labels and levels of places, from the book's place types and the editor's region configuration.
import type { PlaceTypeSet, NumberStyle } from "./placeTypes.svelte";
import type { RegionConfig } from "./region/config";
import { texts } from "../i18n/texts";

/** What the label functions need of a place: the regions index gives all of it. */
export interface PlaceInfo {
  readonly type: string;
  readonly index: number | undefined;
  readonly level: number;
  readonly prefix?: string;
  readonly label?: string;
}

const ROMAN: ReadonlyArray<readonly [number, string]> = [
  [1000, "M"],
  [900, "CM"],
  [500, "D"],
  [400, "CD"],
  [100, "C"],
  [90, "XC"],
  [50, "L"],
  [40, "XL"],
  [10, "X"],
  [9, "IX"],
  [5, "V"],
  [4, "IV"],
  [1, "I"],
];

export function toRoman(value: number): string {
  if (!Number.isInteger(value) || value < 1 || value > 3999) return String(value);
  let rest = value;
  let out = "";
  for (const [amount, letters] of ROMAN) {
    while (rest >= amount) {
      out += letters;
      rest -= amount;
    }
  }
  return out;
}

export function formatIndex(index: number | undefined | null, style: NumberStyle): string {
  if (index === undefined || index === null) return "";
  return style === "roman" ? toRoman(index) : String(index);
}

const FILLED = new Set(["index", "title", "type", "level"]);

/** Fills the known placeholders; an unknown one, such as {path}, stays as written. */
export function fillLabel(template: string, values: Readonly<Record<string, string>>): string {
  return template
    .replace(/\{(\w+)\}/g, (whole, word: string) => (FILLED.has(word) ? (values[word] ?? "") : whole))
    .replace(/\s+/g, " ")
    .trim();
}

export function numberStyleOf(place: Pick<PlaceInfo, "type">, types: PlaceTypeSet): NumberStyle {
  return types[place.type]?.numberStyle ?? "arabic";
}

function labelFor(typeId: string, index: number | undefined, level: number, types: PlaceTypeSet): string | undefined {
  const type = types[typeId];
  if (typeof type?.label !== "string") return undefined;
  return fillLabel(type.label, {
    index: formatIndex(index, type.numberStyle ?? "arabic"),
    title: "",
    type: typeId,
    level: String(level),
  });
}

export function placeLabel(place: PlaceInfo, types: PlaceTypeSet): string {
  return labelFor(place.type, place.index, place.level, types) ?? place.prefix ?? place.label ?? "";
}

export function placeNumber(place: PlaceInfo, types: PlaceTypeSet): string {
  if (place.index === undefined || place.index === null) return types[place.type]?.glyph ?? "";
  return formatIndex(place.index, numberStyleOf(place, types));
}

/** The label a place of the type would get at that index, before it exists. */
export function typeLabel(typeId: string, index: number | undefined, types: PlaceTypeSet): string {
  return labelFor(typeId, index, types[typeId]?.level ?? 1, types) ?? "";
}

// --- levels ---------------------------------------------------------------

export type LevelRole = "scene" | "chapter" | "part";
const ROLES: readonly LevelRole[] = ["scene", "chapter", "part"];

export function levelsDeepestFirst(config: RegionConfig): number[] {
  const levels = new Set<number>();
  for (const type of config.types.values()) levels.add(type.level);
  return [...levels].sort((a, b) => b - a);
}

export function deepestLevel(config: RegionConfig): number {
  return config.maxLevel;
}

export function roleOfLevel(config: RegionConfig, level: number): LevelRole | undefined {
  const position = levelsDeepestFirst(config).indexOf(level);
  return position < 0 ? undefined : ROLES[position];
}

/** The nearest level one step outward, or nothing at the outermost level. */
export function levelAbove(config: RegionConfig, level: number): number | undefined {
  return levelsDeepestFirst(config).find((candidate) => candidate < level);
}

export function typeAtLevel(config: RegionConfig, level: number): string {
  for (const type of config.types.values()) if (type.level === level) return type.id;
  throw new Error(`no region type at level ${level}`);
}

export function levelOf(config: RegionConfig, regionType: string): number {
  return config.types.get(regionType)?.level ?? config.maxLevel;
}

/** The text shown in an empty place title; scenes show none. */
export function titlePlaceholderFor(config: RegionConfig, types: PlaceTypeSet, regionType: string | undefined): string {
  if (regionType === undefined) return "";
  const level = levelOf(config, regionType);
  if (level === config.maxLevel) return "";
  const type = types[regionType];
  if (type?.optionalTitle === true) return texts.structure.addTitle;
  if (type?.label === "") return type.name;
  const role = roleOfLevel(config, level);
  if (role === "part") return texts.structure.partTitle;
  if (role === "chapter") return texts.structure.chapterTitle;
  return texts.structure.otherTitle;
}
