// The real editor view mounted in the test document, on a document given as a compact shape.
import { flushSync, mount, unmount } from "svelte";
import type { EditorBlock, Extension, Wyst } from "../../src/wyst";
import { createWyst, type CreateWystOptions } from "../../src/wyst/presets";
import WystEditor from "../../src/wyst/view/WystEditor.svelte";
import { buildDocument, flatten, type Shape } from "./shapes";

export { flatten, type Shape } from "./shapes";
export type End = [block: number, offset: number];

export interface Mounted {
  wyst: Wyst;
  root: HTMLElement;
  blocks(): EditorBlock[];
  texts(): string[];
  /** Puts the DOM selection at [block index, offset] ends and lets the mirror follow. */
  select(anchor: End, focus?: End): void;
  caret(): { anchor: End; focus: End } | undefined;
  /** Sends a `beforeinput` of the type to the root, as the browser would. */
  input(inputType: string, data?: string): InputEvent;
  destroy(): void;
}

export async function mountEditor(
  shape: Shape,
  options: CreateWystOptions & { extensions?: Extension[] } = {},
): Promise<Mounted> {
  const wyst = createWyst({ stableIds: true, ...options });
  await buildDocument(wyst, shape);
  const { root, destroy } = mountView(wyst);
  const blocks = () => flatten(wyst.children);
  const mounted: Mounted = {
    wyst,
    root,
    blocks,
    texts: () => blocks().map((block) => block.textBehavior?.text ?? `<${block.type}>`),
    select(anchor, focus = anchor) {
      const list = blocks();
      const from = list[anchor[0]]!.getDOMPoint(anchor[1])!;
      const to = list[focus[0]]!.getDOMPoint(focus[1])!;
      document.getSelection()!.setBaseAndExtent(from.node, from.offset, to.node, to.offset);
      wyst.selection.sync();
    },
    caret() {
      const selection = document.getSelection();
      if (!selection?.anchorNode || !selection.focusNode) return undefined;
      const list = blocks();
      const at = (node: Node, offset: number): End => {
        const block = wyst.selection.blockAt(node)!;
        return [list.indexOf(block), block.textBehavior!.calculateOffset(node, offset)];
      };
      return {
        anchor: at(selection.anchorNode, selection.anchorOffset),
        focus: at(selection.focusNode, selection.focusOffset),
      };
    },
    input: (inputType, data) => dispatchInput(root, inputType, data),
    destroy,
  };
  return mounted;
}

/** The editor view mounted on the engine in a fresh element of the test document. */
export function mountView(wyst: Wyst): { root: HTMLElement; destroy(): void } {
  const host = document.createElement("div");
  document.body.append(host);
  const view = mount(WystEditor, { target: host, props: { engine: wyst } });
  flushSync();
  return {
    root: host.querySelector<HTMLElement>("[data-wyst-root]")!,
    destroy() {
      unmount(view);
      wyst.destroy();
      host.remove();
    },
  };
}

/** Sends a `beforeinput` of the type where the browser would: the focused text, else the root. */
export function dispatchInput(root: HTMLElement, inputType: string, data?: string): InputEvent {
  const event = new InputEvent("beforeinput", { inputType, data, bubbles: true, cancelable: true });
  const focus = document.getSelection()?.focusNode?.parentElement;
  (focus && root.contains(focus) ? focus : root).dispatchEvent(event);
  return event;
}

/** Lets commits settle, the view redraw and carets be placed. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  flushSync();
}
