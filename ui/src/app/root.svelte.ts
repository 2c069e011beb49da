// The root store: every store of the window hangs on it and reaches the others through it.

import { I18n } from "../i18n/i18n.svelte";
import { setActiveI18n } from "../i18n/active";
import { ErrorRecorder } from "./errors";
import { FeaturesStore } from "./features.svelte";
import { IdentityStore } from "./identity/store";
import { LibraryStore } from "./library.svelte";
import { McpStore } from "./assistant/store.svelte";
import { FeedbackStore } from "./feedback/feedback.svelte";
import { ImportsStore } from "./imports/store.svelte";
import { importReviewOpener } from "./imports/review";
import { backend } from "../backend/backend";
import { analyzeManuscript } from "../import/analysis/analyze";
import { SettingsStore } from "./settings.svelte";
import { followSpelling } from "./spelling.svelte";
import { UpdaterStore } from "./update/updater.svelte";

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
  { name: "spelling", optional: true, run: (app) => void followSpelling(app) },
  { name: "library", optional: false, run: (app) => app.library.load() },
  { name: "launch files", optional: false, run: (app) => app.library.follow() },
  { name: "updater", optional: true, run: (app) => app.updater.start() },
  { name: "assistant", optional: true, run: (app) => app.mcp.start() },
];

export class RootStore {
  // Field order is the members' order. A subsystem not built yet is its stand-in, which behaves
  // as the feature's absence; the subsystem's own store takes its place.
  readonly errors = new ErrorRecorder(this);
  readonly identity = new IdentityStore(this);
  readonly i18n = new I18n(this);
  readonly library = new LibraryStore(this);
  imports = new ImportsStore(this, analyzeManuscript, importReviewOpener(this));
  readonly settings = new SettingsStore(this);
  readonly features = new FeaturesStore(this);
  updater = new UpdaterStore(this);
  feedback = new FeedbackStore(this);
  mcp = new McpStore(this);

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
