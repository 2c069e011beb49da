// The open book's document as an outline, for the plan's browser tests: paragraphs as their
// text, places as ["type:title", children]; written in one commit, read back, commits counted.
import type { Page } from "playwright-core";

export type Outline = string | [string, Outline[]];

export function writeOutline(page: Page, outline: Outline[]): Promise<void> {
  return page.evaluate(async (json) => {
    type Block = { id: string };
    type Engine = {
      children: Block[];
      delete(block: Block): void;
      insertPending(type: string, props: object, parent?: string): Block;
      transact(change: () => unknown): Promise<void>;
    };
    const engine = (window as unknown as { __tanselTest: { app: { library: { open: { engine: Engine } } } } })
      .__tanselTest.app.library.open.engine;
    for (const block of [...engine.children]) engine.delete(block);
    const add = (item: Outline, parent?: string) => {
      if (typeof item === "string") return void engine.insertPending("paragraph", { text: item }, parent);
      const [regionType, title] = item[0].split(":");
      const place = engine.insertPending("region", { regionType, text: title }, parent);
      for (const child of item[1]) add(child, place.id);
    };
    for (const item of JSON.parse(json) as Outline[]) add(item);
    await engine.transact(() => undefined);
  }, JSON.stringify(outline));
}

export function outlineOf(page: Page): Promise<Outline[]> {
  return page.evaluate(() => {
    type Block = {
      type: string;
      regionType?: string;
      title?: string;
      children?: Block[];
      textBehavior?: { text: string };
    };
    const engine = (
      window as unknown as { __tanselTest: { app: { library: { open: { engine: { children: Block[] } } } } } }
    ).__tanselTest.app.library.open.engine;
    const shape = (blocks: Block[]): Outline[] =>
      blocks.map((block) =>
        block.type === "region"
          ? [`${block.regionType}:${block.title}`, shape(block.children ?? [])]
          : (block.textBehavior?.text ?? ""),
      );
    return shape(engine.children);
  });
}

/** Counts the book's undoable commits from now on; answers how to read the count. */
export async function countCommits(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    type Doc = { subscribe(listener: (batch: { by: string; origin?: string }) => void): void };
    const scope = window as unknown as {
      __tanselTest: { app: { library: { open: { engine: { doc: Doc } } } } };
      planCommits: number;
    };
    scope.planCommits = 0;
    scope.__tanselTest.app.library.open.engine.doc.subscribe((batch) => {
      if (batch.by === "local" && !(batch.origin ?? "").startsWith("wyst:silent")) scope.planCommits += 1;
    });
  });
  return () => page.evaluate(() => (window as unknown as { planCommits: number }).planCommits);
}
