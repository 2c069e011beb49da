// Under automation only (the end-to-end tests, `navigator.webdriver`): the root store and a few
// helpers with which the tests drive an open book through its document.
import { LoroDoc, LoroText, type LoroTreeNode } from "loro-crdt";
import type { RootStore } from "./root.svelte";

declare global {
  interface Window {
    __tanselTest?: AutomationHook;
  }
}

export interface AutomationHook {
  readonly app: RootStore;
  /** Appends the text to the open book's last paragraph (made when there is none), one commit. */
  type(text: string): Promise<void>;
  /** The texts of the blocks of a snapshot, in document order. */
  textsOf(snapshot: Uint8Array): string[];
  /** The texts of the open book's blocks. */
  openTexts(): string[];
}

/** The document's blocks in document order. */
function nodesOf(doc: LoroDoc): LoroTreeNode[] {
  const nodes: LoroTreeNode[] = [];
  const walk = (level: LoroTreeNode[]) => {
    for (const node of level) {
      nodes.push(node);
      walk(node.children() ?? []);
    }
  };
  walk(doc.getTree("blocks").roots());
  return nodes;
}

const textsOfDoc = (doc: LoroDoc): string[] =>
  nodesOf(doc).flatMap((node) => {
    const text = node.data.get("text");
    return text instanceof LoroText ? [text.toString()] : [];
  });

export function installAutomationHook(app: RootStore): void {
  if (typeof navigator === "undefined" || !navigator.webdriver) return;
  const editor = () => {
    const engine = app.library.open?.engine;
    if (!engine) throw new Error("no book is open");
    return engine;
  };
  window.__tanselTest = {
    app,
    async type(text) {
      const engine = editor();
      await engine.transact(() => {
        let node = nodesOf(engine.doc)
          .filter((each) => each.data.get("type") === "paragraph")
          .at(-1);
        if (!node) {
          node = engine.tree.createNode();
          node.data.set("type", "paragraph");
          node.data.setContainer("text", new LoroText());
        }
        const container = node.data.get("text") as LoroText;
        container.insert(container.length, text);
      });
    },
    textsOf(snapshot) {
      const doc = new LoroDoc();
      doc.import(snapshot);
      return textsOfDoc(doc);
    },
    openTexts: () => textsOfDoc(editor().doc),
  };
}
