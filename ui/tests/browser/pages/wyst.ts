// Test page: the editor view mounted from the full preset on a document the query string
// describes, with small helpers the tests call through `window.wystTest`.

import { mount } from "svelte";
import { createWyst, type CreateWystOptions } from "../../../src/wyst/presets";
import WystEditor from "../../../src/wyst/view/WystEditor.svelte";
import { buildDocument, flatten, type Spec } from "../../wyst2/shapes";
import { placeExtension } from "./place";


const query = new URLSearchParams(location.search);
const count = Number(query.get("blocks") ?? "0");
const shape: Spec = query.has("shape")
  ? (JSON.parse(query.get("shape")!) as Spec)
  : Array.from({ length: count }, (_, i) => ["paragraph", `Paragraph ${i + 1}`] as Spec[number]);

// A page that imports this one may set more engine options first.
const more = (window as { wystPageOptions?: CreateWystOptions }).wystPageOptions ?? {};
const wyst = createWyst({ stableIds: true, ...more, extensions: [placeExtension, ...(more.extensions ?? [])] });
await buildDocument(wyst, shape);

const host = document.getElementById("app")!;
if (query.has("scroll")) host.setAttribute("style", `height:${query.get("scroll")}px;overflow:auto;font:16px/20px sans-serif`);
mount(WystEditor, { target: host, props: { engine: wyst, label: "Manuscript" } });

const all = () => flatten(wyst.children);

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
