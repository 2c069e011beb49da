// Assembling a book's document from its snapshot and journal, refusing what is too new,
// and bringing older documents to the current schema without touching their text.
import { LoroDoc, type VersionVector } from "loro-crdt";
import { metaMap, readerFloorOf, schemaOf, SILENT_PREFIX } from "./meta";
import { blockTexts, repairUids } from "./uids";

export interface MigrationStep {
  readonly to: number;
  readonly run: (doc: LoroDoc) => void;
  readonly heal?: (doc: LoroDoc) => void;
  readonly floor?: boolean;
}

export const migrationSteps: readonly MigrationStep[] = [
  { to: 2, run: repairUids, heal: repairUids },
  { to: 3, run: () => {} },
];

/** The reader format this version understands. */
export const KNOWN_FORMAT = 1;

export class BookTooNewError extends Error {
  constructor(
    readonly floor: number,
    readonly known: number,
  ) {
    super(
      `This book was written with a newer Tansel (it needs format ${floor}, this one knows ${known}). Update Tansel to open it.`,
    );
    this.name = "BookTooNewError";
  }
}

export class MigrationError extends Error {
  constructor(
    readonly reason: string,
    override readonly cause?: unknown,
  ) {
    super(cause === undefined ? reason : `${reason}: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = "MigrationError";
  }
}

export function currentSchema(steps: readonly MigrationStep[] = migrationSteps): number {
  return steps.at(-1)?.to ?? 1;
}

function checkChain(steps: readonly MigrationStep[]): void {
  steps.forEach((step, i) => {
    if (step.to !== i + 2) {
      throw new MigrationError(`the steps are not a chain: step ${i} goes to ${step.to}, not ${i + 2}`);
    }
  });
}

function writeMarks(doc: LoroDoc, step: MigrationStep, app: string): void {
  const meta = metaMap(doc);
  meta.set(`schema:${step.to}`, { app });
  if (step.floor) meta.set(`reader:${step.to}`, { app });
}

function migrate(doc: LoroDoc, from: number, steps: readonly MigrationStep[], app: string): void {
  const before = blockTexts(doc);
  let schema = from;
  for (const step of steps) {
    if (step.to <= schema) continue;
    try {
      step.run(doc);
    } catch (error) {
      throw new MigrationError(`Step ${schema}>${step.to} failed`, error);
    }
    writeMarks(doc, step, app);
    doc.commit({ origin: `${SILENT_PREFIX}migrate`, message: `tansel:migrate:${schema}>${step.to}` });
    schema = step.to;
  }
  const after = blockTexts(doc);
  if (after.length !== before.length) {
    throw new MigrationError(`the migration changed the number of blocks (${before.length} to ${after.length})`);
  }
  const changed = before.findIndex((text, i) => text !== after[i]);
  if (changed >= 0) throw new MigrationError(`the migration changed block ${changed} (the text or the order)`);
}

function heal(doc: LoroDoc, steps: readonly MigrationStep[]): void {
  const schema = schemaOf(doc);
  for (const step of steps) if (step.to <= schema) step.heal?.(doc);
  doc.commit({ origin: `${SILENT_PREFIX}heal`, message: "tansel:heal" });
}

export interface LoadOptions {
  /** Keeps a copy of the book before it is migrated; given the schema it had. */
  readonly keep?: (from: number) => Promise<void> | void;
  readonly app?: string;
  readonly format?: number;
}

export interface LoadedBook {
  readonly snapshot: Uint8Array;
  /** The assembled document itself, for the editor to take over rather than import it again. */
  readonly doc: LoroDoc;
  /** The version `snapshot` holds. */
  readonly version: VersionVector;
  /** The version the stored snapshot and journal hold, before the opening migrated or repaired. */
  readonly stored: VersionVector;
  readonly migrated: boolean;
  readonly from: number;
  readonly to: number;
}

export async function loadBookDocument(
  snapshot: Uint8Array,
  updates: readonly Uint8Array[],
  steps: readonly MigrationStep[] = migrationSteps,
  options: LoadOptions = {},
): Promise<LoadedBook> {
  const { keep, app = "unknown", format = KNOWN_FORMAT } = options;
  checkChain(steps);
  const doc = new LoroDoc();
  const pieces = updates.filter((update) => update.length > 0);
  if (snapshot.length > 0) pieces.unshift(snapshot);
  if (pieces.length > 0) doc.importBatch(pieces);

  const floor = readerFloorOf(doc);
  if (floor > format) throw new BookTooNewError(floor, format);

  const from = schemaOf(doc);
  const target = currentSchema(steps);
  const version = doc.oplogVersion();
  const migrated = from < target;
  if (migrated) {
    await keep?.(from);
    migrate(doc, from, steps, app);
  }
  heal(doc, steps);

  const changed = doc.oplogVersion().compare(version) !== 0;
  const imported = pieces.length > (snapshot.length > 0 ? 1 : 0);
  return {
    snapshot: migrated || changed || imported ? doc.export({ mode: "snapshot" }) : snapshot,
    doc,
    version: doc.oplogVersion(),
    stored: version,
    migrated,
    from,
    to: schemaOf(doc),
  };
}

/** The schema marks of a brand-new document. */
export function stampNewDocument(
  doc: LoroDoc,
  app = "unknown",
  steps: readonly MigrationStep[] = migrationSteps,
): void {
  checkChain(steps);
  for (const step of steps) writeMarks(doc, step, app);
  doc.commit({ origin: `${SILENT_PREFIX}create`, message: "tansel:create" });
}
