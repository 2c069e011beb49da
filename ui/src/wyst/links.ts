// The one gate for every address that enters a document: typed, pasted, read from Markdown or
// HTML, imported. Browsers skip blanks and controls, decode character references and may decode
// percent escapes before they read a scheme, so the check tests the address in each of those
// readings and refuses it when any of them names a scheme outside the kind's list.

export type AddressKind = "link" | "media";

const SCHEMES: Readonly<Record<AddressKind, ReadonlySet<string>>> = {
  link: new Set(["http", "https", "mailto", "tel"]),
  media: new Set(["http", "https", "blob", "wyst-asset"]),
};

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const MEDIA_DATA = /^data:(?:image|video)\/[a-z0-9][a-z0-9.+-]*[;,]/i;
// Blanks, controls, soft hyphens and the invisible separators and marks a browser drops.
const IGNORED = /[\u0000-\u0020\u007f-\u00a0\u00ad\u1680\u180e\u2000-\u200f\u2028-\u202f\u205f-\u2064\u3000\ufeff]/g;
const NAMED: Readonly<Record<string, string>> = {
  colon: ":",
  tab: "\t",
  newline: "\n",
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  sol: "/",
  lpar: "(",
  rpar: ")",
};
const REFERENCE = /&(?:#(\d{1,7})|#x([0-9a-f]{1,6})|(colon|tab|newline|amp|lt|gt|quot|apos|sol|lpar|rpar));?/gi;
const DECODING_ROUNDS = 4;

const stripIgnored = (value: string) => value.replace(IGNORED, "");

function codePoint(value: number): string {
  const valid = value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
  return valid ? String.fromCodePoint(value) : "";
}

function decodeReferencesOnce(value: string): string {
  return value.replace(REFERENCE, (_, decimal?: string, hex?: string, name?: string) => {
    if (decimal !== undefined) return codePoint(Number.parseInt(decimal, 10));
    if (hex !== undefined) return codePoint(Number.parseInt(hex, 16));
    return NAMED[name!.toLowerCase()]!;
  });
}

function decodeReferences(value: string): string {
  let current = value;
  for (let round = 0; round < DECODING_ROUNDS; round++) {
    const next = decodeReferencesOnce(current);
    if (next === current) break;
    current = next;
  }
  return current;
}

function percentDecoded(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

function passes(cleaned: string, kind: AddressKind): boolean {
  if (cleaned === "") return false;
  const scheme = SCHEME.exec(cleaned)?.[1]?.toLowerCase();
  if (scheme === undefined) return true;
  if (SCHEMES[kind].has(scheme)) return true;
  return kind === "media" && MEDIA_DATA.test(cleaned);
}

/** The address unchanged when it is safe for its kind, else none. */
export function checkAddress(value: unknown, kind: AddressKind): string | undefined {
  if (typeof value !== "string") return undefined;
  const readings = [stripIgnored(value)];
  if (value.includes("&")) readings.push(stripIgnored(decodeReferences(value)));
  if (value.includes("%")) readings.push(stripIgnored(percentDecoded(readings.at(-1)!)));
  return readings.every((reading) => passes(reading, kind)) ? value : undefined;
}

const WEB_ADDRESS = /^(?:https?:)?\/\//i;

/**
 * An address that leaves the page's origin: a web or protocol-relative address whose origin
 * differs from the page's (or any such address when the page has no origin to compare).
 */
export function isExternalLink(href: string, pageOrigin: string | undefined = pageOriginOf()): boolean {
  const trimmed = href.trim();
  if (!WEB_ADDRESS.test(trimmed)) return false;
  if (pageOrigin === undefined) return true;
  try {
    return new URL(trimmed, pageOrigin).origin !== pageOrigin;
  } catch {
    return false;
  }
}

function pageOriginOf(): string | undefined {
  const origin = globalThis.location?.origin;
  return origin && origin !== "null" ? origin : undefined;
}
