// The front end's layers: which top-level folder may import which, and no cycle of value imports
// between files. Read from the sources as text, so the check sees exactly what the build bundles.
import path from "node:path";

/** Each layer with the layers it may import. A file of `src/` outside a folder is the top. */
export const ALLOWED: Readonly<Record<string, readonly string[]>> = {
  wyst: [],
  i18n: [],
  styles: [],
  backend: [],
  book: ["wyst", "i18n"],
  import: ["book", "wyst", "i18n", "backend"],
  export: ["book", "wyst", "i18n", "backend"],
  app: ["wyst", "book", "i18n", "import", "export", "backend"],
  views: ["app", "wyst", "book", "i18n", "import", "export", "backend", "styles"],
  top: ["app", "views", "wyst", "book", "i18n", "import", "export", "backend", "styles"],
};

/** Arrows allowed for `import type` only: the wire types the command table shares with its callers. */
export const TYPE_ONLY: Readonly<Record<string, readonly string[]>> = {
  // The export command carries the export's model as it is sent.
  backend: ["export"],
};

export interface Import {
  from: string;
  to: string;
  /** `import type` / `export type`: erased by the build, so never part of a load cycle. */
  typeOnly: boolean;
  /** `import("…")`: loaded later, so never part of a load cycle. */
  lazy: boolean;
}

const STATIC = /(?:^|\n)[ \t]*(?:import|export)[ \t]+(type[ \t]+)?(?:[^;"'`]*?[ \t\n]from[ \t]*)?["']([^"']+)["']/g;
const DYNAMIC = /\bimport\(\s*["']([^"']+)["']\s*\)/g;
const SCRIPT = /<script\b[^>]*>([\s\S]*?)<\/script>/g;

function code(file: string, source: string): string {
  if (!file.endsWith(".svelte")) return source;
  return [...source.matchAll(SCRIPT)].map((match) => match[1]).join("\n");
}

/** The relative imports of every file, resolved against the set of files (paths relative to `src`). */
export function readImports(files: ReadonlyMap<string, string>): Import[] {
  const resolve = (from: string, specifier: string): string | undefined => {
    const target = path.posix.normalize(path.posix.join(path.posix.dirname(from), specifier));
    const base = target.replace(/\.js$/, "");
    return [target, `${base}.ts`, `${base}.svelte`, `${base}/index.ts`].find((name) => files.has(name));
  };
  const imports: Import[] = [];
  for (const [file, source] of files) {
    const text = code(file, source);
    const add = (specifier: string, typeOnly: boolean, lazy: boolean) => {
      if (!specifier.startsWith(".")) return;
      const to = resolve(file, specifier);
      if (to) imports.push({ from: file, to, typeOnly, lazy });
    };
    for (const match of text.matchAll(STATIC)) add(match[2]!, Boolean(match[1]), false);
    for (const match of text.matchAll(DYNAMIC)) add(match[1]!, false, true);
  }
  return imports;
}

export const layerOf = (file: string): string => (file.includes("/") ? file.split("/")[0]! : "top");

/** Every import that crosses into a layer its own may not import. */
export function backArrows(imports: readonly Import[]): string[] {
  return imports
    .filter(({ from, to, typeOnly }) => {
      const [a, b] = [layerOf(from), layerOf(to)];
      if (a === b) return false;
      if ((ALLOWED[a] ?? []).includes(b)) return false;
      return !(typeOnly && (TYPE_ONLY[a] ?? []).includes(b));
    })
    .map(({ from, to, typeOnly }) => `${from} imports ${typeOnly ? "types of " : ""}${to}`);
}

/** The cycles of value imports between files (Tarjan's strongly connected components), each sorted. */
export function valueCycles(imports: readonly Import[]): string[][] {
  const next = new Map<string, string[]>();
  for (const { from, to, typeOnly, lazy } of imports) {
    if (typeOnly || lazy) continue;
    next.set(from, [...(next.get(from) ?? []), to]);
  }
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const cycles: string[][] = [];
  const visit = (file: string) => {
    index.set(file, index.size);
    low.set(file, index.get(file)!);
    stack.push(file);
    onStack.add(file);
    for (const to of next.get(file) ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(file, Math.min(low.get(file)!, low.get(to)!));
      } else if (onStack.has(to)) {
        low.set(file, Math.min(low.get(file)!, index.get(to)!));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const component: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      component.push(member);
    } while (member !== file);
    if (component.length > 1 || (next.get(file) ?? []).includes(file)) cycles.push(component.sort());
  };
  for (const file of next.keys()) if (!index.has(file)) visit(file);
  return cycles;
}
