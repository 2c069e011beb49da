// Word goals of the book and of its places, and the records of when each was first reached,
// which stay true after later cuts and go only when the goal itself changes.
import type { LoroDoc } from "loro-crdt";
import type { Wyst } from "../wyst";
import { metaMap, readMeta, SILENT_PREFIX, writeMetaKeys } from "./meta";
import { RegionBlock } from "./region/block.svelte";
import { bookWords } from "./words";

export const GOAL_MAX = 2_000_000;
export const GOAL_ORIGIN = SILENT_PREFIX + "goal";
/** The pause after the last change of the word count before the records are settled. */
export const SETTLE_PAUSE_MS = 400;

export interface ReachedRecord {
  readonly words: number;
  readonly at: string;
}

export interface Progress {
  readonly goal: number;
  readonly fraction: number;
  readonly remaining: number;
  readonly passedBy: number;
  readonly reached: boolean;
}

export interface GoalSum {
  readonly total: number;
  readonly count: number;
  readonly size: number;
}

/** A place as the plan's rows and the regions index hold it. */
export type Place = RegionBlock | { readonly block: RegionBlock };

/** The stored value as a goal: an integer from 1 to 2,000,000, else none. */
export function goalValue(stored: unknown): number | undefined {
  return typeof stored === "number" && Number.isInteger(stored) && stored >= 1 && stored <= GOAL_MAX
    ? stored
    : undefined;
}

/** The stored record when it holds for this goal: the same words, a time. */
export function reachedRecord(goal: number | undefined, stored: unknown): ReachedRecord | undefined {
  if (goal === undefined || typeof stored !== "object" || stored === null) return undefined;
  const { words, at } = stored as { words?: unknown; at?: unknown };
  return words === goal && typeof at === "string" && at !== "" ? { words, at } : undefined;
}

export function progressOf(words: number, goal: number | undefined): Progress | undefined {
  if (goal === undefined) return undefined;
  return {
    goal,
    fraction: Math.min(1, Math.max(0, words) / goal),
    remaining: Math.max(0, goal - words),
    passedBy: Math.max(0, words - goal),
    reached: words >= goal,
  };
}

export function sumOfGoals(goals: readonly (number | undefined)[]): GoalSum | undefined {
  const set = goals.filter((goal): goal is number => goal !== undefined);
  if (set.length === 0) return undefined;
  return { total: set.reduce((sum, goal) => sum + goal, 0), count: set.length, size: goals.length };
}

const blockOf = (place: Place): RegionBlock => (place instanceof RegionBlock ? place : place.block);

const subPlaces = (blocks: readonly unknown[]): RegionBlock[] => blocks.filter((block) => block instanceof RegionBlock);

function placesInOrder(blocks: readonly unknown[], into: RegionBlock[] = []): RegionBlock[] {
  for (const block of subPlaces(blocks)) {
    into.push(block);
    placesInOrder(block.children, into);
  }
  return into;
}

/** The record a goal should carry now: the valid stored one, else one made at `at` when the words reach it. */
function recordDue(goal: number | undefined, stored: unknown, words: number, at: string): ReachedRecord | undefined {
  if (goal === undefined) return undefined;
  return reachedRecord(goal, stored) ?? (words >= goal ? { words: goal, at } : undefined);
}

function differs(record: ReachedRecord | undefined, stored: unknown): boolean {
  if (!record) return stored !== undefined;
  if (typeof stored !== "object" || stored === null) return true;
  const { words, at } = stored as { words?: unknown; at?: unknown };
  return words !== record.words || at !== record.at;
}

/** The goal store of an open book. */
export class BookGoals {
  bookGoal = $state<number | undefined>(undefined);
  bookReached = $state.raw<ReachedRecord | undefined>(undefined);
  #editor: Wyst | null = null;
  #unsubscribe: (() => void) | undefined;
  #timer: ReturnType<typeof setTimeout> | undefined;

  load(editor: Wyst): void {
    this.stop();
    this.#editor = editor;
    this.#read();
    this.#unsubscribe = metaMap(editor.doc).subscribe(() => this.#read());
  }

  stop(): void {
    this.#unsubscribe?.();
    this.#unsubscribe = undefined;
    clearTimeout(this.#timer);
    this.#timer = undefined;
  }

  goalOf(place: Place): number | undefined {
    return goalValue(blockOf(place).rawFields.goal);
  }

  reachedOf(place: Place): ReachedRecord | undefined {
    const block = blockOf(place);
    return reachedRecord(this.goalOf(block), block.rawFields.goalReached);
  }

  progressOfPlace(place: Place): Progress | undefined {
    const block = blockOf(place);
    return progressOf(block.wordCount, this.goalOf(block));
  }

  childrenSum(place: Place): GoalSum | undefined {
    return sumOfGoals(subPlaces(blockOf(place).children).map((block) => this.goalOf(block)));
  }

  topLevelSum(): GoalSum | undefined {
    return sumOfGoals(subPlaces(this.#editor?.children ?? []).map((block) => this.goalOf(block)));
  }

  progressOfBook(words: number = this.#editor ? bookWords(this.#editor) : 0): Progress | undefined {
    return progressOf(words, this.bookGoal);
  }

  setPlaceGoal(place: Place, value: number): boolean {
    if (goalValue(value) === undefined) return false;
    const block = blockOf(place);
    if (this.goalOf(block) !== value) {
      void block.wyst.transact(
        () => {
          block.writeField("goal", value);
          block.writeField("goalReached", undefined);
        },
        { origin: GOAL_ORIGIN },
      );
    }
    this.settle();
    return true;
  }

  removePlaceGoal(place: Place): void {
    const block = blockOf(place);
    const fields = block.rawFields;
    if (!("goal" in fields) && !("goalReached" in fields)) return;
    void block.wyst.transact(
      () => {
        block.writeField("goal", undefined);
        block.writeField("goalReached", undefined);
      },
      { origin: GOAL_ORIGIN },
    );
  }

  setBookGoal(value: number): boolean {
    const doc = this.#doc();
    if (goalValue(value) === undefined || !doc) return false;
    if (goalValue(readMeta(doc, "goal")) !== value)
      writeMetaKeys(this.#editor!, { goal: value, goalReached: undefined }, GOAL_ORIGIN);
    this.#read();
    this.settle();
    return true;
  }

  removeBookGoal(): void {
    const doc = this.#doc();
    if (!doc) return;
    const map = metaMap(doc);
    if (map.get("goal") === undefined && map.get("goalReached") === undefined) return;
    writeMetaKeys(this.#editor!, { goal: undefined, goalReached: undefined }, GOAL_ORIGIN);
    this.#read();
  }

  /** Brings every reached record up to date in one commit; answers whether anything changed. */
  settle(at: string = new Date().toISOString()): boolean {
    const editor = this.#editor;
    if (!editor) return false;
    const due: [RegionBlock, ReachedRecord | undefined][] = [];
    for (const block of placesInOrder(editor.children)) {
      const stored = block.rawFields.goalReached;
      const record = recordDue(this.goalOf(block), stored, block.wordCount, at);
      if (differs(record, stored)) due.push([block, record]);
    }
    const storedBook = readMeta(editor.doc, "goalReached");
    const bookRecord = recordDue(goalValue(readMeta(editor.doc, "goal")), storedBook, bookWords(editor), at);
    const bookDue = differs(bookRecord, storedBook);
    if (due.length === 0 && !bookDue) return false;
    void editor.transact(
      () => {
        for (const [block, record] of due) block.writeField("goalReached", record ? { ...record } : undefined);
        const map = metaMap(editor.doc);
        if (bookDue) {
          if (bookRecord) map.set("goalReached", { ...bookRecord });
          else map.delete("goalReached");
        }
      },
      { origin: GOAL_ORIGIN },
    );
    this.#read();
    return true;
  }

  /** Settles once the word count has rested for a moment; a new call restarts the wait. */
  settleSoon(): void {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      this.settle();
    }, SETTLE_PAUSE_MS);
  }

  #doc(): LoroDoc | undefined {
    return this.#editor?.doc;
  }

  #read(): void {
    const doc = this.#doc();
    const goal = doc ? goalValue(readMeta(doc, "goal")) : undefined;
    this.bookGoal = goal;
    this.bookReached = doc ? reachedRecord(goal, readMeta(doc, "goalReached")) : undefined;
  }
}
