// Key chords: the text notation of key bindings, the chord a key press makes, and how a chord
// is shown to the writer on each platform.

export type Platform = "mac" | "other";

export interface Chord {
  key: string;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  meta: boolean;
}

/** What the chord of a key press is read from (a `KeyboardEvent` or a stand-in for one). */
export interface KeyLike {
  key?: string;
  code?: string;
  ctrlKey?: boolean;
  altKey?: boolean;
  shiftKey?: boolean;
  metaKey?: boolean;
  getModifierState?(key: string): boolean;
}

type Flag = "ctrl" | "alt" | "shift" | "meta";

const MODIFIER_WORDS: Record<string, Flag | "mod"> = {
  mod: "mod",
  ctrl: "ctrl",
  control: "ctrl",
  alt: "alt",
  option: "alt",
  opt: "alt",
  shift: "shift",
  meta: "meta",
  cmd: "meta",
  command: "meta",
};

const NAMED_KEYS = [
  "Enter",
  "Tab",
  "Backspace",
  "Delete",
  "Escape",
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "Home",
  "End",
  "PageUp",
  "PageDown",
  "Insert",
  "ContextMenu",
  ...Array.from({ length: 24 }, (_, i) => `F${i + 1}`),
];

const KEY_NAMES = new Map<string, string>([
  ...NAMED_KEYS.map((name): [string, string] => [name.toLowerCase(), name]),
  ["esc", "Escape"],
  ["return", "Enter"],
  ["del", "Delete"],
  ["space", " "],
  ["spacebar", " "],
  ["up", "ArrowUp"],
  ["down", "ArrowDown"],
  ["left", "ArrowLeft"],
  ["right", "ArrowRight"],
  ["pgup", "PageUp"],
  ["pgdn", "PageDown"],
]);

/** Keys that only modify others: pressing one alone makes no chord. */
export const MODIFIER_KEYS: ReadonlySet<string> = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "OS"]);

const MODIFIER_PREFIX = /^([A-Za-z]+)-(?=.)/;

const isLetter = (key: string) => key.length === 1 && key.toLowerCase() !== key.toUpperCase();

/** A single character that Shift already decides: neither a letter nor a space. */
const isShiftedCharacter = (key: string) => [...key].length === 1 && !isLetter(key) && key !== " ";

/** Reads a chord text ("Mod-Shift-z"); none when it is not one. */
export function parseChord(text: unknown, platform: Platform): Chord | undefined {
  if (typeof text !== "string" || text.trim() === "") return undefined;
  let rest = text.trim();
  const chord: Chord = { key: "", ctrl: false, alt: false, shift: false, meta: false };
  for (let match = MODIFIER_PREFIX.exec(rest); match; match = MODIFIER_PREFIX.exec(rest)) {
    const word = MODIFIER_WORDS[match[1]!.toLowerCase()];
    if (!word) return undefined;
    const flag: Flag = word === "mod" ? (platform === "mac" ? "meta" : "ctrl") : word;
    if (chord[flag]) return undefined;
    chord[flag] = true;
    rest = rest.slice(match[0].length);
  }
  const key = [...rest].length === 1 ? rest.toLowerCase() : KEY_NAMES.get(rest.toLowerCase());
  if (key === undefined) return undefined;
  if (chord.shift && isShiftedCharacter(key)) return undefined;
  chord.key = key;
  return chord;
}

/** The base character of a physical key: its letter or its digit. */
function physicalBase(code: string | undefined): string | undefined {
  const match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code ?? "");
  return match ? (match[1]?.toLowerCase() ?? match[2]) : undefined;
}

/**
 * Whether Control and Alt together stand for AltGr: on some systems AltGr arrives as
 * Control+Alt, and then the key is a character the physical key does not give unmodified
 * ("@" on the 0 key), or a dead key.
 */
function altGraphAsControlAlt(event: KeyLike, key: string): boolean {
  if (!event.ctrlKey || !event.altKey || event.metaKey) return false;
  if (key === "Dead") return true;
  const base = physicalBase(event.code);
  return !event.shiftKey && base !== undefined && key.length === 1 && key.toLowerCase() !== base;
}

/** Tab, also as WebKitGTK reports Shift+Tab (the keyval ISO_Left_Tab): key "Unidentified", code "Tab". */
export const isTabKey = (event: KeyLike) =>
  event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");

/** The chord a key press makes; none for modifier keys alone, AltGr characters and dead keys. */
export function chordOfEvent(event: KeyLike): Chord | undefined {
  let key = event.key;
  if (!key || MODIFIER_KEYS.has(key)) return undefined;
  if (event.getModifierState?.("AltGraph") || altGraphAsControlAlt(event, key)) return undefined;
  if (isTabKey(event)) key = "Tab";
  else if (key === "Dead" || key === "Unidentified" || (key.length === 1 && key.charCodeAt(0) > 0x7f)) {
    const base = physicalBase(event.code);
    if (base !== undefined) key = base;
    else if (key === "Dead" || key === "Unidentified") return undefined;
  }
  if ([...key].length === 1) key = key.toLowerCase();
  else key = KEY_NAMES.get(key.toLowerCase()) ?? key;
  return {
    key,
    ctrl: Boolean(event.ctrlKey),
    alt: Boolean(event.altKey),
    shift: Boolean(event.shiftKey) && !isShiftedCharacter(key),
    meta: Boolean(event.metaKey),
  };
}

/** The canonical text of a chord: "Ctrl-", "Alt-", "Shift-", "Meta-" (when set) and the key. */
export function chordText(chord: Chord): string {
  return `${chord.ctrl ? "Ctrl-" : ""}${chord.alt ? "Alt-" : ""}${chord.shift ? "Shift-" : ""}${chord.meta ? "Meta-" : ""}${chord.key}`;
}

const MAC_KEYS: Record<string, string> = {
  Enter: "↩",
  Backspace: "⌫",
  Delete: "⌦",
  Tab: "⇥",
  Escape: "⎋",
  " ": "Space",
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  PageUp: "⇞",
  PageDown: "⇟",
  Home: "↖",
  End: "↘",
};

const OTHER_KEYS: Record<string, string> = {
  Escape: "Esc",
  " ": "Space",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
};

/** The chord as the writer sees it: "⇧⌘Z" on the Mac, "Ctrl+Shift+Z" elsewhere; "" when unreadable. */
export function displayChord(chord: Chord | string, platform: Platform): string {
  const parsed = typeof chord === "string" ? parseChord(chord, platform) : chord;
  if (!parsed?.key) return "";
  const names = platform === "mac" ? MAC_KEYS : OTHER_KEYS;
  const key = Object.hasOwn(names, parsed.key)
    ? names[parsed.key]!
    : [...parsed.key].length === 1
      ? parsed.key.toUpperCase()
      : parsed.key;
  if (platform === "mac") {
    return `${parsed.ctrl ? "⌃" : ""}${parsed.alt ? "⌥" : ""}${parsed.shift ? "⇧" : ""}${parsed.meta ? "⌘" : ""}${key}`;
  }
  const parts = [parsed.ctrl && "Ctrl", parsed.alt && "Alt", parsed.shift && "Shift", parsed.meta && "Meta", key];
  return parts.filter(Boolean).join("+");
}

/** Chords the browser or the system keeps for itself (closing tabs, reloading, zooming...). */
const RESERVED = [
  "Mod-w",
  "Mod-t",
  "Mod-n",
  "Mod-q",
  "Mod-Shift-w",
  "Mod-Shift-t",
  "Mod-Shift-n",
  "Mod-Tab",
  "Mod-Shift-Tab",
  "Ctrl-Tab",
  "Ctrl-Shift-Tab",
  "Alt-Tab",
  "Alt-F4",
  "Mod-PageUp",
  "Mod-PageDown",
  ...Array.from({ length: 9 }, (_, i) => `Mod-${i + 1}`),
  "F5",
  "Mod-F5",
  "Mod-r",
  "Mod-Shift-r",
  "Mod-l",
  "F6",
  "Mod-d",
  "Mod-h",
  "Mod-0",
  "Mod-=",
  "Mod-+",
  "Mod--",
  "F11",
  "F12",
  "Mod-Shift-i",
  "Mod-Shift-j",
  "Mod-Alt-i",
];

const reservedByPlatform = new Map<Platform, ReadonlySet<string>>();

/** Whether the chord (canonical text) is kept by the browser or the system on the platform. */
export function isReserved(canonical: string, platform: Platform): boolean {
  let reserved = reservedByPlatform.get(platform);
  if (!reserved) {
    reserved = new Set(RESERVED.map((text) => chordText(parseChord(text, platform)!)));
    reservedByPlatform.set(platform, reserved);
  }
  return reserved.has(canonical);
}

/** "mac" when the browser's platform text names an Apple system, else "other". */
export function detectPlatform(
  browser:
    { userAgentData?: { platform?: string }; platform?: string; userAgent?: string } | undefined = typeof navigator ===
  "undefined"
    ? undefined
    : (navigator as Navigator & { userAgentData?: { platform?: string } }),
): Platform {
  const text = browser?.userAgentData?.platform || browser?.platform || browser?.userAgent || "";
  return /mac|iphone|ipad|ipod/i.test(text) ? "mac" : "other";
}
