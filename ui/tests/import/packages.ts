// Packages for the readers' tests: the fixtures made by word processors, opened as the back end
// opens them, and small hand-written packages around the XML a case needs.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { inflateRawSync } from "node:zlib";

export type Parts = Record<string, string>;

const KEPT = /(\.xml|\.rels)$|^mimetype$/;

/** The kept parts of a package in tests/import/fixtures: XML, relationships and the mimetype. */
export function fixtureParts(name: string): Parts {
  const zip = readFileSync(resolve(import.meta.dirname, "fixtures", name));
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0) throw new Error(`${name} is no ZIP archive`);
  const entries = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const parts: Parts = {};
  for (let index = 0; index < entries; index++) {
    const method = zip.readUInt16LE(at + 10);
    const compressed = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const local = zip.readUInt32LE(at + 42);
    const entry = zip.toString("utf8", at + 46, at + 46 + nameLength);
    at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    if (!KEPT.test(entry)) continue;
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const stored = zip.subarray(start, start + compressed);
    parts[entry] = (method === 8 ? inflateRawSync(stored) : stored).toString("utf8").replace(/^\uFEFF/, "");
  }
  return parts;
}

export const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const NAMESPACES =
  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" ' +
  'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"';
const RELATIONSHIP = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

export interface DocxCase {
  body: string;
  styles?: string;
  numbering?: string;
  footnotes?: string;
  endnotes?: string;
  comments?: string;
  /** The main namespace: the Strict form of the format has its own. */
  namespace?: string;
}

const ROOTS = {
  styles: "styles",
  numbering: "numbering",
  footnotes: "footnotes",
  endnotes: "endnotes",
  comments: "comments",
} as const;

/** A minimal .docx around the given body and parts. */
export function docxParts(given: DocxCase): Parts {
  const ns = given.namespace ?? W_NS;
  const parts: Parts = {
    "_rels/.rels": `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="${RELATIONSHIP}officeDocument" Target="word/document.xml"/></Relationships>`,
    "word/document.xml": `<?xml version="1.0"?><w:document xmlns:w="${ns}" ${NAMESPACES}><w:body>${given.body}</w:body></w:document>`,
  };
  let relationships = "";
  for (const [key, root] of Object.entries(ROOTS)) {
    const content = given[key as keyof typeof ROOTS];
    if (content === undefined) continue;
    relationships += `<Relationship Id="${key}" Type="${RELATIONSHIP}${key}" Target="${key}.xml"/>`;
    parts[`word/${key}.xml`] = `<?xml version="1.0"?><w:${root} xmlns:w="${ns}">${content}</w:${root}>`;
  }
  parts["word/_rels/document.xml.rels"] =
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${relationships}</Relationships>`;
  return parts;
}

const ODF = [
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"',
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"',
  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"',
  'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"',
  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"',
  'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"',
  'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"',
  'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"',
  'xmlns:dc="http://purl.org/dc/elements/1.1/"',
  'xmlns:xlink="http://www.w3.org/1999/xlink"',
].join(" ");

export interface OdtCase {
  body: string;
  /** Automatic styles of content.xml. */
  automatic?: string;
  /** Common styles of styles.xml (its office:styles). */
  styles?: string;
  meta?: string;
  mimetype?: string;
}

/** A minimal .odt around the given body and styles. */
export function odtParts(given: OdtCase): Parts {
  const parts: Parts = {
    mimetype: given.mimetype ?? "application/vnd.oasis.opendocument.text",
    "content.xml": `<?xml version="1.0"?><office:document-content ${ODF}><office:automatic-styles>${given.automatic ?? ""}</office:automatic-styles><office:body><office:text>${given.body}</office:text></office:body></office:document-content>`,
  };
  if (given.styles !== undefined) {
    parts["styles.xml"] =
      `<?xml version="1.0"?><office:document-styles ${ODF}><office:styles>${given.styles}</office:styles></office:document-styles>`;
  }
  if (given.meta !== undefined) {
    parts["meta.xml"] =
      `<?xml version="1.0"?><office:document-meta ${ODF}><office:meta>${given.meta}</office:meta></office:document-meta>`;
  }
  return parts;
}
