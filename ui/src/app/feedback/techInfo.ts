// The technical information a problem report may carry: never a word of the book's text.

import { appVersion } from "../../backend/shell";
import type { RootStore } from "../root.svelte";

export type PlatformName = "Windows" | "macOS" | "Android" | "Linux" | "Unknown";

export interface TechDetails {
  os: PlatformName;
  locale: string;
  screen: string;
  errors: string[];
  bookWords?: number;
  places?: number;
}

export interface TechInfo {
  appVersion: string;
  tech: TechDetails;
}

interface NavigatorWithHints {
  userAgentData?: { platform?: string };
}

/** The platform from the web view's client hint, else its user-agent text. */
export function platformName(nav: Navigator & NavigatorWithHints = navigator): PlatformName {
  const text = (nav.userAgentData?.platform || nav.userAgent || "").toLowerCase();
  if (text.includes("win")) return "Windows";
  if (["mac", "iphone", "ipad"].some((word) => text.includes(word))) return "macOS";
  if (text.includes("android")) return "Android";
  if (["linux", "x11", "cros"].some((word) => text.includes(word))) return "Linux";
  return "Unknown";
}

/** The version and the details, gathered at the moment the card opens. */
export async function gatherTechInfo(app: RootStore, version: () => Promise<string> = appVersion): Promise<TechInfo> {
  const tech: TechDetails = {
    os: platformName(),
    locale: navigator.language || app.i18n.locale,
    screen: `${screen.width}x${screen.height}`,
    errors: app.errors.recent,
  };
  const open = app.library.open;
  if (open) {
    tech.bookWords = open.words();
    tech.places = safePlaces(() => open.places());
  }
  return { appVersion: await version(), tech };
}

function safePlaces(count: () => number): number {
  try {
    return count();
  } catch {
    return 0;
  }
}
