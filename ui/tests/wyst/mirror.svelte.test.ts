import { flushSync } from "svelte";
import { describe, expect, it, vi } from "vitest";
import { ContainerBlock, EditorBlock, extension, Wyst } from "../../src/wyst";
import {
  addParagraph,
  blockExtensions,
  List,
  makeWyst,
  mount,
  outline,
  Paragraph,
  peerOf,
  select,
  send,
  settle,
} from "./fixtures";

describe("block mirror", () => {
  it("loads the roots and nested children of a snapshot", () => {
    const source = makeWyst();
    const list = source.insertPending("list");
    addParagraph(source, "one", list.id);
    addParagraph(source, "two");
    void source.transact(() => undefined);
    const wyst = makeWyst({ snapshot: source.doc.export({ mode: "snapshot" }) });
    expect(outline(wyst.children)).toEqual([["list", ["one"]], "two"]);
    const [first, second] = wyst.children;
    expect(first).toBeInstanceOf(List);
    expect([first!.index, second!.index]).toEqual([0, 1]);
    expect((first as ContainerBlock).children[0]!.parent).toBe(first);
    expect(wyst.blocks.size).toBe(3);
    expect([...wyst.blocksByType.get("paragraph")!].length).toBe(2);
  });

  it("follows local creations, moves and deletions with parents and indices", async () => {
    const wyst = makeWyst();
    const a = addParagraph(wyst, "a");
    const b = addParagraph(wyst, "b");
    const list = wyst.insertPending("list");
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["a", "b", ["list", []]]);
    wyst.tree.move(a.id, list.id, 0);
    wyst.tree.move(b.id, list.id, 1);
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual([["list", ["a", "b"]]]);
    expect([a.parent, a.index, b.index]).toEqual([list, 0, 1]);
    expect(wyst.blocks.get(a.id)).toBe(a);
    wyst.delete(list);
    await wyst.transact(() => undefined);
    expect(wyst.children).toEqual([]);
    expect(wyst.blocks.size).toBe(0);
    expect(wyst.blocksByType.get("paragraph")?.size ?? 0).toBe(0);
  });

  it("drops a block deleted in the commit that created it", async () => {
    const wyst = makeWyst();
    const kept = addParagraph(wyst, "kept");
    await wyst.transact(() => undefined);
    const fleeting = addParagraph(wyst, "fleeting");
    wyst.delete(fleeting);
    await wyst.transact(() => undefined);
    expect([...wyst.blocks.values()]).toEqual([kept]);
  });

  it("follows imported changes of another computer", async () => {
    const wyst = makeWyst();
    const a = addParagraph(wyst, "a");
    await wyst.transact(() => undefined);
    const other = peerOf(wyst, 2);
    const tree = other.getTree("blocks");
    const list = tree.createNode(undefined, 0);
    list.data.set("type", "list");
    tree.move(a.id, list.id, 0);
    other.commit();
    send(other, wyst);
    expect(outline(wyst.children)).toEqual([["list", ["a"]]]);
    expect(wyst.blocks.get(a.id)).toBe(a);
    expect(a.parent).toBe(wyst.children[0]);
  });

  it("gives a block retyped by an import a new object of the new class", async () => {
    const wyst = makeWyst();
    const block = addParagraph(wyst, "x");
    await wyst.transact(() => undefined);
    const other = peerOf(wyst, 2);
    other.getTree("blocks").getNodeByID(block.id)!.data.set("type", "list");
    other.commit();
    send(other, wyst);
    const retyped = wyst.blocks.get(block.id)!;
    expect(retyped).not.toBe(block);
    expect(retyped).toBeInstanceOf(List);
    expect(wyst.blocksByType.get("paragraph")!.has(block)).toBe(false);
    expect(wyst.blocksByType.get("list")!.has(retyped)).toBe(true);
    expect(wyst.children).toEqual([retyped]);
  });

  it("leaves the children of a container retyped to a leaf by an import in the tree, unmirrored", async () => {
    const wyst = makeWyst();
    const list = wyst.insertPending("list");
    const kept = addParagraph(wyst, "kept", list.id);
    await wyst.transact(() => undefined);
    const other = peerOf(wyst, 2);
    other.getTree("blocks").getNodeByID(list.id)!.data.set("type", "paragraph");
    other.commit();
    send(other, wyst);
    // Imported changes are not flattened: the child stays under the leaf, unmirrored.
    expect(wyst.blocks.has(kept.id)).toBe(false);
    expect(wyst.blocksByType.get("paragraph")!.has(kept)).toBe(false);
    expect(
      wyst.tree
        .getNodeByID(list.id)!
        .children()!
        .map((node) => node.id),
    ).toEqual([kept.id]);
  });

  it("loads unregistered types as the base class, keeping their type", async () => {
    const wyst = makeWyst();
    const node = wyst.tree.createNode();
    node.data.set("type", "mystery");
    await wyst.transact(() => undefined);
    const block = wyst.children[0]!;
    expect(block.constructor).toBe(EditorBlock);
    expect(block.type).toBe("mystery");
    const bare = wyst.tree.createNode();
    await wyst.transact(() => undefined);
    expect(wyst.blocks.get(bare.id)!.type).toBe("block");
  });

  it("lets the user interface observe children, parents and indices", async () => {
    const wyst = makeWyst();
    const seen: string[][] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        seen.push(wyst.children.map((block) => `${block.index}`));
      });
    });
    flushSync();
    addParagraph(wyst, "a");
    await wyst.transact(() => undefined);
    flushSync();
    const b = addParagraph(wyst, "b");
    await wyst.transact(() => undefined);
    flushSync();
    wyst.tree.move(b.id, undefined, 0);
    await wyst.transact(() => undefined);
    flushSync();
    stop();
    expect(seen).toEqual([[], ["0"], ["0", "1"], ["0", "1"]]);
    expect(b.index).toBe(0);
  });
});

describe("leaf blocks never keep children", () => {
  it("moves a block created or moved under a paragraph to follow it on commit", async () => {
    const wyst = makeWyst();
    const host = addParagraph(wyst, "host");
    const after = addParagraph(wyst, "after");
    await wyst.transact(() => undefined);
    addParagraph(wyst, "c1", host.id);
    addParagraph(wyst, "c2", host.id);
    wyst.tree.move(after.id, host.id, 0);
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["host", "after", "c1", "c2"]);
    expect(host.node.children() ?? []).toEqual([]);
  });

  it("moves the children out when a container is retyped to a leaf locally", async () => {
    const wyst = makeWyst();
    const list = wyst.insertPending("list");
    addParagraph(wyst, "one", list.id);
    addParagraph(wyst, "two", list.id);
    await wyst.transact(() => undefined);
    list.retype("paragraph");
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["", "one", "two"]);
    expect(wyst.children[0]).toBeInstanceOf(Paragraph);
  });

  it("leaves children of unregistered types alone", async () => {
    const wyst = makeWyst();
    const node = wyst.tree.createNode();
    node.data.set("type", "unknown");
    node.createNode().data.set("type", "paragraph");
    await wyst.transact(() => undefined);
    expect(node.children()?.length).toBe(1);
  });
});

describe("required parents", () => {
  it("wraps a list item placed at root level into a new list at its place", async () => {
    const wyst = makeWyst();
    addParagraph(wyst, "before");
    const item = wyst.insertPending("list-item", { text: "item" });
    addParagraph(wyst, "after");
    const wrapper = wyst.wrapOrphan(item)!;
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["before", ["list", ["item"]], "after"]);
    expect(wrapper.node.data.get("listType")).toBe("bullet");
    expect(wyst.wrapOrphan(wyst.blocks.get(item.id)!)).toBeUndefined();
  });

  it("warns and changes nothing when the required type is not registered", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const wyst = new Wyst({ extensions: blockExtensions.filter((ext) => ext.name !== "list") });
    wyst.debugging = true;
    const item = wyst.insertPending("list-item", { text: "item" });
    expect(wyst.wrapOrphan(item)).toBeUndefined();
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["item"]);
    expect(warn).toHaveBeenCalledWith("[Wyst]", 'wrapOrphan: block type "list" is not registered');
    warn.mockRestore();
  });
});

/** A text block that counts one position per character plus one, as text blocks do. */
class Sized extends Paragraph {
  override get positions() {
    return this.textBehavior!.text.length + 1;
  }
}

describe("navigation and offsets", () => {
  /** p1, toggle(collapsed: t1), list(l1, l2), p2 */
  async function sample(collapsed = true) {
    const wyst = makeWyst();
    const p1 = addParagraph(wyst, "p1");
    const toggle = wyst.insertPending("toggle", { collapsed });
    const t1 = addParagraph(wyst, "t1", toggle.id);
    const list = wyst.insertPending("list");
    const l1 = addParagraph(wyst, "l1", list.id);
    const l2 = addParagraph(wyst, "l2", list.id);
    const p2 = addParagraph(wyst, "p2");
    await wyst.transact(() => undefined);
    const get = (block: EditorBlock) => wyst.blocks.get(block.id)!;
    return { wyst, p1, toggle: get(toggle), t1, list: get(list), l1, l2, p2 };
  }
  const isText = (block: EditorBlock) => block instanceof Paragraph;

  it("finds forward in document order, skipping hidden children", async () => {
    const { p1, l1, l2, p2, t1 } = await sample();
    expect(p1.findForward(isText)).toBe(l1);
    expect(l2.findForward(isText)).toBe(p2);
    expect(p2.findForward(isText)).toBeUndefined();
    const open = await sample(false);
    expect(open.p1.findForward(isText)!.id).toBe(open.t1.id);
    expect(t1).toBeDefined();
  });

  it("finds backward: earlier siblings' last descendants, then the parent itself", async () => {
    const { p1, list, l1, l2, p2 } = await sample();
    expect(p2.findBackward(isText)).toBe(l2);
    expect(l1.findBackward(() => true)).toBe(list);
    expect(l1.findBackward(isText)).toBe(p1);
    expect(p1.findBackward(() => true)).toBeUndefined();
  });

  it("resolves document offsets through the containers' positions", async () => {
    const wyst = makeWyst();
    const sized = new Wyst({ extensions: [...blockExtensions, extension("paragraph", { block: Sized })] });
    const list = sized.insertPending("list");
    const a = sized.insertPending("paragraph", { text: "ab" }, list.id);
    const b = sized.insertPending("paragraph", { text: "cde" });
    await sized.transact(() => undefined);
    const cases: [number, EditorBlock, number][] = [
      [0, a, 0],
      [2, a, 2],
      [3, b, 0],
      [6, b, 3],
      [99, b, 3],
    ];
    for (const [offset, block, inner] of cases) {
      const resolved = sized.resolveDocumentOffset(offset)!;
      expect([resolved.block.id, resolved.offset]).toEqual([block.id, inner]);
    }
    expect(wyst.resolveDocumentOffset(3)).toBeUndefined();
    expect((sized.blocks.get(list.id) as ContainerBlock).positions).toBe(3);
  });

  it("answers the last visible block, not entering hidden children", async () => {
    const { wyst, p2 } = await sample();
    expect(wyst.lastVisibleBlock).toBe(p2);
    wyst.delete(p2);
    await wyst.transact(() => undefined);
    expect(wyst.lastVisibleBlock!.textBehavior!.text).toBe("l2");
  });
});

describe("base block behaviour", () => {
  it("consumes a block that it absorbs, or moves it after itself with its children", async () => {
    const wyst = makeWyst();
    const list = wyst.insertPending("list");
    const inner = addParagraph(wyst, "inner", list.id);
    const target = addParagraph(wyst, "target");
    await wyst.transact(() => undefined);
    const listBlock = wyst.blocks.get(list.id)!;
    wyst.tree.move(target.id, undefined, 0);
    await wyst.transact(() => undefined);
    // A paragraph does not absorb a list: the list follows it, ahead of its own children moved there.
    target.consume(listBlock);
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["target", ["list", []], "inner"]);
    expect(inner.parent).toBeUndefined();
  });

  it("ascends to the parent's method first, then the owner's hooks, then the others", async () => {
    const calls: string[] = [];
    const wyst = new Wyst({
      extensions: [
        ...blockExtensions,
        extension("other", { hooks: { onSplit: () => (calls.push("other"), false) } }),
        extension("paragraph", { hooks: { onSplit: () => (calls.push("own"), "split") } }),
      ],
    });
    const block = addParagraph(wyst, "x");
    await wyst.transact(() => undefined);
    expect(block.ascend("onSplit", { offset: 1 })).toBe("split");
    expect(calls).toEqual(["own"]);
    expect(block.ascend("onNothing")).toBe(false);
  });

  it("serializes with a uid only when stable ids are on", async () => {
    for (const stableIds of [false, true]) {
      const wyst = makeWyst({ stableIds });
      const block = addParagraph(wyst, "x");
      await wyst.transact(() => undefined);
      const json = block.serialize("json") as Record<string, unknown>;
      expect("uid" in json).toBe(stableIds);
    }
  });

  it("writes the debug warnings of unimplemented operations only while debugging", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const wyst = makeWyst();
    const block = EditorBlock.create(wyst, "plain");
    block.insert(0, "x");
    expect(warn).not.toHaveBeenCalled();
    wyst.debugging = true;
    block.insert(0, "x");
    block.split();
    expect(block.absorbs(block)).toBe(false);
    expect(block.serialize("markdown")).toBeUndefined();
    expect(warn.mock.calls.map((call) => call[1])).toEqual([
      "Not implemented: insert text",
      "Not implemented: split block",
      "Not implemented: check if block",
      'No serializer found for format "markdown" on block type "plain"',
    ]);
    warn.mockRestore();
  });
});

describe("placeholders", () => {
  it.each([
    [false, { enabled: false, show: "focus" }],
    [undefined, { enabled: true, show: "focus" }],
    [{ show: "empty" }, { enabled: true, show: "empty" }],
    [{ show: "other" }, { enabled: true, show: "focus" }],
  ] as const)("normalises %j", (option, expected) => {
    expect(makeWyst({ placeholders: option }).placeholders).toMatchObject({ ...expected, text: {} });
  });

  it("shows the focus placeholder only in the empty block holding the collapsed caret", async () => {
    const wyst = makeWyst({ placeholders: { text: { heading: "H" } } });
    const empty = addParagraph(wyst, "");
    const full = addParagraph(wyst, "text");
    const other = addParagraph(wyst, "");
    await wyst.transact(() => undefined);
    mount(wyst);
    await settle();
    empty.element!.append(document.createTextNode(""));
    select(wyst, [full, 2]);
    expect([empty.placeholder, other.placeholder]).toEqual(["", ""]);
    const point = empty.element!.firstChild!;
    document.getSelection()!.setBaseAndExtent(point, 0, point, 0);
    wyst.selection.refresh();
    expect([empty.placeholder, full.placeholder, other.placeholder]).toEqual(["Start writing...", "", ""]);
    wyst.destroy();
  });

  it("takes the configured text of the type, even empty, or a function of the block", async () => {
    const wyst = makeWyst({ placeholders: { show: "empty", text: { "list-item": (block) => `item ${block.type}` } } });
    const paragraph = addParagraph(wyst, "");
    const list = wyst.insertPending("list");
    const item = wyst.insertPending("list-item", {}, list.id);
    await wyst.transact(() => undefined);
    expect([paragraph.placeholder, item.placeholder]).toEqual(["Start writing...", "item list-item"]);
    wyst.placeholders = { enabled: true, show: "empty", text: { paragraph: "" } };
    expect(paragraph.placeholder).toBe("");
  });
});
