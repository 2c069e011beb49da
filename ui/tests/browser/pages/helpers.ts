// The helpers every editor test page gives its tests through `window.wystTest`.
import type { EditorBlock, Wyst } from "../../../src/wyst";
import { flatten } from "../../wyst2/shapes";

type End = [number, number];

/**
 * The blocks' texts and types in document order, the DOM selection as [block index, offset]
 * ends (offsets measured in `rootOf`'s element, the text's own by default), and a selection
 * put at such ends as a click or a drag would.
 */
export function pageHelpers(wyst: Wyst, rootOf: (block: EditorBlock) => Element | undefined = () => undefined) {
  const all = () => flatten(wyst.children);
  return {
    texts: () => all().map((block) => block.textBehavior?.text ?? `<${block.type}>`),
    types: () => all().map((block) => block.type),
    caret: () => {
      const selection = document.getSelection();
      if (!selection?.anchorNode || !selection.focusNode) return undefined;
      const at = (node: Node, offset: number): End => {
        const block = wyst.selection.blockAt(node);
        return block
          ? [all().indexOf(block), block.textBehavior!.calculateOffset(node, offset, rootOf(block))]
          : [-1, -1];
      };
      return {
        anchor: at(selection.anchorNode, selection.anchorOffset),
        focus: at(selection.focusNode, selection.focusOffset),
      };
    },
    select: (anchor: End, focus: End = anchor) => {
      const blocks = all();
      const from = blocks[anchor[0]]!.getDOMPoint(anchor[1])!;
      const to = blocks[focus[0]]!.getDOMPoint(focus[1])!;
      document.getSelection()!.setBaseAndExtent(from.node, from.offset, to.node, to.offset);
    },
  };
}
