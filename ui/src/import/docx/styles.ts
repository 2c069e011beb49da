// The styles part of a .docx, and formatting resolved through it the way a word processor shows
// it: toggles flip along the style hierarchy, plain properties are inherited.

import type { Alignment } from "../record";
import type { ParagraphProperties, TextFormat } from "../paragraph";
import { attr, child, childrenNamed } from "../xml";
import { W } from "./names";

export interface DocxStyle {
  id: string;
  type: string;
  isDefault: boolean;
  aliases: string[];
  name: string;
  basedOn: string | null;
  pPr: Element | undefined;
  rPr: Element | undefined;
}

const OFF = new Set(["0", "false", "off"]);
const isOn = (value: string | null): boolean => value === null || !OFF.has(value.toLowerCase());
export const val = (element: Element | undefined): string | null => attr(element, W, "val");
/** A toggle element as found: on unless its value says off. */
export const toggleOn = (element: Element | undefined): boolean => element !== undefined && isOn(val(element));

const TOC_STYLE = /^(toc \d|toc heading|table of figures|contents \d|contents heading|index heading)$/i;
const HEADING_STYLE = /^heading ([1-9])$/i;
const ALIGNMENTS: Record<string, Alignment> = {
  center: "center",
  right: "right",
  end: "right",
  both: "justify",
  distribute: "justify",
  left: "left",
  start: "left",
};

/** A paragraph's chain: its style, the one that style is based on, and so on. */
export type StyleChain = readonly DocxStyle[];

export class DocxStyles {
  private readonly byId = new Map<string, DocxStyle>();
  readonly defaultParagraphStyle: DocxStyle | undefined;
  private readonly defaultPPr: Element | undefined;
  private readonly defaultRPr: Element | undefined;

  constructor(doc: Document | undefined) {
    const root = doc?.documentElement;
    const defaults = child(root, W, "docDefaults");
    this.defaultPPr = child(child(defaults, W, "pPrDefault"), W, "pPr");
    this.defaultRPr = child(child(defaults, W, "rPrDefault"), W, "rPr");
    let defaultParagraph: DocxStyle | undefined;
    for (const element of root ? childrenNamed(root, W, "style") : []) {
      const id = attr(element, W, "styleId");
      if (id === null) continue;
      const flag = attr(element, W, "default");
      const style: DocxStyle = {
        id,
        type: attr(element, W, "type") ?? "paragraph",
        isDefault: flag !== null && ["1", "true", "on"].includes(flag.toLowerCase()),
        aliases: (val(child(element, W, "aliases")) ?? "")
          .split(",")
          .map((alias) => alias.trim())
          .filter((alias) => alias !== ""),
        name: val(child(element, W, "name")) ?? id,
        basedOn: val(child(element, W, "basedOn")),
        pPr: child(element, W, "pPr"),
        rPr: child(element, W, "rPr"),
      };
      this.byId.set(id, style);
      if (style.type === "paragraph" && style.isDefault) defaultParagraph = style;
    }
    this.defaultParagraphStyle = defaultParagraph;
  }

  has(id: string | null): boolean {
    return id !== null && this.byId.has(id);
  }

  chain(id: string | null): StyleChain {
    const chain: DocxStyle[] = [];
    for (let style = id === null ? undefined : this.byId.get(id); style && !chain.includes(style);) {
      chain.push(style);
      style = style.basedOn === null ? undefined : this.byId.get(style.basedOn);
    }
    return chain;
  }

  /** The chain of the paragraph's own style when known, else of the default paragraph style. */
  paragraphChain(pPr: Element | undefined): StyleChain {
    const id = val(child(pPr, W, "pStyle"));
    if (this.has(id)) return this.chain(id);
    return this.defaultParagraphStyle ? this.chain(this.defaultParagraphStyle.id) : [];
  }

  /** A paragraph property: the paragraph's own, else its chain's first, else the defaults' (unless left out). */
  private paragraphProperty(
    pPr: Element | undefined,
    chain: StyleChain,
    name: string,
    withDefaults = true,
  ): Element | undefined {
    const own = child(pPr, W, name);
    if (own) return own;
    for (const style of chain) {
      const found = child(style.pPr, W, name);
      if (found) return found;
    }
    return withDefaults ? child(this.defaultPPr, W, name) : undefined;
  }

  /** The numbering of a paragraph's own properties or its chain: the instance id and the level, each looked up alone. */
  numbering(pPr: Element | undefined, chain: StyleChain): { numId: string; level: number | undefined } | undefined {
    const lookUp = (name: string): string | null => {
      const found = [pPr, ...chain.map((style) => style.pPr)]
        .map((properties) => child(child(properties, W, "numPr"), W, name))
        .find((element) => element !== undefined);
      return val(found);
    };
    const numId = lookUp("numId");
    if (numId === null || numId === "0") return undefined;
    const level = lookUp("ilvl");
    const parsed = level === null ? NaN : Number.parseInt(level, 10);
    return { numId, level: Number.isNaN(parsed) ? undefined : parsed };
  }

  paragraphProperties(pPr: Element | undefined, chain: StyleChain): ParagraphProperties {
    const first = chain[0];
    const styleName = first && first !== this.defaultParagraphStyle ? first.name : undefined;
    const properties: ParagraphProperties = {
      align: ALIGNMENTS[val(this.paragraphProperty(pPr, chain, "jc")) ?? ""] ?? "left",
      pageBreakBefore: toggleOn(this.paragraphProperty(pPr, chain, "pageBreakBefore")),
      bottomBorder: this.hasBottomBorder(pPr, chain),
      tocStyle: styleName !== undefined && TOC_STYLE.test(styleName),
    };
    if (styleName !== undefined) properties.styleName = styleName;
    const heading = this.heading(pPr, chain);
    if (heading !== undefined) properties.heading = heading;
    return properties;
  }

  private hasBottomBorder(pPr: Element | undefined, chain: StyleChain): boolean {
    const bottom = child(this.paragraphProperty(pPr, chain, "pBdr"), W, "bottom");
    const kind = val(bottom);
    return bottom !== undefined && kind !== "nil" && kind !== "none";
  }

  /** An outline level decides when there is one; only without it do the heading style names count. */
  private heading(pPr: Element | undefined, chain: StyleChain): number | undefined {
    const outline = this.paragraphProperty(pPr, chain, "outlineLvl", false);
    if (outline) {
      const level = Number(val(outline));
      return Number.isInteger(level) && level >= 0 && level <= 8 ? level + 1 : undefined;
    }
    for (const style of chain) {
      for (const name of [style.name, ...style.aliases]) {
        const match = HEADING_STYLE.exec(name);
        if (match) return Number(match[1]);
      }
    }
    return undefined;
  }

  /** A toggle of a run: its own properties decide, else the defaults flipped by each chain once. */
  private toggle(
    rPr: Element | undefined,
    paragraphChain: StyleChain,
    characterChain: StyleChain,
    name: string,
  ): boolean {
    const own = child(rPr, W, name);
    if (own) return toggleOn(own);
    let on = toggleOn(child(this.defaultRPr, W, name));
    for (const chain of [paragraphChain, characterChain]) {
      const holder = chain.find((style) => child(style.rPr, W, name) !== undefined);
      if (holder && toggleOn(child(holder.rPr, W, name))) on = !on;
    }
    return on;
  }

  private plain(
    rPr: Element | undefined,
    paragraphChain: StyleChain,
    characterChain: StyleChain,
    name: string,
  ): Element | undefined {
    const own = child(rPr, W, name);
    if (own) return own;
    for (const style of [...characterChain, ...paragraphChain]) {
      const found = child(style.rPr, W, name);
      if (found) return found;
    }
    return child(this.defaultRPr, W, name);
  }

  /** The look of a run, and whether it is hidden. */
  runFormat(rPr: Element | undefined, paragraphChain: StyleChain): { format: TextFormat; hidden: boolean } {
    const characterChain = this.chain(val(child(rPr, W, "rStyle")));
    const toggle = (name: string) => this.toggle(rPr, paragraphChain, characterChain, name);
    const complex = toggleOn(child(rPr, W, "cs")) || toggleOn(child(rPr, W, "rtl"));
    const underline = this.plain(rPr, paragraphChain, characterChain, "u");
    const underlined = underline !== undefined && val(underline) !== "none" && val(underline) !== "0";
    const size = Number(val(this.plain(rPr, paragraphChain, characterChain, "sz")));
    return {
      format: {
        italic: toggle(complex ? "iCs" : "i"),
        bold: toggle(complex ? "bCs" : "b"),
        underline: underlined,
        caps: toggle("caps"),
        size: Number.isFinite(size) && size > 0 ? size : 20,
      },
      hidden: toggle("vanish"),
    };
  }
}
