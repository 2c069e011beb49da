// What an open book uses of the neighbouring stores: the editor's block types, the identity's
// author tag, the writing statistics and the goals. Each arrives with its own subsystem; until
// then it is absent here and the open book goes without it (no tag, nothing recorded).
import type { LoroDoc, VersionVector } from "loro-crdt";
import { BookGoals, type BookEditorOptions } from "../../book";
import type { Wyst } from "../../wyst";
import { appVersion } from "../../backend/shell";
import { fullPreset } from "../../wyst/presets";
import { tagCommits } from "../identity/authorTag";
import type { Backend } from "../../backend/backend";
import type { RootStore } from "../root.svelte";
import { WritingSession as BookWritingSession } from "../writing/session.svelte";
import { readDroppedFiles } from "./droppedFiles";
import { readSystemClipboard } from "./systemClipboard";
import { snapshotsFor, type Snapshots } from "./snapshots";

/** This computer's writing journal as a save carries it, with the mark that it was saved. */
export interface WritingEntries {
  readonly entries: Record<string, Uint8Array>;
  readonly saved: () => void;
}

/** The writing statistics of one open book. */
export interface WritingSession {
  /** Starts reading the book's writing journals while the book itself is read. */
  prepare(): void;
  load(editor: Wyst): Promise<void>;
  stop(): void;
  closeStretch(): void;
  /** A key press that counts as typing in the manuscript. */
  keystroke(): void;
  takeEntries(): WritingEntries | undefined;
  readonly sessions: number;
  readonly firstSessionAt: string | undefined;
  readonly writingDays: number;
  /** The writing summary, with the stretch being written. */
  readonly summary?: {
    readonly writingDays: number;
    readonly days: readonly string[];
    readonly perDay: Readonly<Record<string, number>>;
  };
}

/** The owner that the writing statistics and the goals are made for. */
export interface BookOwner {
  readonly id: string;
  readonly engine: Wyst | null;
  changed(): void;
}

/** The open book as the writing session sees it: with the identity, the settings and the book file. */
export interface SessionOwner extends BookOwner {
  readonly app: RootStore;
  readonly backend: Backend;
}

export interface BookServices {
  /** The editor's block types and behaviours, passed to the book editor. */
  readonly editor: BookEditorOptions;
  /** The application version recorded in the manifest and the schema marks. */
  readonly appVersion: () => Promise<string>;
  /** Installs the author tag on the document; answers its remover. */
  readonly authorTag?: (doc: LoroDoc, installId: Promise<string>) => () => void;
  readonly session?: (owner: SessionOwner) => WritingSession;
  readonly goals?: (owner: BookOwner) => BookGoals;
  /**
   * Where the saves' full snapshots come from, given the document, the snapshot it was built on
   * and the version that snapshot holds.
   */
  readonly snapshots?: (doc: LoroDoc, start: Uint8Array, startVersion?: VersionVector) => Snapshots;
}

/** The services as this build has them. */
export const defaultServices: BookServices = {
  editor: { preset: fullPreset, systemClipboard: readSystemClipboard, droppedFiles: readDroppedFiles },
  appVersion,
  authorTag: tagCommits,
  goals: () => new BookGoals(),
  snapshots: snapshotsFor,
  session: (owner) =>
    new BookWritingSession(owner, {
      calls: owner.backend,
      identity: owner.app.identity,
      writerName: () => owner.app.settings.author,
    }),
};
