import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { backend, type ExportModel, type Manifest } from "../../src/backend/backend";
import { events, subscribe } from "../../src/backend/events";
import { frameSave } from "../../src/backend/framing";
import { BackendError, onCloseRequested } from "../../src/backend/shell";
import { readFixture } from "../fixtures";
import { LoopbackBackend } from "./loopback";

const back = new LoopbackBackend();
const manifest: Manifest = { format: 1, id: "b", title: "B" };
const bytes = (...values: number[]) => new Uint8Array(values);
// Only its passage through the call matters here, not its content.
const model = { format: 1, title: "A" } as unknown as ExportModel;

beforeAll(async () => {
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(await back.start());
});
afterAll(() => back.stop());
afterEach(() => back.answers.clear());

describe("calls with named arguments", () => {
  it.each([
    ["libraryFolder", () => backend.libraryFolder(), "library_folder", {}],
    ["listBooks", () => backend.listBooks(), "library_list", {}],
    ["renameBook", () => backend.renameBook("x", "Neuf"), "book_rename", { id: "x", title: "Neuf" }],
    ["openBook", () => backend.openBook("x"), "book_open", { id: "x" }],
    ["readBook", () => backend.readBook("x"), "book_read", { id: "x" }],
    ["trashBook", () => backend.trashBook("x"), "book_trash", { id: "x" }],
    ["listTrash", () => backend.listTrash(), "trash_list", {}],
    ["restoreBook", () => backend.restoreBook("x"), "trash_restore", { id: "x" }],
    ["emptyTrash", () => backend.emptyTrash(), "trash_empty", {}],
    ["keepBeforeFormat", () => backend.keepBeforeFormat("x", 2), "book_keep_before_format", { id: "x", schema: 2 }],
    [
      "readBookEntry",
      () => backend.readBookEntry("x", "journals/a.loro"),
      "book_entry_read",
      { id: "x", name: "journals/a.loro" },
    ],
    ["journalTrim", () => backend.journalTrim("x", 4), "journal_trim", { id: "x", count: 4 }],
    ["identity", () => backend.identity(), "identity_get", {}],
    ["identityRefuse", () => backend.identityRefuse("ab"), "identity_refuse", { id: "ab" }],
    ["identitySetName", () => backend.identitySetName("ab", "Lou"), "identity_set_name", { id: "ab", name: "Lou" }],
    ["exportPageSvg", () => backend.exportPageSvg(7, 0), "export_page_svg", { id: 7, index: 0 }],
    ["exportFile without markdown", () => backend.exportFile(model, "pdf"), "export_file", { model, format: "pdf" }],
    [
      "exportFile with markdown",
      () => backend.exportFile(model, "md", "# A"),
      "export_file",
      { model, format: "md", markdown: "# A" },
    ],
    ["takeOpenedImports", () => backend.takeOpenedImports(), "import_take_opened", {}],
    ["importRead", () => backend.importRead("/m/Roman.docx"), "import_read", { path: "/m/Roman.docx" }],
    ["listPendingImports", () => backend.listPendingImports(), "import_pending_list", {}],
    ["dropPendingImport", () => backend.dropPendingImport("p"), "import_pending_drop", { id: "p" }],
    ["mcpStart", () => backend.mcpStart(), "mcp_start", {}],
    ["mcpInfo", () => backend.mcpInfo(), "mcp_info", {}],
    ["mcpRespond", () => backend.mcpRespond(3, { tools: [] }), "mcp_respond", { id: 3, result: { tools: [] } }],
  ])("%s", async (_, call, command, args) => {
    await call();
    expect(back.last().command).toBe(command);
    expect(back.last().headers["content-type"]).toBe("application/json");
    expect(back.lastJson()).toEqual(args);
  });

  it("sends the duplicate's time in UTC with milliseconds", async () => {
    vi.useFakeTimers({ now: new Date("2025-06-01T12:00:00Z"), toFake: ["Date"] });
    try {
      await backend.duplicateBook("x", "Copie");
    } finally {
      vi.useRealTimers();
    }
    expect(back.lastJson()).toEqual({ id: "x", title: "Copie", now: "2025-06-01T12:00:00.000Z" });
  });
});

describe("calls with a raw body", () => {
  it.each([
    ["no entries", undefined, "book_save", "manifest-message-empty-snapshot.bin"],
    ["an empty entries object", {}, "book_save", "manifest-message-empty-snapshot.bin"],
  ])("a save with %s goes to book_save as layout P", async (_, entries, command, golden) => {
    await backend.sendSave(frameSave(manifest, bytes(), entries));
    expect(back.last().command).toBe(command);
    expect(back.last().headers["content-type"]).toBe("application/octet-stream");
    expect(back.last().body).toEqual(readFixture(`framings/${golden}`));
  });

  it("a save with one entry goes to book_save_with_entries as layout F", async () => {
    await backend.sendSave(frameSave(manifest, bytes(), { "journals/e0.loro": bytes(5) }));
    expect(back.last().command).toBe("book_save_with_entries");
    expect(back.last().body.subarray(-5)).toEqual(bytes(1, 0, 0, 0, 5));
  });

  it("sends the bytes of a view, not its whole backing buffer", async () => {
    const backing = bytes(9, 9, 1, 2, 3, 9);
    await backend.journalAppend("b", backing.subarray(2, 5));
    expect(back.last().body).toEqual(bytes(1, 2, 3));
  });

  it.each([
    [
      "importReadBytes as layout L",
      () => backend.importReadBytes("Chapitre 1 — brouillon.docx", bytes(0x50, 0x4b, 0x03, 0x04, 0x00, 0xff)),
      "import_read_bytes",
      "name-message.bin",
    ],
    [
      "savePendingImport as layout R",
      () =>
        backend.savePendingImport(
          { id: "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d", title: "Roman", words: 2 },
          { format: "markdown", name: "roman.md", parts: [], text: "# Un\n\nÉté." },
          bytes(1, 2, 3),
        ),
      "import_pending_save",
      "pending-import.bin",
    ],
    [
      "exportNet as layout P",
      () => backend.exportNet(manifest, bytes()),
      "export_net",
      "manifest-message-empty-snapshot.bin",
    ],
    [
      "putBackPendingImport with the loaded bytes unchanged",
      () => backend.putBackPendingImport(readFixture("framings/pending-import.bin")),
      "import_pending_save",
      "pending-import.bin",
    ],
  ])("%s", async (_, call, command, golden) => {
    await call();
    expect(back.last().command).toBe(command);
    expect(back.last().headers["content-type"]).toBe("application/octet-stream");
    expect(back.last().body).toEqual(readFixture(`framings/${golden}`));
  });

  it("appends to the journal with the update unframed and the book in a header", async () => {
    await backend.journalAppend("3f2a", bytes(7, 8));
    expect(back.last().command).toBe("journal_append");
    expect(back.last().headers["book-id"]).toBe("3f2a");
    expect(back.last().body).toEqual(bytes(7, 8));
  });
});

describe("answers", () => {
  it("returns a raw answer as bytes", async () => {
    back.answers.set("book_open", { body: bytes(0, 255, 1) });
    expect(await backend.openBook("b")).toEqual(bytes(0, 255, 1));
  });

  it("decodes the journal's updates", async () => {
    back.answers.set("journal_read", { body: readFixture("framings/journal-entries.bin") });
    expect(await backend.journalRead("b")).toEqual([bytes(1, 2, 3), bytes(), bytes(255)]);
  });

  it("splits a loaded pending import and keeps its raw bytes for the undo of an abandon", async () => {
    const raw = readFixture("framings/pending-import.bin");
    back.answers.set("import_pending_load", { body: raw });
    const loaded = await backend.loadPendingImport("9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d");
    expect(back.lastJson()).toEqual({ id: "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d" });
    expect(loaded.meta).toEqual({ id: "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d", title: "Roman", words: 2 });
    expect(loaded.read).toMatchObject({ format: "markdown", text: "# Un\n\nÉté." });
    expect(loaded.loro).toEqual(bytes(1, 2, 3));
    expect(loaded.raw).toEqual(raw);
  });

  it("returns parsed JSON, and nothing for the calls that answer nothing", async () => {
    back.answers.set("library_list", { body: '[{"id":"b","path":"/b.tansel","missing":false}]' });
    expect(await backend.listBooks()).toEqual([{ id: "b", path: "/b.tansel", missing: false }]);
    expect(await backend.revealBook("b")).toBeUndefined();
  });

  it.each([
    ["an error of the back end", { "tansel-error-kind": "unknownBook" }, 500, "unknownBook"],
    ["a refusal of the shell", { "tansel-error-kind": "invalidArgs" }, 400, "invalidArgs"],
    ["a failure without a kind", {}, 404, "shell"],
    ["a kind this front end does not know", { "tansel-error-kind": "later" }, 500, "shell"],
  ])("rejects with the back end's error text and %s's kind", async (_, headers, status, kind) => {
    back.answers.set("book_rename", { status, body: "no book x in the library", headers });
    const failure = backend.renameBook("x", "T");
    await expect(failure).rejects.toBeInstanceOf(BackendError);
    await expect(failure).rejects.toMatchObject({ message: "no book x in the library", status, kind });
  });
});

describe("events", () => {
  afterEach(() => {
    delete window.__tanselShell;
  });

  it("subscribes to nothing outside the window", () => {
    const handler = vi.fn();
    const off = subscribe(events.libraryChanged, handler);
    window.__tanselEvent?.(events.libraryChanged, {});
    expect(handler).not.toHaveBeenCalled();
    off();
  });

  it("delivers the payload alone, only for the event listened to", () => {
    window.__tanselShell = {};
    const handler = vi.fn();
    const off = backend.onMcpRequest(handler);
    window.__tanselEvent?.(events.mcpClient, { client: "x" });
    window.__tanselEvent?.(events.mcpRequest, { id: 1 });
    off();
    window.__tanselEvent?.(events.mcpRequest, { id: 2 });
    expect(handler.mock.calls).toEqual([[{ id: 1 }]]);
  });

  it("answers the shell that a close is held only when a listener holds it", () => {
    window.__tanselShell = {};
    let hold = false;
    const off = onCloseRequested(() => hold);
    expect(window.__tanselEvent?.("window://close-requested", null)).toBe(false);
    hold = true;
    expect(window.__tanselEvent?.("window://close-requested", null)).toBe(true);
    off();
    expect(window.__tanselEvent?.("window://close-requested", null)).toBe(false);
  });

  it("never calls a handler unsubscribed at once", () => {
    window.__tanselShell = {};
    const handler = vi.fn();
    backend.onLibraryChanged(handler)();
    window.__tanselEvent?.(events.libraryChanged, null);
    expect(handler).not.toHaveBeenCalled();
  });

  it("keeps delivering to the other handlers when one throws", () => {
    vi.useFakeTimers();
    try {
      window.__tanselShell = {};
      const second = vi.fn();
      const offs = [
        subscribe(events.libraryChanged, () => {
          throw new Error("listener broke");
        }),
        subscribe(events.libraryChanged, second),
      ];
      window.__tanselEvent?.(events.libraryChanged, 1);
      expect(second).toHaveBeenCalledWith(1);
      expect(() => vi.runAllTimers()).toThrow("listener broke");
      offs.forEach((off) => off());
    } finally {
      vi.useRealTimers();
    }
  });
});
