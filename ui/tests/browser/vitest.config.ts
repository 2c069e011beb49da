import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

// The real-browser suites: Debian's Chromium driven by playwright-core, pages from a Vite server.
export default defineConfig({
  root: resolve(import.meta.dirname, "../.."),
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts", "tests/**/*.browser.test.ts"],
    globalSetup: ["tests/browser/server.ts"],
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // A page answering within a second alone may take several on a loaded machine.
    expect: { poll: { timeout: 10_000 } },
    maxWorkers: 3,
  },
});
