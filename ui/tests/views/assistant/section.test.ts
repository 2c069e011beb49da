import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { McpStore } from "../../../src/app/assistant/store.svelte";
import { RootStore } from "../../../src/app/root.svelte";
import type { Backend, LibraryEntry, McpConnectionInfo } from "../../../src/backend/backend";
import { setActiveI18n } from "../../../src/i18n/active";
import AssistantPage from "../../../src/views/settings/AssistantPage.svelte";

const TOKEN = "abcd" + "0".repeat(56) + "wxyz";
const info = (token = TOKEN): McpConnectionInfo => ({
  url: "http://127.0.0.1:47210/mcp",
  port: 47210,
  token,
  command: ["/opt/tansel/tansel", "--mcp"],
});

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
    value: {
      writeText: async (text: string) => (refuse ? Promise.reject(new Error("denied")) : void written.push(text)),
    },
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
async function shown(
  options: { stored?: object; books?: LibraryEntry[]; start?: Backend["mcpStart"]; locale?: string } = {},
) {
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
    expect([isOpen("reminder"), isOpen("explanation"), isOpen("turn-on"), isOpen("settings")]).toEqual([
      false,
      true,
      true,
      false,
    ]);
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
    expect([app.mcp.enabled, app.mcp.info, isOpen("explanation"), isOpen("turn-on"), isOpen("settings")]).toEqual([
      false,
      null,
      true,
      true,
      false,
    ]);
    await click("[data-switch=mcp]");
    expect([isOpen("explanation"), text("[data-action=review]")]).toEqual([false, "Review the explanation"]);
    expect(sent).toEqual(["start", "stop", "start"]);
    expect(JSON.parse(localStorage.getItem("tansel.mcp.settings")!).enabled).toBe(true);
  });

  it("counts only the ticked books that are there, with the plural of each language", async () => {
    const books = [
      entry("a", "Alpha"),
      entry("b", "Beta"),
      entry("gone", "Gone", { missing: true }),
      entry("new", "Newer", { tooNew: true }),
    ];
    const { app } = await shown({ stored: { enabled: true, books: ["gone"] }, books });
    expect(stateLine()).toBe("On · 0 books visible");
    // Missing and too new books are not offered, ticked or not.
    expect(
      [...document.querySelectorAll<HTMLElement>("[data-book]")].map((row) => [
        row.dataset.book,
        row.getAttribute("aria-label"),
      ]),
    ).toEqual([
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
    const rights = () =>
      [...document.querySelectorAll<HTMLElement>("[data-right]")].map((row) => [
        row.dataset.right,
        row.getAttribute("aria-checked"),
      ]);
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
    expect(JSON.parse(localStorage.getItem("tansel.mcp.settings")!).rights).toEqual({
      outline: false,
      text: true,
      search: false,
      stats: false,
    });
    expect(el("[data-right=text]").getAttribute("aria-label")).toBe("Read the text");
  });
});

describe("the connection block", () => {
  it("leaves the address empty and its three controls disabled while there is no connection info", async () => {
    await shown({ stored: { enabled: true }, start: () => Promise.reject(new Error("disk: port taken")) });
    expect([stateLine(), isOpen("settings"), text("[data-address]")]).toEqual(["On · 0 books visible", true, ""]);
    const controls = ["copy-config", "copy-address", "new-token"].map(
      (action) => el(`[data-action=${action}]`) as HTMLButtonElement,
    );
    expect(controls.map((control) => control.disabled)).toEqual([true, true, true]);
    await click("[data-action=copy-config]");
    expect(written).toEqual([]);
  });

  it("shows why the endpoint did not start, and its retry starts it without switching off", async () => {
    let attempts = 0;
    const start = async () => (++attempts === 1 ? Promise.reject(new Error("disk: port <b>taken</b>")) : info());
    const { app } = await shown({ stored: { enabled: true }, start });
    expect([text("[data-failure] span"), el("[data-failure]").querySelector("b")]).toEqual([
      "disk: port <b>taken</b>",
      null,
    ]);
    await click("[data-action=retry-start]");
    expect([attempts, app.mcp.enabled, app.mcp.failure, document.querySelector("[data-failure]")]).toEqual([
      2,
      true,
      null,
      null,
    ]);
    expect(text("[data-address]")).toBe("http://127.0.0.1:47210/mcp · token abcd…wxyz");
  });

  it("copies the two configurations, marking only the last control used for 1.5 s", async () => {
    await shown({ stored: { enabled: true } });
    vi.useFakeTimers();
    await click("[data-action=copy-config]");
    expect(written).toEqual([
      '{\n  "mcpServers": {\n    "tansel": {\n      "command": "/opt/tansel/tansel",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}',
    ]);
    expect([text("[data-action=copy-config]"), text("[data-action=copy-address]")]).toEqual([
      "Copied",
      "Copy the address and the token",
    ]);
    vi.advanceTimersByTime(1000);
    await click("[data-action=copy-address]");
    expect(JSON.parse(written[1]!)).toEqual({
      mcpServers: {
        tansel: { type: "http", url: "http://127.0.0.1:47210/mcp", headers: { Authorization: `Bearer ${TOKEN}` } },
      },
    });
    expect([text("[data-action=copy-config]"), text("[data-action=copy-address]")]).toEqual([
      "Copy the configuration",
      "Copied",
    ]);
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

describe("the journal", () => {
  const at = (date: Date) => date.toISOString();
  const PRESENT = new Date(2026, 11, 16, 15, 30);

  it("lists the entries newest first with their time, and Clear empties it at once", async () => {
    vi.useFakeTimers({ now: PRESENT, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    localStorage.setItem(
      "tansel.mcp.log",
      JSON.stringify([
        { at: at(new Date(2026, 11, 13, 9, 5)), client: "c", tool: "search", text: "searched « x »" },
        { at: at(new Date(2026, 11, 15, 23, 59)), client: "c", tool: "get_outline", text: "read the plan" },
        { at: at(new Date(2026, 11, 16, 14, 7)), client: "c", tool: "list_books", text: "listed the visible books" },
      ]),
    );
    const { app } = await shown({ stored: { enabled: true } });
    const lines = () => [...document.querySelectorAll("[data-log] li")].map((line) => line.textContent);
    expect(lines()).toEqual([
      expect.stringMatching(/^today 02:07\sPM · listed the visible books$/),
      expect.stringMatching(/^yesterday 11:59\sPM · read the plan$/),
      expect.stringMatching(/^Dec 13 09:05\sAM · searched « x »$/),
    ]);
    app.i18n.setLocale("fr");
    flushSync();
    expect(lines()).toEqual([
      "aujourd’hui 14:07 · listed the visible books",
      "hier 23:59 · read the plan",
      "13 déc. 09:05 · searched « x »",
    ]);
    await click("[data-action=clear-log]");
    expect([
      lines(),
      document.querySelector("[data-action=clear-log]"),
      localStorage.getItem("tansel.mcp.log"),
    ]).toEqual([["Aucune lecture pour l’instant"], null, "[]"]);
  });

  it("shows the connected client until the first refresh five minutes after it announced itself", async () => {
    vi.useFakeTimers({ now: PRESENT, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    const { announce } = await shown({ stored: { enabled: true } });
    expect(document.querySelector("[data-client]")).toBeNull();
    vi.advanceTimersByTime(10_000);
    announce("Claude");
    expect(text("[data-client]")).toBe("Claude is connected");
    // Announced 10 s into a 15 s refresh period: the refresh at 5 min 5 s still shows it.
    vi.advanceTimersByTime(295_000);
    flushSync();
    expect(document.querySelector("[data-client]")).not.toBeNull();
    vi.advanceTimersByTime(15_000);
    flushSync();
    expect(document.querySelector("[data-client]")).toBeNull();
    announce("LM Studio");
    expect(text("[data-client]")).toBe("LM Studio is connected");
  });

  it("shows client names and log lines holding markup as their text", async () => {
    const markup = '<img src="x" onerror="alert(1)">';
    localStorage.setItem(
      "tansel.mcp.log",
      JSON.stringify([
        { at: new Date().toISOString(), client: markup, tool: "search", text: `searched « ${markup} »` },
      ]),
    );
    const { announce } = await shown({ stored: { enabled: true } });
    announce(`<b>${markup}</b>`);
    expect(
      document.querySelectorAll(".assistant-log img, .assistant-log-head b, .assistant-log-head img"),
    ).toHaveLength(0);
    expect(text("[data-log] li").endsWith(`searched « ${markup} »`)).toBe(true);
    expect(text("[data-client]")).toBe(`<b>${markup}</b> is connected`);
  });

  it("shows no notice in a section opened more than five minutes after the announcement", async () => {
    vi.useFakeTimers({ now: PRESENT, toFake: ["Date", "setInterval", "clearInterval"] });
    const { app } = await shown({ stored: { enabled: true } });
    app.mcp.client = { name: "Claude", at: new Date(PRESENT.getTime() - 300_001).toISOString() };
    unmount(mounted!);
    mounted = mount(AssistantPage, { target: document.querySelector(".settings-page")!, props: { app } });
    flushSync();
    expect(document.querySelector("[data-client]")).toBeNull();
  });
});

describe("the explanation panel", () => {
  const nodes = () => [...document.querySelectorAll<HTMLElement>("[data-node]")].map((node) => node.dataset.node);

  it("starts at the big provider; the local voice swaps the outside node for the model node", async () => {
    const { app } = await shown();
    expect(el(".voice-card[aria-pressed=true]").dataset.voice).toBe("online");
    expect(nodes()).toEqual(["book", "tansel", "assistant", "outside"]);
    expect(text("[data-node=outside] .path-name")).toBe("The provider");
    expect(text("[data-legend]")).toMatch(/^What your assistant reads goes to its provider/);

    await click(".voice-card[data-voice=local]");
    expect(nodes()).toEqual(["book", "tansel", "assistant", "model"]);
    expect(document.querySelector(".path-arrow.far")).toBeNull();
    expect(text("[data-legend]")).toMatch(/^Everything stays on your computer/);

    await click(".voice-card[data-voice=server]");
    expect(text("[data-node=outside] .path-name")).toBe("The server");
    app.i18n.setLocale("fr");
    flushSync();
    expect([
      el(".voice-card[aria-pressed=true]").dataset.voice,
      text("[data-node=outside] .path-name"),
      text("[data-action=turn-on]"),
    ]).toEqual(["server", "Le serveur", "J’ai compris, allumer"]);
    expect([...document.querySelectorAll(".promises li")].map((line) => line.textContent)[0]).toBe(
      "Tansel n’envoie jamais rien lui-même.",
    );
  });

  it("keeps its voice while folded and opened again, and is shown anew at the big provider", async () => {
    const { app } = await shown();
    await click(".voice-card[data-voice=local]");
    await click("[data-switch=mcp]");
    await click("[data-action=review]");
    expect([isOpen("explanation"), el(".voice-card[aria-pressed=true]").dataset.voice, nodes().at(-1)]).toEqual([
      true,
      "local",
      "model",
    ]);
    unmount(mounted!);
    mounted = mount(AssistantPage, { target: document.querySelector(".settings-page")!, props: { app } });
    flushSync();
    expect(el(".voice-card[aria-pressed=true]").dataset.voice).toBe("online");
  });

  it("turns on at once, or after a smooth scroll to the top when the page was scrolled down", async () => {
    const { app, page } = await shown();
    const scrolls: ScrollToOptions[] = [];
    page.scrollTo = ((options: ScrollToOptions) => void scrolls.push(options)) as typeof page.scrollTo;
    page.scrollTop = 40;
    await click("[data-action=turn-on]");
    expect([app.mcp.enabled, scrolls]).toEqual([true, []]);

    await click("[data-switch=mcp]");
    vi.useFakeTimers();
    page.scrollTop = 41;
    await click("[data-action=turn-on]");
    expect([app.mcp.enabled, scrolls]).toEqual([false, [{ top: 0, behavior: "smooth" }]]);
    vi.advanceTimersByTime(379);
    expect(app.mcp.enabled).toBe(false);
    vi.advanceTimersByTime(1);
    expect(app.mcp.enabled).toBe(true);
  });
});
