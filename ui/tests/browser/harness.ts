// What a browser test needs: a fresh Chromium, the app's page from the page server, and a
// stand-in back end answering the page's command calls.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page, type Request } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";

export const CHROMIUM = "/usr/bin/chromium";
export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** One Chromium with its own fresh profile for the test file; closed and removed after it. */
export function useBrowser(): () => BrowserContext {
  let context: BrowserContext | undefined;
  let profile = "";
  beforeAll(async () => {
    profile = await mkdtemp(join(tmpdir(), "tansel-chromium-"));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: { width: 1280, height: 800 },
    });
  });
  afterAll(async () => {
    await context?.close();
    await rm(profile, { recursive: true, force: true });
  });
  return () => {
    if (!context) throw new Error("the browser is not started");
    return context;
  };
}

/** The page server's address of a path of ui/ (for instance "index.html"). */
export const pageUrl = (path = ""): string => new URL(path, inject("pageServer")).href;

export type CommandCall = { command: string; headers: Record<string, string>; body: Buffer | null; json(): unknown };
export type CommandAnswer = { status?: number; json?: unknown; bytes?: Uint8Array; text?: string };
export type CommandHandler = (call: CommandCall) => CommandAnswer | Promise<CommandAnswer>;

/**
 * Answers the page's `POST /ipc/<command>` calls from a table; a command missing from the table
 * answers 404 "no command <name>", as an unknown command would. Returns the calls received.
 */
export async function fakeBackend(page: Page, handlers: Record<string, CommandHandler>): Promise<CommandCall[]> {
  const calls: CommandCall[] = [];
  await page.route("**/ipc/**", async (route) => {
    const request: Request = route.request();
    const command = new URL(request.url()).pathname.replace(/^\/ipc\//, "");
    const body = request.postDataBuffer();
    const call: CommandCall = {
      command,
      headers: request.headers(),
      body,
      json: () => JSON.parse(body?.toString("utf8") ?? "null"),
    };
    calls.push(call);
    const handler = handlers[command];
    const answer = handler ? await handler(call) : { status: 404, text: `no command ${command}` };
    await route.fulfill({
      status: answer.status ?? 200,
      body: answer.bytes ? Buffer.from(answer.bytes) : (answer.text ?? JSON.stringify(answer.json ?? null)),
    });
  });
  return calls;
}

export type AppPageOptions = {
  /** A page module under ui/ (e.g. "tests/browser/pages/slow-start.ts") run in place of src/main.ts. */
  main?: string;
  /** Rewrites index.html before the page gets it. */
  html?: (html: string) => string;
  /** Pretends the page runs inside the window shell. */
  inShell?: boolean;
  backend?: Record<string, CommandHandler>;
  /** The page address's query string, without "?". */
  query?: string;
  /** Runs before the page is loaded, e.g. to add routes or install a clock. */
  prepare?: (page: Page) => Promise<void>;
};

/** Opens the application's page (index.html with its start-up guard) in a new tab. */
export async function openApp(context: BrowserContext, options: AppPageOptions = {}): Promise<Page> {
  const page = await context.newPage();
  await fakeBackend(page, options.backend ?? {});
  if (options.inShell) await page.addInitScript(() => Object.assign(window, { __tanselShell: {} }));
  const { main, html } = options;
  const at = (path: string) => (url: URL) => url.pathname === new URL(pageUrl(path)).pathname;
  if (main) {
    await page.route(at("src/main.ts"), async (route) =>
      route.fulfill({ response: await route.fetch({ url: pageUrl(main) }) }),
    );
  }
  if (html) {
    await page.route(at("index.html"), async (route) => {
      const response = await route.fetch();
      route.fulfill({ response, body: html(await response.text()) });
    });
  }
  await options.prepare?.(page);
  await page.goto(pageUrl(`index.html${options.query ? `?${options.query}` : ""}`));
  return page;
}

/** Resolves once the application is mounted. */
export const mounted = (page: Page, timeout = 10_000) =>
  page.waitForFunction(() => (window as { __tanselMounted?: boolean }).__tanselMounted === true, null, { timeout });

/** The engine's own test page on a document of the given shape, with its editor focused. */
export async function openWystPage(context: BrowserContext, shape: unknown): Promise<Page> {
  const page = await openApp(context, {
    main: "tests/browser/pages/wyst.ts",
    query: `shape=${encodeURIComponent(JSON.stringify(shape))}`,
  });
  await page.waitForFunction(() => (window as { wystReady?: boolean }).wystReady === true);
  await page.locator("[data-wyst-root]").focus();
  return page;
}
