// The Markdown form of regions: marker lines around a heading and the body, so that a
// document written out and read back keeps its places, their types and their fields.
import type { RegionConfig } from "./config";

export const CLOSING_MARKER = "<!-- /region -->";
const OPENING_PREFIX = "<!-- region:";
const MAX_FIELDS_JSON = 1_000_000;

const UNSAFE_IN_HTML = /[<>&\u2028\u2029]/g;

/** JSON with sorted keys, safe to place inside an HTML comment or attribute. */
export function canonicalJson(value: unknown): string {
  const sorted = (item: unknown): unknown => {
    if (Array.isArray(item)) return item.map(sorted);
    if (typeof item !== "object" || item === null) return item;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(item).sort()) out[key] = sorted((item as Record<string, unknown>)[key]);
    return out;
  };
  return JSON.stringify(sorted(value)).replace(
    UNSAFE_IN_HTML,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`,
  );
}

const PLAIN_ID_CHAR = /^[A-Za-z0-9_-]$/;
const LONE_SURROGATE = /^[\uD800-\uDFFF]$/;
const encoder = new TextEncoder();

export function encodeTypeId(id: string): string {
  let out = "";
  for (const char of id) {
    if (PLAIN_ID_CHAR.test(char)) out += char;
    else if (LONE_SURROGATE.test(char)) out += "_";
    else for (const byte of encoder.encode(char)) out += `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  }
  return out;
}

export function decodeTypeToken(token: string): string | undefined {
  try {
    return decodeURIComponent(token);
  } catch {
    return undefined;
  }
}

export function openingMarker(typeId: string, fields: Readonly<Record<string, unknown>>): string {
  return `${OPENING_PREFIX}${encodeTypeId(typeId)} ${canonicalJson(fields)} -->`;
}

const MARKER_LINE = /^<!-- region:([A-Za-z0-9_%-]+) (.*) -->[ \t]*$/s;
const CLOSING_LINE = /^<!-- \/region -->[ \t]*$/;

export interface Marker {
  readonly type: string;
  readonly fields: Record<string, unknown>;
}

/** A marker line's type and fields; nothing when the line is ordinary Markdown. */
export function parseMarkerLine(line: string): Marker | undefined {
  const match = MARKER_LINE.exec(line);
  if (!match) return undefined;
  const [, token, json] = match as unknown as [string, string, string];
  if (json.length > MAX_FIELDS_JSON) return undefined;
  const type = decodeTypeToken(token);
  if (type === undefined) return undefined;
  let fields: unknown;
  try {
    fields = JSON.parse(json);
  } catch {
    return undefined;
  }
  if (typeof fields !== "object" || fields === null || Array.isArray(fields)) return undefined;
  const kept: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(fields)) if (key !== "__proto__") kept[key] = value;
  return { type, fields: kept };
}

export function isClosingMarker(line: string): boolean {
  return CLOSING_LINE.test(line);
}

const HEADING_LINE = /^ {0,3}(#{1,6})(?:[ \t]+(.*))?$/;
const HEADING_START = /^ {0,3}#{1,6}(?:[ \t]|$)/;

export function headingText(line: string): string | undefined {
  const match = HEADING_LINE.exec(line);
  return match ? (match[2] ?? "").trim() : undefined;
}

export function startsWithHeading(markdown: string): boolean {
  return HEADING_START.test(markdown);
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/** Follows fenced code blocks line by line; an unclosed fence runs to the end. */
class FenceTracker {
  private open: { char: string; length: number } | undefined;

  /** True when the line belongs to a fenced block (its fences included). */
  step(line: string): boolean {
    const fence = FENCE.exec(line)?.[1];
    if (this.open) {
      if (fence && fence[0] === this.open.char && fence.length >= this.open.length && line.trim() === fence) {
        this.open = undefined;
      }
      return true;
    }
    if (fence) {
      this.open = { char: fence[0]!, length: fence.length };
      return true;
    }
    return false;
  }
}

/** The level a marker's type has; an undeclared type reads as the default type. */
export function markerLevel(config: RegionConfig, type: string): number {
  return (config.types.get(type) ?? config.types.get(config.defaultType))?.level ?? config.maxLevel;
}

export interface RegionSpan {
  readonly type: string;
  readonly fields: Record<string, unknown>;
  readonly title: string;
  /** The body's lines, parsed as the region's children. */
  readonly body: readonly string[];
  /** The index of the first line after the region (its closing marker consumed). */
  readonly next: number;
}

/** Reads the region whose marker is at `start`; nothing when that line is no marker. */
export function readRegion(lines: readonly string[], start: number, config: RegionConfig): RegionSpan | undefined {
  const marker = parseMarkerLine(lines[start] ?? "");
  if (!marker) return undefined;
  const type = config.types.has(marker.type) ? marker.type : config.defaultType;
  const level = markerLevel(config, type);
  let bodyStart = start + 1;
  const title = headingText(lines[bodyStart] ?? "");
  if (title !== undefined) bodyStart += 1;

  const nested: number[] = [];
  const fences = new FenceTracker();
  let at = bodyStart;
  for (; at < lines.length; at += 1) {
    const line = lines[at]!;
    if (fences.step(line)) continue;
    if (isClosingMarker(line)) {
      if (nested.length > 0) {
        nested.pop();
        continue;
      }
      return { type, fields: marker.fields, title: title ?? "", body: lines.slice(bodyStart, at), next: at + 1 };
    }
    const inner = parseMarkerLine(line);
    if (!inner) continue;
    const innerLevel = markerLevel(config, inner.type);
    while (nested.length > 0 && nested.at(-1)! >= innerLevel) nested.pop();
    if (innerLevel <= level) break;
    nested.push(innerLevel);
  }
  return { type, fields: marker.fields, title: title ?? "", body: lines.slice(bodyStart, at), next: at };
}

// --- writing ---------------------------------------------------------------

/** A block as the writer sees it: a region, or any other block already written. */
export type MarkdownItem =
  | {
      readonly kind: "region";
      readonly type: string;
      readonly fields: Readonly<Record<string, unknown>>;
      /** The title written as inline Markdown. */
      readonly title: string;
      readonly children: readonly MarkdownItem[];
    }
  | { readonly kind: "block"; readonly markdown: string };

const isEmptyItem = (item: MarkdownItem) => item.kind === "block" && item.markdown === "";

function headingLevel(config: RegionConfig, type: string): number {
  return Math.min(6, Math.max(1, markerLevel(config, type)));
}

/** Does the region need its closing marker, given what follows it among its siblings? */
function needsClosing(
  config: RegionConfig,
  region: Extract<MarkdownItem, { kind: "region" }>,
  following: MarkdownItem | undefined,
  enclosingCloses: boolean,
): boolean {
  if (!following) return enclosingCloses;
  if (following.kind === "block") return true;
  return markerLevel(config, following.type) > markerLevel(config, region.type);
}

function writeRegion(config: RegionConfig, region: Extract<MarkdownItem, { kind: "region" }>, closes: boolean): string {
  let head = openingMarker(region.type, region.fields);
  const children = writeItems(config, region.children, closes);
  if (region.title !== "") head += `\n${"#".repeat(headingLevel(config, region.type))} ${region.title}`;
  else if (startsWithHeading(children)) head += `\n${"#".repeat(headingLevel(config, region.type))}`;
  const parts = [head];
  if (children !== "") parts.push(children);
  if (closes) parts.push(CLOSING_MARKER);
  return parts.join("\n\n");
}

/** Writes one region among siblings, of which only the one that follows it is known. */
export function writeRegionBefore(
  config: RegionConfig,
  region: Extract<MarkdownItem, { kind: "region" }>,
  following: MarkdownItem | undefined,
): string {
  return writeRegion(config, region, needsClosing(config, region, following, false));
}

/** Writes sibling items; `enclosingCloses` tells whether their region closes explicitly. */
export function writeItems(config: RegionConfig, items: readonly MarkdownItem[], enclosingCloses = false): string {
  const shown = items.filter((item) => !isEmptyItem(item));
  return shown
    .map((item, i) =>
      item.kind === "block"
        ? escapeMarkerLines(item.markdown)
        : writeRegion(config, item, needsClosing(config, item, shown[i + 1], enclosingCloses)),
    )
    .join("\n\n");
}

const MARKER_LIKE = /^(?:<!-- region:|<!-- \/region -->[ \t]*$)/;

/**
 * Lines of ordinary text that look like markers are escaped, so that pasted or typed text
 * can never open or close a place when the document is read back.
 */
export function escapeMarkerLines(markdown: string): string {
  if (!markdown.includes("<!--")) return markdown;
  const fences = new FenceTracker();
  return markdown
    .split("\n")
    .map((line) => (!fences.step(line) && MARKER_LIKE.test(line) ? `\\${line}` : line))
    .join("\n");
}
