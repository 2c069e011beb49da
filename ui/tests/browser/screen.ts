// The steps the screens' browser tests share: the app started on a stand-in library in a given
// language, a new book created and opened, and a book written with the shape of a real one.
import type { BrowserContext, Page } from "playwright-core";
import { FakeLibrary } from "./fakeLibrary";
import { mounted, openApp, type CommandHandler } from "./harness";

export type StartOptions = { locale?: string; inShell?: boolean; backend?: Record<string, CommandHandler> };

export async function startApp(
  context: BrowserContext,
  library: FakeLibrary,
  options: StartOptions = {},
): Promise<Page> {
  const page = await openApp(context, {
    backend: { ...library.handlers(), ...options.backend },
    inShell: options.inShell ?? false,
    prepare: async (p) => {
      await p.addInitScript(
        (tag) => Object.defineProperty(navigator, "languages", { get: () => [tag] }),
        options.locale ?? "en-US",
      );
    },
  });
  await mounted(page);
  return page;
}

/** Creates a book from the new-book zone (chosen with N) and opens it. */
export async function openNewBook(page: Page, title: string): Promise<void> {
  if ((await page.locator(".title-field").count()) === 0) await page.keyboard.press("n");
  await page.locator(".title-field").fill(title);
  await page.keyboard.press("Enter");
  await page.locator(".row.on .row-title", { hasText: title }).waitFor();
  await page.keyboard.press("Enter");
  // The opening ends by putting the caret back: the editor then has the focus.
  await page.waitForFunction(() => !!document.activeElement?.closest(".manuscript .wyst-editor"));
}

export type BookShape = {
  part: string;
  chapter: string;
  opening: string[];
  scenes: { title: string; paragraphs: string[] }[];
  nextPart: string;
};

/** Replaces the open book's text with a part holding a chapter (paragraphs, then scenes) and a second part. */
export async function writeStructuredBook(page: Page, shape: BookShape): Promise<void> {
  await page.evaluate(async (shape) => {
    type Block = { id: string };
    type Engine = {
      children: Block[];
      delete(block: Block): void;
      insertPending(type: string, props: object, parent?: string): Block;
      transact(change: () => unknown): Promise<void>;
    };
    const hook = (window as unknown as { __tanselTest: { app: { library: { open: { engine: Engine } } } } })
      .__tanselTest;
    const engine = hook.app.library.open.engine;
    for (const block of [...engine.children]) engine.delete(block);
    const part = engine.insertPending("region", { regionType: "part", text: shape.part });
    const chapter = engine.insertPending("region", { regionType: "chapter", text: shape.chapter }, part.id);
    for (const text of shape.opening) engine.insertPending("paragraph", { text }, chapter.id);
    for (const scene of shape.scenes) {
      const block = engine.insertPending("region", { regionType: "scene", text: scene.title }, chapter.id);
      for (const text of scene.paragraphs) engine.insertPending("paragraph", { text }, block.id);
    }
    engine.insertPending("region", { regionType: "part", text: shape.nextPart });
    await engine.transact(() => undefined);
  }, shape);
  await page
    .locator(".manuscript .wyst-region")
    .nth(2 + shape.scenes.length)
    .waitFor();
}

/** A chapter as a novelist writes it, for the screenshots. */
export const ENGLISH_BOOK: BookShape = {
  part: "The Coast",
  chapter: "The Salt Carriers",
  opening: [
    "The road ran white under the moon, and nobody walked it but the salt carriers.",
    "They came down from the hills at dusk, each with a sack on his back and a lamp he never lit, because the road shone enough for all of them.",
    "By midnight they reached the ford, where the river slowed and spread and the water was warm as milk.",
  ],
  scenes: [
    {
      title: "",
      paragraphs: [
        "Mara waited on the far bank with the ledger open on her knees.",
        "She counted the sacks twice, as her father had, and wrote nothing until the last man had crossed.",
      ],
    },
    { title: "The Ford at Dawn", paragraphs: ["When the light came, the river was only a river again."] },
  ],
  nextPart: "Inland",
};

export const FRENCH_BOOK: BookShape = {
  part: "La Côte",
  chapter: "Les Porteurs de sel",
  opening: [
    "La route filait blanche sous la lune, et seuls les porteurs de sel la suivaient.",
    "Ils descendaient des collines à la tombée du jour, chacun avec un sac sur le dos et une lampe qu’il n’allumait jamais, tant la route brillait pour tous.",
    "À minuit ils atteignaient le gué, là où la rivière ralentissait et s’étalait, tiède comme du lait.",
  ],
  scenes: [
    {
      title: "",
      paragraphs: [
        "Mara attendait sur l’autre rive, le registre ouvert sur les genoux.",
        "Elle comptait les sacs deux fois, comme son père, et n’écrivait rien avant que le dernier homme eût traversé.",
      ],
    },
    { title: "Le Gué à l’aube", paragraphs: ["Quand vint le jour, la rivière n’était plus qu’une rivière."] },
  ],
  nextPart: "Dans les terres",
};
