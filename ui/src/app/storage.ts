// Local storage as every store reads it: a failing or switched-off storage falls back to the
// defaults and loses nothing but the persistence.

export function readStored(key: string, fallback: string): string;
export function readStored(key: string, fallback: null): string | null;
export function readStored(key: string, fallback: string | null): string | null {
  try {
    return window.localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

export function writeStored(key: string, text: string): void {
  try {
    window.localStorage.setItem(key, text);
  } catch {
    // Full or switched off: the value holds until the page closes.
  }
}

/** The stored text when it is one of the allowed values, else the default. */
export function readChoice<T extends string>(key: string, allowed: readonly T[], fallback: T): T {
  const stored = readStored(key, null);
  return allowed.includes(stored as T) ? (stored as T) : fallback;
}

/** A switch stored as "1" or "0": off only when "0". */
export const readSwitch = (key: string): boolean => readStored(key, null) !== "0";
export const writeSwitch = (key: string, on: boolean): void => writeStored(key, on ? "1" : "0");
