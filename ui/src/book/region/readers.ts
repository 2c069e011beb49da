// A region type's item forms: the Markdown rule of the marker lines and the readers of the
// Markdown and HTML forms, which give a region item with its title, fields and child blocks, and
// the writers of an item (items.ts).
import {
  htmlBlocks,
  inlineHtml,
  inlineMarkdown,
  markdownBlocks,
  parseInlineMarkdown,
  type BlockClass,
  type FragmentItem,
  type MarkdownRule,
  type ReaderContext,
} from "../../wyst";
import type { RegionConfig } from "./config";
import { readRegionSection } from "./html";
import { regionItemHtml, regionItemMarkdown } from "./items";
import { parseMarkerLine, readRegion } from "./markdown";

export interface RegionReaders {
  readonly markdownRules: readonly MarkdownRule[];
  readonly fromMarkdown: BlockClass["fromMarkdown"];
  readonly fromHTML: BlockClass["fromHTML"];
  readonly toMarkdown: BlockClass["toMarkdown"];
  readonly toHtml: BlockClass["toHtml"];
}

/** Rich-text fields are written as inline Markdown: read back as runs, kept only when they give some. */
function readFields(
  config: RegionConfig,
  type: string,
  fields: Readonly<Record<string, unknown>>,
): Record<string, unknown> {
  const declared = config.types.get(type)?.fields;
  const out: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(fields)) {
    if (declared?.get(name)?.kind !== "richtext" || typeof value !== "string") out[name] = value;
    else {
      const runs = parseInlineMarkdown(value);
      if (runs.length > 0) out[name] = runs;
    }
  }
  return out;
}

function regionItem(
  config: RegionConfig,
  type: string,
  fields: Readonly<Record<string, unknown>>,
  delta: FragmentItem["delta"],
  children: FragmentItem[],
): FragmentItem {
  return {
    type: "region",
    partial: false,
    props: { regionType: type, fields: readFields(config, type, fields) },
    delta,
    children,
  };
}

export function regionReaders(config: RegionConfig): RegionReaders {
  return {
    markdownRules: [
      {
        priority: 20,
        detect: (line: string) => parseMarkerLine(line) !== undefined,
        consume: (lines, index) => (readRegion(lines, index, config)?.next ?? index + 1) - index,
        interruptsParagraph: true,
      },
    ],
    fromMarkdown: (lines: readonly string[], context: ReaderContext) => {
      const span = readRegion(lines, 0, config);
      if (!span) return undefined;
      return regionItem(
        config,
        span.type,
        span.fields,
        inlineMarkdown(context, span.title),
        markdownBlocks(context, span.body, {}) ?? [],
      );
    },
    fromHTML: (element: Element, context?: ReaderContext) => {
      const section = readRegionSection(element, config);
      const title = section.heading ? inlineHtml(context, section.heading) : [];
      return regionItem(
        config,
        section.regionType,
        section.fields ?? {},
        title,
        section.body.flatMap((child) => htmlBlocks(context, child)),
      );
    },
    toMarkdown: (item, options) => regionItemMarkdown(config, item, options),
    toHtml: (item, options) => regionItemHtml(config, item, options),
  };
}
