// A word count read from a book's manifest is outside input: anything but a finite positive
// number counts as no word, so that a hostile file still draws an ordinary figure.
export const wordsOf = (w: unknown): number =>
  typeof w === "number" && Number.isFinite(w) && w > 0 ? Math.floor(w) : 0;
