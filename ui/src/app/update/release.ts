// Versions, release notes and the channel of the update flow, as plain functions.

type Version = { core: number[]; pre: string[] };

function parseVersion(text: string): Version {
  let rest = text.trim();
  if (rest.startsWith("v")) rest = rest.slice(1);
  rest = rest.split("+")[0] ?? "";
  const [core = "", pre = ""] = rest.split("-");
  return {
    core: core.split(".").map((part) => parseInt(part, 10) || 0),
    pre: pre === "" ? [] : pre.split("."),
  };
}

const NUMERIC = /^\d+$/;

/** Negative, zero or positive as pre-release identifier a is older than, equal to or newer than b. */
function compareIdentifiers(a: string, b: string): number {
  const aNumber = NUMERIC.test(a);
  const bNumber = NUMERIC.test(b);
  if (aNumber && bNumber) return Number(a) - Number(b);
  if (aNumber) return -1;
  if (bNumber) return 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Whether version a is newer than version b, by the precedence rules of semantic versioning. */
export function isNewerVersion(a: string, b: string): boolean {
  const x = parseVersion(a);
  const y = parseVersion(b);
  for (let i = 0; i < Math.max(x.core.length, y.core.length); i++) {
    const difference = (x.core[i] ?? 0) - (y.core[i] ?? 0);
    if (difference !== 0) return difference > 0;
  }
  if (x.pre.length === 0 || y.pre.length === 0) return x.pre.length === 0 && y.pre.length > 0;
  for (let i = 0; i < Math.max(x.pre.length, y.pre.length); i++) {
    if (i >= x.pre.length) return false;
    if (i >= y.pre.length) return true;
    const order = compareIdentifiers(x.pre[i]!, y.pre[i]!);
    if (order !== 0) return order > 0;
  }
  return false;
}

/** The notes in a language: plain notes as they are, or the language's member of a JSON object. */
export function releaseNotesFor(notes: string, language: string): string {
  if (!notes.trim().startsWith("{")) return notes;
  let parsed: unknown;
  try {
    parsed = JSON.parse(notes);
  } catch {
    return notes;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return notes;
  const members = parsed as Record<string, unknown>;
  const wanted = language.split("-")[0] ?? language;
  const chosen = wanted in members ? members[wanted] : "en" in members ? members.en : Object.values(members)[0];
  return typeof chosen === "string" ? chosen : "";
}

const LIST_MARKER = /^\s*(?:[-*•+]|\d+\.)\s+/;

/** The first `count` lines of news in a text: list markers dropped, headings and empty lines left out. */
export function newsLines(text: string, count: number): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.replace(LIST_MARKER, "").trim())
    .filter((line) => line !== "" && !line.startsWith("#"))
    .slice(0, count);
}

/** The channel named by an endpoint ending with "/<channel>/latest.json", else empty. */
export function updateChannel(url: string): string {
  if (!url.endsWith("/latest.json")) return "";
  const parts = url.split("/");
  const channel = parts[parts.length - 2] ?? "";
  return /^[a-z]+$/.test(channel) ? channel : "";
}
