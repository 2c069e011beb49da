import type { AuthorCuts } from "../export/surname";
import { readAuthorCuts, readAuthorName, writeAuthorCut, writeAuthorName } from "./author";
import type { RootStore } from "./root.svelte";
import { readChoice, readSwitch, writeStored, writeSwitch } from "./storage";

export const SECTIONS = ["general", "updates", "privacy", "goals", "assistant", "about"] as const;
export type Section = (typeof SECTIONS)[number];
export const LANGUAGES = ["system", "en", "fr"] as const;
export type Language = (typeof LANGUAGES)[number];
export const ISLAND_COUNTS = ["book", "written"] as const;
export type IslandCount = (typeof ISLAND_COUNTS)[number];
export type CheckStatus = "idle" | "checking" | "upToDate" | "failed";

const KEYS = {
  language: "tansel.settings.language",
  includeTech: "tansel.settings.includeTech",
  islandCount: "tansel.settings.islandCount",
} as const;

/** The least time "Check now" shows that it is checking. */
const CHECK_SHOWN_MS = 600;

/** A copy of the selection when it lies inside the element, else none. */
function selectionInside(element: HTMLElement | null): Range | null {
  const selection = typeof getSelection === "function" ? getSelection() : null;
  if (!element || !selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  return element.contains(range.startContainer) && element.contains(range.endContainer) ? range.cloneRange() : null;
}

/** The writer's application-wide settings and the state of the settings dialog. */
export class SettingsStore {
  open = $state(false);
  section = $state<Section>("general");
  language = $state<Language>("system");
  author = $state("");
  authorCuts = $state<AuthorCuts>({});
  includeTech = $state(true);
  islandCount = $state<IslandCount>("book");
  focusAnchor = $state<"island-counter" | null>(null);
  checkStatus = $state<CheckStatus>("idle");
  /** The dialog's element while it is in the page: Escape is the dialog's only while it shows. */
  dialog: HTMLElement | null = null;
  private focusBefore: HTMLElement | null = null;
  private selectionBefore: Range | null = null;
  private listening = false;

  constructor(readonly app: RootStore) {}

  start(): void {
    this.language = readChoice(KEYS.language, LANGUAGES, "system");
    this.readAuthor();
    this.includeTech = readSwitch(KEYS.includeTech);
    this.islandCount = readChoice(KEYS.islandCount, ISLAND_COUNTS, "book");
    this.applyLanguage();
    if (!this.listening) {
      this.listening = true;
      window.addEventListener("keydown", (event) => this.onKey(event), { capture: true });
    }
  }

  show(section?: Section): void {
    if (section) this.section = section;
    if (this.open) return;
    this.focusBefore = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    this.selectionBefore = selectionInside(this.focusBefore);
    this.readAuthor();
    this.checkStatus = "idle";
    this.open = true;
  }

  close(): void {
    if (!this.open) return;
    this.open = false;
    const before = this.focusBefore;
    const selection = this.selectionBefore;
    this.focusBefore = null;
    this.selectionBefore = null;
    if (!before?.isConnected) return;
    before.focus({ preventScroll: true });
    // WebKit puts the caret of a focused editable element at its start: the caret goes back
    // where it was.
    if (selection && before.contains(selection.startContainer) && before.contains(selection.endContainer)) {
      const current = getSelection();
      current?.removeAllRanges();
      current?.addRange(selection);
    }
  }

  showAt(section: Section, anchor: "island-counter"): void {
    this.focusAnchor = anchor;
    this.section = section;
    this.show();
  }

  setLanguage(language: Language): void {
    this.language = language;
    writeStored(KEYS.language, language);
    this.applyLanguage();
  }

  setAuthor(name: string): void {
    this.author = name;
    writeAuthorName(name);
  }

  setAuthorCut(name: string, index: number): void {
    this.authorCuts = writeAuthorCut(name, index);
  }

  setIncludeTech(on: boolean): void {
    this.includeTech = on;
    writeSwitch(KEYS.includeTech, on);
  }

  setIslandCount(count: IslandCount): void {
    this.islandCount = count;
    writeStored(KEYS.islandCount, count);
  }

  toggleIslandCount(): void {
    this.setIslandCount(this.islandCount === "book" ? "written" : "book");
  }

  async checkNow(): Promise<void> {
    if (this.checkStatus === "checking") return;
    this.checkStatus = "checking";
    const [outcome] = await Promise.all([
      this.app.updater.check().then(
        (found) => (found ? "idle" : "upToDate"),
        () => "failed",
      ),
      new Promise((resolve) => setTimeout(resolve, CHECK_SHOWN_MS)),
    ]);
    this.checkStatus = outcome as CheckStatus;
  }

  async sendWord(): Promise<void> {
    this.close();
    if (!this.app.feedback.open) await this.app.feedback.toggle();
  }

  private readAuthor(): void {
    this.author = readAuthorName();
    this.authorCuts = readAuthorCuts();
  }

  private applyLanguage(): void {
    if (this.language === "system") this.app.i18n.useSystemLocale();
    else this.app.i18n.setLocale(this.language);
  }

  private onKey(event: KeyboardEvent): void {
    const opens = (event.ctrlKey || event.metaKey) && event.key === "," && !event.altKey && !event.shiftKey;
    const closes = event.key === "Escape" && this.open && this.dialog?.isConnected === true;
    if (!opens && !closes) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (opens) this.show();
    else this.close();
  }
}
