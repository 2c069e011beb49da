// The page of the reading benchmark: unpacks the manuscript as the back end does (its XML and
// relationship parts, decoded), then times the DOCX reader against the web view's DOMParser
// alone parsing the same parts, in turns, and leaves the figures on `window.benchResult`.
import { readDocx } from "../../src/import/docx/docx";

const ROUNDS = 7;

async function inflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function unpack(zip: Uint8Array): Promise<Record<string, string>> {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  let end = zip.length - 22;
  while (end > 0 && view.getUint32(end, true) !== 0x06054b50) end--;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const parts: Record<string, string> = {};
  const text = new TextDecoder();
  for (let index = 0; index < count; index++) {
    const method = view.getUint16(at + 10, true);
    const size = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const local = view.getUint32(at + 42, true);
    const name = text.decode(zip.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    if (!/\.(xml|rels)$/.test(name)) continue;
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const stored = zip.subarray(start, start + size);
    parts[name] = text.decode(method === 8 ? await inflate(stored) : stored);
  }
  return parts;
}

const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

/** The parts the reader parses for this manuscript: relationships, document, styles, numbering, properties. */
const READ_PARTS = [
  "_rels/.rels",
  "word/_rels/document.xml.rels",
  "word/document.xml",
  "word/styles.xml",
  "word/numbering.xml",
  "docProps/core.xml",
];

async function run(): Promise<void> {
  const zip = new Uint8Array(await (await fetch("./out/manuscript.docx")).arrayBuffer());
  const parts = await unpack(zip);
  const parsed = READ_PARTS.filter((name) => name in parts);
  const baseline = () => {
    for (const name of parsed) new DOMParser().parseFromString(parts[name]!, "application/xml");
  };
  const reader = () => readDocx(parts);
  const read = reader();
  const words = read.paragraphs.reduce(
    (sum, paragraph) =>
      sum +
      paragraph.runs
        .map((run) => run.text)
        .join("")
        .split(/\s+/)
        .filter(Boolean).length,
    0,
  );
  const times = { reader: [] as number[], baseline: [] as number[] };
  for (let round = 0; round < ROUNDS; round++) {
    // Take turns, so that a change of the machine's load weighs on both sides.
    const order = round % 2 === 0 ? (["baseline", "reader"] as const) : (["reader", "baseline"] as const);
    for (const side of order) {
      const began = performance.now();
      (side === "reader" ? reader : baseline)();
      times[side].push(performance.now() - began);
    }
  }
  const result = {
    words,
    paragraphs: read.paragraphs.length,
    headings: read.paragraphs.filter((paragraph) => paragraph.heading !== undefined).length,
    italicRuns: read.paragraphs.reduce((sum, paragraph) => sum + paragraph.runs.filter((run) => run.italic).length, 0),
    xmlBytes: parsed.reduce((sum, name) => sum + parts[name]!.length, 0),
    reader: median(times.reader),
    baseline: median(times.baseline),
  };
  (window as unknown as { benchResult: typeof result }).benchResult = result;
}

run().catch((error: unknown) => {
  (window as unknown as { benchResult: { error: string } }).benchResult = { error: String(error) };
});
