// An .odt manuscript: content.xml, styles.xml and meta.xml, read into the common record.

import type { ManuscriptRead, ReadMeta } from "../record";
import { attr, child, descendants, parsePart } from "../xml";
import { OdtBodyReader } from "./body";
import { DC, META, OFFICE, TEXT, XML } from "./names";
import { OdtNumbering } from "./numbering";
import { OdtStyles } from "./styles";

const TEXT_MIMETYPE = "application/vnd.oasis.opendocument.text";

const part = (parts: Readonly<Record<string, string>>, name: string): string | undefined =>
  Object.hasOwn(parts, name) ? parts[name] : undefined;

/** The ids of the tracked changes that are deletions: text between their marks is gone. */
function deletionIds(body: Element): Set<string> {
  const ids = new Set<string>();
  for (const region of descendants(body, TEXT, "changed-region")) {
    if (!child(region, TEXT, "deletion")) continue;
    const id = attr(region, TEXT, "id") ?? attr(region, XML, "id");
    if (id !== null) ids.add(id);
  }
  return ids;
}

function readMeta(doc: Document | undefined): ReadMeta {
  const meta: ReadMeta = {};
  if (!doc) return meta;
  const first = (ns: string, local: string) => descendants(doc, ns, local)[0];
  const trimmed = (element: Element | undefined) => (element?.textContent ?? "").trim();
  const title = trimmed(first(DC, "title"));
  const creator = trimmed(first(META, "initial-creator") ?? first(DC, "creator"));
  if (title !== "") meta.title = title;
  if (creator !== "") meta.creator = creator;
  return meta;
}

export function readOdt(parts: Readonly<Record<string, string>>): ManuscriptRead {
  const mimetype = part(parts, "mimetype")?.trim();
  if (mimetype !== undefined && !mimetype.startsWith(TEXT_MIMETYPE))
    throw new Error(`Not an .odt text document (${mimetype})`);
  const contentText = part(parts, "content.xml");
  if (contentText === undefined) throw new Error("Not an .odt: content.xml is missing");
  const content = parsePart(contentText, "content.xml");
  const body = child(child(content.documentElement, OFFICE, "body"), OFFICE, "text");
  if (!body) throw new Error("Not an .odt: content.xml has no text body");
  const stylesText = part(parts, "styles.xml");
  const sources = stylesText === undefined ? [content] : [parsePart(stylesText, "styles.xml"), content];
  const metaText = part(parts, "meta.xml");
  const reader = new OdtBodyReader(new OdtStyles(sources), new OdtNumbering(sources), deletionIds(body));
  reader.read(body);
  return {
    paragraphs: reader.paragraphs,
    meta: readMeta(metaText === undefined ? undefined : parsePart(metaText, "meta.xml")),
    counts: reader.counts,
  };
}
