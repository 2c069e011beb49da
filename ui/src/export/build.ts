// The export model built from a book: which places and blocks are exported and in which order,
// what each place's heading says, where scene breaks fall, what each block gives (by the row of
// its kind, forms.ts), the words of what is exported and the layout settings.
import {
  countWords,
  placeLabel,
  placeNumber,
  regionsOf,
  roleOfLevel,
  type PlaceTypeSet,
  type RegionConfig,
  type RegionEntry,
  type RegionsIndex,
} from "../book";
import { catalogue } from "../i18n/catalogue";
import type { EditorBlock, Wyst } from "../wyst";
import {
  EXPORT_MODEL_FORMAT,
  FACES,
  PARAGRAPH_SCHEMES,
  SPACINGS,
  type ExportItem,
  type ExportModel,
  type ExportRun,
  type Face,
  type HeadingRole,
  type PageSize,
  type ParagraphScheme,
  type Spacing,
  type Style,
} from "./model";
import { exportFormOf, type FormSink } from "./forms";
import { narrowPunctuationSpaces } from "./punctuation";

/** What the builder reads of a book: the open book's store and a book read for the assistant both give it. */
export interface ExportBook {
  readonly title?: string | null;
  readonly engine: Wyst;
  readonly regionTypes?: { readonly types: PlaceTypeSet } | null;
  readonly typography?: { readonly face?: unknown; readonly paragraphs?: unknown; readonly spacing?: unknown } | null;
}

/** Every option may be left out; null counts as absent, false is a value. */
export interface ExportOptions {
  /** Block ids of the places to export, each with everything inside it; empty means the whole book. */
  readonly selection?: readonly string[] | null;
  /** When false, the places that only enclose the selection give no heading and count for no depth. */
  readonly context?: boolean | null;
  /** When true, the label of a place type with an optional title carries the place's number or glyph. */
  readonly glyphs?: boolean | null;
  /** Receives, item for item, the place each content item belongs to (none for a preamble block). */
  readonly owners?: (RegionEntry | undefined)[] | null;
  /** Receives, by block kind, how many blocks gave nothing because their kind has no export form. */
  readonly leftOut?: Map<string, number> | null;
  /** When true, a space before ; : ! ? » and after « is a narrow no-break space in every text. */
  readonly narrowSpaces?: boolean | null;
  readonly locale?: string | null;
  readonly author?: string | null;
  readonly surname?: string | null;
  readonly language?: string | null;
  readonly style?: Style | null;
  readonly titlePage?: boolean | null;
  readonly pageSize?: PageSize | null;
}

export function buildExportModel(book: ExportBook, options: ExportOptions = {}): ExportModel {
  const locale = options.locale ?? systemLocale();
  const walk = new Walk(book, options);
  walk.run();
  const typography = book.typography ?? {};
  const title = book.title ?? "";
  return {
    format: EXPORT_MODEL_FORMAT,
    title: options.narrowSpaces === true ? narrowPunctuationSpaces(title) : title,
    author: options.author ?? "",
    surname: options.surname ?? "",
    language: options.language ?? catalogueLanguage(locale),
    words: walk.words,
    settings: {
      style: options.style ?? "manuscript",
      titlePage: options.titlePage ?? true,
      pageSize: options.pageSize ?? defaultPageSize(locale),
      face: listed<Face>(typography.face, FACES, "serif"),
      paragraphs: listed<ParagraphScheme>(typography.paragraphs, PARAGRAPH_SCHEMES, "english"),
      spacing: listed<Spacing>(typography.spacing, SPACINGS, "tight"),
    },
    content: walk.content,
  };
}

/** "letter" for a locale of the United States or Canada, else "a4" (also when it does not parse). */
export function defaultPageSize(locale: string): PageSize {
  let region: string | undefined;
  try {
    region = new Intl.Locale(locale).region;
  } catch {
    region = undefined;
  }
  const upper = region?.toUpperCase();
  return upper === "US" || upper === "CA" ? "letter" : "a4";
}

/** The web view's first preferred language, else its language, else nothing. */
function systemLocale(): string {
  if (typeof navigator === "undefined") return "";
  return navigator.languages?.[0] ?? navigator.language ?? "";
}

function catalogueLanguage(locale: string): string {
  const language = locale.toLowerCase().split("-")[0] ?? "";
  return Object.hasOwn(catalogue, language) ? language : "en";
}

// A value outside its list would make the back end refuse the whole model.
function listed<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

const sameText = (a: string, b: string) => a.toLowerCase() === b.trim().toLowerCase();

class Walk {
  readonly content: ExportItem[] = [];
  words = 0;
  readonly #types: PlaceTypeSet;
  readonly #config: RegionConfig | undefined;
  readonly #places: ReadonlyMap<string, RegionEntry>;
  readonly #selection: ReadonlySet<string> | undefined;
  readonly #headContext: boolean;
  readonly #glyphs: boolean;
  readonly #owners: (RegionEntry | undefined)[] | undefined;
  readonly #leftOut: Map<string, number> | undefined;
  readonly #narrow: boolean;
  readonly #engine: Wyst;
  readonly #regions: RegionsIndex | undefined;

  constructor(book: ExportBook, options: ExportOptions) {
    this.#engine = book.engine;
    this.#types = book.regionTypes?.types ?? {};
    const selection = options.selection ?? [];
    this.#selection = selection.length > 0 ? new Set(selection) : undefined;
    this.#headContext = options.context !== false;
    this.#glyphs = options.glyphs === true;
    this.#owners = options.owners ?? undefined;
    this.#leftOut = options.leftOut ?? undefined;
    this.#narrow = options.narrowSpaces === true;
    this.#regions = regionsOf(book.engine);
    this.#config = this.#regions?.config;
    this.#places = this.#regions?.byId ?? new Map();
  }

  run(): void {
    const regions = this.#regions;
    if (!regions) {
      if (!this.#selection) for (const block of this.#engine.children) this.#body(block, undefined);
      return;
    }
    if (!this.#selection) for (const block of regions.preamble.blocks) this.#body(block, undefined);
    this.#visitAll(regions.tree, 0);
  }

  /** Visits the included places of a list, the first of them marked first. */
  #visitAll(places: readonly RegionEntry[], depth: number): void {
    let first = true;
    for (const place of places) {
      const inclusion = this.#inclusion(place);
      if (inclusion === "out") continue;
      this.#visit(place, inclusion, depth, first);
      first = false;
    }
  }

  #visit(place: RegionEntry, inclusion: "selected" | "context", depth: number, first: boolean): void {
    const headed = inclusion === "selected" || this.#headContext;
    if (headed) this.#heading(place, depth, first);
    const inner = headed ? depth + 1 : depth;
    if (inclusion === "context") {
      this.#visitAll(place.children, inner);
      return;
    }
    let firstPlace = true;
    for (const block of place.blocks) {
      const sub = this.#places.get(block.id);
      if (!sub) {
        this.#body(block, place);
        continue;
      }
      const subInclusion = this.#inclusion(sub);
      if (subInclusion === "out") continue;
      this.#visit(sub, subInclusion, inner, firstPlace);
      firstPlace = false;
    }
  }

  #inclusion(place: RegionEntry): "selected" | "context" | "out" {
    const selection = this.#selection;
    if (!selection) return "selected";
    for (let at: RegionEntry | undefined = place; at; at = at.parent) if (selection.has(at.block.id)) return "selected";
    return encloses(place, selection) ? "context" : "out";
  }

  #add(item: ExportItem, owner: RegionEntry | undefined): void {
    this.content.push(item);
    this.#owners?.push(owner);
  }

  #heading(place: RegionEntry, depth: number, first: boolean): void {
    const type = this.#types[place.type];
    const title = place.title.trim();
    const levelRole = this.#config ? roleOfLevel(this.#config, place.level) : undefined;
    const name = type?.name || place.type;
    const narrow = (text: string) => (this.#narrow ? narrowPunctuationSpaces(text) : text);
    const heading = (role: HeadingRole, label: string, title: string) =>
      this.#add({ type: "heading", role, depth, label: narrow(label), title: narrow(title) }, place);

    if (type?.optionalTitle === true) {
      const mark = this.#glyphs ? placeNumber(place, this.#types) : "";
      const label = mark === "" ? name : `${name} ${mark}`;
      heading("chapter", label, sameText(title, label) || sameText(title, name) ? "" : title);
    } else if (type && type.label === "" && type.numbering === "none" && levelRole !== "scene") {
      heading("chapter", title === "" ? name : "", title);
    } else if (levelRole === "scene" && title === "") {
      if (!first) this.#add({ type: "sceneBreak" }, place);
    } else {
      // A place whose type has no label template is labelled as the editor labels it: its prefix, else its label.
      // Only what the label needs: copying the whole place would run its word-counting getters.
      const { type: id, index, level, prefix, label: own } = place;
      const label = placeLabel(
        { type: id, index, level, prefix: prefix === "" ? undefined : prefix, label: own },
        this.#types,
      );
      heading(levelRole ?? "chapter", label, sameText(title, label) ? "" : title);
    }
  }

  /** A content block, by the row of its kind; a kind without one is counted as left out. */
  #body(block: EditorBlock, owner: RegionEntry | undefined): void {
    const form = exportFormOf(block.type);
    if (!form) {
      this.#leftOut?.set(block.type, (this.#leftOut.get(block.type) ?? 0) + 1);
      return;
    }
    const sink: FormSink = {
      text: (type, runs, lead) => this.#text(type, runs, lead, owner),
      blocks: (blocks) => {
        for (const nested of blocks) this.#body(nested, owner);
      },
    };
    form(block, sink);
  }

  /** A paragraph or dialogue item, unless its text is blank; its words are its text's, the lead's none. */
  #text(
    type: "paragraph" | "dialogue",
    runs: ExportRun[],
    lead: string | undefined,
    owner: RegionEntry | undefined,
  ): void {
    const joined = runs.length === 1 ? runs[0]!.text : runs.map((run) => run.text).join("");
    if (!VISIBLE.test(joined)) return;
    this.words += countWords(joined);
    const led = lead === undefined ? runs : withLead(lead, runs);
    this.#add({ type, runs: this.#narrow ? narrowRuns(led) : led }, owner);
  }
}

function encloses(place: RegionEntry, selection: ReadonlySet<string>): boolean {
  for (const child of place.children) if (selection.has(child.block.id) || encloses(child, selection)) return true;
  return false;
}

// What String.prototype.trim leaves: a character that is not white space.
const VISIBLE = /[^\s]/;

/** The runs with a plain lead before them, joined onto the first run when that one is plain too. */
function withLead(lead: string, runs: readonly ExportRun[]): ExportRun[] {
  const [first, ...rest] = runs;
  if (first && first.italic !== true && first.bold !== true) return [{ text: lead + first.text }, ...rest];
  return [{ text: lead }, ...runs];
}

/** The runs with the spaces around French punctuation narrowed, across the runs' edges too. */
function narrowRuns(runs: readonly ExportRun[]): ExportRun[] {
  const narrowed = narrowPunctuationSpaces(runs.map((run) => run.text).join(""));
  let at = 0;
  return runs.map((run) => {
    const text = narrowed.slice(at, at + run.text.length);
    at += run.text.length;
    return { ...run, text };
  });
}
