// The look in which a book is read and written: its face, size, column width, paragraph style
// and spacing. Stored in the book, and remembered as the writer's last choice for new books.
import type { LoroDoc } from "loro-crdt";
import { readMeta, writeMeta, type MetaTarget } from "./meta";

export interface Face {
  readonly id: string;
  readonly name: string;
  readonly family: string;
  readonly stack: string;
  /** The face's own size in px, before the size factor. */
  readonly size: number;
  readonly leading: number;
}

/** In the order of Alt+1 to Alt+5 and of the panel. */
export const FACES = [
  { id: "serif", name: "Serif", family: "Literata", stack: "Literata, Georgia, serif", size: 19, leading: 1 },
  { id: "sans", name: "Sans", family: "Inter", stack: "Inter, system-ui, sans-serif", size: 17.5, leading: 1 },
  { id: "slab", name: "Slab", family: "Bitter", stack: "Bitter, Georgia, serif", size: 18, leading: 1 },
  {
    id: "mono",
    name: "Mono",
    family: "iA Writer Duo",
    stack: '"iA Writer Duo", ui-monospace, monospace',
    size: 16.5,
    leading: 1.03,
  },
  {
    id: "machine",
    name: "Machine",
    family: "Courier Prime",
    stack: '"Courier Prime", "Courier New", monospace',
    size: 17.5,
    leading: 1.02,
  },
] as const satisfies readonly Face[];

export type FaceId = (typeof FACES)[number]["id"];
type ListedFace = (typeof FACES)[number];

export const SIZES = { small: 0.9, medium: 1, large: 1.12 } as const;
export const WIDTHS = { narrow: 540, normal: 640, wide: 760 } as const;
export const PARAGRAPH_STYLES = ["english", "french", "block"] as const;
/** Space between paragraphs, in em. */
export const SPACINGS = { tight: 0, normal: 0.45, airy: 0.9 } as const;

export type SizeId = keyof typeof SIZES;
export type WidthId = keyof typeof WIDTHS;
export type ParagraphStyle = (typeof PARAGRAPH_STYLES)[number];
export type SpacingId = keyof typeof SPACINGS;

export interface TypographyValues {
  readonly face: FaceId;
  readonly size: SizeId;
  readonly width: WidthId;
  readonly paragraphs: ParagraphStyle;
  readonly spacing: SpacingId;
}

export const DEFAULT_TYPOGRAPHY: TypographyValues = {
  face: "serif",
  size: "medium",
  width: "normal",
  paragraphs: "english",
  spacing: "tight",
};

export const LAST_CHOICE_KEY = "tansel.typography.lastChoice";

const FACE_IDS: readonly string[] = FACES.map((face) => face.id);
const hasKey = <T extends object>(table: T, key: unknown): key is keyof T =>
  typeof key === "string" && Object.hasOwn(table, key);

function listed<T extends string>(value: unknown, allowed: readonly string[], fallback: T): T {
  return typeof value === "string" && allowed.includes(value) ? (value as T) : fallback;
}

/** Every field that names a known id is kept; anything else gives way to the default. */
export function normalizeTypography(value: unknown): TypographyValues {
  const given = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    face: listed(given.face, FACE_IDS, DEFAULT_TYPOGRAPHY.face),
    size: hasKey(SIZES, given.size) ? given.size : DEFAULT_TYPOGRAPHY.size,
    width: hasKey(WIDTHS, given.width) ? given.width : DEFAULT_TYPOGRAPHY.width,
    paragraphs: listed(given.paragraphs, PARAGRAPH_STYLES, DEFAULT_TYPOGRAPHY.paragraphs),
    spacing: hasKey(SPACINGS, given.spacing) ? given.spacing : DEFAULT_TYPOGRAPHY.spacing,
  };
}

/** Block paragraphs need space between them: tight is shown as normal there. */
export function effectiveSpacing(values: Pick<TypographyValues, "paragraphs" | "spacing">): SpacingId {
  const spacing = hasKey(SPACINGS, values.spacing) ? values.spacing : "normal";
  return values.paragraphs === "block" && spacing === "tight" ? "normal" : spacing;
}

export const faceOf = (id: unknown): ListedFace => FACES.find((face) => face.id === id) ?? FACES[0];

export const columnWidthOf = (values: Pick<TypographyValues, "width">): number =>
  hasKey(WIDTHS, values.width) ? WIDTHS[values.width] : WIDTHS.normal;

export interface TypographyStyle {
  readonly font: string;
  /** In px, two decimals. */
  readonly fontSize: string;
  /** A factor, three decimals. */
  readonly leading: string;
  /** In px. */
  readonly columnWidth: string;
  readonly paragraphs: string;
  /** In em. */
  readonly spacing: string;
}

/** The manuscript's style values for a choice; unknown ids fall back field by field. */
export function typographyStyle(values: TypographyValues): TypographyStyle {
  const face = faceOf(values.face);
  const factor = hasKey(SIZES, values.size) ? SIZES[values.size] : SIZES.medium;
  return {
    font: face.stack,
    fontSize: `${(((face.size * 17) / 19) * factor).toFixed(2)}px`,
    leading: (1.7 * face.leading).toFixed(3),
    columnWidth: `${columnWidthOf(values)}px`,
    paragraphs: values.paragraphs,
    spacing: `${SPACINGS[effectiveSpacing(values)]}em`,
  };
}

/** The part of Web Storage the last choice needs; a storage that throws counts as none. */
export interface ChoiceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function pageStorage(): ChoiceStorage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export class Typography {
  face = $state<FaceId>(DEFAULT_TYPOGRAPHY.face);
  size = $state<SizeId>(DEFAULT_TYPOGRAPHY.size);
  width = $state<WidthId>(DEFAULT_TYPOGRAPHY.width);
  paragraphs = $state<ParagraphStyle>(DEFAULT_TYPOGRAPHY.paragraphs);
  spacing = $state<SpacingId>(DEFAULT_TYPOGRAPHY.spacing);

  constructor(value: unknown = DEFAULT_TYPOGRAPHY) {
    this.#assign(normalizeTypography(value));
  }

  /** The book's stored typography, when it stores an object. */
  static read(doc: LoroDoc): Typography | undefined {
    const stored = readMeta(doc, "typography");
    return typeof stored === "object" && stored !== null && !Array.isArray(stored) ? new Typography(stored) : undefined;
  }

  static fromLastChoice(storage: ChoiceStorage | undefined = pageStorage()): Typography {
    let stored: unknown;
    try {
      stored = JSON.parse(storage?.getItem(LAST_CHOICE_KEY) ?? "null");
    } catch {
      stored = undefined;
    }
    return new Typography(stored);
  }

  get values(): TypographyValues {
    return { face: this.face, size: this.size, width: this.width, paragraphs: this.paragraphs, spacing: this.spacing };
  }

  write(target: MetaTarget): void {
    writeMeta(target, "typography", { ...this.values });
  }

  /** Applies the change to the book and keeps it as the last choice; a storage failure costs only the latter. */
  change(
    partial: Partial<Record<keyof TypographyValues, unknown>>,
    target: MetaTarget,
    storage: ChoiceStorage | undefined = pageStorage(),
  ): void {
    this.#assign(normalizeTypography({ ...this.values, ...partial }));
    this.write(target);
    try {
      storage?.setItem(LAST_CHOICE_KEY, JSON.stringify(this.values));
    } catch {
      // Full or switched off: the book has the change, new books keep the earlier choice.
    }
  }

  #assign(values: TypographyValues): void {
    this.face = values.face;
    this.size = values.size;
    this.width = values.width;
    this.paragraphs = values.paragraphs;
    this.spacing = values.spacing;
  }
}
