// The sample plan of the goals preview: fixed figures, named by the catalogue's preview rows.

export type PreviewRow = {
  kind: "part" | "chapter" | "scene";
  number: number | null;
  words: number;
  goal: number | null;
  open?: boolean;
  here?: boolean;
  current?: boolean;
};

export const PREVIEW_ROWS: readonly PreviewRow[] = [
  { kind: "part", number: null, words: 18240, goal: 25000 },
  { kind: "chapter", number: 1, words: 3000, goal: 3000 },
  { kind: "chapter", number: 2, words: 2340, goal: 4500, open: true, here: true },
  { kind: "scene", number: 1, words: 1480, goal: null },
  { kind: "scene", number: 2, words: 860, goal: 1200, here: true, current: true },
  { kind: "chapter", number: 3, words: 5920, goal: null },
  { kind: "part", number: null, words: 15960, goal: 20000 },
  { kind: "chapter", number: 4, words: 4870, goal: 4500 },
];

/** The filled share of a row's line, in per cent with one decimal, at most 100. */
export const lineShare = (words: number, goal: number): string => `${Math.min(100, (words / goal) * 100).toFixed(1)}%`;
