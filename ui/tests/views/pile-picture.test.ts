// The pile beside the library list while a book opens: a pile already drawn is nudged, one not
// drawn yet is held before its first frame, and one not made yet waits until it is let go.
import { flushSync, mount, tick, unmount } from "svelte";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RootStore } from "../../src/app/root.svelte";
import PilePicture from "../../src/views/library/pile/PilePicture.svelte";
import type { PileHandle } from "../../src/views/library/pile/scene";

const scenes = vi.hoisted(() => ({ made: [] as { frames: number; calls: string[] }[] }));

vi.mock("../../src/backend/shell", () => ({ appVersion: () => Promise.resolve("1.0.0") }));

vi.mock("../../src/views/library/pile/scene", () => ({
  createPileScene: () => {
    const made = { frames: 0, calls: [] as string[] };
    scenes.made.push(made);
    const note = (name: string) => () => void made.calls.push(name);
    const scene: Partial<PileHandle> = {
      show: note("show"),
      title: () => {},
      nudge: note("nudge"),
      hold: (held) => void made.calls.push(`hold ${held}`),
      stop: note("stop"),
      frames: () => made.frames,
    };
    return scene;
  },
}));

type Pile = { lift(): Promise<void>; hold(held: boolean): void };
const app = { library: { failed: new Map() } } as unknown as RootStore;
let shown: ReturnType<typeof mount> | undefined;

function showPile(): Pile {
  shown = mount(PilePicture, { target: document.body, props: { app, book: undefined } });
  flushSync();
  return shown as unknown as Pile;
}

/** Lets the scene module's import and the effects after it settle. */
async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn++) await tick();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

afterEach(() => {
  if (shown) unmount(shown);
  shown = undefined;
  scenes.made.length = 0;
  vi.useRealTimers();
});

describe("the pile while a book opens", () => {
  it.each([
    ["a pile already drawn is nudged", 3, ["nudge"]],
    ["a pile not drawn yet is held before its first frame", 0, ["hold true"]],
  ])("%s", async (_, frames, calls) => {
    const pile = showPile();
    await settle();
    const scene = scenes.made[0]!;
    scene.frames = frames;
    scene.calls.length = 0;
    vi.useFakeTimers();
    const lifted = pile.lift();
    expect(scene.calls).toEqual(calls);
    vi.advanceTimersByTime(160);
    await lifted;
  });

  it("makes no scene while held, and makes it once let go", async () => {
    const pile = showPile();
    pile.hold(true);
    await settle();
    expect(scenes.made).toHaveLength(0);
    pile.hold(false);
    expect(scenes.made).toHaveLength(1);
  });
});
