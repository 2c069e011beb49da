// Runs the open-and-save benchmark through vitest, which compiles the stores' Svelte modules.
import { defineConfig } from "vitest/config";
import config from "../../vite.config.ts";

const base = config({ mode: "test", command: "serve" });

export default defineConfig({
  ...base,
  test: {
    include: ["bench/savecycle/*.measure.ts"],
    environment: "happy-dom",
    testTimeout: 900_000,
  },
});
