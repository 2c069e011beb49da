// Which novel gestures the writer has used, kept in the web view's storage: the book view's hint
// teaches them until both are learned.
import { readStored, writeStored } from "../../app/storage";
import type { GestureName } from "../../book/region/gestures";

export const LEARNED_KEY = "tansel.gestures.learned";
const NAMES: readonly GestureName[] = ["scene", "next"];

function readLearned(): GestureName[] {
  try {
    const stored: unknown = JSON.parse(readStored(LEARNED_KEY, "[]"));
    if (!Array.isArray(stored)) return [];
    return NAMES.filter((name) => stored.includes(name));
  } catch {
    return [];
  }
}

export class LearnedGestures {
  names = $state<GestureName[]>(readLearned());
  readonly done = $derived(NAMES.every((name) => this.names.includes(name)));

  learn(name: GestureName): void {
    if (this.names.includes(name)) return;
    this.names = [...this.names, name];
    writeStored(LEARNED_KEY, JSON.stringify(this.names));
  }

  forget(): void {
    this.names = [];
    writeStored(LEARNED_KEY, "[]");
  }
}
