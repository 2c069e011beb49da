import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateRecord } from "../../../src/backend/records";
import { RootStore } from "../../../src/app/root.svelte";
import { UpdaterStore, type UpdatePlatform } from "../../../src/app/update/updater.svelte";

const OFFER: UpdateRecord = {
  version: "0.3.4",
  currentVersion: "0.3.3",
  body: JSON.stringify({ en: "# News\n- quicker\n- calmer\n- kinder\n- a fourth", fr: "- plus vif" }),
  date: "",
};

/** A window shell whose updater answers as told, noting every call. */
function fakeShell(overrides: Partial<UpdatePlatform> = {}) {
  const calls: string[] = [];
  const closeHandlers: Array<() => boolean> = [];
  const noted =
    <T>(name: string, value: () => Promise<T>) =>
    () => {
      calls.push(name);
      return value();
    };
  const platform: UpdatePlatform = {
    inShell: overrides.inShell ?? (() => true),
    version: noted("version", overrides.version ?? (async () => "0.3.3")),
    check: noted("check", overrides.check ?? (async () => OFFER)),
    download: noted("download", overrides.download ?? (async () => null)),
    install: noted("install", overrides.install ?? (async () => null)),
    restart: noted("restart", overrides.restart ?? (async () => null)),
    onCloseRequested: (handler) => closeHandlers.push(handler),
    destroyWindow: noted("destroy", overrides.destroyWindow ?? (async () => null)),
  };
  return { platform, calls, close: () => closeHandlers.map((handler) => handler()) };
}

type FakeBook = { id: string };

/** A root store whose library holds the given books and open book; flush runs `flush`. */
function appWith(
  shell: ReturnType<typeof fakeShell>,
  library: { open?: FakeBook | null; books?: string[]; flush?: () => Promise<void> } = {},
) {
  const app = new RootStore();
  const state = { open: library.open ?? null, opened: [] as string[] };
  Object.defineProperty(app.library, "open", { get: () => state.open, configurable: true });
  Object.assign(app.library, {
    books: (library.books ?? []).map((id) => ({
      id,
      path: "",
      manifest: { format: 1, id, title: id },
      missing: false,
      tooNew: false,
    })),
    flush: vi.fn(library.flush ?? (async () => shell.calls.push("flush"))),
    openBook: async (id: string) => {
      state.opened.push(id);
      state.open = { id };
    },
  });
  const updater = new UpdaterStore(app, shell.platform);
  app.updater = updater;
  return { app, updater, state };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the checks", () => {
  it("downloads a newer release at once and is then ready, with three lines of news in the language", async () => {
    const shell = fakeShell();
    const { updater } = appWith(shell);
    await expect(updater.check()).resolves.toEqual({ version: "0.3.4" });
    expect(shell.calls).toEqual(["check", "download"]);
    expect(updater.state).toBe("ready");
    expect(updater.ready).toBe(true);
    expect([updater.version, updater.currentVersion]).toEqual(["0.3.4", "0.3.3"]);
    expect(updater.news).toEqual(["quicker", "calmer", "kinder"]);
  });

  it("asks once while a check runs, and not at all once an update is under way", async () => {
    let finish: () => void = () => {};
    const shell = fakeShell({ download: () => new Promise<null>((resolve) => (finish = () => resolve(null))) });
    const { updater } = appWith(shell);
    const first = updater.check();
    const second = updater.check();
    await vi.waitFor(() => expect(updater.state).toBe("downloading"));
    await expect(updater.check()).resolves.toEqual({ version: "0.3.4" });
    finish();
    await Promise.all([first, second]);
    expect(shell.calls.filter((call) => call === "check")).toHaveLength(1);
  });

  it.each([
    ["no update", { check: async (): Promise<null> => null }, null],
    [
      "a refused package",
      { download: () => Promise.reject(new Error("update: the signature does not match")) },
      "failed",
    ],
    ["a failed check", { check: () => Promise.reject(new Error("update: answered 500")) }, "failed"],
  ] as const)("%s leaves the flow idle", async (_, overrides, outcome) => {
    const { updater } = appWith(fakeShell(overrides));
    const result = updater.check();
    if (outcome === "failed") await expect(result).rejects.toThrow();
    else await expect(result).resolves.toBeNull();
    expect(updater.state).toBe("idle");
    updater.toggleCard(true);
    expect(updater.cardOpen).toBe(false);
  });
});

describe("start", () => {
  it.each([
    ["the first start after an update", "0.3.3", "0.3.4", "0.3.4"],
    ["a start of the same version", "0.3.4", "0.3.4", ""],
    ["the first start ever", null, "0.3.4", ""],
  ])("%s (last %j, running %j) announces %j for 6 s", async (_, last, running, announced) => {
    vi.useFakeTimers();
    if (last) localStorage.setItem("tansel.update.lastVersion", last);
    const shell = fakeShell({ version: async () => running, check: async () => null });
    const { updater } = appWith(shell);
    await updater.start();
    expect(updater.upToDate).toBe(announced);
    expect(localStorage.getItem("tansel.update.lastVersion")).toBe(running);
    await vi.advanceTimersByTimeAsync(5999);
    expect(updater.upToDate).toBe(announced);
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.upToDate).toBe("");
  });

  it("reopens the book of an update's restart, once", async () => {
    localStorage.setItem("tansel.update.reopenBook", "b1");
    const { updater, state } = appWith(fakeShell({ check: async () => null }), { books: ["b0", "b1"] });
    await updater.start();
    expect(state.opened).toEqual(["b1"]);
    expect(localStorage.getItem("tansel.update.reopenBook")).toBeNull();
  });

  it("leaves a book opened from the command line open, and still removes the key", async () => {
    localStorage.setItem("tansel.update.reopenBook", "b1");
    const { updater, state } = appWith(fakeShell({ check: async () => null }), {
      books: ["b0", "b1"],
      open: { id: "b0" },
    });
    await updater.start();
    expect(state.opened).toEqual([]);
    expect(state.open?.id).toBe("b0");
    expect(localStorage.getItem("tansel.update.reopenBook")).toBeNull();
  });

  it("checks at start and every four hours, and only in the window shell", async () => {
    vi.useFakeTimers();
    const inside = fakeShell({ check: async () => null });
    await appWith(inside).updater.start();
    await vi.advanceTimersByTimeAsync(4 * 60 * 60 * 1000);
    expect(inside.calls.filter((call) => call === "check")).toHaveLength(2);
    const outside = fakeShell({ inShell: () => false });
    await appWith(outside).updater.start();
    await vi.advanceTimersByTimeAsync(4 * 60 * 60 * 1000);
    expect(outside.calls).toEqual(["version"]);
  });
});

describe("install and restart", () => {
  it("saves the open book, keeps it to reopen, installs and restarts", async () => {
    const shell = fakeShell();
    const { updater } = appWith(shell, { open: { id: "b1" } });
    await updater.check();
    await updater.installAndRestart();
    expect(shell.calls).toEqual(["check", "download", "flush", "install", "restart"]);
    expect(localStorage.getItem("tansel.update.reopenBook")).toBe("b1");
  });

  it.each([
    ["a book that cannot be saved", { flush: () => Promise.reject(new Error("disk full")) }, {}, ["check", "download"]],
    [
      "a failed installation",
      {},
      { install: () => Promise.reject(new Error("update: read-only")) },
      ["check", "download", "flush", "install"],
    ],
  ])("%s goes back to the card and leaves no reopen key", async (_, library, overrides, calls) => {
    const shell = fakeShell(overrides);
    const { updater } = appWith(shell, { open: { id: "b1" }, ...library });
    await updater.check();
    await updater.installAndRestart();
    expect(updater.state).toBe("ready");
    expect(shell.calls).toEqual(calls);
    expect(localStorage.getItem("tansel.update.reopenBook")).toBeNull();
  });
});

describe("the window's close", () => {
  async function startedWith(shell: ReturnType<typeof fakeShell>, library = {}) {
    const made = appWith(shell, { open: { id: "b1" }, ...library });
    await made.updater.start();
    await vi.waitFor(() => expect(shell.calls).toContain("check"));
    return made;
  }

  it("installs a ready update after saving the book, then destroys the window", async () => {
    const shell = fakeShell();
    const { updater } = await startedWith(shell);
    await vi.waitFor(() => expect(updater.ready).toBe(true));
    expect(shell.close()).toEqual([true]);
    await vi.waitFor(() => expect(shell.calls).toContain("destroy"));
    expect(shell.calls.slice(-3)).toEqual(["flush", "install", "destroy"]);
  });

  it("closes without installing when the book cannot be saved", async () => {
    const shell = fakeShell();
    const { updater } = await startedWith(shell, { flush: () => Promise.reject(new Error("disk full")) });
    await vi.waitFor(() => expect(updater.ready).toBe(true));
    shell.close();
    await vi.waitFor(() => expect(shell.calls).toContain("destroy"));
    expect(shell.calls).not.toContain("install");
  });

  it("does not hold the close while the update only downloads", async () => {
    const shell = fakeShell({ download: () => new Promise(() => {}) });
    const { updater } = await startedWith(shell);
    await vi.waitFor(() => expect(updater.state).toBe("downloading"));
    expect(shell.close()).toEqual([false]);
  });
});
