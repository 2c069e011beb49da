import { describe, expect, it } from "vitest";
import type { LoroText } from "loro-crdt";
import type { Wyst } from "../../src/wyst";
import { addParagraph, makeWyst, outline } from "./fixtures";

function exchange(a: Wyst, b: Wyst): void {
  const fromA = a.doc.export({ mode: "update", from: b.doc.oplogVersion() });
  const fromB = b.doc.export({ mode: "update", from: a.doc.oplogVersion() });
  b.importRemote(fromA);
  a.importRemote(fromB);
}

function textOf(wyst: Wyst, index: number): LoroText {
  return wyst.children[index]!.textBehavior!.container;
}

describe("two documents edited apart", () => {
  it.each([false, true])(
    "converge to the same blocks once updates are exchanged both ways (stable ids %s)",
    async (stableIds) => {
      const a = makeWyst({ stableIds });
      a.doc.setPeerId(1);
      addParagraph(a, "shared start");
      const list = a.insertPending("list");
      addParagraph(a, "item", list.id);
      addParagraph(a, "shared end");
      await a.transact(() => undefined);
      const b = makeWyst({ stableIds, snapshot: a.doc.export({ mode: "snapshot" }) });
      b.doc.setPeerId(2);

      textOf(a, 0).insert(6, " A");
      addParagraph(a, "only A");
      a.delete(a.children[2]!);
      await a.transact(() => undefined);

      textOf(b, 0).insert(0, "B ");
      const moved = b.children[2]!;
      b.tree.move(moved.id, list.id, 0);
      addParagraph(b, "only B", list.id);
      b.insertPending("list-item", { text: "under a leaf" }, b.children[0]!.id);
      await b.transact(() => undefined);

      exchange(a, b);
      expect(outline(a.children)).toEqual(outline(b.children));
      expect(a.serialize("text")).toBe(b.serialize("text"));
      expect(a.doc.toJSON()).toEqual(b.doc.toJSON());
      expect(textOf(a, 0).toString()).toBe("B shared A start");
      const ids = (wyst: Wyst) => [...wyst.blocks.keys()].sort();
      expect(ids(a)).toEqual(ids(b));
      if (stableIds) {
        const uids = [...a.blocks.values()].map((block) => block.uid);
        expect(new Set(uids).size).toBe(uids.length);
      }
    },
  );
});
