// The line that names to the writer what an export leaves out: the blocks whose kind has no
// export form, counted by kind, the kinds without a name of their own counted together.
import { texts } from "../../i18n/texts";

const NAMED = ["divider", "image", "video", "file"] as const;
type Named = (typeof NAMED)[number];
const isNamed = (kind: string): kind is Named => (NAMED as readonly string[]).includes(kind);

/** The line, or the empty text when nothing is left out. */
export function leftOutLine(leftOut: ReadonlyMap<string, number>): string {
  const wording = texts.export.leftOut;
  const items: string[] = [];
  let others = 0;
  for (const kind of NAMED) {
    const count = leftOut.get(kind) ?? 0;
    if (count > 0) items.push(wording[kind](count));
  }
  for (const [kind, count] of leftOut) if (!isNamed(kind)) others += count;
  if (others > 0) items.push(wording.other(others));
  return items.length === 0 ? "" : wording.line(items);
}
