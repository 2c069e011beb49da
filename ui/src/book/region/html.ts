// The HTML form of regions: a section carrying the type and the fields, a heading for the title.
import { escapeHtml } from "../../wyst";
import type { RegionConfig } from "./config";
import { markerLevel } from "./markdown";

const MAX_TYPE_ATTRIBUTE = 200;
const MAX_FIELDS_ATTRIBUTE = 1_000_000;

export const REGION_HTML_RULE = {
  selector: "section[data-wyst-region]",
  priority: 100,
  filter(element: Element): boolean {
    const type = element.getAttribute("data-wyst-region")?.trim() ?? "";
    return type !== "" && type.length <= MAX_TYPE_ATTRIBUTE;
  },
} as const;

export interface RegionHtmlParts {
  readonly type: string;
  /** The fields as canonical JSON. */
  readonly fieldsJson: string;
  /** The title as inline HTML. */
  readonly title: string;
  /** The children's HTML, in order. */
  readonly children: readonly string[];
}

export function regionToHtml(config: RegionConfig, parts: RegionHtmlParts): string {
  const level = Math.min(6, Math.max(1, markerLevel(config, parts.type)));
  return (
    `<section data-wyst-region="${escapeHtml(parts.type)}" data-wyst-fields="${escapeHtml(parts.fieldsJson)}">` +
    `<h${level}>${parts.title}</h${level}>${parts.children.join("")}</section>`
  );
}

export interface RegionSection {
  readonly regionType: string;
  readonly fields: Record<string, unknown> | undefined;
  /** The heading that holds the title, when the section begins with one. */
  readonly heading: Element | undefined;
  /** The elements read as the region's child blocks. */
  readonly body: readonly Element[];
}

function readFields(text: string | null): Record<string, unknown> | undefined {
  if (text === null || text.length > MAX_FIELDS_ATTRIBUTE) return undefined;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
    const kept: Record<string, unknown> = {};
    for (const [key, field] of Object.entries(value)) if (key !== "__proto__") kept[key] = field;
    return kept;
  } catch {
    return undefined;
  }
}

export function readRegionSection(element: Element, config: RegionConfig): RegionSection {
  const given = element.getAttribute("data-wyst-region")?.trim() ?? "";
  const regionType = config.types.has(given) ? given : config.defaultType;
  const elements = [...element.children];
  const first = elements[0];
  const heading = first && /^H[1-6]$/.test(first.tagName.toUpperCase()) ? first : undefined;
  return {
    regionType,
    fields: readFields(element.getAttribute("data-wyst-fields")),
    heading,
    body: heading ? elements.slice(1) : elements,
  };
}
