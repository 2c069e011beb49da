// The package of a .docx: its parts by name and the relationships that lead from one to another.

import { childrenNamed, parsePart } from "../xml";
import { REL } from "./names";

export type Parts = Readonly<Record<string, string>>;

const folderOf = (part: string): string => part.slice(0, part.lastIndexOf("/") + 1);

/** Joins a relative target to a folder: ".." climbs, "." and empty segments go. */
function resolveTarget(folder: string, target: string): string {
  const joined = target.startsWith("/") ? target.slice(1) : folder + target;
  const segments: string[] = [];
  for (const segment of joined.split("/")) {
    if (segment === "..") segments.pop();
    else if (segment !== "." && segment !== "") segments.push(segment);
  }
  return segments.join("/");
}

export class DocxPackage {
  /** Relationships parts parsed once, as several related parts are looked up from one source. */
  private readonly relationships = new Map<string, Element>();

  constructor(private readonly parts: Parts) {}

  text(part: string): string | undefined {
    return Object.hasOwn(this.parts, part) ? this.parts[part] : undefined;
  }

  /** The relationships part of a source part; the package's own is "_rels/.rels". */
  static relationshipsOf(source: string): string {
    const folder = folderOf(source);
    return `${folder}_rels/${source.slice(folder.length)}.rels`;
  }

  /** The part that the source's first internal relationship of this type leads to. */
  target(source: string, typeSuffix: string): string | undefined {
    const root = this.relationshipsRoot(DocxPackage.relationshipsOf(source));
    if (!root) return undefined;
    for (const relationship of childrenNamed(root, REL, "Relationship")) {
      if (relationship.getAttribute("TargetMode") === "External") continue;
      if (!(relationship.getAttribute("Type") ?? "").endsWith(typeSuffix)) continue;
      const target = relationship.getAttribute("Target");
      if (target !== null) return resolveTarget(folderOf(source), target);
    }
    return undefined;
  }

  private relationshipsRoot(name: string): Element | undefined {
    const known = this.relationships.get(name);
    if (known) return known;
    const text = this.text(name);
    if (text === undefined) return undefined;
    const root = parsePart(text, name).documentElement;
    this.relationships.set(name, root);
    return root;
  }

  /** The related part of the source, parsed, with the name its errors carry; nothing when absent. */
  related(source: string, typeSuffix: string, errorName: string): Document | undefined {
    const part = this.target(source, typeSuffix);
    const text = part === undefined ? undefined : this.text(part);
    return text === undefined ? undefined : parsePart(text, errorName);
  }

  /** The main document part's name, or the reason this is no .docx. */
  mainPart(): string {
    if (this.text("_rels/.rels") === undefined) throw new Error("Not a .docx: the package has no _rels/.rels");
    const main = this.target("", "/officeDocument");
    if (main === undefined) throw new Error("Not a .docx: no main document relationship in _rels/.rels");
    if (this.text(main) === undefined) throw new Error(`Not a .docx: the main document part "${main}" is missing`);
    return main;
  }
}
