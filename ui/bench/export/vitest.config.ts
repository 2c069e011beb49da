// Runs the export benchmark through vitest, which compiles the engine's Svelte modules for the client.
import { defineConfig } from "vitest/config";
import config from "../../vite.config.ts";

const base = config({ mode: "test", command: "serve" });

export default defineConfig({
  ...base,
  test: {
    include: ["bench/export/*.measure.ts"],
    environment: "node",
    testTimeout: 600_000,
  },
});
