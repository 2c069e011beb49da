// What the Updates page's button says, by order of precedence.

import type { CheckStatus } from "../../app/settings.svelte";
import type { UpdateState } from "../../app/update/updater.svelte";
import { texts } from "../../i18n/texts";

export type UpdateButton = {
  kind: "ready" | "checking" | "downloading" | "upToDate" | "failed" | "check";
  text: string;
  busy: boolean;
};

export function updateButton(status: CheckStatus, state: UpdateState, version: string): UpdateButton {
  const updates = texts.settings.updates;
  if (state === "ready") return { kind: "ready", text: updates.ready(version), busy: false };
  if (status === "checking") return { kind: "checking", text: updates.checking, busy: true };
  if (state === "available" || state === "downloading" || state === "installing") {
    return { kind: "downloading", text: updates.downloading, busy: true };
  }
  if (status === "upToDate") return { kind: "upToDate", text: updates.upToDate, busy: false };
  if (status === "failed") return { kind: "failed", text: updates.failed, busy: false };
  return { kind: "check", text: updates.check, busy: false };
}
