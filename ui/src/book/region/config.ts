// The configuration of region types and their fields, built once per region extension.
// Every fault of the options is thrown here so that a bad set never reaches the editor.

export const FIELD_KINDS = ["text", "richtext", "number", "boolean", "enum", "date"] as const;
export type FieldKind = (typeof FIELD_KINDS)[number];

export const NUMBERINGS = ["parent", "document", "none"] as const;
export type Numbering = (typeof NUMBERINGS)[number];

export interface FieldDefinition {
  readonly name: string;
  readonly kind: FieldKind;
  readonly values?: readonly string[];
}

export interface RegionTypeDefinition {
  readonly id: string;
  readonly level: number;
  readonly name: string;
  readonly label: string;
  readonly numbering: Numbering;
  readonly fields: ReadonlyMap<string, FieldDefinition>;
}

export interface RegionConfig {
  readonly types: ReadonlyMap<string, RegionTypeDefinition>;
  readonly defaultType: string;
  readonly maxLevel: number;
}

/** A type as the options give it: loose on purpose, every field is checked. */
export interface RegionTypeOptions {
  readonly level?: unknown;
  readonly name?: unknown;
  readonly label?: unknown;
  readonly numbering?: unknown;
  readonly fields?: unknown;
}

export type RegionTypesOptions = Readonly<Record<string, RegionTypeOptions>>;

const DEFAULT_TYPES: RegionTypesOptions = {
  "section-1": { level: 1, name: "Section", label: "{path}. {title}" },
  "section-2": { level: 2, name: "Subsection", label: "{path} {title}" },
  "section-3": { level: 3, name: "Sub-subsection", label: "{path} {title}" },
};

/** The implicit field that stands for a region's title. */
export const TITLE_FIELD: FieldDefinition = Object.freeze({ name: "title", kind: "text" });

function buildField(typeId: string, name: string, given: unknown): FieldDefinition {
  const shape = typeof given === "string" ? { kind: given } : ((given ?? {}) as { kind?: unknown; values?: unknown });
  const kind = shape.kind;
  if (typeof kind !== "string" || !(FIELD_KINDS as readonly string[]).includes(kind)) {
    throw new Error(
      `Region type "${typeId}": field "${name}" has an unknown kind ${JSON.stringify(kind) ?? "undefined"} (expected one of ${FIELD_KINDS.join(", ")}).`,
    );
  }
  if (kind !== "enum") return { name, kind: kind as FieldKind };
  const values = shape.values;
  if (!Array.isArray(values) || values.length === 0 || !values.every((v) => typeof v === "string")) {
    throw new Error(`Region type "${typeId}": enum field "${name}" needs a non-empty \`values\` array of strings.`);
  }
  return { name, kind: "enum", values: [...(values as string[])] };
}

function buildType(id: string, given: RegionTypeOptions): RegionTypeDefinition {
  const level = given.level;
  if (typeof level !== "number" || !Number.isInteger(level) || level < 1) {
    throw new Error(`Region type "${id}": \`level\` must be an integer >= 1.`);
  }
  const numbering = given.numbering ?? "parent";
  if (typeof numbering !== "string" || !(NUMBERINGS as readonly string[]).includes(numbering)) {
    throw new Error(`Region type "${id}": \`numbering\` must be one of ${NUMBERINGS.join(", ")}.`);
  }
  const fields = new Map<string, FieldDefinition>();
  if (typeof given.fields === "object" && given.fields !== null) {
    for (const [name, field] of Object.entries(given.fields as Record<string, unknown>)) {
      if (name !== TITLE_FIELD.name) fields.set(name, buildField(id, name, field));
    }
  }
  const trimmedName = typeof given.name === "string" ? given.name.trim() : "";
  const label = typeof given.label === "string" ? given.label : numbering === "none" ? "{title}" : "{path} {title}";
  return { id, level, name: trimmedName || id, label, numbering: numbering as Numbering, fields };
}

export function buildRegionConfig(options?: RegionTypesOptions | null): RegionConfig {
  const given = options && Object.keys(options).length > 0 ? options : DEFAULT_TYPES;
  const types = new Map<string, RegionTypeDefinition>();
  for (const [id, type] of Object.entries(given)) types.set(id, buildType(id, type ?? {}));
  let defaultType = "";
  let smallest = Infinity;
  let maxLevel = 1;
  for (const type of types.values()) {
    if (type.level < smallest) {
      smallest = type.level;
      defaultType = type.id;
    }
    maxLevel = Math.max(maxLevel, type.level);
  }
  return { types, defaultType, maxLevel };
}
