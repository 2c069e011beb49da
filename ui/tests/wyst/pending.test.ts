import { describe, expect, it } from "vitest";
import { readPendingTreeChanges, type BlockId, type Wyst } from "../../src/wyst";
import { addParagraph, makeWyst } from "./fixtures";

describe("pending tree changes", () => {
  it.each<[string, (wyst: Wyst, ids: { a: BlockId; list: BlockId }) => void, object]>([
    [
      "a text edit",
      (wyst, { a }) => wyst.blocks.get(a)!.textBehavior!.container.insert(0, "x"),
      { treeOps: false, removals: false, parents: [], typed: [] },
    ],
    [
      "a child created",
      (wyst, { list }) => void wyst.tree.createNode(list),
      { treeOps: true, removals: false, parents: ["list"], typed: [] },
    ],
    [
      "a move",
      (wyst, { a, list }) => wyst.tree.move(a, list),
      { treeOps: true, removals: true, parents: ["list"], typed: [] },
    ],
    ["a deletion", (wyst, { a }) => wyst.tree.delete(a), { treeOps: true, removals: true, parents: [], typed: [] }],
    [
      "a retype",
      (wyst, { a }) => wyst.blocks.get(a)!.retype("list"),
      { treeOps: false, removals: false, parents: [], typed: ["a"] },
    ],
  ])("reads %s", async (_label, change, expected) => {
    const wyst = makeWyst();
    const a = addParagraph(wyst, "a");
    const list = wyst.insertPending("list");
    await wyst.transact(() => undefined);
    const names = new Map([
      [a.id, "a"],
      [list.id, "list"],
    ]);
    change(wyst, { a: a.id, list: list.id });
    const changes = readPendingTreeChanges(wyst.doc, wyst.tree.id);
    expect({
      treeOps: changes.treeOps,
      removals: changes.removals,
      parents: [...changes.parentsWithNewChildren].map((id) => names.get(id)),
      typed: [...changes.typed].map((id) => names.get(id)),
    }).toEqual(expected);
  });
});
