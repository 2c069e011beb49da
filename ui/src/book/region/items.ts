// The Markdown and HTML forms of a region's fragment item, which the clipboard writes: the same
// markers and sections as the document's forms, so that pasted text keeps its places.
import { runsToHtml, runsToMarkdown, type FragmentItem, type ItemWriterOptions } from "../../wyst";
import type { RegionConfig } from "./config";
import { regionToHtml } from "./html";
import { canonicalJson, writeRegionBefore, type MarkdownItem } from "./markdown";
import { foldRuns, type Run } from "./runs";

type RegionMarkdownItem = Extract<MarkdownItem, { kind: "region" }>;

const typeOf = (item: FragmentItem) => String(item.props?.regionType ?? "");
const textRuns = (delta: FragmentItem["delta"]): Run[] =>
  (delta ?? []).filter((run): run is Run => typeof run.insert === "string");

/** The fields as the markers carry them: rich-text fields as inline Markdown, left out when empty. */
function markerFields(config: RegionConfig, item: FragmentItem): Record<string, unknown> {
  const given = item.props?.fields;
  const out: Record<string, unknown> =
    typeof given === "object" && given !== null ? { ...(given as Record<string, unknown>) } : {};
  delete out.title;
  for (const [name, field] of config.types.get(typeOf(item))?.fields ?? []) {
    if (field.kind !== "richtext" || !(name in out)) continue;
    const text = Array.isArray(out[name]) ? runsToMarkdown(out[name] as Run[]) : String(out[name] ?? "");
    if (text === "") delete out[name];
    else out[name] = text;
  }
  return out;
}

function markdownItemOf(config: RegionConfig, item: FragmentItem, options: ItemWriterOptions): MarkdownItem {
  if (item.type !== "region") return { kind: "block", markdown: options.recurse?.(item) ?? "" };
  return {
    kind: "region",
    type: typeOf(item),
    fields: markerFields(config, item),
    title: runsToMarkdown(foldRuns(textRuns(item.delta))),
    children: (item.children ?? []).map((child) => markdownItemOf(config, child, options)),
  };
}

/** What follows a region, as far as its closing marker depends on it. */
function followingOf(item: FragmentItem | undefined): MarkdownItem | undefined {
  if (!item) return undefined;
  return item.type === "region"
    ? { kind: "region", type: typeOf(item), fields: {}, title: "", children: [] }
    : { kind: "block", markdown: item.type };
}

export function regionItemMarkdown(config: RegionConfig, item: FragmentItem, options: ItemWriterOptions): string {
  const region = markdownItemOf(config, item, options) as RegionMarkdownItem;
  return writeRegionBefore(config, region, followingOf(options.after));
}

export function regionItemHtml(config: RegionConfig, item: FragmentItem, options: ItemWriterOptions): string {
  return regionToHtml(config, {
    type: typeOf(item),
    fieldsJson: canonicalJson(markerFields(config, item)),
    title: runsToHtml(item.delta),
    children: (item.children ?? []).map((child) => options.recurse?.(child) ?? ""),
  });
}
