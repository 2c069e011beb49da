import { describe, expect, it } from "vitest";
import { LoroDoc, type LoroTreeNode } from "loro-crdt";
import { compareTreeIds, repairTreeUids, swapUids, UID_ORIGIN, uidToKeep, Wyst, writeUid } from "../../src/wyst";
import { addParagraph, blockExtensions, makeWyst } from "./fixtures";

function docOf(peer: number): LoroDoc {
  const doc = new LoroDoc();
  doc.setPeerId(peer);
  return doc;
}

function node(doc: LoroDoc, uid?: string): LoroTreeNode {
  const created = doc.getTree("blocks").createNode();
  created.data.set("type", "paragraph");
  if (uid) created.data.set("uid", uid);
  return created;
}

function uids(wyst: Wyst): Record<string, string | undefined> {
  return Object.fromEntries(wyst.tree.getNodes().map((n) => [n.id, n.data.get("uid") as string | undefined]));
}

describe("stable ids", () => {
  it("orders tree ids by peer as a big integer, then by counter", () => {
    const ids = ["5@18446744073709551615", "9@2", "3@2", "0@10"];
    expect([...ids].sort(compareTreeIds)).toEqual(["3@2", "9@2", "0@10", "5@18446744073709551615"]);
  });

  it("gives every node a uid at start and every new node its own at once", async () => {
    const doc = docOf(1);
    const first = node(doc);
    doc.commit();
    const wyst = new Wyst({ extensions: blockExtensions, stableIds: true, snapshot: doc.export({ mode: "snapshot" }) });
    expect(uids(wyst)).toEqual({ [first.id]: `u:${first.id}` });
    const block = addParagraph(wyst, "new");
    expect(block.uid).toBe(`u:${block.id}`);
    await wyst.transact(() => undefined);
    expect(wyst.blockByUid(`u:${block.id}`)).toBe(block);
    expect(wyst.undoManager.canUndo()).toBe(true);
  });

  it("repairs a uid that two merged computers both carry: the smaller peer keeps it", async () => {
    const wyst = makeWyst({ stableIds: true });
    wyst.doc.setPeerId(7);
    const other = docOf(3);
    // Both computers pasted the same block, carrying the same uid.
    const mine = node(wyst.doc, "u:shared");
    await wyst.transact(() => undefined);
    const theirs = node(other, "u:shared");
    other.commit();
    wyst.importRemote(other.export({ mode: "update" }));
    expect(uids(wyst)).toEqual({ [theirs.id]: "u:shared", [mine.id]: `u:${mine.id}` });
    expect(wyst.blockByUid("u:shared")!.id).toBe(theirs.id);
  });

  it("keeps repairing until every uid is unique", () => {
    const doc = docOf(1);
    const a = node(doc, "u:x");
    const b = node(doc, "u:x");
    // b's own fallback uid is already taken by c.
    const c = node(doc);
    c.data.set("uid", `u:${b.id}`);
    doc.commit();
    const wyst = new Wyst({ extensions: blockExtensions, stableIds: true, snapshot: doc.export({ mode: "snapshot" }) });
    const values = Object.values(uids(wyst));
    expect(new Set(values).size).toBe(3);
    expect(uids(wyst)[a.id]).toBe("u:x");
  });

  it("takes over a document repaired before it, and repairs what changed since", () => {
    const doc = docOf(1);
    const kept = node(doc, "u:kept");
    const bare = node(doc);
    doc.commit();
    expect(repairTreeUids(doc).changed).toBe(true);
    doc.commit();
    // Repaired and unchanged: the editor finds every block by the uids the repair gave.
    expect(repairTreeUids(doc).changed).toBe(false);
    const shared = new Wyst({ extensions: blockExtensions, stableIds: true, doc });
    expect(shared.doc).toBe(doc);
    expect(shared.blockByUid("u:kept")!.id).toBe(kept.id);
    expect(shared.blockByUid(`u:${bare.id}`)!.id).toBe(bare.id);
    shared.destroy();

    // A change after the last repair (a copy carrying a uid already taken) is not passed over.
    const later = docOf(2);
    later.import(doc.export({ mode: "snapshot" }));
    expect(repairTreeUids(later).changed).toBe(false);
    const copy = node(later, "u:kept");
    later.commit();
    const wyst = new Wyst({ extensions: blockExtensions, stableIds: true, doc: later });
    expect(uids(wyst)[kept.id]).toBe("u:kept");
    expect(uids(wyst)[copy.id]).toBe(`u:${copy.id}`);
    expect(wyst.blockByUid(`u:${copy.id}`)!.id).toBe(copy.id);
  });

  it("commits a repair silently: the user's undo never takes it back", async () => {
    const wyst = makeWyst({ stableIds: true });
    const other = docOf(9);
    other.import(wyst.doc.export({ mode: "snapshot" }));
    const imported = other.getTree("blocks").createNode();
    imported.data.set("type", "paragraph");
    other.commit();
    const origins: (string | undefined)[] = [];
    wyst.doc.subscribe((batch) => origins.push(batch.origin));
    wyst.importRemote(other.export({ mode: "update" }));
    expect(origins).toContain(UID_ORIGIN);
    expect(wyst.undoManager.canUndo()).toBe(false);
    expect(uids(wyst)[imported.id]).toBe(`u:${imported.id}`);
  });

  it("writes no uid and finds no block with stable ids off", async () => {
    const wyst = makeWyst();
    const block = addParagraph(wyst, "x");
    await wyst.transact(() => undefined);
    expect(block.uid).toBeUndefined();
    writeUid(wyst, block, "u:given");
    expect(block.uid).toBeUndefined();
    expect(wyst.blockByUid(`u:${block.id}`)).toBeUndefined();
  });

  it("moves the uid with the text on splits and merges", async () => {
    const wyst = makeWyst({ stableIds: true });
    const empty = addParagraph(wyst, "");
    const full = addParagraph(wyst, "text");
    const other = addParagraph(wyst, "more");
    await wyst.transact(() => undefined);
    const [emptyUid, fullUid] = [empty.uid, full.uid];
    expect(uidToKeep(wyst, empty, full)).toBe(fullUid);
    expect(uidToKeep(wyst, other, full)).toBeUndefined();
    expect(uidToKeep(wyst, empty, empty)).toBeUndefined();
    swapUids(wyst, other, full);
    expect([other.uid, full.uid]).not.toContain(emptyUid);
    swapUids(wyst, empty, full);
    await wyst.transact(() => undefined);
    expect([empty.uid, full.uid]).toEqual([fullUid, emptyUid]);
    expect(wyst.blockByUid(fullUid!)).toBe(empty);
  });
});
