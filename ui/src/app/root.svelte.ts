// The root store: every store of the window hangs on it and reaches the others through it.

import { I18n } from "../i18n/i18n.svelte";
import { setActiveI18n } from "../i18n/active";
import { ErrorRecorder } from "./errors";
import { FeaturesStore } from "./features.svelte";
import { LibraryStore } from "./library.svelte";
import { SettingsStore } from "./settings.svelte";

// What the root store needs of the members that their own subsystems bring.
export interface IdentityMember {
  /** This installation's id; the open book hands it to the author tag without waiting. */
  id(): Promise<string>;
}
export interface ImportsMember {
  /** Takes the manuscripts named at launch and starts the import of the first. */
  takeOpened(): Promise<void>;
}
export interface UpdaterMember {
  start(): Promise<void>;
  /** The update found, or null when there is none; rejects when the check fails. */
  check(): Promise<unknown>;
}
export interface FeedbackMember {
  readonly open: boolean;
  toggle(): Promise<void>;
}
export interface StartedMember {
  start(): Promise<void>;
}

type StartStep = {
  name: string;
  /** An optional step's failure is recorded and the start goes on: it never locks the writer out. */
  optional: boolean;
  run: (app: RootStore) => unknown;
};

export const START_STEPS: readonly StartStep[] = [
  { name: "errors", optional: false, run: (app) => app.errors.install() },
  { name: "language", optional: false, run: (app) => setActiveI18n(app.i18n) },
  { name: "settings", optional: false, run: (app) => app.settings.start() },
  { name: "features", optional: false, run: (app) => app.features.start() },
  { name: "library", optional: false, run: (app) => app.library.load() },
  { name: "launch files", optional: false, run: (app) => app.library.follow() },
  { name: "updater", optional: true, run: (app) => app.updater?.start() },
  { name: "assistant", optional: true, run: (app) => app.mcp?.start() },
];

export class RootStore {
  // Field order is the members' order; the optional ones are set by their subsystems.
  readonly errors = new ErrorRecorder(this);
  identity?: IdentityMember;
  readonly i18n = new I18n(this);
  readonly library = new LibraryStore(this);
  imports?: ImportsMember;
  readonly settings = new SettingsStore(this);
  readonly features = new FeaturesStore(this);
  updater?: UpdaterMember;
  feedback?: FeedbackMember;
  mcp?: StartedMember;

  /** Starts the members one after the other; a required member's failure ends the start. */
  async start(): Promise<void> {
    for (const step of START_STEPS) {
      try {
        await step.run(this);
      } catch (error) {
        if (!step.optional) throw error;
        this.errors.record(error);
        console.error(`[start] ${step.name} did not start:`, error);
      }
    }
  }
}
