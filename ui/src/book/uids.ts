// Stable block ids on a bare document: every live block gets a uid, and no two live blocks share one.
// Migration runs this without an editor; the editor keeps uids unique by itself afterwards.
import { LoroText, type LoroDoc, type LoroTreeNode, type TreeID } from "loro-crdt";

export const BLOCKS_TREE = "blocks";
const MAX_STEPS = 1_000_000;

function treeOrder(a: TreeID, b: TreeID): number {
  const [counterA, peerA] = a.split("@") as [string, string];
  const [counterB, peerB] = b.split("@") as [string, string];
  const peers = BigInt(peerA) - BigInt(peerB);
  if (peers !== 0n) return peers < 0n ? -1 : 1;
  return Number(counterA) - Number(counterB);
}

function uidOf(node: LoroTreeNode): string | undefined {
  const uid = node.data.get("uid");
  return typeof uid === "string" && uid !== "" ? uid : undefined;
}

/** Answers whether anything changed; the caller commits. */
export function repairUids(doc: LoroDoc): boolean {
  const tree = doc.getTree(BLOCKS_TREE);
  const nodes = new Map<TreeID, LoroTreeNode>();
  // Each node's uid is read once: a long book has thousands, each read a call into the CRDT.
  const uids = new Map<TreeID, string | undefined>();
  const carriers = new Map<string, Set<TreeID>>();
  const carry = (uid: string, id: TreeID) => {
    let ids = carriers.get(uid);
    if (!ids) carriers.set(uid, (ids = new Set()));
    ids.add(id);
  };
  const give = (id: TreeID, uid: string) => {
    nodes.get(id)!.data.set("uid", uid);
    uids.set(id, uid);
    carry(uid, id);
  };
  for (const node of tree.getNodes({ withDeleted: false })) {
    nodes.set(node.id, node);
    const uid = uidOf(node);
    uids.set(node.id, uid);
    if (uid) carry(uid, node.id);
  }
  let changed = false;
  const stack = [...nodes.keys()];
  for (let steps = 0; stack.length > 0 && steps < MAX_STEPS; steps += 1) {
    const id = stack.pop()!;
    let uid = uids.get(id);
    if (!uid) {
      uid = `u:${id}`;
      give(id, uid);
      changed = true;
    }
    const carrying = carriers.get(uid)!;
    if (carrying.size < 2) continue;
    const sharing = [...carrying].filter((each) => uids.get(each) === uid);
    if (sharing.length < 2) continue;
    sharing.sort(treeOrder);
    carriers.set(uid, new Set(sharing.slice(0, 1)));
    for (const other of sharing.slice(1)) {
      give(other, `u:${other}`);
      stack.push(other);
      changed = true;
    }
  }
  return changed;
}

/** The texts of all blocks, depth-first from the top-level blocks in order. */
export function blockTexts(doc: LoroDoc): string[] {
  const texts: string[] = [];
  const visit = (node: LoroTreeNode) => {
    const text = node.data.get("text");
    texts.push(text instanceof LoroText ? text.toString() : typeof text === "string" ? text : "");
    for (const child of node.children() ?? []) visit(child);
  };
  for (const root of doc.getTree(BLOCKS_TREE).roots()) visit(root);
  return texts;
}
