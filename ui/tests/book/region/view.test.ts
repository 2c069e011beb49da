import { afterEach, describe, expect, it } from "vitest";
import { flushSync, mount, unmount } from "svelte";
import RegionView from "../../../src/book/region/RegionView.svelte";
import type { RegionBlock } from "../../../src/book/region/block.svelte";
import { add, regionEditor } from "../engine";

const TYPES = {
  chapter: { level: 2, label: "Chapter {index}", numbering: "document" },
  scene: { level: 3, label: "", numbering: "none" },
};

let shown: ReturnType<typeof mount> | undefined;
afterEach(() => {
  if (shown) unmount(shown);
  shown = undefined;
  document.body.replaceChildren();
});

async function show(build: (wyst: ReturnType<typeof regionEditor>["wyst"]) => RegionBlock) {
  const { wyst } = regionEditor(TYPES);
  const block = build(wyst);
  await wyst.transact(() => undefined);
  shown = mount(RegionView, { target: document.body, props: { block } });
  flushSync();
  return { wyst, block, root: document.body.querySelector(".wyst-region") as HTMLElement };
}

describe("region view", () => {
  it("shows the seam with label and title, the nested body and the end line", async () => {
    const { root, block } = await show((wyst) => {
      const chapter = add(wyst, ["chapter:The Harbour", [["scene:", []]]]) as RegionBlock;
      add(wyst, "after");
      return chapter;
    });
    expect(root.dataset.regionType).toBe("chapter");
    expect(root.dataset.regionLevel).toBe("2");
    expect(root.classList.contains("has-end")).toBe(true);
    const seam = root.querySelector(":scope > .wyst-region-seam")!;
    expect(seam.getAttribute("role")).toBe("heading");
    expect(seam.getAttribute("aria-level")).toBe("2");
    expect(seam.querySelector(".wyst-region-label")?.textContent).toBe("Chapter 1");
    const title = seam.querySelector(".wyst-region-title") as HTMLElement;
    expect(title.textContent).toBe("The Harbour");
    expect(title.dataset.blockId).toBe(block.id);
    expect(block.titleElement).toBe(title);
    const body = root.querySelector(":scope > .wyst-region-body") as HTMLElement;
    expect(body.hasAttribute("data-region-leaf")).toBe(false);
    const scene = body.querySelector(".wyst-region") as HTMLElement;
    expect(scene.dataset.regionLevel).toBe("3");
    expect(scene.querySelector(".wyst-region-label")).toBeNull();
    expect(scene.querySelector(".wyst-region-title")?.classList.contains("empty")).toBe(true);
    expect(scene.querySelector(".wyst-region-end")).toBeNull();
    const end = root.querySelector(":scope > .wyst-region-end")!;
    expect(end.getAttribute("role")).toBe("separator");
    expect(end.getAttribute("aria-label")).toBe("End of Chapter 1 · outside regions");
  });

  it("follows a new title and leaves out the end line when a region follows", async () => {
    const { root, block } = await show((wyst) => {
      const chapter = add(wyst, ["chapter:Old", ["text"]]) as RegionBlock;
      add(wyst, ["chapter:Next", []]);
      return chapter;
    });
    expect(root.querySelector(".wyst-region-end")).toBeNull();
    expect(root.querySelector(".wyst-region-body")?.hasAttribute("data-region-leaf")).toBe(true);
    block.setField("title", "New");
    await block.wyst.nextTick();
    flushSync();
    expect(root.querySelector(".wyst-region-title")?.textContent).toBe("New");
  });
});
