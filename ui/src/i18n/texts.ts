// `texts.<section>.<key>`: the current language's text, text function or list, resolved at
// every read so that a change of language shows at once.

import { activeI18n } from "./active";
import { catalogue, type Catalogue } from "./catalogue";

function walk(root: unknown, path: readonly PropertyKey[]): unknown {
  let value = root;
  for (const key of path) {
    if (value === null || typeof value !== "object") return undefined;
    value = (value as Record<PropertyKey, unknown>)[key];
  }
  return value;
}

function resolve(path: readonly PropertyKey[]): unknown {
  const locale = activeI18n()?.locale ?? "en";
  const value = walk(catalogue[locale], path);
  return value === undefined && locale !== "en" ? walk(catalogue.en, path) : value;
}

const isTree = (value: unknown): value is object => value !== null && typeof value === "object";

function accessor(path: readonly PropertyKey[], list: boolean): unknown {
  // A list keeps an array as its target so that Array.isArray and the array methods work.
  return new Proxy(list ? [] : {}, {
    get(_, key) {
      const here = resolve(path);
      if (Array.isArray(here) && (typeof key !== "string" || !/^\d+$/.test(key))) return Reflect.get(here, key);
      const value = resolve([...path, key]);
      return isTree(value) ? accessor([...path, key], Array.isArray(value)) : value;
    },
    has(_, key) {
      const here = resolve(path);
      return isTree(here) && key in here;
    },
    ownKeys() {
      const here = resolve(path);
      return isTree(here) ? Reflect.ownKeys(here) : list ? ["length"] : [];
    },
    getOwnPropertyDescriptor(target, key) {
      const here = resolve(path);
      const own = isTree(here) ? Reflect.getOwnPropertyDescriptor(here, key) : undefined;
      // An array's length cannot be reported as configurable.
      return own && { ...own, configurable: Reflect.getOwnPropertyDescriptor(target, key)?.configurable ?? true };
    },
  });
}

export const texts = accessor([], false) as Catalogue;
