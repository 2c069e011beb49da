import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { backArrows, readImports, valueCycles } from "./imports";

// The suites run from ui/.
const SRC = path.resolve("src");

function sources(): Map<string, string> {
  const files = new Map<string, string>();
  for (const entry of readdirSync(SRC, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.(ts|svelte)$/.test(entry.name)) continue;
    const full = path.join(entry.parentPath, entry.name);
    files.set(path.relative(SRC, full).split(path.sep).join("/"), readFileSync(full, "utf8"));
  }
  return files;
}

describe("the front end's layers", () => {
  const imports = readImports(sources());

  it("reads the imports of the tree", () => {
    expect(imports.length).toBeGreaterThan(500);
  });

  it("has no import against the layers' arrows", () => {
    expect(backArrows(imports)).toEqual([]);
  });

  it("has no cycle of value imports between files", () => {
    expect(valueCycles(imports)).toEqual([]);
  });
});

describe("the layer check itself", () => {
  const tree = (files: Record<string, string>) => readImports(new Map(Object.entries(files)));

  it.each([
    ["a value import", 'import { stamp } from "../book/meta";'],
    ["a type import", 'import type { Meta } from "../book/meta";'],
    ["a re-export", 'export { stamp } from "../book/meta";'],
    ["a lazy import", 'const meta = await import("../book/meta");'],
    ["an import in a component's script", '<script lang="ts">\n  import Meta from "../book/meta";\n</script>'],
  ])("finds a planted back-arrow: %s", (_, line) => {
    const file = line.startsWith("<script") ? "wyst/Planted.svelte" : "wyst/planted.ts";
    const imports = tree({ [file]: line, "book/meta.ts": "export const stamp = 1;" });
    expect(backArrows(imports)).toEqual([`${file} imports ${line.includes("type {") ? "types of " : ""}book/meta.ts`]);
  });

  it("allows the back end's wire types to name the export's model, and nothing more", () => {
    const files = { "export/model.ts": "export type ExportModel = {};", "export/build.ts": "export const build = 1;" };
    expect(
      backArrows(tree({ ...files, "backend/records.ts": 'export type { ExportModel } from "../export/model";' })),
    ).toEqual([]);
    expect(backArrows(tree({ ...files, "backend/records.ts": 'import { build } from "../export/build";' }))).toEqual([
      "backend/records.ts imports export/build.ts",
    ]);
  });

  it("finds a value cycle across files, and passes over type-only and lazy ones", () => {
    const cycle = tree({
      "book/a.ts": 'import { b } from "./b";\nexport const a = 1;',
      "book/b.ts": 'import { c } from "./c";\nexport const b = 1;',
      "book/c.ts": 'import { a } from "./a";\nexport const c = 1;',
    });
    expect(valueCycles(cycle)).toEqual([["book/a.ts", "book/b.ts", "book/c.ts"]]);
    const erased = tree({
      "book/a.ts": 'import type { B } from "./b";\nexport type A = 1;',
      "book/b.ts": 'import type { A } from "./a";\nexport type B = 1;',
      "book/c.ts": 'export const c = () => import("./d");',
      "book/d.ts": 'import { c } from "./c";',
    });
    expect(valueCycles(erased)).toEqual([]);
  });
});
