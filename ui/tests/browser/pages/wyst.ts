// Test page: the editor view mounted from the full preset on a document the query string
// describes, with small helpers the tests call through `window.wystTest`.

import { mount } from "svelte";
import { createWyst } from "../../../src/wyst/presets";
import type { EditorBlock } from "../../../src/wyst";
import WystEditor from "../../../src/wyst/view/WystEditor.svelte";
import { placeExtension } from "./place";

type Spec = [type: string, text: string, props?: Record<string, unknown>, children?: Spec][];

const query = new URLSearchParams(location.search);
const count = Number(query.get("blocks") ?? "0");
const spec: Spec = query.has("spec")
  ? (JSON.parse(query.get("spec")!) as Spec)
  : Array.from({ length: count }, (_, i) => ["paragraph", `Paragraph ${i + 1}`] as Spec[number]);

const wyst = createWyst({ stableIds: true, extensions: [placeExtension] });
const build = (entries: Spec, parentId?: EditorBlock["id"]) => {
  for (const [type, text, props, children] of entries) build(children ?? [], wyst.insertPending(type, { ...props, text }, parentId).id);
};
build(spec);
if (spec.length > 0) {
  // The empty paragraph the engine starts with goes: the document is exactly the spec.
  wyst.children[0]?.destroy();
  await wyst.commit();
}

const host = document.getElementById("app")!;
if (query.has("scroll")) host.setAttribute("style", `height:${query.get("scroll")}px;overflow:auto;font:16px/20px sans-serif`);
mount(WystEditor, { target: host, props: { engine: wyst, label: "Manuscript" } });

const all = (): EditorBlock[] => {
  const list: EditorBlock[] = [];
  const walk = (blocks: readonly EditorBlock[]) =>
    blocks.forEach((block) => {
      list.push(block);
      walk((block as EditorBlock & { children?: EditorBlock[] }).children ?? []);
    });
  walk(wyst.children);
  return list;
};

const wystTest = {
  texts: () => all().map((block) => block.textBehavior?.text ?? `<${block.type}>`),
  types: () => all().map((block) => block.type),
  uids: () => all().map((block) => block.uid),
  /** The DOM selection as [block index, offset] for the anchor and the focus. */
  caret: () => {
    const selection = document.getSelection();
    if (!selection?.anchorNode || !selection.focusNode) return undefined;
    const at = (node: Node, offset: number) => {
      const block = wyst.selection.blockAt(node);
      if (!block) return [-1, -1];
      return [all().indexOf(block), block.textBehavior!.calculateOffset(node, offset, block.element)];
    };
    return { anchor: at(selection.anchorNode, selection.anchorOffset), focus: at(selection.focusNode, selection.focusOffset) };
  },
  /** Puts the DOM selection at [block index, offset] ends, as a click or drag would. */
  select: (anchor: [number, number], focus: [number, number] = anchor) => {
    const blocks = all();
    const from = blocks[anchor[0]]!.getDOMPoint(anchor[1])!;
    const to = blocks[focus[0]]!.getDOMPoint(focus[1])!;
    document.getSelection()!.setBaseAndExtent(from.node, from.offset, to.node, to.offset);
  },
  undo: () => wyst.undo(),
};

Object.assign(window, { wyst, wystTest, wystReady: true });
