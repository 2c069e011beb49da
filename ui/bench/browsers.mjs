// What the browser benchmarks share: the front end's pages served by Vite on loopback, and
// Debian's Chromium with a fresh profile, and WebKitGTK through its WebDriver.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer as createNetServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { build, createServer, preview } from "vite";

const ui = resolve(import.meta.dirname, "..");

/** Serves ui/ on a free loopback port; answers the base address and a close. */
export async function pageServer() {
  const server = await createServer({
    configFile: resolve(ui, "vite.config.ts"),
    root: ui,
    logLevel: "error",
    optimizeDeps: { noDiscovery: true, include: [] },
    server: { host: "127.0.0.1", port: 0, hmr: false, ws: false },
  });
  await server.listen();
  return { base: `http://127.0.0.1:${server.httpServer.address().port}`, close: () => server.close() };
}

/**
 * Builds the given pages (paths under ui/) as the program ships its front end, minified and
 * without the development checks, and serves them on a free loopback port; answers the base
 * address and a close that removes the build.
 */
export async function builtPageServer(pages, { middleware, minify = true } = {}) {
  const outDir = await mkdtemp(join(tmpdir(), "tansel-bench-build-"));
  const input = Object.fromEntries(pages.map((page) => [page.replace(/\W/g, "-"), resolve(ui, page)]));
  await build({
    configFile: resolve(ui, "vite.config.ts"),
    root: ui,
    base: "/",
    logLevel: "error",
    build: { outDir, emptyOutDir: true, minify, rollupOptions: { input } },
  });
  const server = await preview({
    configFile: false,
    root: ui,
    logLevel: "error",
    plugins: middleware
      ? [{ name: "bench-middleware", configurePreviewServer: (preview) => void preview.middlewares.use(middleware) }]
      : [],
    build: { outDir },
    preview: { host: "127.0.0.1", port: 0 },
  });
  return {
    base: server.resolvedUrls.local[0].replace(/\/$/, ""),
    async close() {
      await server.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/**
 * A stand-in back end for the application's page served by `builtPageServer`: a library of one
 * book, whose `book_create` body (the framed manifest and snapshot) is given, answering the
 * page's `POST /ipc/<command>` calls that the library and an open book make; saves are kept in
 * memory. Any other command answers 404, as an unknown one does.
 */
export function libraryStandIn(bookBody) {
  const length = bookBody.readUInt32LE(0);
  let manifest = JSON.parse(bookBody.subarray(4, 4 + length).toString("utf8"));
  let snapshot = bookBody.subarray(4 + length);
  const entry = () => ({
    id: manifest.id,
    path: `/library/${manifest.id}.tansel`,
    manifest,
    missing: false,
    tooNew: false,
  });
  const answers = {
    library_folder: () => "/library",
    library_list: () => [entry()],
    trash_list: () => [],
    import_pending_list: () => [],
    library_take_opened: () => [],
    app_version: () => "bench",
    book_open: () => snapshot,
    journal_read: () => new Uint8Array(4),
    journal_append: () => null,
    journal_trim: () => null,
    book_save: (body) => {
      const saved = body.readUInt32LE(0);
      manifest = JSON.parse(body.subarray(4, 4 + saved).toString("utf8"));
      snapshot = body.subarray(4 + saved);
      return entry();
    },
  };
  return (request, response, next) => {
    if (!request.url.startsWith("/ipc/")) return next();
    const command = request.url.slice("/ipc/".length).split("?")[0];
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const answer = answers[command];
      if (!answer) {
        response.statusCode = 404;
        return response.end(`no command ${command}`);
      }
      const value = answer(Buffer.concat(chunks));
      response.end(value instanceof Uint8Array ? value : JSON.stringify(value));
    });
  };
}

/** A headless Chromium context of the given viewport; its close removes the profile. */
export async function chromiumContext(viewport) {
  const profile = await mkdtemp(join(tmpdir(), "tansel-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport,
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const CHECKING_BROWSER = join(ui, "bench", "checking-browser.py");

/** A free loopback port. */
export const freePort = () =>
  new Promise((done) => {
    const probe = createNetServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });

/**
 * WebKitGTK, the web view's engine: MiniBrowser under WebKitWebDriver (needs a display), or with
 * `checking` a web view whose spell checker is on, as in the application's window. `open`
 * starts a session at a page; its `script` runs an async script whose first argument is the
 * callback that answers, its `call` sends any other command of the session.
 */
export async function webkitDriver({ checking = false } = {}) {
  const browser = checking
    ? { binary: CHECKING_BROWSER, args: ["--automation"] }
    : { binary: MINIBROWSER, args: ["--automation", "--geometry=1280x800"] };
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
  const url = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(url + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body && JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  for (let tries = 0; ; tries++) {
    try {
      await call("GET", "/status");
      break;
    } catch (error) {
      if (tries > 100) throw error;
      await new Promise((done) => setTimeout(done, 50));
    }
  }
  return {
    async open(page, scriptTimeout = 600_000) {
      const { sessionId } = await call("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            timeouts: { script: scriptTimeout },
            "webkitgtk:browserOptions": browser,
          },
        },
      });
      await call("POST", `/session/${sessionId}/window/rect`, { width: 1280, height: 800 }).catch(() => {});
      await call("POST", `/session/${sessionId}/url`, { url: page });
      return {
        call: (method, path, body) => call(method, `/session/${sessionId}${path}`, body),
        script: (source) => call("POST", `/session/${sessionId}/execute/async`, { script: source, args: [] }),
        close: () => call("DELETE", `/session/${sessionId}`).catch(() => {}),
      };
    },
    close: () => driver.kill(),
  };
}
