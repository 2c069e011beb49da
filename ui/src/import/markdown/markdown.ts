// The Markdown reader: the subset a manuscript uses (front matter, headings, paragraphs, bullet
// items, quotes as text, thematic breaks as ornaments, emphasis, links, notes and comments
// dropped). Blank lines stay as empty paragraphs: the analysis reads the spacing of the text.

import { hasVisible, noCounts, splitLines, type ManuscriptRead, type ReadMeta, type ReadParagraph } from "../record";
import { readInline } from "./inline";

const COMMENT_MARK = "\u0001";
const FENCE_OPEN = /^---[ \t]*$/;
const FENCE_CLOSE = /^(?:---|\.\.\.)[ \t]*$/;
const FRONT_MATTER_ENTRY = /^(\w+)[ \t]*:[ \t]*(.*)$/;
const QUOTE_MARKER = /^ {0,3}>[ \t]?/;
const FOOTNOTE_DEFINITION = /^ {0,3}\[\^([^\]\s]+)\]:/;
const FOOTNOTE_CONTINUATION = /^(?: {2}|\t)/;
const ATX_HEADING = /^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$/;
const SETEXT_UNDERLINE = /^ {0,3}(={3,}|-{3,})[ \t]*$/;
const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const BULLET_ITEM = /^ {0,3}[-*+][ \t]+(\S.*)$/;

/** The value of a front-matter entry: one pair of matching quotes removed, trimmed. */
function frontMatterValue(raw: string): string {
  const value = raw.replace(/ +$/, "");
  const quoted = /^(["'])(.*)\1$/.exec(value);
  return (quoted ? quoted[2]! : value).trim();
}

/** Takes the front matter off the lines and answers its title and author. */
function takeFrontMatter(lines: string[]): ReadMeta {
  const meta: ReadMeta = {};
  if (lines.length === 0 || !FENCE_OPEN.test(lines[0]!)) return meta;
  const close = lines.findIndex((line, at) => at > 0 && FENCE_CLOSE.test(line));
  if (close < 0) return meta;
  for (const line of lines.slice(1, close)) {
    const entry = FRONT_MATTER_ENTRY.exec(line);
    const key = entry?.[1]!.toLowerCase();
    if (key !== "title" && key !== "author") continue;
    const value = frontMatterValue(entry![2]!);
    if (value) meta[key] = value;
  }
  lines.splice(0, close + 1);
  return meta;
}

/** Replaces every comment by one mark, so a line that held one is known after the split. */
const markComments = (text: string): string => text.replace(/<!--[\s\S]*?-->|%%[\s\S]*?%%/g, COMMENT_MARK);

function withoutQuoteMarkers(line: string): string {
  let stripped = line;
  for (let marker = QUOTE_MARKER.exec(stripped); marker; marker = QUOTE_MARKER.exec(stripped))
    stripped = stripped.slice(marker[0].length);
  return stripped;
}

/** Joins a paragraph's lines: hard breaks (two spaces or a backslash at the end) keep a line feed. */
function joinLines(lines: string[]): string {
  return lines
    .map((raw, at) => {
      const line = raw.replace(/^\s+/u, "");
      if (at === lines.length - 1) return line.replace(/\s+$/u, "");
      const oddBackslashes = (/\\+$/.exec(line)?.[0].length ?? 0) % 2 === 1;
      if (/ {2,}$/.test(line) || oddBackslashes) return `${line.replace(/ +$/, "").replace(/\\$/, "")}\n`;
      return `${line.replace(/\s+$/u, "")} `;
    })
    .join("");
}

class MarkdownReader {
  readonly paragraphs: ReadParagraph[] = [];
  readonly footnotes = new Set<string>();
  private buffer: string[] = [];
  private bullet = false;
  private inFootnote = false;
  private hold = false;

  line(raw: string, isComment: boolean): void {
    const line = withoutQuoteMarkers(raw);
    const blank = !hasVisible(line);
    if (isComment && blank) {
      this.flush();
      this.hold = true;
      return;
    }
    if (blank) {
      this.flush();
      this.inFootnote = false;
      if (this.hold) this.hold = false;
      else this.paragraphs.push({ runs: [] });
      return;
    }
    this.hold = false;
    const definition = FOOTNOTE_DEFINITION.exec(line);
    if (definition) {
      this.flush();
      this.footnotes.add(definition[1]!);
      this.inFootnote = true;
      this.hold = true;
      return;
    }
    if (this.inFootnote) {
      if (FOOTNOTE_CONTINUATION.test(line)) {
        this.hold = true;
        return;
      }
      this.inFootnote = false;
    }
    const heading = ATX_HEADING.exec(line);
    if (heading) {
      this.flush();
      this.paragraph(heading[2]!.trim(), { heading: heading[1]!.length });
      return;
    }
    const underline = this.buffer.length > 0 && !this.bullet ? SETEXT_UNDERLINE.exec(line) : null;
    if (underline) {
      const lines = this.buffer;
      this.buffer = [];
      this.paragraph(joinLines(lines), { heading: underline[1]!.startsWith("=") ? 1 : 2 });
      return;
    }
    if (THEMATIC_BREAK.test(line)) {
      this.flush();
      this.paragraphs.push({ runs: [{ text: line.trim() }], ornament: true });
      return;
    }
    const item = BULLET_ITEM.exec(line);
    if (item) {
      this.flush();
      this.buffer = [item[1]!];
      this.bullet = true;
      return;
    }
    this.buffer.push(line);
  }

  flush(): void {
    if (this.buffer.length === 0) return;
    const lines = this.buffer;
    const bullet = this.bullet;
    this.buffer = [];
    this.bullet = false;
    this.paragraph(joinLines(lines), bullet ? { listText: "-" } : {});
  }

  finish(): void {
    this.flush();
    while (this.paragraphs.length > 0 && this.paragraphs.at(-1)!.runs.length === 0) this.paragraphs.pop();
  }

  private paragraph(text: string, evidence: Pick<ReadParagraph, "heading" | "listText">): void {
    const runs = readInline(text, this.footnotes);
    if (!runs.some((run) => hasVisible(run.text))) {
      this.hold = true;
      return;
    }
    this.paragraphs.push({ runs, ...evidence });
  }
}

export function readMarkdown(text: string): ManuscriptRead {
  const lines = splitLines(text.replace(/^\uFEFF/, ""));
  const meta = takeFrontMatter(lines);
  const reader = new MarkdownReader();
  for (const line of markComments(lines.join("\n")).split("\n"))
    reader.line(line.replaceAll(COMMENT_MARK, ""), line.includes(COMMENT_MARK));
  reader.finish();
  return { paragraphs: reader.paragraphs, meta, counts: { ...noCounts(), footnotes: reader.footnotes.size } };
}
