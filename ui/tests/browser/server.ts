// Global set-up of the browser suites: one Vite dev server on loopback for every test file.

import { resolve } from "node:path";
import type { TestProject } from "vitest/node";
import { createServer, type ViteDevServer } from "vite";

declare module "vitest" {
  export interface ProvidedContext {
    pageServer: string;
  }
}

let server: ViteDevServer | undefined;

export async function setup(project: TestProject): Promise<void> {
  server = await createServer({
    configFile: resolve(import.meta.dirname, "../../vite.config.ts"),
    root: resolve(import.meta.dirname, "../.."),
    logLevel: "warn",
    clearScreen: false,
    // No discovery of dependencies while a test runs: a late discovery reloads the page.
    optimizeDeps: { noDiscovery: true, include: [] },
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, ws: false },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("the page server has no port");
  project.provide("pageServer", `http://127.0.0.1:${address.port}/`);
}

export async function teardown(): Promise<void> {
  await server?.close();
}
