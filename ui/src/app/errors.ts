import type { RootStore } from "./root.svelte";

const KEPT = 20;
const LENGTH = 300;
const UNKNOWN = "unknown error";

function describe(value: unknown): string {
  if (value instanceof Error) return `${value.name}: ${value.message}`;
  if (value === undefined || value === null) return UNKNOWN;
  return String(value);
}

/** The last errors of the page, kept for the technical information of a feedback message. */
export class ErrorRecorder {
  private readonly texts: string[] = [];
  private installed = false;

  constructor(readonly app: RootStore) {}

  install(): void {
    if (this.installed || typeof window === "undefined") return;
    this.installed = true;
    window.addEventListener("error", (event) => this.record(event.error ?? event.message));
    window.addEventListener("unhandledrejection", (event) => this.record(event.reason));
  }

  record(value: unknown): void {
    const text = describe(value).replace(/\s+/g, " ").trim().slice(0, LENGTH);
    this.texts.push(text === "" ? UNKNOWN : text);
    if (this.texts.length > KEPT) this.texts.shift();
  }

  get recent(): string[] {
    return [...this.texts];
  }
}
