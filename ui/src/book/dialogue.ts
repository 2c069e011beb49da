// The book's dialogue rules: a paragraph that opens with a dash becomes a dialogue line, whose
// dash the editor draws, when the writer types the dash and a space, when pasted text brings
// such paragraphs, and on demand for the whole book. The dash never stays in the text.
import { LoroText, type LoroTreeNode } from "loro-crdt";
import {
  DIALOGUE,
  dropTyped,
  extension,
  retypeTyped,
  type Extension,
  type InputRule,
  type System,
  type Wyst,
} from "../wyst";

/** Two hyphens, an em dash or an en dash, then spaces (ordinary, no-break or narrow no-break). */
const DIALOGUE_PREFIX = /^(?:--|\u2014|\u2013)[ \u00a0\u202f]+/;
const TYPED_DASHES: readonly string[] = ["\u2014", "\u2013"];
/** How long after a paste event its blocks may still arrive and be converted. */
const PASTE_WINDOW_MS = 1000;
const PASTE_SYSTEM = "tansel-dialogue-paste";

/**
 * Turns a paragraph whose text opens with the dialogue prefix into a dialogue line, without a
 * commit of its own; answers whether it did.
 */
export function convertToDialogue(node: LoroTreeNode): boolean {
  if (node.isDeleted() || node.data.get("type") !== "paragraph") return false;
  const text = node.data.get("text");
  if (!(text instanceof LoroText)) return false;
  const prefix = DIALOGUE_PREFIX.exec(text.toString());
  if (!prefix) return false;
  text.delete(0, prefix[0].length);
  node.data.set("type", DIALOGUE);
  return true;
}

/** Converts every paragraph of the book that opens with a dash, in one commit; answers how many. */
export async function convertDialogueLines(wyst: Wyst): Promise<number> {
  let converted = 0;
  await wyst.transact(() => {
    for (const node of wyst.tree.getNodes()) if (convertToDialogue(node)) converted++;
  });
  return converted;
}

interface PasteWindow {
  readonly before: ReadonlySet<string>;
  readonly filled: string | undefined;
  readonly until: number;
}

/** Opens a paste window on every paste into the editor; the next transaction converts what it brought. */
class DialoguePaste implements System {
  #window: PasteWindow | undefined;
  #stop: (() => void) | undefined;

  constructor(private readonly wyst: Wyst) {}

  start(): void {
    if (this.#stop || typeof document === "undefined") return;
    const listener = (event: Event) => this.#pasted(event);
    document.addEventListener("paste", listener, true);
    this.#stop = () => document.removeEventListener("paste", listener, true);
  }

  stop(): void {
    this.#stop?.();
    this.#stop = undefined;
    this.#window = undefined;
  }

  #pasted(event: Event): void {
    const root = this.wyst.selection.root;
    const target = event.target instanceof Node ? event.target : undefined;
    const element = target instanceof Element ? target : target?.parentElement;
    if (!root || element?.closest(".wyst-editor") !== root) return;
    this.wyst.selection.sync();
    const anchor = this.wyst.selection.anchorBlock;
    this.#window = {
      before: new Set(this.wyst.tree.getNodes().map((node) => node.id)),
      filled: anchor && anchor.textBehavior?.text === "" ? anchor.id : undefined,
      until: Date.now() + PASTE_WINDOW_MS,
    };
  }

  /** Before a transaction: converts the pasted blocks it brings, inside the paste's own commit. */
  convertPasted(): void {
    const window = this.#window;
    if (!window) return;
    if (Date.now() > window.until) {
      this.#window = undefined;
      return;
    }
    const brought = this.wyst.tree
      .getNodes()
      .filter((node) => !window.before.has(node.id) || node.id === window.filled);
    if (brought.length === 0) return;
    this.#window = undefined;
    for (const node of brought) convertToDialogue(node);
  }
}

/** The spaces a typed dash may be followed by: ordinary, no-break or narrow no-break. */
const TYPED_SPACE = /^[ \u00a0\u202f]$/;

/**
 * A dash and a space typed at a paragraph's start make it a dialogue line; typed at the start of
 * an empty dialogue line (as a writer does by habit after Enter), they are taken as the line's own
 * dash, which the editor draws. One undo gives back what was typed.
 */
const typedDash: InputRule = {
  pattern: new RegExp(`^(?:${TYPED_DASHES.join("|")})$`),
  handler: (wyst, block, match, selection) => {
    if (!TYPED_SPACE.test(selection.data)) return false;
    if (block.type === "paragraph") return retypeTyped(wyst, block, selection.data, 2, DIALOGUE);
    return (
      block.type === DIALOGUE && block.textBehavior?.text === match[0] && dropTyped(wyst, block, selection.data, 2)
    );
  },
};

export const dialogueRulesExtension: Extension = extension("tansel-dialogue", {
  actions: { "tansel:dialogue-lines": (wyst) => convertDialogueLines(wyst) },
  hooks: {
    onInit: (wyst) => {
      wyst.systems.set(PASTE_SYSTEM, new DialoguePaste(wyst));
    },
    onBeforeTransaction: (wyst) => (wyst.systems.get(PASTE_SYSTEM) as DialoguePaste | undefined)?.convertPasted(),
  },
  inputRules: [typedDash],
});
