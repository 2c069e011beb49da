// What the root store and the views use of the members that their own subsystems bring (the
// installation's identity, the imports, the update flow, the feedback card, the assistant), and
// the stand-ins that are these members while their subsystems are not built: each behaves as
// the feature's absence and calls nothing.

import type { Clipboard } from "../import/pasted/pasted";

/** The installation's identity. */
export interface IdentityMember {
  /** This installation's id; the open book hands it to the author tag without waiting. */
  id(): Promise<string>;
}

export type ImportPhase = "idle" | "reading" | "ready" | "refused";

/** An import review under way, as the imports store and the window's close see it. */
export interface ImportReview {
  /** The preview book shown in place of an open book. */
  readonly book: unknown;
  /** Saves the review into its pending import at once (leaving it for later, closing the window). */
  save(): Promise<void>;
  /** Ends the review without a last save and releases its preview. */
  dispose(): void;
}

/** The imports of manuscripts and their review. */
export interface ImportsMember {
  readonly phase: ImportPhase;
  readonly reviewing: ImportReview | null;
  /** A review is being started or resumed; only one at a time. */
  readonly starting: boolean;
  /** Starts the reading of a browser file (the picker, a drop on the page). */
  fromFile(file: File): Promise<void>;
  /** Starts the reading of a file by its path (a drop on the window). */
  fromPath(path: string): Promise<void>;
  /** Starts the reading of a paste. */
  fromPaste(clipboard: Clipboard): Promise<void>;
  /** Ends the import under way, whatever its phase. */
  cancel(): void;
  /** Takes the manuscripts named at launch and starts the import of the first. */
  takeOpened(): Promise<void>;
  /** Takes up the unfinished review of a pending import. */
  resume(id: string): Promise<void>;
  /** Starts the review of a ready import; false when it cannot (no result, a blank title). */
  review(): Promise<boolean>;
}

/** What the update check found: a newer release, or null when there is none. */
export type UpdateOffer = { version: string } | null;

/** The update flow. */
export interface UpdaterMember {
  /** The update channel's name ("alpha"), empty when the build has none. */
  readonly channel: string;
  /** Set while the writer types: the update corner fades out. */
  quiet: boolean;
  /** An update is downloaded and verified: the window's close installs it. */
  readonly ready: boolean;
  start(): Promise<void>;
  /** The update found, or null when there is none; rejects when the check fails. */
  check(): Promise<UpdateOffer>;
}

/** The feedback card. */
export interface FeedbackMember {
  readonly open: boolean;
  toggle(): Promise<void>;
  /** Opens the card on a problem report carrying the message. */
  reportProblem(message: string): Promise<void>;
}

/** The assistant's endpoint. */
export interface McpMember {
  start(): Promise<void>;
}
