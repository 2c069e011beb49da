// The records of a writing journal: stretches of writing and the writer's marks on periods.
// Every record read from a journal or about to be appended to one is rebuilt here with exactly
// the keys of its kind; anything else is not a record.

/** One unbroken stretch of writing; times are milliseconds since 1970, `offset` minutes east of UTC. */
export interface StretchRecord {
  readonly v: 1;
  readonly k: "stretch";
  readonly from: number;
  readonly to: number;
  readonly offset: number;
  readonly written: number;
  readonly pasted: number;
  readonly removed: number;
  readonly ms: number;
  readonly before?: number;
  readonly after?: number;
}

export type MarkKind = "cut" | "resume";

/** "cut": a new period begins at `at`; "resume": the periods on either side of `at` are one. */
export interface MarkRecord {
  readonly v: 1;
  readonly k: MarkKind;
  readonly at: number;
  readonly madeAt: number;
}

export type JournalRecord = StretchRecord | MarkRecord;

export type StretchFields = Omit<StretchRecord, "v" | "k">;

const OFFSET_LIMIT = 1440;

const isCount = (value: unknown): value is number =>
  typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function validStretch(value: Record<string, unknown>): StretchRecord | undefined {
  const { from, to, offset, written, pasted, removed, ms, before, after } = value;
  if (!isCount(from) || !isCount(to) || to < from) return undefined;
  if (!Number.isInteger(offset) || Math.abs(offset as number) > OFFSET_LIMIT) return undefined;
  if (![written, pasted, removed, ms].every(isCount)) return undefined;
  if (before !== undefined && !isCount(before)) return undefined;
  if (after !== undefined && !isCount(after)) return undefined;
  return {
    v: 1,
    k: "stretch",
    from,
    to,
    // -0 is stored as 0, so that equal stretches have equal keys.
    offset: (offset as number) + 0,
    written: written as number,
    pasted: pasted as number,
    removed: removed as number,
    ms: ms as number,
    ...(before !== undefined ? { before } : {}),
    ...(after !== undefined ? { after } : {}),
  };
}

/** The record rebuilt with the keys of its kind, or undefined when the value is no record. */
export function validateRecord(value: unknown): JournalRecord | undefined {
  if (!isObject(value) || value.v !== 1) return undefined;
  if (value.k === "stretch") return validStretch(value);
  if (value.k !== "cut" && value.k !== "resume") return undefined;
  if (!isCount(value.at) || !isCount(value.madeAt)) return undefined;
  return { v: 1, k: value.k, at: value.at, madeAt: value.madeAt };
}

export const isStretch = (record: JournalRecord): record is StretchRecord => record.k === "stretch";

export function makeStretch(fields: StretchFields): StretchRecord {
  const record = validateRecord({ v: 1, k: "stretch", ...fields });
  if (!record || !isStretch(record)) throw new Error(`not a valid stretch: ${JSON.stringify(fields)}`);
  return record;
}

export function makeMark(kind: MarkKind, at: number, madeAt: number): MarkRecord {
  const record = validateRecord({ v: 1, k: kind, at, madeAt });
  if (!record || isStretch(record)) throw new Error(`not a valid mark: ${kind} ${at} ${madeAt}`);
  return record;
}

/** Equal records of two journals share a key; a stretch's `before` and `after` are not part of it. */
export function recordKey(record: JournalRecord): string {
  if (isStretch(record)) {
    const { from, to, offset, written, pasted, removed, ms } = record;
    return ["stretch", from, to, offset, written, pasted, removed, ms].join(":");
  }
  return [record.k, record.at, record.madeAt].join(":");
}

/** The records of several journals, the first of each key kept, in the lists' order. */
export function mergeRecords(lists: readonly (readonly JournalRecord[])[]): JournalRecord[] {
  const seen = new Set<string>();
  const merged: JournalRecord[] = [];
  for (const list of lists) {
    for (const record of list) {
      const key = recordKey(record);
      if (seen.has(key)) continue;
      seen.add(key);
      merged.push(record);
    }
  }
  return merged;
}

/** The time of a record's start (a stretch's `from`, a mark's `at`) and of its end. */
export const recordStart = (record: JournalRecord): number => (isStretch(record) ? record.from : record.at);
export const recordEnd = (record: JournalRecord): number => (isStretch(record) ? record.to : record.at);
