import { afterEach, describe, expect, it, vi } from "vitest";
import { extension, type CommandDefinition, type ConfirmClock } from "../../src/wyst";
import { mountEditor, settle, type Mounted } from "../wyst2/fixtures";
import { keydown } from "./events";

/** A clock the test moves by hand: frames every 16 ms, timers when due. */
function manualClock() {
  let now = 0;
  let jobs: { at: number; run: () => void }[] = [];
  const schedule = (run: () => void, delay: number) => {
    const job = { at: now + delay, run };
    jobs.push(job);
    return () => void (jobs = jobs.filter((other) => other !== job));
  };
  const clock: ConfirmClock = { now: () => now, timeout: schedule, frame: (run) => schedule(run, 16) };
  return {
    clock,
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = jobs.filter((job) => job.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        jobs = jobs.filter((job) => job !== due);
        now = due.at;
        due.run();
      }
      now = end;
    },
  };
}

const keyup = (key: string, code = key) => new KeyboardEvent("keyup", { key, code, bubbles: true });
const ZWSP = /\u200b$/;
const heard = (m: Mounted) => m.wyst.commandAnnouncement.replace(ZWSP, "");

let mounted: Mounted | undefined;
afterEach(() => {
  mounted?.destroy();
  mounted = undefined;
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

/** An editor over "one" | "two" with the caret in "one", the commands added and a manual clock. */
async function editor(commands: Record<string, CommandDefinition>, messages = {}) {
  const time = manualClock();
  mounted = await mountEditor(
    [
      ["paragraph", "one"],
      ["paragraph", "two"],
    ],
    { extensions: [extension("test", { commands })], commandConfirm: { clock: time.clock, messages } },
  );
  mounted.select([0, 0]);
  const m = mounted;
  const press = (key: string, init: KeyboardEventInit = {}) => {
    const event = keydown(key, init);
    return { handled: m.wyst.commands.handleKeydown(event), prevented: event.defaultPrevented };
  };
  return {
    m,
    wyst: m.wyst,
    time,
    press,
    release: (key: string, code?: string) => document.dispatchEvent(keyup(key, code)),
  };
}

/** A command that writes "+" at the start of the first block: one change to undo. */
const marking = (more: Partial<CommandDefinition>): CommandDefinition => ({
  label: "Mark",
  run: (wyst, _context, option) => {
    const first = wyst.children[0]!;
    first.textBehavior!.container.insert(0, `+${(option as { id?: string } | undefined)?.id ?? ""}`);
    void wyst.transact(() => undefined);
  },
  ...more,
});

describe("hold", () => {
  const hold = () =>
    editor({
      merge: marking({ label: "Merge", keys: ["Backspace"], when: () => true, confirm: { strategy: "hold" } }),
    });

  it("does nothing before 700 ms, and a release at 500 ms cancels with an announcement", async () => {
    const { m, wyst, time, press, release } = await hold();
    expect(press("Backspace")).toEqual({ handled: true, prevented: true });
    expect(wyst.pendingCommand).toMatchObject({ id: "merge", strategy: "hold", label: "Merge", display: "Backspace" });
    expect(heard(m)).toBe("Hold Backspace to confirm: Merge");
    time.advance(500);
    expect(wyst.pendingCommand!.progress).toBeCloseTo(496 / 700, 2);
    expect(press("Backspace", { repeat: true })).toEqual({ handled: true, prevented: true });
    release("Backspace");
    expect(wyst.pendingCommand).toBeUndefined();
    expect(heard(m)).toBe("Cancelled");
    time.advance(1000);
    await settle();
    expect(m.texts()).toEqual(["one", "two"]);
  });

  it("runs once past 700 ms, swallows the key's repeats until it is released, and undoes in one step", async () => {
    const { m, wyst, time, press, release } = await hold();
    press("Backspace");
    time.advance(720);
    await settle();
    expect(m.texts()).toEqual(["+one", "two"]);
    expect(heard(m)).toBe("Merge: done");
    expect(wyst.pendingCommand).toBeUndefined();
    for (let i = 0; i < 3; i++)
      expect(press("Backspace", { repeat: true })).toEqual({ handled: true, prevented: true });
    release("Backspace");
    expect(press("Backspace")).toEqual({ handled: true, prevented: true });
    expect(wyst.pendingCommand?.strategy).toBe("hold");
    wyst.cancelPendingCommand();
    await settle();
    expect(m.texts()).toEqual(["+one", "two"]);
    wyst.undo();
    await settle();
    expect(m.texts()).toEqual(["one", "two"]);
  });

  it("gives up on another key, which goes on normally, and on the release of a chord's modifier", async () => {
    const { m, wyst, time, press, release } = await editor({
      merge: marking({ keys: ["Mod-Shift-m"], confirm: { strategy: "hold", holdMs: 300 } }),
    });
    press("M", { ctrlKey: true, shiftKey: true });
    expect(press("x")).toEqual({ handled: false, prevented: false });
    expect(wyst.pendingCommand).toBeUndefined();
    expect(heard(m)).toBe("Hold Ctrl+Shift+M to confirm: Mark");
    press("M", { ctrlKey: true, shiftKey: true });
    release("Shift", "ShiftLeft");
    expect(heard(m)).toBe("Cancelled");
    press("M", { ctrlKey: true, shiftKey: true });
    time.advance(320);
    await settle();
    expect(m.texts()).toEqual(["+one", "two"]);
  });

  it("offered without a key waits 5000 ms for the first press, then times out", async () => {
    const { m, wyst, time, press } = await hold();
    expect(wyst.commands.offer("merge")).toBe(true);
    time.advance(2000);
    expect(wyst.pendingCommand?.progress).toBe(0);
    press("Backspace");
    time.advance(720);
    await settle();
    expect(m.texts()).toEqual(["+one", "two"]);
    expect(wyst.commands.offer("merge")).toBe(true);
    time.advance(5000);
    expect(wyst.pendingCommand).toBeUndefined();
    expect(heard(m)).toBe("Cancelled");
  });

  it("is not offered without a key to hold", async () => {
    const { wyst } = await editor({ merge: marking({ confirm: { strategy: "hold" } }) });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    wyst.debugging = true;
    expect(wyst.commands.offer("merge")).toBe(false);
    expect(warn.mock.calls.map((call) => call.slice(1).join(" "))).toEqual([
      'commands: "merge" has no key to confirm with: hold not opened',
    ]);
  });
});

describe("invite", () => {
  const invite = () => editor({ split: marking({ label: "Split", keys: ["Mod-k"], confirm: { strategy: "invite" } }) });

  it("runs on the second press, in one undo step", async () => {
    const { m, wyst, press } = await invite();
    press("k", { ctrlKey: true });
    expect(heard(m)).toBe("Press Ctrl+K again to confirm: Split. Escape cancels.");
    expect(press("k", { ctrlKey: true, repeat: true })).toEqual({ handled: true, prevented: true });
    expect(wyst.pendingCommand?.strategy).toBe("invite");
    expect(press("k", { ctrlKey: true })).toEqual({ handled: true, prevented: true });
    await settle();
    expect(m.texts()).toEqual(["+one", "two"]);
    expect(heard(m)).toBe("Split: done");
    wyst.undo();
    await settle();
    expect(m.texts()).toEqual(["one", "two"]);
  });

  it.each<
    [
      string,
      (press: Awaited<ReturnType<typeof invite>>) => unknown,
      { handled: boolean; prevented: boolean } | undefined,
      string,
    ]
  >([
    ["left alone for 5000 ms", ({ time }) => time.advance(5000), undefined, "Cancelled"],
    ["Escape", ({ press }) => press("Escape"), { handled: true, prevented: true }, "Cancelled"],
    [
      "another key, typed normally",
      ({ press }) => press("a"),
      { handled: false, prevented: false },
      "Press Ctrl+K again to confirm: Split. Escape cancels.",
    ],
    [
      "a mouse press in the editor",
      ({ m }) => m.root.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })),
      undefined,
      "Press Ctrl+K again to confirm: Split. Escape cancels.",
    ],
    [
      "a selection moved elsewhere",
      ({ m }) => (m.select([1, 2]), document.dispatchEvent(new Event("selectionchange"))),
      undefined,
      "Press Ctrl+K again to confirm: Split. Escape cancels.",
    ],
    [
      "the window losing focus",
      () => window.dispatchEvent(new Event("blur")),
      undefined,
      "Press Ctrl+K again to confirm: Split. Escape cancels.",
    ],
    [
      "a read-only engine",
      ({ wyst }) => (wyst.readonly = true),
      undefined,
      "Press Ctrl+K again to confirm: Split. Escape cancels.",
    ],
  ])("is cancelled by %s", async (_, act, answer, announced) => {
    const setup = await invite();
    setup.press("k", { ctrlKey: true });
    const result = act(setup);
    if (answer) expect(result).toEqual(answer);
    expect(setup.wyst.pendingCommand).toBeUndefined();
    expect(heard(setup.m)).toBe(announced);
    await settle();
    expect(setup.m.texts()).toEqual(["one", "two"]);
  });

  it("stays open for a mouse press on the engine's own controls", async () => {
    const { wyst, press } = await invite();
    const list = document.createElement("div");
    list.setAttribute("data-wyst-ui", "");
    document.body.append(list);
    press("k", { ctrlKey: true });
    list.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(wyst.pendingCommand?.strategy).toBe("invite");
  });
});

describe("choose", () => {
  const options = [
    { id: "a", label: "Alpha", group: "first", detail: "" },
    { id: "b", label: "Beta", display: "B" },
    { label: "Gamma", detail: "third" },
  ];
  const choose = (messages = {}) =>
    editor(
      {
        pick: marking({
          label: "Pick",
          keys: ["Mod-p"],
          confirm: { strategy: "choose", options: () => options, footer: "Or Escape" },
        }),
      },
      messages,
    );

  it("lists the options, moves the highlight around, and runs the highlighted one with Enter", async () => {
    const { m, wyst, press } = await choose();
    press("p", { ctrlKey: true });
    expect(wyst.pendingCommand).toMatchObject({
      id: "pick",
      strategy: "choose",
      footer: "Or Escape",
      selectedIndex: 0,
    });
    expect(wyst.pendingCommand?.options).toEqual([
      { id: "a", label: "Alpha", group: "first" },
      { id: "b", label: "Beta", display: "B" },
      { id: "2", label: "Gamma", detail: "third" },
    ]);
    expect(heard(m)).toBe(
      "3 actions apply here. Arrow keys and Enter, or a number, to choose. Escape cancels. 1 of 3: Alpha",
    );
    expect(press("ArrowUp")).toEqual({ handled: true, prevented: true });
    expect([wyst.pendingCommand?.selectedIndex, heard(m)]).toEqual([2, "3 of 3: Gamma"]);
    press("ArrowDown");
    press("ArrowDown");
    expect([wyst.pendingCommand?.selectedIndex, heard(m)]).toEqual([1, "2 of 3: Beta"]);
    expect(press("Enter")).toEqual({ handled: true, prevented: true });
    await settle();
    expect(m.texts()).toEqual(["+bone", "two"]);
    expect(heard(m)).toBe("Pick: done");
    wyst.undo();
    await settle();
    expect(m.texts()).toEqual(["one", "two"]);
  });

  it("runs an option by its number, and a number above the count cancels and is typed", async () => {
    const { m, wyst, press } = await choose();
    press("p", { ctrlKey: true });
    expect(press("4")).toEqual({ handled: false, prevented: false });
    expect(wyst.pendingCommand).toBeUndefined();
    press("p", { ctrlKey: true });
    expect(press("2")).toEqual({ handled: true, prevented: true });
    await settle();
    expect(m.texts()).toEqual(["+bone", "two"]);
  });

  it("announces the same text twice as a change", async () => {
    const { wyst, press } = await choose();
    press("p", { ctrlKey: true });
    const first = wyst.commandAnnouncement;
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown");
    const [again, once] = [
      wyst.commandAnnouncement,
      (press("ArrowDown"), press("ArrowDown"), press("ArrowDown"), wyst.commandAnnouncement),
    ];
    expect(again.replace(ZWSP, "")).toBe(once.replace(ZWSP, ""));
    expect(again).not.toBe(once);
    expect(first).not.toBe("");
  });

  it("takes messages from the command, then the controller, and falls back when one throws", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { m, wyst, press } = await choose({
      choose: ({ options: listed = [] }: { options?: unknown[] }) => `${listed.length} choices.`,
      option: () => {
        throw new Error("no text");
      },
      done: "Did {label}",
    });
    wyst.debugging = true;
    press("p", { ctrlKey: true });
    expect(heard(m)).toBe("3 choices. 1 of 3: Alpha");
    press("1");
    expect(heard(m)).toBe("Did Pick");
    expect(warn.mock.calls.map((call) => call.slice(1).join(" "))).toEqual([
      'commands: message "option" failed: Error: no text',
    ]);
  });

  it("opens nothing for an empty list or options that throw", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { wyst, press } = await editor({
      none: marking({ keys: ["Mod-g"], confirm: { strategy: "choose", options: [] } }),
      broken: marking({
        keys: ["Mod-m"],
        confirm: {
          strategy: "choose",
          options: () => {
            throw new Error("gone");
          },
        },
      }),
    });
    wyst.debugging = true;
    expect(press("g", { ctrlKey: true }).handled).toBe(false);
    expect(press("m", { ctrlKey: true }).handled).toBe(false);
    expect(wyst.pendingCommand).toBeUndefined();
    expect(warn.mock.calls.map((call) => call.slice(1).join(" "))).toEqual([
      'commands: confirm.options of "broken" failed: Error: gone',
    ]);
  });

  it("between two commands of one chord runs the chosen one without its own gesture", async () => {
    const { m, wyst, press } = await editor({
      first: marking({ label: "First", keys: ["Mod-j"], confirm: { strategy: "hold" } }),
      second: { label: "Second", keys: ["Mod-j"], run: () => {} },
    });
    press("j", { ctrlKey: true });
    expect(wyst.pendingCommand).toMatchObject({ id: "choose:Ctrl-j", strategy: "choose" });
    expect(wyst.pendingCommand?.options.map((option) => option.label)).toEqual(["First", "Second"]);
    press("Enter");
    await settle();
    expect(wyst.pendingCommand).toBeUndefined();
    expect(m.texts()).toEqual(["+one", "two"]);
    expect(heard(m)).toBe("First: done");
  });
});
