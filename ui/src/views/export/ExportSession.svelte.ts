// One opening of the export view: the writer's choices (kept in the book), the live preview that
// follows them, the page images fetched as they come into view, and the export itself.
import { SvelteMap } from "svelte/reactivity";
import { nameWords, type AuthorCuts } from "../../export/surname";
import type { Backend, Manifest } from "../../backend/backend";
import { readMeta, regionsOf, writeMeta, type PlaceTypeSet } from "../../book";
import { buildExportModel } from "../../export/build";
import { prepareCleanCopy } from "../../export/cleanCopy";
import { markdownText } from "../../export/markdown";
import type { ExportModel, PageSize, Style } from "../../export/model";
import { surnameOf } from "../../export/surname";
import { texts } from "../../i18n/texts";
import type { Wyst } from "../../wyst";
import {
  BOOK_PAGE_RATIO,
  FORMATS,
  PAGE_RATIO,
  REFRESH_DELAY_MS,
  SETTINGS_KEY,
  WORDS_PER_PAGE,
  fileNameOf,
  isFileFormat,
  readExportSettings,
  type FormatId,
  type FormatRow,
} from "./formats";
import {
  exportPlaceRows,
  keptSelection,
  placeRowState,
  togglePlaceRow,
  type PlaceRow,
  type RowState,
} from "./placeRows";
import { errorText } from "../components/errorText";

/** What the session reads of the open book. */
export interface ExportedBook {
  readonly title: string;
  readonly engine: Wyst | null;
  readonly regionTypes: { readonly types: PlaceTypeSet } | null;
  readonly typography: {
    readonly values: { readonly face?: unknown; readonly paragraphs?: unknown; readonly spacing?: unknown };
  } | null;
  manifest(): Manifest;
  words(): number;
}

/** Where the author's name and its surname cuts are kept (shared with the settings). */
export interface AuthorSetting {
  readonly author: string;
  readonly authorCuts: AuthorCuts;
  setAuthor(name: string): void;
  setAuthorCut(name: string, cut: number): void;
}

export type ExportBackend = Pick<Backend, "exportPreview" | "exportPageSvg" | "exportFile" | "exportNet">;

export interface ExportContext {
  readonly book: ExportedBook;
  readonly backend: ExportBackend;
  readonly author: AuthorSetting;
  /** The interface language, for the model and the copy's suffix. */
  readonly language: () => string;
}

export interface ShownPreview {
  readonly id: number;
  readonly count: number;
  readonly style: Style;
  readonly ratio: number;
}

export interface Change {
  readonly format?: FormatId;
  readonly chosenStyle?: Style;
  readonly titlePage?: boolean;
  readonly checked?: readonly string[] | null;
  readonly author?: string;
}

/** The writer's text for a failure, the technical one left in the console. */
function failureText(error: unknown): string {
  console.error("[export]", error);
  return errorText(error);
}

export class ExportSession {
  format = $state<FormatId>("pdf");
  chosenStyle = $state<Style>("manuscript");
  titlePage = $state(true);
  checked = $state.raw<readonly string[] | null>(null);
  author = $state("");
  cuts = $state.raw<AuthorCuts>({});
  model = $state.raw<ExportModel | null>(null);
  /** The blocks the last model left out, by kind: their kinds have no export form. */
  leftOut = $state.raw<ReadonlyMap<string, number>>(new Map());
  shown = $state.raw<ShownPreview | null>(null);
  readonly svgs = new SvelteMap<string, string>();
  compiling = $state(false);
  exporting = $state(false);
  done = $state("");
  error = $state("");

  readonly places: readonly PlaceRow[];
  timer: ReturnType<typeof setTimeout> | undefined;
  round = 0;
  previousId: number | null = null;
  readonly visible = new Set<number>();
  readonly requested = new Set<string>();
  // One layout at a time: a refresh made meanwhile waits and then sends the latest model.
  #laying = false;
  #waiting = false;

  readonly formatRow: FormatRow = $derived(FORMATS[this.format]);
  readonly style: Style = $derived(this.format === "epub" ? "book" : this.chosenStyle);
  readonly net: boolean = $derived(this.format === "net");
  readonly nothing: boolean = $derived(this.format !== "net" && this.checked !== null && this.checked.length === 0);

  constructor(readonly context: ExportContext) {
    const engine = context.book.engine;
    const regions = engine ? regionsOf(engine) : undefined;
    this.places = regions ? exportPlaceRows(regions.list, regions.tree, context.book.regionTypes?.types ?? {}) : [];
  }

  start(): void {
    const engine = this.context.book.engine;
    const stored = readExportSettings(engine ? readMeta(engine.doc, SETTINGS_KEY) : undefined);
    this.format = stored.format;
    this.chosenStyle = stored.style;
    this.titlePage = stored.titlePage;
    this.checked = keptSelection(this.places, stored.selection);
    this.author = this.context.author.author;
    this.cuts = this.context.author.authorCuts;
    this.refresh();
  }

  stop(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.round += 1;
    this.#waiting = false;
  }

  change(change: Change): void {
    if (change.format !== undefined) this.format = change.format;
    if (change.chosenStyle !== undefined) this.chosenStyle = change.chosenStyle;
    if (change.titlePage !== undefined) this.titlePage = change.titlePage;
    if (change.checked !== undefined) this.checked = change.checked;
    if (change.author !== undefined) {
      this.author = change.author;
      this.context.author.setAuthor(change.author);
    }
    this.done = "";
    this.error = "";
    const engine = this.context.book.engine;
    if (engine) {
      const settings = {
        format: this.format,
        style: this.chosenStyle,
        titlePage: this.titlePage,
        selection: this.checked,
      };
      writeMeta(engine.doc, SETTINGS_KEY, settings);
    }
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.refresh(), REFRESH_DELAY_MS);
  }

  toggle(row: PlaceRow): void {
    this.change({ checked: togglePlaceRow(this.places, row, this.checked) });
  }

  stateOf(row: PlaceRow): RowState {
    return placeRowState(row, this.checked);
  }

  setCut(name: string, cut: number): void {
    this.context.author.setAuthorCut(name, cut);
    this.cuts = this.context.author.authorCuts;
    this.change({});
  }

  buildModel(): ExportModel {
    const { book } = this.context;
    if (!book.engine) throw new Error("the book has no editor to export");
    const language = this.context.language();
    const leftOut = new Map<string, number>();
    const model = buildExportModel(
      {
        title: book.title,
        engine: book.engine,
        regionTypes: book.regionTypes,
        typography: book.typography?.values ?? null,
      },
      {
        style: this.style,
        titlePage: this.titlePage,
        author: this.author.trim(),
        surname: surnameOf(this.author, this.cuts),
        selection: this.checked,
        language,
        leftOut,
        narrowSpaces: true,
      },
    );
    this.leftOut = leftOut;
    return model;
  }

  refresh(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const round = ++this.round;
    this.#waiting = false;
    if (this.nothing || this.net) {
      this.compiling = false;
      return;
    }
    const model = this.buildModel();
    this.model = model;
    if (!this.formatRow.paged) {
      this.compiling = false;
      return;
    }
    this.compiling = true;
    if (this.#laying) this.#waiting = true;
    else void this.#preview(round, model);
  }

  async #preview(round: number, model: ExportModel): Promise<void> {
    this.#laying = true;
    try {
      const answer = await this.context.backend.exportPreview(model);
      if (round === this.round) this.#show(answer.id, answer.pages, model);
    } catch (error) {
      if (round === this.round) this.error = failureText(error);
    } finally {
      this.#laying = false;
      if (this.#waiting && this.model) {
        this.#waiting = false;
        void this.#preview(this.round, this.model);
      } else if (round === this.round) this.compiling = false;
    }
  }

  #show(id: number, pages: number, model: ExportModel): void {
    this.previousId = this.shown?.id ?? null;
    const style = model.settings.style;
    const ratio = style === "book" ? BOOK_PAGE_RATIO : PAGE_RATIO[model.settings.pageSize as PageSize];
    this.shown = { id, count: pages, style, ratio };
    const kept = [`${id}:`, ...(this.previousId === null ? [] : [`${this.previousId}:`])];
    for (const key of [...this.svgs.keys()]) if (!kept.some((prefix) => key.startsWith(prefix))) this.svgs.delete(key);
    this.requested.clear();
    this.error = "";
    this.fetchVisible();
  }

  see(index: number, visible: boolean): void {
    if (visible) this.visible.add(index);
    else this.visible.delete(index);
    this.fetchVisible();
  }

  fetchVisible(): void {
    const shown = this.shown;
    if (!shown) return;
    for (const index of this.visible) {
      const key = `${shown.id}:${index}`;
      if (index >= shown.count || this.requested.has(key)) continue;
      this.requested.add(key);
      this.context.backend.exportPageSvg(shown.id, index).then(
        (svg) => {
          if (this.shown?.id === shown.id) this.svgs.set(key, svg);
        },
        () => this.requested.delete(key),
      );
    }
  }

  svg(index: number): string | undefined {
    const shown = this.shown;
    if (!shown) return undefined;
    return (
      this.svgs.get(`${shown.id}:${index}`) ??
      (this.previousId === null ? undefined : this.svgs.get(`${this.previousId}:${index}`))
    );
  }

  markdown(): string {
    return this.model ? markdownText(this.model) : "";
  }

  summary(): { words: number; pages: number } {
    const words = this.net ? this.context.book.words() : (this.model?.words ?? 0);
    if (this.formatRow.paged && !this.compiling && this.shown) return { words, pages: this.shown.count };
    return { words, pages: Math.ceil(words / WORDS_PER_PAGE[this.style]) + (this.titlePage ? 1 : 0) };
  }

  /** The file name the clean copy is given: the title, a space, the suffix and the extension. */
  netFileName(): string {
    return `${this.context.book.title} ${texts.export.net.suffix}.${FORMATS.net.extension}`;
  }

  async exportNet(): Promise<string> {
    const { book, backend } = this.context;
    if (!book.engine) throw new Error("the book has no editor to export");
    const snapshot = book.engine.doc.export({ mode: "snapshot" });
    const copy = prepareCleanCopy(snapshot, book.manifest(), texts.export.net.suffix);
    return (await backend.exportNet(copy.manifest, copy.snapshot)).path;
  }

  async exportNow(): Promise<void> {
    if (this.exporting || this.nothing) return;
    this.exporting = true;
    this.done = "";
    this.error = "";
    try {
      const format = this.format;
      let path: string;
      if (!isFileFormat(format)) path = await this.exportNet();
      else {
        const model = this.buildModel();
        this.model = model;
        path = (await this.context.backend.exportFile(model, format, format === "md" ? markdownText(model) : undefined))
          .path;
      }
      this.done = fileNameOf(path);
    } catch (error) {
      this.error = failureText(error);
    } finally {
      this.exporting = false;
    }
  }
}

/** The caption under the author's name field. */
export function authorCaption(name: string, cuts: AuthorCuts): string {
  const count = nameWords(name).length;
  if (count === 0) return texts.authorName.exportCaptionEmpty;
  const surname = surnameOf(name, cuts);
  return count === 1 ? texts.authorName.exportCaptionOne(surname) : texts.authorName.exportCaption(surname);
}
