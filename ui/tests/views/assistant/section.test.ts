import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { McpStore } from "../../../src/app/assistant/store.svelte";
import { RootStore } from "../../../src/app/root.svelte";
import type { Backend, LibraryEntry, McpConnectionInfo } from "../../../src/backend/backend";
import { setActiveI18n } from "../../../src/i18n/active";
import AssistantPage from "../../../src/views/settings/AssistantPage.svelte";

const TOKEN = "abcd" + "0".repeat(56) + "wxyz";
const info = (token = TOKEN): McpConnectionInfo => ({ url: "http://127.0.0.1:47210/mcp", port: 47210, token, command: ["/opt/tansel/tansel", "--mcp"] });

const entry = (id: string, title: string, fields: Partial<LibraryEntry> = {}): LibraryEntry => ({
  id,
  path: `/books/${id}.tansel`,
  manifest: { format: 1, id, title },
  missing: false,
  tooNew: false,
  ...fields,
});

let mounted: ReturnType<typeof mount> | undefined;
let written: string[];
let refuse: boolean;

beforeEach(() => {
  written = [];
  refuse = false;
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => (refuse ? Promise.reject(new Error("denied")) : void written.push(text)) },
  });
});

afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = undefined;
  document.body.innerHTML = "";
  localStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The section over a root store whose assistant talks to a recording back end. */
async function shown(options: { stored?: object; books?: LibraryEntry[]; start?: Backend["mcpStart"]; locale?: string } = {}) {
  if (options.stored) localStorage.setItem("tansel.mcp.settings", JSON.stringify(options.stored));
  const app = new RootStore();
  setActiveI18n(app.i18n);
  app.i18n.setLocale(options.locale ?? "en");
  app.library.books = options.books ?? [];
  const sent: string[] = [];
  let token = 0;
  const backend = {
    mcpStart: options.start ?? (async () => (sent.push("start"), info())),
    mcpStop: async () => void sent.push("stop"),
    mcpRegenerateToken: async () => (sent.push("token"), info(`new${++token}` + "1".repeat(56) + "last")),
    mcpRespond: async () => {},
    onMcpRequest: () => () => {},
    onMcpClient: (handler: (payload: unknown) => void) => ((announce = handler), () => {}),
  } as unknown as Backend;
  let announce: (payload: unknown) => void = () => {};
  app.mcp = new McpStore(app, backend);
  // A start that fails leaves the assistant on without connection info, as it would at launch.
  await app.mcp.start().catch(() => {});
  const page = document.createElement("div");
  page.className = "settings-page";
  document.body.append(page);
  mounted = mount(AssistantPage, { target: page, props: { app } });
  flushSync();
  return { app, sent, page, announce: (name: string) => (announce({ client: name }), flushSync()) };
}

const el = (selector: string) => document.querySelector<HTMLElement>(selector)!;
const text = (selector: string) => el(selector).textContent!.trim();
const isOpen = (fold: string) => !el(`[data-fold=${fold}]`).hasAttribute("inert");
const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  flushSync();
};
const click = async (selector: string) => {
  el(selector).click();
  await settle();
};
const stateLine = () => text(`.assistant-state-${el(".assistant-state").dataset.on === "true" ? "on" : "off"}`);

describe("the assistant section", () => {
  it("turns on and off with the switch, folding the explanation and opening the settings", async () => {
    const { app, sent } = await shown();
    expect(stateLine()).toBe("Off · read what follows before turning it on");
    expect([isOpen("reminder"), isOpen("explanation"), isOpen("turn-on"), isOpen("settings")]).toEqual([false, true, true, false]);
    expect(el("[data-switch=mcp]").getAttribute("aria-label")).toBe("Turn the MCP server on");

    await click("[data-switch=mcp]");
    expect(sent).toEqual(["start"]);
    expect(el("[data-switch=mcp]").getAttribute("aria-checked")).toBe("true");
    expect(stateLine()).toBe("On · 0 books visible");
    expect([isOpen("reminder"), isOpen("explanation"), isOpen("settings")]).toEqual([true, false, true]);
    expect(text("[data-address]")).toBe("http://127.0.0.1:47210/mcp · token abcd…wxyz");

    // Reviewing shows the explanation again, without its turn-on button.
    expect(text("[data-action=review]")).toBe("Review the explanation");
    await click("[data-action=review]");
    expect(text("[data-action=review]")).toBe("Fold the explanation");
    expect([isOpen("explanation"), isOpen("turn-on")]).toEqual([true, false]);

    // Off and on again clears the review flag: the explanation folds.
    await click("[data-switch=mcp]");
    expect([app.mcp.enabled, app.mcp.info, isOpen("explanation"), isOpen("turn-on"), isOpen("settings")]).toEqual([false, null, true, true, false]);
    await click("[data-switch=mcp]");
    expect([isOpen("explanation"), text("[data-action=review]")]).toEqual([false, "Review the explanation"]);
    expect(sent).toEqual(["start", "stop", "start"]);
    expect(JSON.parse(localStorage.getItem("tansel.mcp.settings")!).enabled).toBe(true);
  });

  it("counts only the ticked books that are there, with the plural of each language", async () => {
    const books = [entry("a", "Alpha"), entry("b", "Beta"), entry("gone", "Gone", { missing: true }), entry("new", "Newer", { tooNew: true })];
    const { app } = await shown({ stored: { enabled: true, books: ["gone"] }, books });
    expect(stateLine()).toBe("On · 0 books visible");
    // Missing and too new books are not offered, ticked or not.
    expect([...document.querySelectorAll<HTMLElement>("[data-book]")].map((row) => [row.dataset.book, row.getAttribute("aria-label")])).toEqual([
      ["a", "Alpha"],
      ["b", "Beta"],
    ]);
    await click("[data-book=b]");
    expect(stateLine()).toBe("On · 1 book visible");
    expect(app.mcp.books).toEqual(["gone", "b"]);
    await click("[data-book=a]");
    expect(stateLine()).toBe("On · 2 books visible");
    app.i18n.setLocale("fr");
    flushSync();
    expect(stateLine()).toBe("Allumé · 2 livres visibles");
    await click("[data-book=a]");
    await click("[data-book=b]");
    expect(stateLine()).toBe("Allumé · 0 livre visible");
    expect(JSON.parse(localStorage.getItem("tansel.mcp.settings")!).books).toEqual(["gone"]);
  });

  it("grants rights one by one, and offers the proposals switch disabled and off", async () => {
    const { app } = await shown({ stored: { enabled: true } });
    const rights = () => [...document.querySelectorAll<HTMLElement>("[data-right]")].map((row) => [row.dataset.right, row.getAttribute("aria-checked")]);
    expect(rights()).toEqual([
      ["outline", "true"],
      ["text", "false"],
      ["search", "false"],
      ["stats", "false"],
      ["propose", "false"],
    ]);
    expect(el("[data-right=propose]").hasAttribute("disabled")).toBe(true);
    await click("[data-right=text]");
    await click("[data-right=outline]");
    await click("[data-right=propose]");
    expect(app.mcp.rights).toEqual({ outline: false, text: true, search: false, stats: false });
    expect(JSON.parse(localStorage.getItem("tansel.mcp.settings")!).rights).toEqual({ outline: false, text: true, search: false, stats: false });
    expect(el("[data-right=text]").getAttribute("aria-label")).toBe("Read the text");
  });
});

describe("the connection block", () => {
  it("leaves the address empty and its three controls disabled while there is no connection info", async () => {
    await shown({ stored: { enabled: true }, start: () => Promise.reject(new Error("disk: port taken")) });
    expect([stateLine(), isOpen("settings"), text("[data-address]")]).toEqual(["On · 0 books visible", true, ""]);
    const controls = ["copy-config", "copy-address", "new-token"].map((action) => el(`[data-action=${action}]`) as HTMLButtonElement);
    expect(controls.map((control) => control.disabled)).toEqual([true, true, true]);
    await click("[data-action=copy-config]");
    expect(written).toEqual([]);
  });

  it("copies the two configurations, marking only the last control used for 1.5 s", async () => {
    await shown({ stored: { enabled: true } });
    vi.useFakeTimers();
    await click("[data-action=copy-config]");
    expect(written).toEqual([
      '{\n  "mcpServers": {\n    "tansel": {\n      "command": "/opt/tansel/tansel",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}',
    ]);
    expect([text("[data-action=copy-config]"), text("[data-action=copy-address]")]).toEqual(["Copied", "Copy the address and the token"]);
    vi.advanceTimersByTime(1000);
    await click("[data-action=copy-address]");
    expect(JSON.parse(written[1]!)).toEqual({ mcpServers: { tansel: { type: "http", url: "http://127.0.0.1:47210/mcp", headers: { Authorization: `Bearer ${TOKEN}` } } } });
    expect([text("[data-action=copy-config]"), text("[data-action=copy-address]")]).toEqual(["Copy the configuration", "Copied"]);
    vi.advanceTimersByTime(1499);
    flushSync();
    expect(text("[data-action=copy-address]")).toBe("Copied");
    vi.advanceTimersByTime(1);
    flushSync();
    expect(text("[data-action=copy-address]")).toBe("Copy the address and the token");
  });

  it("changes nothing when the clipboard refuses, and says so on the console", async () => {
    await shown({ stored: { enabled: true } });
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    refuse = true;
    await click("[data-action=copy-config]");
    expect(text("[data-action=copy-config]")).toBe("Copy the configuration");
    expect(debug).toHaveBeenCalledWith("[settings] the clipboard refused:", expect.any(Error));
  });

  it("shows the new token at once, and the next copy carries it; French says jeton", async () => {
    const { sent } = await shown({ stored: { enabled: true }, locale: "fr" });
    expect(text("[data-address]")).toBe("http://127.0.0.1:47210/mcp · jeton abcd…wxyz");
    await click("[data-action=new-token]");
    expect(sent).toEqual(["start", "token"]);
    expect(text("[data-address]")).toBe("http://127.0.0.1:47210/mcp · jeton new1…last");
    await click("[data-action=copy-address]");
    expect(written[0]).toContain(`"Authorization": "Bearer new1${"1".repeat(56)}last"`);
    expect(text("[data-action=copy-address]")).toBe("Copié");
  });
});
