import { afterEach, describe, expect, it, vi } from "vitest";
import { McpStore, type McpRequest } from "../../../src/app/assistant/store.svelte";
import { RootStore } from "../../../src/app/root.svelte";
import type { Backend, LibraryEntry, McpConnectionInfo } from "../../../src/backend/backend";
import { destroyBooks } from "./books";
import { fixtureBook } from "../../export/books";

afterEach(() => {
  localStorage.clear();
  destroyBooks();
  vi.restoreAllMocks();
});

const info = (token: string): McpConnectionInfo => ({
  url: "http://127.0.0.1:47210/mcp",
  port: 47210,
  token,
  command: ["/bin/tansel", "--mcp"],
});

/** The commands the store sends, recorded in order; each answer can be held back or failed. */
function fakeBackend(overrides: Partial<Backend> = {}) {
  const sent: string[] = [];
  const answers: { id: number; result: unknown }[] = [];
  const handlers: Record<string, (payload: unknown) => void> = {};
  const backend = {
    mcpStart: async () => (sent.push("start"), info("t1")),
    mcpStop: async () => void sent.push("stop"),
    mcpRegenerateToken: async () => (sent.push("token"), info("t2")),
    mcpRespond: async (id: number, result: unknown) => void answers.push({ id, result }),
    onMcpRequest: (handler: (payload: unknown) => void) => ((handlers.request = handler), () => {}),
    onMcpClient: (handler: (payload: unknown) => void) => ((handlers.client = handler), () => {}),
    ...overrides,
  } as unknown as Backend;
  return { backend, sent, answers, handlers };
}

const entry = (id: string, fields: Partial<LibraryEntry> = {}): LibraryEntry => ({
  id,
  path: `/books/${id}.tansel`,
  manifest: { format: 1, id, title: `Book ${id}`, words: 7, updatedAt: "2025-05-01T10:00:00.000Z" },
  missing: false,
  tooNew: false,
  ...fields,
});

async function started(stored: Record<string, string> = {}, overrides: Partial<Backend> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const app = new RootStore();
  app.features.start();
  const fake = fakeBackend(overrides);
  const store = new McpStore(app, fake.backend);
  await store.start();
  return { app, store, ...fake };
}

const SETTINGS = "tansel.mcp.settings";
const LOG = "tansel.mcp.log";

describe("the stored settings and log", () => {
  it("start off with outline only, no books, an empty log, and write nothing", async () => {
    const { store, sent } = await started();
    expect([store.enabled, store.rights, store.books, store.log, store.info]).toEqual([
      false,
      { outline: true, text: false, search: false, stats: false },
      [],
      [],
      null,
    ]);
    expect(sent).toEqual([]);
    expect([localStorage.getItem(SETTINGS), localStorage.getItem(LOG)]).toEqual([null, null]);
  });

  it.each([
    ["not JSON", "{", false, { outline: true, text: false, search: false, stats: false }, []],
    ["an array", "[1]", false, { outline: true, text: false, search: false, stats: false }, []],
    ["enabled as text", '{"enabled":"true"}', false, { outline: true, text: false, search: false, stats: false }, []],
    ["enabled as 1", '{"enabled":1}', false, { outline: true, text: false, search: false, stats: false }, []],
    [
      "one right damaged",
      '{"rights":{"outline":false,"text":"yes","search":true}}',
      false,
      { outline: false, text: false, search: true, stats: false },
      [],
    ],
    [
      "books with numbers",
      '{"books":["a",2,"b","a",null]}',
      false,
      { outline: true, text: false, search: false, stats: false },
      ["a", "b", "a"],
    ],
    [
      "on",
      '{"enabled":true,"rights":{"stats":true},"books":[]}',
      true,
      { outline: true, text: false, search: false, stats: true },
      [],
    ],
  ])("%s reads field by field", async (_, stored, enabled, rights, books) => {
    const { store } = await started({ [SETTINGS]: stored });
    expect([store.enabled, store.rights, store.books]).toEqual([enabled, rights, books]);
  });

  it("keeps the last 200 entries of a longer stored log, and the 201st entry drops the oldest", async () => {
    const stored = Array.from({ length: 205 }, (_, i) => ({
      at: "2025-01-01T00:00:00.000Z",
      client: "c",
      tool: "t",
      text: `line ${i}`,
    }));
    const { store } = await started({ [LOG]: JSON.stringify(stored) });
    expect([store.log.length, store.log[0]!.text]).toEqual([200, "line 5"]);
    expect(JSON.parse(localStorage.getItem(LOG)!)).toHaveLength(205);
    store.appendLog("Claude", "list_books", "line new");
    expect([store.log.length, store.log[0]!.text, store.log.at(-1)!.text]).toEqual([200, "line 6", "line new"]);
    const written = JSON.parse(localStorage.getItem(LOG)!);
    expect(written).toHaveLength(200);
    expect(Object.keys(written.at(-1))).toEqual(["at", "client", "tool", "text"]);
    expect(written.at(-1).at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    store.clearLog();
    expect([store.log, localStorage.getItem(LOG)]).toEqual([[], "[]"]);
  });

  it("stores each change of the grants and books in its order, and ignores an unknown right", async () => {
    const { store } = await started();
    store.setRight("propose", true);
    expect(localStorage.getItem(SETTINGS)).toBeNull();
    store.setRight("search", true);
    store.setBookVisible("b2", true);
    store.setBookVisible("b1", true);
    store.setBookVisible("b2", true);
    expect(localStorage.getItem(SETTINGS)).toBe(
      '{"enabled":false,"rights":{"outline":true,"text":false,"search":true,"stats":false},"books":["b2","b1"]}',
    );
    store.setBookVisible("b2", false);
    expect(store.books).toEqual(["b1"]);
  });
});

describe("turning the assistant on and off", () => {
  it("sends the commands one after the other, so quick clicks end as the writer chose", async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const { store, sent } = await started(
      {},
      {
        mcpStart: async () => {
          sent.push("start");
          await held;
          return info("t1");
        },
      },
    );
    const clicks = [store.setEnabled(true), store.setEnabled(false), store.setEnabled(true)];
    await Promise.resolve();
    expect(sent).toEqual(["start"]);
    release();
    await Promise.all(clicks);
    expect(sent).toEqual(["start", "stop", "start"]);
    expect([store.enabled, store.info?.token]).toEqual([true, "t1"]);
    expect(JSON.parse(localStorage.getItem(SETTINGS)!).enabled).toBe(true);
  });

  it("keeps the assistant on with no connection info and the failure's text when the start fails", async () => {
    const failing = { mcpStart: async () => Promise.reject(new Error("disk: Address already in use")) };
    await expect(started({ [SETTINGS]: '{"enabled":true}' }, failing)).rejects.toThrow("Address already in use");
    localStorage.clear();
    const { store } = await started({}, failing);
    await expect(store.setEnabled(true)).rejects.toThrow();
    expect([store.enabled, store.info, store.failure]).toEqual([true, null, "disk: Address already in use"]);
    await store.setEnabled(false);
    expect(store.failure).toBeNull();
  });

  it("forgets the client notice when turned off, and takes the new token", async () => {
    const { store, handlers } = await started();
    await store.setEnabled(true);
    handlers.client!({ client: "Claude" });
    expect(store.client?.name).toBe("Claude");
    handlers.client!({});
    expect(store.client?.name).toBe("unknown");
    await store.regenerateToken();
    expect(store.info?.token).toBe("t2");
    await store.setEnabled(false);
    expect([store.info, store.client]).toEqual([null, null]);
  });
});

describe("answering the requests", () => {
  const ask = async (store: McpStore, answers: { result: unknown }[], request: Omit<McpRequest, "id">) => {
    await store.handle({ id: answers.length + 1, ...request });
    return answers.at(-1)!.result as { content: { text: string }[]; isError?: true; tools?: { name: string }[] };
  };

  it("lists the granted tools only, answers an ungranted one as unknown, and logs each call", async () => {
    const { store, answers } = await started({ [SETTINGS]: '{"rights":{"outline":false}}' });
    expect((await ask(store, answers, { kind: "list", client: "Claude" })).tools!.map((tool) => tool.name)).toEqual([
      "list_books",
    ]);
    expect(store.log).toEqual([]);
    store.setRight("search", true);
    store.setRight("stats", true);
    const listed = (await ask(store, answers, { kind: "list" })).tools!;
    expect(listed.map((tool) => tool.name)).toEqual(["list_books", "search", "get_stats"]);
    expect(Object.keys(listed[0]!)).toEqual(["name", "description", "inputSchema"]);
    store.setRight("search", false);
    const refused = await ask(store, answers, { kind: "call", name: "search", client: "Claude" });
    expect(refused).toEqual({ content: [{ type: "text", text: "Unknown tool: search" }], isError: true });
    expect(await ask(store, answers, { kind: "other" })).toMatchObject({ content: [{ text: "Unknown tool: " }] });
    expect(store.log.map(({ client, tool, text }) => [client, tool, text])).toEqual([
      ["Claude", "search", "asked for an unknown tool (search)"],
      ["unknown", "", "asked for an unknown tool ()"],
    ]);
  });

  it("lists the visible books with the open book's live count, and refuses a book not visible", async () => {
    const { app, store, answers } = await started({ [SETTINGS]: '{"books":["b1","b2","b3","b4"]}' });
    app.library.books = [
      entry("b2"),
      entry("b1", { manifest: { format: 1, id: "b1", title: "One" } }),
      entry("b3", { missing: true }),
      entry("b4", { tooNew: true }),
      entry("b5"),
    ];
    const listed = await ask(store, answers, { kind: "call", name: "list_books", arguments: null });
    expect(JSON.parse(listed.content[0]!.text)).toEqual([
      { id: "b2", title: "Book b2", words: 7, lastSaved: "2025-05-01T10:00:00.000Z" },
      { id: "b1", title: "One", words: 0, lastSaved: null },
    ]);
    for (const args of [{}, { book: "b3" }, { book: 42 }, [], { book: "b5" }]) {
      expect(await ask(store, answers, { kind: "call", name: "get_outline", arguments: args })).toEqual({
        content: [{ type: "text", text: "No such book." }],
        isError: true,
      });
    }
    expect(await ask(store, answers, { kind: "call", name: "list_books", arguments: { x: 1 } })).toMatchObject({
      content: [{ text: 'Unknown argument "x".' }],
      isError: true,
    });
    expect(store.log.map((line) => line.text)).toEqual([
      "listed the visible books",
      ...Array.from({ length: 5 }, () => "asked for a book that is not available"),
      "asked for something that could not be done",
    ]);
  });

  it("reads a closed book from its file and journal for each call", async () => {
    const book = await fixtureBook("Closed", [{ place: "chapter", title: "One", body: ["Saved text."] }]);
    const snapshot = book.engine.doc.export({ mode: "snapshot" });
    book.engine.destroy();
    const reads: string[] = [];
    const { app, store, answers } = await started(
      { [SETTINGS]: '{"books":["c1"],"rights":{"text":true}}' },
      {
        readBook: async (id: string) => (reads.push(id), snapshot),
        // Opening keeps a backup copy: the assistant must never be the reason for one.
        openBook: async () => Promise.reject(new Error("the assistant opened the book")),
        journalRead: async () => [],
        bookEntryNames: async () => [],
      },
    );
    vi.spyOn(app.identity, "get").mockResolvedValue({ id: "me", mine: [], refused: [], names: {} });
    app.library.books = [entry("c1", { manifest: { format: 1, id: "c1", title: "Closed" } })];
    const outline = await ask(store, answers, { kind: "call", name: "get_outline", arguments: { book: "c1" } });
    const place = JSON.parse(outline.content[0]!.text).places[0];
    expect(place).toMatchObject({ type: "Chapter", title: "One", words: 2 });
    const read = await ask(store, answers, {
      kind: "call",
      name: "read_place",
      arguments: { book: "c1", place: place.id },
    });
    expect(read.content[0]!.text).toBe(
      "### Chapter 1 · One\n\nSaved text.\n\n[Paragraphs 0 to 1 of 2. End of the place.]",
    );
    expect(reads).toEqual(["c1", "c1"]);
    expect(store.log.map((line) => line.text)).toEqual(["read the plan of « Closed »", "read « Chapter 1 · One »"]);
  });

  it("answers a failure that is no refusal with the generic text, and logs nothing", async () => {
    const { app, store, answers } = await started(
      { [SETTINGS]: '{"books":["c1"]}' },
      { readBook: async () => Promise.reject(new Error("archive: bad zip")), journalRead: async () => [] },
    );
    app.library.books = [entry("c1")];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await ask(store, answers, { kind: "call", name: "get_outline", arguments: { book: "c1" } })).toEqual({
      content: [{ type: "text", text: "Tansel could not answer this request." }],
      isError: true,
    });
    expect(error).toHaveBeenCalledWith("mcp:", expect.any(Error));
    expect(store.log).toEqual([]);
  });
});
