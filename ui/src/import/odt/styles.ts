// The styles of an .odt, common and automatic, and formatting resolved through their parent
// chains and the nesting of spans.

import type { ParagraphProperties, TextFormat } from "../paragraph";
import type { Alignment } from "../record";
import { attr, child, elementsOf } from "../xml";
import { FO, OFFICE, STYLE, TEXT } from "./names";

export interface OdtStyle {
  name: string;
  family: string;
  displayName: string;
  parent: string | null;
  textProperties: Element | undefined;
  paragraphProperties: Element | undefined;
  /** null when the attribute is absent; an empty value is kept, since it says "none". */
  masterPage: string | null;
  outlineLevel: string | null;
  listStyle: string | null;
  automatic: boolean;
  isDefault: boolean;
}

export type OdtChain = readonly OdtStyle[];

/** Heading_20_1 is shown as "Heading 1": underscores around two hex digits hold a character code. */
const decodeName = (name: string): string =>
  name.replace(/_([0-9a-fA-F]{2})_/g, (_, code: string) => String.fromCharCode(Number.parseInt(code, 16)));

const LENGTH = /^(-?[0-9.]+)(pt|pc|px|in|cm|mm|%)$/;
const HALF_POINTS: Record<string, number> = { pt: 2, pc: 24, px: 1.5, in: 144, cm: 144 / 2.54, mm: 14.4 / 2.54 };

/** A length in half-points; a percentage is taken of `relativeTo`. */
export function halfPoints(value: string | null, relativeTo: number): number | undefined {
  const match = value === null ? null : LENGTH.exec(value.trim());
  if (!match) return undefined;
  const amount = Number(match[1]);
  const unit = match[2] ?? "";
  if (Number.isNaN(amount)) return undefined;
  return unit === "%" ? (relativeTo * amount) / 100 : amount * (HALF_POINTS[unit] ?? NaN);
}

const TOC_STYLE = /^(contents \d+|contents heading|index \d+|index heading|user index \d+|table of figures)$/i;
const ALIGNMENTS: Record<string, Alignment> = {
  center: "center",
  right: "right",
  end: "right",
  justify: "justify",
  left: "left",
  start: "left",
};

export interface OdtParagraphProperties extends ParagraphProperties {
  chain: OdtChain;
  breakAfter: boolean;
  masterBreak: boolean;
  listStyle: string | undefined;
}

const BODY_SIZE = 24;

export class OdtStyles {
  private readonly records = new Map<string, OdtStyle>();
  private readonly defaults = new Map<string, OdtStyle>();

  /** Sources in order: styles.xml, then content.xml, whose automatic styles win. */
  constructor(sources: readonly Document[]) {
    for (const source of sources) {
      for (const [local, automatic] of [
        ["styles", false],
        ["automatic-styles", true],
      ] as const) {
        const container = child(source.documentElement, OFFICE, local);
        if (container) this.take(container, automatic);
      }
    }
  }

  private take(container: Element, automatic: boolean): void {
    for (const element of elementsOf(container)) {
      if (element.namespaceURI !== STYLE) continue;
      const isDefault = element.localName === "default-style";
      if (!isDefault && element.localName !== "style") continue;
      const name = attr(element, STYLE, "name") ?? "";
      const style: OdtStyle = {
        name,
        family: attr(element, STYLE, "family") ?? "paragraph",
        displayName: attr(element, STYLE, "display-name") ?? decodeName(name),
        parent: attr(element, STYLE, "parent-style-name"),
        textProperties: child(element, STYLE, "text-properties"),
        paragraphProperties: child(element, STYLE, "paragraph-properties"),
        masterPage: attr(element, STYLE, "master-page-name"),
        outlineLevel: attr(element, STYLE, "default-outline-level"),
        listStyle: attr(element, STYLE, "list-style-name"),
        automatic,
        isDefault,
      };
      if (isDefault) this.defaults.set(style.family, style);
      else this.records.set(`${style.family}\u0000${name}`, style);
    }
  }

  /** The style, its parents, then the family's default style. */
  chain(name: string | null, family: string): OdtChain {
    const chain: OdtStyle[] = [];
    for (
      let style = name === null ? undefined : this.records.get(`${family}\u0000${name}`);
      style && !chain.includes(style);
    ) {
      chain.push(style);
      style = style.parent === null ? undefined : this.records.get(`${family}\u0000${style.parent}`);
    }
    const fallback = this.defaults.get(family);
    if (fallback) chain.push(fallback);
    return chain;
  }

  paragraphProperties(name: string | null): OdtParagraphProperties {
    const chain = this.chain(name, "paragraph");
    const property = (ns: string, local: string): string | null => {
      for (const style of chain) {
        const value = attr(style.paragraphProperties, ns, local);
        if (value !== null) return value;
      }
      return null;
    };
    const present = (pick: (style: OdtStyle) => string | null): string | null =>
      chain.map(pick).find((value) => value !== null) ?? null;
    const named = chain.find((style) => !style.automatic && !style.isDefault);
    const styleName = named && named.name !== "Standard" ? named.displayName : undefined;
    const outline = Number(present((style) => style.outlineLevel));
    const properties: OdtParagraphProperties = {
      align: ALIGNMENTS[property(FO, "text-align") ?? ""] ?? "left",
      pageBreakBefore: property(FO, "break-before") === "page",
      breakAfter: property(FO, "break-after") === "page",
      masterBreak: (present((style) => style.masterPage) ?? "") !== "",
      listStyle: present((style) => style.listStyle) ?? undefined,
      bottomBorder: false,
      tocStyle: styleName !== undefined && TOC_STYLE.test(styleName),
      chain,
    };
    if (styleName !== undefined) properties.styleName = styleName;
    if (Number.isInteger(outline) && outline > 0) properties.heading = Math.min(outline, 9);
    return properties;
  }

  /** The look of text under a stack of chains, the paragraph's first and the innermost span's last. */
  format(chains: readonly OdtChain[]): { format: TextFormat; hidden: boolean } {
    const attribute = (ns: string, local: string): string | null => {
      for (const chain of chains.slice().reverse()) {
        for (const style of chain) {
          const value = attr(style.textProperties, ns, local);
          if (value !== null) return value;
        }
      }
      return null;
    };
    let size = BODY_SIZE;
    for (const chain of chains) {
      for (const style of chain.slice().reverse())
        size = halfPoints(attr(style.textProperties, FO, "font-size"), size) ?? size;
    }
    const weight = attribute(FO, "font-weight");
    const underline = attribute(STYLE, "text-underline-style");
    const fontStyle = attribute(FO, "font-style");
    return {
      format: {
        italic: fontStyle === "italic" || fontStyle === "oblique",
        bold: weight === "bold" || (weight !== null && Number(weight) >= 600),
        underline: underline !== null && underline !== "" && underline !== "none",
        caps: attribute(FO, "text-transform") === "uppercase",
        size,
      },
      hidden: attribute(TEXT, "display") === "none",
    };
  }
}
