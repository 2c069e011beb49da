// What the browser benchmarks share: the front end's pages served by Vite on loopback, and
// Debian's Chromium with a fresh profile.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { createServer } from "vite";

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
