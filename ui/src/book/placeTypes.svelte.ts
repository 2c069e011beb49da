// A book's set of place types: validated, completed from the template, stored in the meta map.
import type { LoroDoc } from "loro-crdt";
import { readMeta, writeMeta, type MetaTarget } from "./meta";
import { buildRegionConfig, type Numbering, type RegionTypesOptions } from "./region/config";
import { texts } from "../i18n/texts";

export const NUMBER_STYLES = ["arabic", "roman"] as const;
export type NumberStyle = (typeof NUMBER_STYLES)[number];

export interface PlaceTypeDefinition {
  readonly level: number;
  readonly name: string;
  readonly plural?: string;
  readonly label?: string;
  readonly numbering?: Numbering;
  readonly numberStyle?: NumberStyle;
  readonly glyph?: string;
  readonly optionalTitle?: boolean;
  readonly newName?: string;
  readonly fields?: Readonly<Record<string, unknown>>;
}

export type PlaceTypeSet = Readonly<Record<string, PlaceTypeDefinition>>;

export const REGION_TYPES_KEY = "regionTypes";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function novel(): PlaceTypeSet {
  const unnumbered = (id: "prologue" | "interlude" | "epilogue", glyph: string, newName: string) => {
    const name = texts.structure[id];
    return {
      level: 2,
      name,
      plural: texts.structure[`${id}Plural`],
      label: name,
      numbering: "none",
      glyph,
      optionalTitle: true,
      newName,
    } satisfies PlaceTypeDefinition;
  };
  return {
    part: {
      level: 1,
      name: texts.structure.part,
      plural: texts.structure.partPlural,
      label: texts.structure.partLabel,
      numbering: "document",
      numberStyle: "roman",
    },
    chapter: {
      level: 2,
      name: texts.structure.chapter,
      plural: texts.structure.chapterPlural,
      label: texts.structure.chapterLabel,
      numbering: "document",
    },
    scene: {
      level: 3,
      name: texts.structure.scene,
      plural: texts.structure.scenePlural,
      label: texts.structure.sceneLabel,
      numbering: "parent",
    },
    prologue: unnumbered("prologue", "α", texts.placement.newPrologue),
    interlude: unnumbered("interlude", "≈", texts.placement.newInterlude),
    epilogue: unnumbered("epilogue", "Ω", texts.placement.newEpilogue),
    lieu: {
      level: 2,
      name: texts.structure.place,
      plural: texts.structure.placePlural,
      label: "",
      numbering: "none",
      newName: texts.placement.newPlace,
    },
  };
}

const TEMPLATES: Readonly<Record<string, () => PlaceTypeSet>> = { novel };

function template(name: string): PlaceTypeSet {
  const build = TEMPLATES[name];
  if (!build) throw new Error(`no region type template ${name}`);
  return build();
}

const OPTIONAL_TEXTS = ["name", "label", "glyph", "newName"] as const;

/** Throws the first fault of the set; a set that passes can be handed to the editor. */
export function validateRegionTypes(types: unknown): asserts types is PlaceTypeSet {
  if (!isRecord(types) || Object.keys(types).length === 0) {
    throw new Error("a book needs at least one region type");
  }
  for (const [id, type] of Object.entries(types)) {
    const fault = (what: string) => new Error(`type "${id}": ${what}`);
    if (!isRecord(type)) throw fault("must be an object");
    if (type.optionalTitle !== undefined && typeof type.optionalTitle !== "boolean") {
      throw fault("optionalTitle must be a boolean");
    }
    for (const key of OPTIONAL_TEXTS) {
      if (type[key] !== undefined && typeof type[key] !== "string") throw fault(`${key} must be a string`);
    }
    if (type.plural !== undefined && (typeof type.plural !== "string" || type.plural.trim() === "")) {
      throw fault("plural must be a non-empty string");
    }
    if (type.numberStyle !== undefined && !(NUMBER_STYLES as readonly unknown[]).includes(type.numberStyle)) {
      throw fault(`numberStyle must be one of ${NUMBER_STYLES.join(", ")}`);
    }
    if (type.fields !== undefined && !isRecord(type.fields)) throw fault("fields must be an object");
  }
  buildRegionConfig(types as RegionTypesOptions);
}

function plainCopy(types: PlaceTypeSet): Record<string, PlaceTypeDefinition> {
  return JSON.parse(JSON.stringify(types)) as Record<string, PlaceTypeDefinition>;
}

/** Fills what an older book lacks from the template, and orders the set as the template does. */
function complete(stored: PlaceTypeSet, base: PlaceTypeSet): { types: PlaceTypeSet; added: boolean } {
  const filled: Record<string, PlaceTypeDefinition> = {};
  for (const [id, type] of Object.entries(stored)) {
    const model = base[id];
    const sameLevel = model !== undefined && model.level === type.level;
    let next = type;
    if (sameLevel && next.numberStyle === undefined && model.numberStyle !== undefined) {
      next = { ...next, numberStyle: model.numberStyle };
    }
    if (sameLevel && next.plural === undefined && model.plural !== undefined && model.name === next.name) {
      next = { ...next, plural: model.plural };
    }
    filled[id] = next;
  }
  const levels = new Set(Object.values(stored).map((type) => type.level));
  let added = false;
  const ordered: Record<string, PlaceTypeDefinition> = {};
  for (const [id, model] of Object.entries(base)) {
    const stored = filled[id];
    if (stored) ordered[id] = stored;
    else if (levels.has(model.level)) {
      ordered[id] = model;
      added = true;
    }
  }
  // The CRDT map does not keep the order of an object's keys (it differs even between a live
  // document and its snapshot), so the book's own types follow their ids, the same everywhere.
  const own = Object.keys(filled).filter((id) => !(id in base));
  for (const id of own.sort()) ordered[id] = filled[id]!;
  return { types: ordered, added };
}

export class RegionTypes {
  types: PlaceTypeSet = $state.raw({});
  completed = $state(false);

  private constructor(types: PlaceTypeSet, completed: boolean) {
    this.types = types;
    this.completed = completed;
  }

  static fromTemplate(name = "novel"): RegionTypes {
    return new RegionTypes(template(name), false);
  }

  /** The stored set, completed; nothing when the book has none or it is unusable. */
  static read(doc: LoroDoc): RegionTypes | undefined {
    const stored = readMeta(doc, REGION_TYPES_KEY);
    if (!isRecord(stored) || Object.keys(stored).length === 0) return undefined;
    try {
      validateRegionTypes(stored);
    } catch (error) {
      console.warn("stored region types are invalid:", error);
      return undefined;
    }
    const { types, added } = complete(plainCopy(stored), template("novel"));
    return new RegionTypes(types, added);
  }

  static validate(types: unknown): asserts types is PlaceTypeSet {
    validateRegionTypes(types);
  }

  set(id: string, definition: PlaceTypeDefinition): void {
    this.replace({ ...this.types, [id]: definition });
  }

  remove(id: string): void {
    const rest = { ...this.types };
    delete rest[id];
    this.replace(rest);
  }

  /** The plain copy: what is stored and what the editor's region block receives. */
  forWyst(): Record<string, PlaceTypeDefinition> {
    return plainCopy(this.types);
  }

  write(target: MetaTarget): void {
    writeMeta(target, REGION_TYPES_KEY, this.forWyst());
  }

  get(id: string): PlaceTypeDefinition | undefined {
    return this.types[id];
  }

  private replace(next: PlaceTypeSet): void {
    validateRegionTypes(next);
    this.types = next;
  }
}
