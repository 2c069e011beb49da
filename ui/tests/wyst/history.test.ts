import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBlock, resolvePoint, type Wyst } from "../../src/wyst";
import { addParagraph, caretOf, makeWyst, mount, peerOf, peerText, select, send, settle, textsOf } from "./fixtures";

let open: Wyst[] = [];
afterEach(() => {
  for (const wyst of open) wyst.destroy();
  open = [];
});

async function editor(texts: string[], options = {}) {
  const wyst = makeWyst(options);
  const blocks = texts.map((text) => addParagraph(wyst, text));
  await wyst.transact(() => undefined, { origin: "wyst:silent:setup" });
  mount(wyst);
  open.push(wyst);
  return { wyst, blocks };
}

const current = (wyst: Wyst, block: EditorBlock) => wyst.blocks.get(block.id)!;

/** Types characters one by one as the text blocks do: capture, edit, commit, caret after. */
async function type(wyst: Wyst, block: EditorBlock, offset: number, text: string) {
  for (const [i, char] of [...text].entries()) {
    select(wyst, [current(wyst, block), offset + i]);
    current(wyst, block).textBehavior!.container.insert(offset + i, char);
    await wyst.transact(() => undefined);
    wyst.selection.setCursor(current(wyst, block), offset + i + 1);
  }
}

/** Deletes the character before the caret. */
async function backspace(wyst: Wyst, block: EditorBlock, offset: number) {
  select(wyst, [current(wyst, block), offset]);
  current(wyst, block).textBehavior!.container.delete(offset - 1, 1);
  await wyst.transact(() => undefined);
  wyst.selection.setCursor(current(wyst, block), offset - 1);
}

/** Splits the block at the offset into a new paragraph after it, as Enter does. */
async function enter(wyst: Wyst, block: EditorBlock, offset: number): Promise<EditorBlock> {
  select(wyst, [current(wyst, block), offset]);
  const container = current(wyst, block).textBehavior!.container;
  const tail = container.toString().slice(offset);
  container.delete(offset, tail.length);
  const next = wyst.insertPending("paragraph", { text: tail }, undefined, current(wyst, block).index + 1);
  await wyst.transact(() => undefined);
  wyst.selection.setCursor(current(wyst, next), 0);
  return next;
}

async function undo(wyst: Wyst) {
  expect(wyst.undo()).toBe(true);
  await settle();
}

async function redo(wyst: Wyst) {
  expect(wyst.redo()).toBe(true);
  await settle();
}

describe("undo steps", () => {
  it("undoes three words typed within the merge interval as one step", async () => {
    const { wyst, blocks } = await editor([""]);
    await type(wyst, blocks[0]!, 0, "one two three");
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual([""]);
    expect(wyst.undoManager.canUndo()).toBe(false);
  });

  it("starts a new step when typing pauses longer than the merge interval", async () => {
    const { wyst, blocks } = await editor([""]);
    const now = vi.spyOn(Date, "now");
    let clock = Date.now();
    now.mockImplementation(() => clock);
    await type(wyst, blocks[0]!, 0, "one");
    clock += 1500;
    await type(wyst, blocks[0]!, 3, " two");
    now.mockRestore();
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["one"]);
  });

  it("splits the history at Enter: the typing before, the split, the typing after", async () => {
    const { wyst, blocks } = await editor([""]);
    await type(wyst, blocks[0]!, 0, "one two");
    const second = await enter(wyst, blocks[0]!, 7);
    await type(wyst, second, 0, "three");
    expect(textsOf(wyst.children)).toEqual(["one two", "three"]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["one two", ""]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["one two"]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual([""]);
  });

  it("undoes a paste on its own, and the typing right after it as another step", async () => {
    const { wyst, blocks } = await editor([""]);
    await type(wyst, blocks[0]!, 0, "abc");
    wyst.isolateUndoStep();
    blocks[0]!.textBehavior!.container.insert(3, " pasted");
    await wyst.transact(() => undefined);
    await type(wyst, blocks[0]!, 10, "xy");
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["abc pasted"]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["abc"]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual([""]);
  });

  it("makes several structural commits of one synchronous run one step", async () => {
    const { wyst } = await editor(["a"]);
    void wyst.insert("paragraph", { text: "b" });
    await wyst.insert("paragraph", { text: "c" });
    await settle();
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["a"]);
    expect(wyst.undoManager.canUndo()).toBe(false);
  });

  it("never undoes silent commits", async () => {
    const { wyst, blocks } = await editor(["a"]);
    await type(wyst, blocks[0]!, 1, "b");
    blocks[0]!.node.data.set("status", "uploaded");
    await wyst.transact(() => undefined, { origin: "wyst:silent:files" });
    await type(wyst, blocks[0]!, 2, "c");
    while (wyst.undoManager.canUndo()) await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["a"]);
    expect(blocks[0]!.node.data.get("status")).toBe("uploaded");
  });

  it("keeps the typed characters and their caret when the shortcut's transform is undone", async () => {
    const { wyst, blocks } = await editor(["#"]);
    select(wyst, [blocks[0]!, 1]);
    await wyst.shortcut(blocks[0]!, " ", (text) => {
      text.container.delete(0, 2);
      blocks[0]!.retype("list-item");
    });
    expect(wyst.children[0]!.type).toBe("list-item");
    await undo(wyst);
    expect(wyst.children[0]!.type).toBe("paragraph");
    expect(textsOf(wyst.children)).toEqual(["# "]);
    expect(caretOf(wyst)).toEqual({ anchor: ["# ", 2], focus: ["# ", 2] });
  });
});

describe("selection with undo and redo", () => {
  it("puts the caret back after the deleted character on undo and where it settled on redo", async () => {
    const { wyst, blocks } = await editor(["abc"]);
    await backspace(wyst, blocks[0]!, 3);
    select(wyst, [blocks[0]!, 0]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["abc"]);
    expect(caretOf(wyst)).toEqual({ anchor: ["abc", 3], focus: ["abc", 3] });
    select(wyst, [blocks[0]!, 0]);
    await redo(wyst);
    expect(caretOf(wyst)).toEqual({ anchor: ["ab", 2], focus: ["ab", 2] });
  });

  it("restores a range with its direction", async () => {
    const { wyst, blocks } = await editor(["first", "second"]);
    select(wyst, [blocks[1]!, 3], [blocks[0]!, 2]);
    blocks[0]!.textBehavior!.container.insert(0, "X");
    await wyst.transact(() => undefined);
    select(wyst, [blocks[1]!, 0]);
    await undo(wyst);
    expect(caretOf(wyst)).toEqual({ anchor: ["second", 3], focus: ["first", 2] });
    expect(wyst.lastCapturedSelection!.anchor.role).toBe("end");
  });

  it("follows the characters when another computer inserted text before the caret", async () => {
    const { wyst, blocks } = await editor(["abc"]);
    const peer = peerOf(wyst, 2);
    await backspace(wyst, blocks[0]!, 3);
    peerText(peer, blocks[0]!).insert(0, "XY");
    peer.commit();
    send(peer, wyst);
    await settle();
    expect(textsOf(wyst.children)).toEqual(["XYab"]);
    expect(caretOf(wyst)!.focus).toEqual(["XYab", 4]);
    await undo(wyst);
    expect(textsOf(wyst.children)).toEqual(["XYabc"]);
    expect(caretOf(wyst)!.focus).toEqual(["XYabc", 5]);
    await redo(wyst);
    expect(caretOf(wyst)!.focus).toEqual(["XYab", 4]);
  });

  it("lands on the nearest block along the path when the caret's block was removed", async () => {
    const { wyst, blocks } = await editor(["one", "two", "three"]);
    select(wyst, [blocks[1]!, 2]);
    const bookmark = wyst.lastCapturedSelection!;
    const peer = peerOf(wyst, 2);
    peer.getTree("blocks").delete(blocks[1]!.id);
    peer.commit();
    send(peer, wyst);
    await settle();
    expect(resolvePoint(wyst, bookmark.focus, true)).toBeUndefined();
    const loose = resolvePoint(wyst, bookmark.focus)!;
    expect([loose.block.textBehavior!.text, loose.offset]).toEqual(["three", 2]);
  });
});

describe("keeping the caret through imports", () => {
  it("keeps the caret after the same character when text arrives before it", async () => {
    const { wyst, blocks } = await editor(["abcd"]);
    select(wyst, [blocks[0]!, 2]);
    const peer = peerOf(wyst, 2);
    const text = peerText(peer, blocks[0]!);
    text.insert(0, "XX");
    text.insert(6, "!");
    peer.commit();
    send(peer, wyst);
    await settle();
    expect(caretOf(wyst)).toEqual({ anchor: ["XXabcd!", 4], focus: ["XXabcd!", 4] });
  });

  it("re-places the caret on its characters after a foreign change reported by the block", async () => {
    const { wyst, blocks } = await editor(["abcd"]);
    select(wyst, [blocks[0]!, 3]);
    const placements = wyst.selection.placements;
    const peer = peerOf(wyst, 2);
    peerText(peer, blocks[0]!).insert(1, "__");
    peer.commit();
    wyst.doc.import(peer.export({ mode: "update", from: wyst.doc.oplogVersion() }));
    wyst.noteTextChange(blocks[0]!);
    await settle();
    expect(caretOf(wyst)!.focus).toEqual(["a__bcd", 5]);
    expect(wyst.selection.placements).toBe(placements + 1);
  });
});
