// What the writer reads when something fails: one text for each kind of failure, in the
// interface's language. The back end's own text is technical and English; callers log it.
import { BackendError, type ErrorKind } from "../../backend/shell";
import { texts } from "../../i18n/texts";

export type ShownFailure = ErrorKind | "unexpected";

/** The kind a failure is shown as: a refused command's own kind, else an unexpected failure. */
export const failureKind = (error: unknown): ShownFailure =>
  error instanceof BackendError ? error.kind : "unexpected";

export const errorText = (error: unknown): string => texts.errors[failureKind(error)];
