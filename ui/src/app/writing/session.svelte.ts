// The writing session of one opening of a book: it records stretches and marks in this
// computer's journal, keeps the statistics up to date, and settles with the identity which of
// the book's journals are the writer's own.
import type { LoroEventBatch } from "loro-crdt";
import { bookWords, readMeta } from "../../book";
import type { IdentityRecord } from "../../backend/records";
import type { Wyst } from "../../wyst";
import type { WritingEntries, WritingSession as WritingSessionSeam } from "../openBook/services";
import { Announcer, type Announcement } from "./announcer";
import {
  NO_AUTHORS,
  buildAuthors,
  candidateOf,
  newComputerCandidates,
  recognisedJournals,
  type AuthorSources,
  type Authors,
  type Candidate,
} from "./authors";
import { BookJournals, sortedIds, summaryOf, type JournalCalls } from "./journal";
import { makeMark, type JournalRecord, type MarkKind } from "./records";
import { StretchRecorder, systemOffsetAt } from "./recorder";
import {
  ClosedRecords,
  legacyWritingDays,
  periodBalance,
  readLegacyCounts,
  type DayWords,
  type LegacyCounts,
  type WritingSummary,
} from "./statistics";

/** How often an idle stretch is looked for. */
export const TICK_MS = 60_000;

/** The identity store as the session reads and changes it. */
export interface SessionIdentity {
  get(): Promise<IdentityRecord>;
  refused(): Promise<string[]>;
  addMine(id: string): Promise<unknown>;
  removeMine(id: string): Promise<unknown>;
  refuse(id: string): Promise<unknown>;
  unrefuse(id: string): Promise<unknown>;
  noteName(id: string, name: string): Promise<unknown>;
}

export interface SessionDeps {
  readonly calls: JournalCalls;
  readonly identity: SessionIdentity;
  /** The writer's name from the settings. */
  readonly writerName: () => string;
  readonly now?: () => number;
  readonly offsetAt?: (time: number) => number;
}

/** The book the session belongs to. */
export interface SessionBook {
  readonly id: string;
  changed(): void;
}

/** The balance of the period under way. */
export interface PeriodBalance {
  readonly words: number;
  readonly start: number | undefined;
  readonly pasted: number;
  readonly removed: number;
  readonly result: number;
  readonly other: number;
  readonly ms: number;
}

const NO_PERIOD: PeriodBalance = { words: 0, start: undefined, pasted: 0, removed: 0, result: 0, other: 0, ms: 0 };

/** Undo, redo and the editor's silent meta writes move the word count without being writing. */
const countsAsWriting = (batch: LoroEventBatch): boolean =>
  batch.by === "local" &&
  batch.origin !== "undo" &&
  batch.origin !== "redo" &&
  !(batch.origin ?? "").startsWith("wyst:silent");

/** The journals of a book as this installation sees them, or undefined when they cannot be opened. */
export async function openBookJournals(
  deps: Pick<SessionDeps, "calls" | "identity">,
  bookId: string,
): Promise<BookJournals | undefined> {
  try {
    const { id, mine } = await deps.identity.get();
    return await BookJournals.load(deps.calls, bookId, { id, mine });
  } catch (error) {
    console.error(
      "the writing journals of this book could not be opened, no record is read or written this time:",
      error,
    );
    return undefined;
  }
}

export class WritingSession implements WritingSessionSeam {
  readonly recorder: StretchRecorder;
  readonly now: () => number;
  journals: BookJournals | undefined;
  lists: JournalRecord[][] = [[]];
  private journalsRead: Promise<BookJournals | undefined> | undefined;
  private closed: ClosedRecords | undefined;
  lastWords: number | undefined;
  closedCount = 0;
  lastMadeAt = 0;
  alsoMe: string[] = [];
  legacy: LegacyCounts = readLegacyCounts(undefined);
  legacyDays: DayWords = {};
  readonly announcer: Announcer;

  summary = $state.raw<WritingSummary>() as WritingSummary;
  nowWords = $state(0);
  announced = $state.raw<Announcement | undefined>(undefined);
  candidates = $state.raw<Candidate[]>([]);
  authorSources = $state.raw<AuthorSources | undefined>(undefined);
  readonly period = $derived.by((): PeriodBalance => {
    const current = this.summary.current;
    if (!current) return NO_PERIOD;
    const { written, from, pasted, removed, ms } = current;
    return { words: written, start: from, pasted, removed, ms, ...periodBalance(current, this.nowWords) };
  });
  readonly resumeOffer = $derived(this.summary.resumeOffer);
  readonly todayWords = $derived(this.summary.todayWords);
  readonly writingDays = $derived(this.summary.writingDays);
  readonly streak = $derived(this.summary.streak);

  private editor: Wyst | null = null;
  private stops: (() => void)[] = [];

  constructor(
    readonly book: SessionBook,
    readonly deps: SessionDeps,
  ) {
    this.now = deps.now ?? Date.now;
    this.recorder = new StretchRecorder(deps.offsetAt ?? systemOffsetAt);
    this.announcer = new Announcer((current) => (this.announced = current));
    this.refresh();
  }

  // ---- the recording side -----------------------------------------------------------

  prepare(): void {
    this.journalsRead ??= openBookJournals(this.deps, this.book.id);
  }

  async load(editor: Wyst): Promise<void> {
    this.editor = editor;
    this.legacy = readLegacyCounts(readMeta(editor.doc, "stats"));
    this.legacyDays = legacyWritingDays(this.legacy);
    this.prepare();
    this.journals = await this.journalsRead;
    this.journalsRead = undefined;
    this.lists = this.journals?.lists ?? [[]];
    await this.greet();
    this.lastWords = this.nowWords = bookWords(editor);
    this.stops.push(editor.doc.subscribe((batch) => this.onDocumentEvent(countsAsWriting(batch))));
    const timer = setInterval(() => this.tick(), TICK_MS);
    const onFocus = () => this.tick();
    window.addEventListener("focus", onFocus);
    this.stops.push(
      () => clearInterval(timer),
      () => window.removeEventListener("focus", onFocus),
    );
    this.refresh();
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.announcer.stop();
    this.editor = null;
  }

  keystroke(): void {
    this.closeRecord(this.recorder.keystroke(this.now(), this.lastWords));
    this.refresh();
  }

  tick(): void {
    this.closeRecord(this.recorder.closeIfIdle(this.now()));
    this.refresh();
  }

  closeStretch(): void {
    this.closeRecord(this.recorder.close());
    this.refresh();
  }

  /** The writer starts a new period. */
  cut(): void {
    this.closeRecord(this.recorder.close());
    this.mark("cut", this.now());
    this.refresh();
  }

  /** The writer accepts the offer to resume the previous period. */
  resume(): void {
    const offer = this.summary.resumeOffer;
    if (!offer) return;
    this.mark("resume", offer.at);
    this.refresh();
  }

  takeEntries(): WritingEntries | undefined {
    const journals = this.journals;
    const taken = journals?.entries();
    if (!journals || !taken) return undefined;
    return { entries: taken.entries, saved: () => journals.markSaved(taken.carried) };
  }

  // ---- the statistics side ----------------------------------------------------------

  refresh(): void {
    const open = this.recorder.peek();
    const now = this.now();
    this.summary = this.closedRecords().summarize(open, {
      legacy: this.legacyDays,
      now,
      offset: this.recorder.offsetAt(now),
    });
  }

  /** The closed records' periods, made again only when a list was replaced or grew. */
  private closedRecords(): ClosedRecords {
    if (!this.closed?.describes(this.lists)) this.closed = new ClosedRecords(this.lists);
    return this.closed;
  }

  get words(): number {
    return this.editor ? bookWords(this.editor) : 0;
  }

  get sessions(): number {
    return this.legacy.sessions + this.summary.periods.length;
  }

  get firstSessionAt(): string | undefined {
    const first = this.summary.periods[0];
    return this.legacy.firstSessionAt ?? (first ? new Date(first.from).toISOString() : undefined);
  }

  get authors(): Authors {
    const sources = this.authorSources;
    return sources ? buildAuthors({ ...sources, writerName: this.deps.writerName(), now: this.now() }) : NO_AUTHORS;
  }

  // ---- the writer's other computers -------------------------------------------------

  /** At the opening: recognises the computers that claimed this one, and makes the offer. */
  async greet(): Promise<void> {
    const journals = this.journals;
    if (!journals) return;
    try {
      await this.readAlsoMe();
      this.readAuthors();
      if (journals.foreign.length === 0) return;
      const { id, refused } = await this.deps.identity.get();
      const recognised = recognisedJournals(journals.foreign, id, refused);
      for (const summary of recognised) {
        await this.deps.identity.addMine(summary.id);
        await this.deps.identity.noteName(summary.id, summary.name);
      }
      if (recognised.length > 0) {
        await this.syncJournals();
        const ids = recognised.map((summary) => summary.id);
        this.announcer.announce({ kind: "recognised", action: () => this.detachAll(ids) });
      }
      const offered = newComputerCandidates({
        foreign: journals.foreign,
        refused: await this.deps.identity.refused(),
        othersCount: journals.others.length,
        ownRecords: journals.ownRecordCount,
      });
      const now = this.now();
      this.candidates = offered.map((summary) => candidateOf(summary, now));
    } catch (error) {
      console.error("the journals of other computers could not be looked at:", error);
    }
  }

  /** "It’s me" on a row of the new-computer dialog. */
  async claim(id: string): Promise<void> {
    const rows = this.takeCandidates();
    await this.deps.identity.addMine(id);
    await this.deps.identity.noteName(id, rows.find((row) => row.id === id)?.name ?? "");
    for (const row of rows) if (row.id !== id) await this.deps.identity.refuse(row.id);
    await this.syncJournals();
  }

  /** "I’m a new author": none of the rows is the writer. */
  async startAsNew(): Promise<void> {
    for (const row of this.takeCandidates()) await this.deps.identity.refuse(row.id);
  }

  /** "Later": nothing is stored, the offer comes back at the next opening. */
  later(): void {
    this.takeCandidates();
  }

  /** "It’s me" on another person of the authors list. */
  async claimAuthor(key: string): Promise<void> {
    const person = this.authors.people.find((candidate) => !candidate.you && candidate.key === key);
    if (!person) return;
    const refused = await this.deps.identity.refused();
    for (const journal of person.journals) {
      if (refused.includes(journal.id)) await this.deps.identity.unrefuse(journal.id);
      await this.deps.identity.addMine(journal.id);
      await this.deps.identity.noteName(journal.id, journal.name);
    }
    await this.syncJournals();
  }

  /** "It’s not me" on one of the writer's other computers. */
  async detach(id: string): Promise<void> {
    await this.deps.identity.removeMine(id);
    await this.deps.identity.refuse(id);
    await this.syncJournals();
  }

  async detachAll(ids: readonly string[]): Promise<void> {
    for (const id of ids) await this.detach(id);
  }

  async syncJournals(): Promise<void> {
    const journals = this.journals;
    if (!journals) return;
    try {
      await journals.syncMine((await this.deps.identity.get()).mine);
      if (await this.readAlsoMe()) this.book.changed();
    } catch (error) {
      console.error("the journals could not be brought in line with the « me » list:", error);
    }
    this.lists = journals.lists;
    this.readAuthors();
    this.refresh();
  }

  /** Writes the writer's other computers into the own header; answers whether it changed. */
  async readAlsoMe(): Promise<boolean> {
    const { id, mine } = await this.deps.identity.get();
    this.alsoMe = sortedIds(mine.filter((other) => other !== id));
    return this.journals?.own.setAlsoMe(this.alsoMe) ?? false;
  }

  readAuthors(): void {
    const journals = this.journals;
    if (!journals) return;
    try {
      this.authorSources = {
        ownId: journals.ownId,
        mine: [summaryOf(journals.own), ...journals.others.map(summaryOf)],
        foreign: [...journals.foreign],
      };
    } catch (error) {
      console.error("the book's authors could not be read:", error);
    }
  }

  // ---- inner steps ------------------------------------------------------------------

  private onDocumentEvent(local: boolean): void {
    queueMicrotask(() => {
      const editor = this.editor;
      if (!editor) return;
      const words = bookWords(editor);
      const before = this.lastWords;
      this.lastWords = this.nowWords = words;
      if (!local) return;
      this.closeRecord(this.recorder.change(this.now(), before === undefined ? 0 : words - before, before));
      this.refresh();
    });
  }

  private mark(kind: MarkKind, at: number): void {
    const madeAt = Math.max(this.now(), this.lastMadeAt + 1);
    this.lastMadeAt = madeAt;
    this.closeRecord(makeMark(kind, at, madeAt));
  }

  private closeRecord(record: JournalRecord | undefined): void {
    if (!record) return;
    this.lists[0]?.push(record);
    this.closedCount += 1;
    const journals = this.journals;
    if (!journals) return;
    try {
      journals.append(record, this.deps.writerName(), this.alsoMe);
    } catch (error) {
      console.error("a writing stretch could not be recorded:", error);
      return;
    }
    this.book.changed();
  }

  private takeCandidates(): Candidate[] {
    const rows = this.candidates;
    this.candidates = [];
    return rows;
  }
}
