// The update flow: checks at start and every four hours, downloads a newer release at once,
// offers to install it and restart, reopens the book after the restart, and installs a ready
// update when the window closes.

import type { UpdateRecord } from "../../backend/records";
import {
  appVersion,
  destroyWindow,
  inWindowShell,
  onCloseRequested,
  restartApp,
  updaterCheck,
  updaterDownload,
  updaterInstall,
} from "../../backend/shell";
import type { UpdateOffer, UpdaterMember } from "../members";
import type { RootStore } from "../root.svelte";
import { isNewerVersion, newsLines, releaseNotesFor, updateChannel } from "./release";

/** The update endpoint of this build; the front end reads only its channel. */
export const UPDATE_ENDPOINT = "https://updates.tansel.app/alpha/latest.json";

export type UpdateState = "idle" | "available" | "downloading" | "ready" | "installing";

const KEYS = { lastVersion: "tansel.update.lastVersion", reopenBook: "tansel.update.reopenBook" } as const;
const CHECK_EVERY_MS = 4 * 60 * 60 * 1000;
const UP_TO_DATE_SHOWN_MS = 6000;
const NEWS_COUNT = 3;

/** What the flow asks of the window shell; the tests hand in their own. */
export interface UpdatePlatform {
  inShell(): boolean;
  version(): Promise<string>;
  check(): Promise<UpdateRecord | null>;
  download(): Promise<unknown>;
  install(): Promise<unknown>;
  restart(): Promise<unknown>;
  onCloseRequested(handler: () => boolean): unknown;
  destroyWindow(): Promise<unknown>;
}

export const shellUpdatePlatform: UpdatePlatform = {
  inShell: inWindowShell,
  version: appVersion,
  check: updaterCheck,
  download: updaterDownload,
  install: updaterInstall,
  restart: restartApp,
  onCloseRequested,
  destroyWindow,
};

export class UpdaterStore implements UpdaterMember {
  state = $state<UpdateState>("idle");
  version = $state("");
  readonly channel = updateChannel(UPDATE_ENDPOINT);
  currentVersion = $state("");
  notes = $state("");
  cardOpen = $state(false);
  upToDate = $state("");
  quiet = $state(false);
  readonly ready = $derived(this.state === "ready");

  /** At most three lines of the notes, in the current language. */
  get news(): string[] {
    return newsLines(releaseNotesFor(this.notes, this.app.i18n.locale), NEWS_COUNT);
  }

  private update: UpdateRecord | null = null;
  private checking: Promise<UpdateOffer> | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    readonly app: RootStore,
    private readonly platform: UpdatePlatform = shellUpdatePlatform,
  ) {}

  async start(): Promise<void> {
    await this.reopenBook();
    try {
      this.currentVersion = await this.platform.version();
    } catch (error) {
      console.error("[update] the version is unknown:", error);
    }
    if (!this.platform.inShell()) return;
    this.noteVersion();
    try {
      this.platform.onCloseRequested(() => this.holdClose());
    } catch (error) {
      console.error("[update] the close is not watched:", error);
    }
    void this.check().catch(() => {});
    this.timer ??= setInterval(() => void this.check().catch(() => {}), CHECK_EVERY_MS);
  }

  /** The update found (also when one is already under way), null when there is none; rejects when the check fails. */
  check(): Promise<UpdateOffer> {
    if (this.state !== "idle") return Promise.resolve({ version: this.version });
    this.checking ??= this.runCheck().finally(() => {
      this.checking = null;
    });
    return this.checking;
  }

  toggleCard(open?: boolean): void {
    const next = open ?? !this.cardOpen;
    if (next && this.state !== "ready") return;
    this.cardOpen = next;
  }

  async installAndRestart(): Promise<void> {
    if (this.state !== "ready" || !this.update) return;
    this.state = "installing";
    try {
      await this.app.library.flush();
      const open = this.app.library.open;
      if (open) localStorage.setItem(KEYS.reopenBook, open.id);
      await this.platform.install();
      await this.platform.restart();
    } catch (error) {
      console.error("[update] the installation failed:", error);
      try {
        localStorage.removeItem(KEYS.reopenBook);
      } catch {
        // Nothing to take back when the storage cannot be reached.
      }
      this.state = "ready";
    }
  }

  private async runCheck(): Promise<UpdateOffer> {
    try {
      const found = await this.platform.check();
      if (!found) return null;
      this.update = found;
      this.version = found.version;
      this.currentVersion = found.currentVersion;
      this.notes = found.body ?? "";
      this.state = "available";
      this.state = "downloading";
      await this.platform.download();
      this.state = "ready";
      return { version: found.version };
    } catch (error) {
      console.error("[update] no update this time:", error);
      this.state = "idle";
      this.update = null;
      throw error;
    }
  }

  private async reopenBook(): Promise<void> {
    let id: string | null = null;
    try {
      id = localStorage.getItem(KEYS.reopenBook);
      localStorage.removeItem(KEYS.reopenBook);
    } catch {
      id = null;
    }
    const library = this.app.library;
    if (!id || library.open || !library.books.some((entry) => entry.id === id)) return;
    try {
      await library.openBook(id);
    } catch (error) {
      console.error("[update] the book did not reopen:", error);
    }
  }

  private noteVersion(): void {
    if (!this.currentVersion) return;
    try {
      const last = localStorage.getItem(KEYS.lastVersion);
      localStorage.setItem(KEYS.lastVersion, this.currentVersion);
      if (last && isNewerVersion(this.currentVersion, last)) {
        this.upToDate = this.currentVersion;
        setTimeout(() => (this.upToDate = ""), UP_TO_DATE_SHOWN_MS);
      }
    } catch (error) {
      console.error("[update] the last version is not kept:", error);
    }
  }

  /** A ready update is installed when the window closes; the book is saved first, or nothing is installed. */
  private holdClose(): boolean {
    if (this.state !== "ready" || !this.update) return false;
    void this.app.library
      .flush()
      .then(() => this.platform.install())
      .catch((error) => console.error("[update] the installation on exit failed:", error))
      .then(() => this.platform.destroyWindow())
      .catch((error) => console.error("[update] the window did not close:", error));
    return true;
  }
}
