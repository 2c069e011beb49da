// Small facts about the platform that the stores report or depend on.

import { appVersion } from "../backend/shell";
import type { RootStore } from "./root.svelte";

export { inWindowShell } from "../backend/shell";

const OS_NAMES: ReadonlyArray<[RegExp, string]> = [
  [/win/i, "Windows"],
  [/mac|iphone|ipad/i, "macOS"],
  [/android/i, "Android"],
  [/linux|x11|cros/i, "Linux"],
];

type NavigatorWithHints = Navigator & { userAgentData?: { platform?: string } };

/** The operating system's name, from the platform hint, else the user-agent string. */
export function osName(nav: NavigatorWithHints = navigator): string {
  const source = nav.userAgentData?.platform || nav.userAgent || "";
  return OS_NAMES.find(([pattern]) => pattern.test(source))?.[1] ?? "Unknown";
}

export type TechnicalInfo = {
  appVersion: string;
  tech: { os: string; locale: string; screen: string; errors: string[]; bookWords?: number; places?: number };
};

/** What a feedback message carries when the writer allows it; fails when the version cannot be asked. */
export async function technicalInfo(app: RootStore): Promise<TechnicalInfo> {
  const version = await appVersion();
  const open = app.library?.open ?? null;
  return {
    appVersion: version,
    tech: {
      os: osName(),
      locale: navigator.language || app.i18n.locale,
      screen: `${screen.width}x${screen.height}`,
      errors: app.errors.recent,
      ...(open ? { bookWords: open.words(), places: open.places() } : {}),
    },
  };
}
