// The library's key table: a key press and the view's situation give one action, or none.

export type LibraryKeyAction =
  | "undo"
  | "closeMenu"
  | "cancelImport"
  | "down"
  | "up"
  | "closeConfirm"
  | "backToBooks"
  | "chooseFirst"
  | "act"
  | "rename"
  | "remove"
  | "newBook"
  | "pick";

export type KeySituation = {
  view: "books" | "trash";
  chosen: number;
  rows: number;
  inField: boolean;
  onStage: boolean;
  undoShown: boolean;
  menuOpen: boolean;
  importRuns: boolean;
  confirmOpen: boolean;
};

type KeyLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">;

type Row = { action: LibraryKeyAction; books: boolean; trash: boolean; when: (k: KeyLike, s: KeySituation) => boolean };

const mod = (k: KeyLike) => k.ctrlKey || k.metaKey;
const plain = (k: KeyLike) => !mod(k) && !k.altKey;

// In table order; the first row that matches acts. The trash view takes the first three and
// its own rows.
const TABLE: readonly Row[] = [
  {
    action: "undo",
    books: true,
    trash: true,
    when: (k, s) => mod(k) && k.key.toLowerCase() === "z" && s.undoShown && !s.inField,
  },
  { action: "closeMenu", books: true, trash: true, when: (k, s) => k.key === "Escape" && s.menuOpen },
  { action: "cancelImport", books: true, trash: true, when: (k, s) => k.key === "Escape" && s.importRuns },
  { action: "down", books: true, trash: true, when: (k) => k.key === "ArrowDown" },
  { action: "up", books: true, trash: true, when: (k) => k.key === "ArrowUp" },
  { action: "closeConfirm", books: false, trash: true, when: (k, s) => k.key === "Escape" && s.confirmOpen },
  { action: "backToBooks", books: false, trash: true, when: (k) => k.key === "Escape" || k.key === "Backspace" },
  {
    action: "chooseFirst",
    books: true,
    trash: false,
    when: (k, s) => k.key === "Escape" && s.chosen === 0 && s.rows > 0,
  },
  { action: "act", books: true, trash: false, when: (k, s) => k.key === "Enter" && (s.inField || s.onStage) },
  { action: "rename", books: true, trash: false, when: (k, s) => k.key === "F2" && !s.inField && s.chosen > 0 },
  {
    action: "remove",
    books: true,
    trash: false,
    when: (k, s) => (k.key === "Delete" || k.key === "Backspace") && !s.inField && s.chosen > 0,
  },
  {
    action: "newBook",
    books: true,
    trash: false,
    when: (k, s) => k.key.toLowerCase() === "n" && !s.inField && plain(k),
  },
  { action: "pick", books: true, trash: false, when: (k, s) => k.key.toLowerCase() === "i" && !s.inField && plain(k) },
];

export function libraryKey(key: KeyLike, situation: KeySituation): LibraryKeyAction | undefined {
  const trash = situation.view === "trash";
  return TABLE.find((row) => (trash ? row.trash : row.books) && row.when(key, situation))?.action;
}

/** The choice after a move by `step`, within 0 … rows (1 … rows in the trash view). */
export function movedChoice(chosen: number, step: number, rows: number, trash: boolean): number {
  const low = trash ? 1 : 0;
  if (trash && rows === 0) return chosen;
  return Math.min(rows, Math.max(low, chosen + step));
}
