// The geometry of the progress ring and of the library's book miniature.

export function ringGeometry(size: number, stroke: number, fraction: number) {
  const r = (size - stroke) / 2;
  const circumference = 2 * Math.PI * r;
  const shown = Math.min(1, Math.max(0, fraction));
  return { r, circumference, offset: circumference * (1 - shown) };
}

/** The miniature's stack height in pixels for a word count: 0 without words, not capped. */
export function stackHeight(words: number): number {
  if (!(words > 0)) return 0;
  const n = Math.log(1 + words / 1000) / Math.log(121);
  return Math.round(1 + 6 * n);
}

/** The tops of the page lines drawn on a stack of height r, relative to the stack's top. */
export function pageLines(r: number): number[] {
  const lines: number[] = [];
  for (let e = 1; e < r; e += 2) lines.push(e);
  return lines;
}
