// The front end's benchmarks under bench/, run with the front end's own resolution (the CRDT
// engine's Node build, Svelte's client runtime): `npx vitest run --config vitest.bench.config.ts`.
// They take `it` as a global: bench/ has no packages of its own to import vitest from.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import ui from "./vite.config.ts";

const bench = fileURLToPath(new URL("../bench", import.meta.url));

export default defineConfig((env) => {
  const config = ui({ ...env, mode: "test" });
  return {
    ...config,
    server: { fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] } },
    test: {
      ...config.test,
      dir: bench,
      include: ["**/*.bench.test.ts"],
      exclude: [],
      globals: true,
      testTimeout: 600_000,
    },
  };
});
