// Random local and exchanged edits on two engines: after every step each mirror must match its
// tree and every live node must carry a uid of its own.
import { describe, expect, it } from "vitest";
import type { LoroTreeNode } from "loro-crdt";
import { ContainerBlock, typeOfNode, type BlockId, type Wyst } from "../../src/wyst";
import { makeWyst } from "./fixtures";

/** A small deterministic generator (mulberry32), so that a failure can be replayed. */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The mirror's exact expectation: every node reachable through containers, with its place. */
function expectMirrorOf(wyst: Wyst): void {
  const expected = new Map<BlockId, { parent: BlockId | undefined; index: number; type: string }>();
  const visit = (nodes: LoroTreeNode[], parent: BlockId | undefined) => {
    nodes.forEach((node, index) => {
      const type = typeOfNode(node);
      expected.set(node.id, { parent, index, type });
      const Class = wyst.registry.get(type);
      if (Class && (Class === ContainerBlock || Class.prototype instanceof ContainerBlock)) {
        visit(node.children() ?? [], node.id);
      }
    });
  };
  visit(wyst.tree.roots(), undefined);
  expect([...wyst.blocks.keys()].sort()).toEqual([...expected.keys()].sort());
  for (const [id, place] of expected) {
    const block = wyst.blocks.get(id)!;
    expect({ id, parent: block.parent?.id, index: block.index, type: block.type }).toEqual({ id, ...place });
    const siblings = block.parent ? block.parent.children : wyst.children;
    expect(siblings[block.index]).toBe(block);
  }
  const typed = [...wyst.blocksByType.values()].flatMap((set) => [...set]);
  expect(typed.length).toBe(expected.size);
  for (const block of typed) expect(wyst.blocks.get(block.id)).toBe(block);
}

function liveIds(wyst: Wyst): BlockId[] {
  return wyst.tree.getNodes().map((node) => node.id);
}

function randomEdit(wyst: Wyst, next: () => number): void {
  const ids = liveIds(wyst);
  const pick = () => ids[Math.floor(next() * ids.length)];
  const kind = next();
  const types = ["paragraph", "list", "toggle", "mystery"];
  if (ids.length === 0 || kind < 0.35) {
    const parent = next() < 0.5 ? pick() : undefined;
    const node = wyst.tree.createNode(parent);
    node.data.set("type", types[Math.floor(next() * types.length)]!);
  } else if (kind < 0.6) {
    const target = pick()!;
    const parent = next() < 0.4 ? undefined : pick();
    try {
      wyst.tree.move(target, parent);
    } catch {
      // Moving a node under itself or its descendants is refused by the CRDT.
    }
  } else if (kind < 0.75) {
    wyst.tree.delete(pick()!);
  } else {
    wyst.tree.getNodeByID(pick()!)!.data.set("type", types[Math.floor(next() * types.length)]!);
  }
}

// Each case runs some hundred commits and imports; a loaded machine needs more than the default time.
describe("block mirror under random edits", { timeout: 60_000 }, () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])(
    "matches the tree on both computers, with undo and redo (seed %i)",
    async (seed) => {
      const next = random(seed);
      const a = makeWyst({ stableIds: true });
      const b = makeWyst({ stableIds: true });
      a.doc.setPeerId(1);
      b.doc.setPeerId(2);
      for (let step = 0; step < 60; step++) {
        const wyst = next() < 0.5 ? a : b;
        const choice = next();
        if (choice < 0.1) wyst.undo();
        else if (choice < 0.15) wyst.redo();
        else {
          for (let edits = Math.floor(next() * 3) + 1; edits > 0; edits--) randomEdit(wyst, next);
          await wyst.transact(() => undefined);
        }
        if (next() < 0.3) {
          const fromA = a.doc.export({ mode: "update", from: b.doc.oplogVersion() });
          const fromB = b.doc.export({ mode: "update", from: a.doc.oplogVersion() });
          a.importRemote(fromB);
          b.importRemote(fromA);
        }
        for (const engine of [a, b]) {
          expectMirrorOf(engine);
          const uids = engine.tree.getNodes().map((node) => node.data.get("uid"));
          expect(uids.every((uid) => typeof uid === "string" && uid !== "")).toBe(true);
          expect(new Set(uids).size).toBe(uids.length);
        }
      }
    },
  );

  it.each([11, 12, 13, 14])("leaves no registered leaf with children after local commits (seed %i)", async (seed) => {
    const next = random(seed);
    const wyst = makeWyst();
    for (let step = 0; step < 60; step++) {
      for (let edits = Math.floor(next() * 3) + 1; edits > 0; edits--) randomEdit(wyst, next);
      await wyst.transact(() => undefined);
      for (const node of wyst.tree.getNodes()) {
        const Class = wyst.registry.get(typeOfNode(node));
        const leaf = Class && Class !== ContainerBlock && !(Class.prototype instanceof ContainerBlock);
        if (leaf) expect([node.id, node.children()?.length ?? 0]).toEqual([node.id, 0]);
      }
      expectMirrorOf(wyst);
    }
  });
});
