// What an input method writes into a text block's DOM while composing: recorded at the start,
// put back at the end when the composition left the text as it was.

export interface CompositionSnapshot {
  readonly text: string;
  readonly children: Map<Node, Node[]>;
  readonly data: Map<CharacterData, string>;
}

function isNestedOrControl(element: Element): boolean {
  return element.hasAttribute("data-block-id") || element.hasAttribute("data-wyst-ui");
}

/** The child lists and text data under the element, leaving out nested blocks and engine controls. */
export function takeCompositionSnapshot(element: Element, text: string): CompositionSnapshot {
  const snapshot: CompositionSnapshot = { text, children: new Map(), data: new Map() };
  const visit = (node: Node) => {
    snapshot.children.set(node, [...node.childNodes]);
    for (const child of node.childNodes) {
      if (child.nodeType === 3) snapshot.data.set(child as CharacterData, (child as CharacterData).data);
      else if (child.nodeType === 1 && !isNestedOrControl(child as Element)) visit(child);
    }
  };
  visit(element);
  return snapshot;
}

/** Puts back every recorded child list and text that differs. */
export function restoreCompositionSnapshot(snapshot: CompositionSnapshot): void {
  for (const [node, children] of snapshot.children) {
    const current = [...node.childNodes];
    if (current.length !== children.length || current.some((child, i) => child !== children[i])) {
      (node as Element).replaceChildren(...children);
    }
  }
  for (const [node, data] of snapshot.data) if (node.data !== data) node.data = data;
}
