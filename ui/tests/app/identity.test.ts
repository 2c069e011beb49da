import { LoroDoc } from "loro-crdt";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { IdentityRecord } from "../../src/backend/records";
import { tagCommits } from "../../src/app/identity/authorTag";
import { LEGACY_NAMES_KEY, LEGACY_REFUSED_KEY } from "../../src/app/identity/legacyKeys";
import { type IdentityCalls, IdentityStore } from "../../src/app/identity/store";
import { RootStore } from "../../src/app/root.svelte";

const record = (id: string, extra: Partial<IdentityRecord> = {}): IdentityRecord => ({
  id,
  mine: [id],
  refused: [],
  names: {},
  ...extra,
});

/** A back end that logs every command and answers from a script of records. */
function fakeCalls(fail: (command: string, args: unknown[]) => boolean = () => false) {
  const sent: string[] = [];
  let reads = 0;
  const answer =
    (command: string) =>
    async (...args: unknown[]) => {
      sent.push([command, ...args.map((arg) => JSON.stringify(arg))].join(" "));
      if (fail(command, args)) throw new Error(`bad request: ${command}`);
      if (command === "identity_get") return record("own", { refused: [`read-${++reads}`] });
      return record("own", { refused: [command] });
    };
  const calls: IdentityCalls = {
    identity: answer("identity_get"),
    identityAddMine: answer("identity_add_mine"),
    identityRemoveMine: answer("identity_remove_mine"),
    identityRefuse: answer("identity_refuse"),
    identityUnrefuse: answer("identity_unrefuse"),
    identitySetName: answer("identity_set_name"),
  };
  return { calls, sent };
}

const storeWith = (calls: IdentityCalls) => new IdentityStore(new RootStore(), calls);

describe("IdentityStore", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("shares one read between concurrent callers and keeps it", async () => {
    const { calls, sent } = fakeCalls();
    const store = storeWith(calls);
    const [a, b] = await Promise.all([store.id(), store.id()]);
    expect([a, b]).toEqual(["own", "own"]);
    expect(await store.refused()).toEqual(["read-1"]);
    expect(sent).toEqual(["identity_get"]);
  });

  it("reads again after a failed read", async () => {
    let failing = true;
    const { calls, sent } = fakeCalls((command) => command === "identity_get" && failing);
    const store = storeWith(calls);
    await expect(store.get()).rejects.toThrow("identity_get");
    failing = false;
    expect(await store.id()).toBe("own");
    expect(sent).toEqual(["identity_get", "identity_get"]);
  });

  it("keeps the answer of a change without reading, and the last record after a failed change", async () => {
    const { calls, sent } = fakeCalls((command) => command === "identity_unrefuse");
    const store = storeWith(calls);
    await store.addMine("other");
    expect(await store.refused()).toEqual(["identity_add_mine"]);
    await expect(store.unrefuse("x")).rejects.toThrow("identity_unrefuse");
    expect(await store.refused()).toEqual(["identity_add_mine"]);
    await store.noteName("n", "Ann");
    expect(sent).toEqual(['identity_add_mine "other"', 'identity_unrefuse "x"', 'identity_set_name "n" "Ann"']);
  });

  it("moves the legacy keys once: refusals, then names, then a second read, and removes both", async () => {
    localStorage.setItem(LEGACY_REFUSED_KEY, JSON.stringify(["r1", 7, "r2"]));
    localStorage.setItem(LEGACY_NAMES_KEY, JSON.stringify({ b: "Bea", a: "Al" }));
    const { calls, sent } = fakeCalls();
    const store = storeWith(calls);
    expect(await store.refused()).toEqual(["read-2"]);
    expect(sent).toEqual([
      "identity_get",
      'identity_refuse "r1"',
      'identity_refuse "r2"',
      'identity_set_name "b" "Bea"',
      'identity_set_name "a" "Al"',
      "identity_get",
    ]);
    expect(localStorage.getItem(LEGACY_REFUSED_KEY)).toBeNull();
    expect(localStorage.getItem(LEGACY_NAMES_KEY)).toBeNull();
  });

  it("passes over the ids that no record can hold, and removes the keys after moving the others", async () => {
    const long = "a".repeat(65);
    localStorage.setItem(LEGACY_REFUSED_KEY, JSON.stringify(["bad id", "", long, "r-1"]));
    localStorage.setItem(LEGACY_NAMES_KEY, JSON.stringify({ "x/y": "Xi", [long]: "Lo", ok: "Ok" }));
    const { calls, sent } = fakeCalls();
    await storeWith(calls).get();
    expect(sent).toEqual(["identity_get", 'identity_refuse "r-1"', 'identity_set_name "ok" "Ok"', "identity_get"]);
    expect(localStorage.getItem(LEGACY_REFUSED_KEY)).toBeNull();
    expect(localStorage.getItem(LEGACY_NAMES_KEY)).toBeNull();
  });

  it.each([
    ["an empty names object, no refusals", null, "{}"],
    ["a names value that is a list", "not json", "[1]"],
    ["a refused value that is not a list", '{"a":1}', "null"],
  ])("moves nothing for %s and leaves the keys", async (_, refused, names) => {
    if (refused !== null) localStorage.setItem(LEGACY_REFUSED_KEY, refused);
    localStorage.setItem(LEGACY_NAMES_KEY, names);
    const { calls, sent } = fakeCalls();
    await storeWith(calls).get();
    expect(sent).toEqual(["identity_get"]);
    expect(localStorage.getItem(LEGACY_NAMES_KEY)).toBe(names);
  });

  it.each([
    ["a refused id the back end refuses", "identity_refuse"],
    ["a name that is not a text", "identity_set_name"],
  ])("keeps both keys when %s, and answers the first read", async (_, failing) => {
    localStorage.setItem(LEGACY_REFUSED_KEY, JSON.stringify(["r1"]));
    localStorage.setItem(LEGACY_NAMES_KEY, JSON.stringify({ n: 5 }));
    const console = vi.spyOn(globalThis.console, "error").mockImplementation(() => {});
    const { calls, sent } = fakeCalls((command) => command === failing);
    const store = storeWith(calls);
    expect(await store.refused()).toEqual(["read-1"]);
    expect(sent.at(-1)).toMatch(failing);
    expect(sent.filter((line) => line === "identity_get")).toHaveLength(1);
    expect(console).toHaveBeenCalledWith(
      "the refusals and names kept in web storage could not be moved to the identity file:",
      expect.any(Error),
    );
    expect(localStorage.getItem(LEGACY_REFUSED_KEY)).not.toBeNull();
    expect(localStorage.getItem(LEGACY_NAMES_KEY)).not.toBeNull();
  });
});

describe("tagCommits", () => {
  afterEach(() => vi.restoreAllMocks());

  const commitText = (doc: LoroDoc, text: string) => {
    doc.getText("t").insert(0, text);
    doc.commit();
  };
  // One message per inserted character: Loro may merge neighbouring commits of the same message.
  const messages = (doc: LoroDoc) =>
    [...doc.getAllChanges().values()]
      .flat()
      .flatMap((change) => Array<string | null>(change.length).fill(change.message ?? null));

  it("tags every commit once the id is known, and none after the stop", async () => {
    const doc = new LoroDoc();
    const stop = tagCommits(doc, Promise.resolve("own-9"));
    commitText(doc, "before");
    await Promise.resolve();
    commitText(doc, "a");
    commitText(doc, "b");
    stop();
    commitText(doc, "after");
    expect(messages(doc)).toEqual([...Array(6).fill(null), "author:own-9", "author:own-9", ...Array(5).fill(null)]);
  });

  it("never installs the hook for an opening released before the id arrives", async () => {
    const doc = new LoroDoc();
    let give: (id: string) => void = () => {};
    const stop = tagCommits(doc, new Promise((resolve) => (give = resolve)));
    stop();
    give("own");
    await Promise.resolve();
    commitText(doc, "x");
    expect(messages(doc)).toEqual([null]);
  });

  it("leaves the opening untagged when the id cannot be read", async () => {
    const console = vi.spyOn(globalThis.console, "error").mockImplementation(() => {});
    const doc = new LoroDoc();
    tagCommits(doc, Promise.reject(new Error("disk: nope")));
    await new Promise((resolve) => setTimeout(resolve, 0));
    commitText(doc, "x");
    expect(messages(doc)).toEqual([null]);
    expect(console).toHaveBeenCalledWith(
      "the author tag is off for this opening, the book is untagged:",
      expect.any(Error),
    );
  });
});
