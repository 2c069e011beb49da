// The refusals and names that earlier versions kept in web storage, moved into the identity
// record once and then removed.
import { readStored } from "../storage";

export const LEGACY_REFUSED_KEY = "tansel.identity.refused";
export const LEGACY_NAMES_KEY = "tansel.identity.recognised";

const parsed = (key: string): unknown => {
  const text = readStored(key, null);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
};

// The rule of an installation id that the record takes. An id outside it would be refused at
// every start, so the move would never end: it is passed over instead.
const isInstallationId = (id: string): boolean => /^[A-Za-z0-9-]{1,64}$/.test(id);

/** The refused ids: the installation ids of the stored array, in its order. */
export function legacyRefused(): string[] {
  const value = parsed(LEGACY_REFUSED_KEY);
  return Array.isArray(value)
    ? value.filter((item): item is string => typeof item === "string" && isInstallationId(item))
    : [];
}

/** The noted names of installation ids as stored: a value that is not a text reaches the back end as it is. */
export function legacyNames(): [string, unknown][] {
  const value = parsed(LEGACY_NAMES_KEY);
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? Object.entries(value).filter(([id]) => isInstallationId(id))
    : [];
}

export function removeLegacyKeys(): void {
  for (const key of [LEGACY_REFUSED_KEY, LEGACY_NAMES_KEY]) {
    try {
      window.localStorage.removeItem(key);
    } catch {
      // A storage that cannot remove the key leaves a move that changes nothing next time.
    }
  }
}
