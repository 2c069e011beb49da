// The pile of sheets drawn by the real WebGL of the browser, frame by frame through `advance`.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { PileHandle } from "../../src/views/library/pile/scene";
import { pageUrl, useBrowser } from "./harness";

const browser = useBrowser();

type Window_ = {
  pile: { createPileScene(canvas: HTMLCanvasElement, settings: object): PileHandle; canvas: HTMLCanvasElement };
  scene: PileHandle;
};

async function pilePage(options: { reducedMotion?: boolean } = {}): Promise<{ page: Page; errors: string[] }> {
  const page = await browser().newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  if (options.reducedMotion) await page.emulateMedia({ reducedMotion: "reduce" });
  await page.goto(pageUrl("tests/browser/pages/pile.html"));
  await page.waitForFunction(() => "pile" in window);
  return { page, errors };
}

const start = (page: Page, settings: object = {}) =>
  page.evaluate((settings) => {
    const w = window as unknown as Window_;
    w.scene = w.pile.createPileScene(w.pile.canvas, { placeholder: "Title of the book", capture: true, ...settings });
  }, settings);

/** The share of the canvas's pixels that something was drawn on, and of those near the middle. */
const coverage = (page: Page) =>
  page.evaluate(() => {
    const source = (window as unknown as Window_).pile.canvas;
    const copy = document.createElement("canvas");
    copy.width = source.width;
    copy.height = source.height;
    const drawing = copy.getContext("2d")!;
    drawing.drawImage(source, 0, 0);
    const { data, width, height } = drawing.getImageData(0, 0, copy.width, copy.height);
    let drawn = 0;
    let middle = 0;
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        if (data[4 * (y * width + x) + 3]! < 200) continue;
        drawn++;
        if (Math.abs(x - width / 2) < width / 8 && Math.abs(y - height / 2) < height / 8) middle++;
      }
    return { all: drawn / (width * height), middle: middle / ((width / 4) * (height / 4)) };
  });

const run = (page: Page, script: string) => page.evaluate(`(() => { const scene = window.scene; ${script} })()`);

describe("the pile's scene", () => {
  it("draws nothing before the first show, then the landed pile in the middle, thicker with more words", async () => {
    const { page, errors } = await pilePage();
    await start(page);
    await run(page, "scene.advance(1);");
    expect(await run(page, "return scene.frames();")).toBe(0);
    const sizes: number[] = [];
    for (const words of [0, 120_000]) {
      await run(page, `scene.show(${words}, "fall"); scene.advance(scene.duration() + 2);`);
      const drawn = await coverage(page);
      expect(drawn.middle).toBeGreaterThan(0.95);
      sizes.push(drawn.all);
    }
    // The ream stands taller than one sheet: its walls cover more of the picture.
    expect(sizes[1]!).toBeGreaterThan(sizes[0]! * 1.03);
    expect(await run(page, "return scene.frames();")).toBe(2);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("with reduced motion everything has landed after advance(0), and the pile sleeps", async () => {
    const { page } = await pilePage({ reducedMotion: true });
    await start(page);
    await run(page, 'scene.show(60000, "fall"); scene.advance(0);');
    expect((await coverage(page)).middle).toBeGreaterThan(0.95);
    expect(await run(page, "return scene.pace();")).toBe("asleep");
    await run(page, "scene.nudge(); scene.advance(0.5);");
    expect(await run(page, "return scene.pace();")).toBe("asleep");
    await page.close();
  });

  it("while sheets fall the picture is not yet the landed pile; after the duration it is", async () => {
    const { page } = await pilePage();
    await start(page);
    await run(page, 'scene.show(900, "fall"); scene.advance(0.05);');
    expect((await coverage(page)).middle).toBeLessThan(0.5);
    expect(await run(page, "return scene.pace();")).toBe("full");
    await run(page, "scene.advance(scene.duration());");
    expect((await coverage(page)).middle).toBeGreaterThan(0.95);
    await page.close();
  });

  it("hostile word counts draw an ordinary pile without an error", async () => {
    const { page, errors } = await pilePage();
    await start(page);
    for (const words of ["-600", '"abc"', "1e300", "NaN", "Infinity"]) {
      await run(page, `scene.show(${words}, "settle"); scene.advance(scene.duration() + 1);`);
      expect((await coverage(page)).middle).toBeGreaterThan(0.95);
    }
    expect(errors).toEqual([]);
    await page.close();
  });

  it("stop releases the renderer: the context is lost and later calls are ignored", async () => {
    const { page, errors } = await pilePage();
    await start(page);
    await run(page, 'scene.show(3000, "fall"); scene.advance(0.2); scene.stop();');
    expect(
      await page.evaluate(() => (window as unknown as Window_).pile.canvas.getContext("webgl2")?.isContextLost()),
    ).toBe(true);
    await run(
      page,
      'scene.show(10, "fall"); scene.title("x", false, false, true); scene.nudge(); scene.advance(1); scene.stop();',
    );
    expect(await run(page, "return scene.frames();")).toBe(1);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("without capture, frames run on their own until the pile rests, then stop", async () => {
    const { page } = await pilePage();
    await start(page, { capture: false, breath: 0, slowness: 0.2 });
    await run(page, 'scene.show(600, "fall");');
    await page.waitForFunction(() => (window as unknown as Window_).scene.pace() === "asleep", null, {
      timeout: 15_000,
    });
    const frames = (await run(page, "return scene.frames();")) as number;
    expect(frames).toBeGreaterThan(5);
    await page.waitForTimeout(300);
    expect(await run(page, "return scene.frames();")).toBe(frames);
    await page.close();
  });

  it("held, it draws no frame however it is woken, and moves again once let go", async () => {
    const { page } = await pilePage();
    await start(page, { capture: false, breath: 0, slowness: 0.2 });
    await run(page, 'scene.show(600, "fall");');
    await page.waitForFunction(() => (window as unknown as Window_).scene.frames() > 2, null, { timeout: 15_000 });
    await run(page, "scene.hold(true);");
    const held = (await run(page, "return scene.frames();")) as number;
    await run(page, 'scene.nudge(); scene.title("Another title", false, false, true); scene.show(90000, "fall");');
    await page.waitForTimeout(400);
    expect(await run(page, "return scene.frames();")).toBe(held);
    await run(page, "scene.hold(false);");
    await page.waitForFunction((held) => (window as unknown as Window_).scene.frames() > held, held, {
      timeout: 15_000,
    });
    await page.close();
  });
});
