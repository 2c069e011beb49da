// The island, its card and its book goal on a real editor and a real writing session; the
// authors list and the new-computer dialog on the session's own models.
import { flushSync, mount, tick, unmount, type Component } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RootStore } from "../../../src/app/root.svelte";
import type { Authors } from "../../../src/app/writing/authors";
import { WritingSession } from "../../../src/app/writing/session.svelte";
import { summarizeWriting } from "../../../src/app/writing/statistics";
import { BookGoals, RegionTypes, bindRegionTypes, createBookEditor } from "../../../src/book";
import { setActiveI18n } from "../../../src/i18n/active";
import { fullPreset } from "../../../src/wyst/presets";
import AuthorsList from "../../../src/views/island/AuthorsList.svelte";
import Island from "../../../src/views/island/Island.svelte";
import NewComputerDialog from "../../../src/views/island/NewComputerDialog.svelte";
import { add } from "../../book/engine";
import { HOUR, MINUTE, stretch } from "../../app/writing/fixtures";

const NOW = new Date("2026-03-05T10:00:00").getTime();

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: NOW, toFake: ["setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function render<P extends Record<string, unknown>>(component: Component<P>, props: P) {
  const host = document.createElement("div");
  document.body.append(host);
  const app = mount(component, { target: host, props });
  flushSync();
  return { host, done: () => unmount(app) };
}

const words = (n: number) => Array.from({ length: n }, () => "word").join(" ");
const press = (element: Element, key: string) => {
  element.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  flushSync();
};
const click = (element: Element | null) => {
  (element as HTMLElement).click();
  flushSync();
};

/** A book of `count` words, its goals, a session with one stretch of the day, and the island. */
async function island({
  count = 1200,
  goal,
  goalsOn = true,
}: { count?: number; goal?: number; goalsOn?: boolean } = {}) {
  const app = new RootStore();
  setActiveI18n(app.i18n);
  app.features.set("goals", goalsOn);
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(undefined, types, { preset: fullPreset });
  bindRegionTypes(editor, types);
  add(editor, ["chapter:", [words(count)]]);
  await editor.transact(() => undefined);
  const goals = new BookGoals();
  goals.load(editor);
  if (goal) goals.setBookGoal(goal);
  const session = new WritingSession(
    { id: "b", changed() {} },
    { calls: {} as never, identity: {} as never, writerName: () => "" },
  );
  session.summary = summarizeWriting({
    journals: [[stretch(NOW - HOUR, NOW - 30 * MINUTE, { written: 120, ms: 25 * MINUTE })]],
    legacy: {},
    now: NOW,
    offset: 0,
  });
  session.nowWords = count;
  const returned = { count: 0 };
  const onreturn = () => void returned.count++;
  const props = $state({
    app,
    book: { goals, engine: editor, regionTypes: types },
    session,
    bookWords: count,
    typing: false,
    active: true,
    onreturn,
  });
  const shown = render(Island, props);
  const element = shown.host.querySelector<HTMLElement>(".island")!;
  return { app, goals, session, props, element, returned, host: shown.host, done: shown.done };
}

describe("the island at rest and open", () => {
  it("shows the ring's progress and, on hover, the percent of the book goal; a click opens the card", async () => {
    const { element, host, done } = await island({ count: 1200, goal: 4000 });
    expect(element.getAttribute("aria-label")).toBe("My session: open the details");
    expect(host.querySelector(".rest .ring-arc")).not.toBeNull();
    expect(host.querySelector(".percent")?.textContent).toBe("· 30% of the book");
    expect(element.getAttribute("aria-expanded")).toBe("false");
    click(element);
    expect(element.getAttribute("aria-expanded")).toBe("true");
    expect(host.querySelector(".big-count")?.textContent).toBe("+120 words");
    expect(host.querySelector("[data-testid=island-today]")?.textContent).toContain("words today");
    expect(host.querySelector("[data-testid=island-writing]")?.textContent).toContain("25 min");
    expect(host.querySelector("[data-testid=island-book-goal]")).not.toBeNull();
    done();
  });

  it("with goals off shows no ring progress, no percent and no goal editor, and never settles", async () => {
    const { goals, props, element, host, done } = await island({ count: 1200, goal: 1000, goalsOn: false });
    const settle = vi.spyOn(goals, "settle");
    expect(host.querySelector(".ring-arc")).toBeNull();
    expect(host.querySelector(".percent")).toBeNull();
    click(element);
    expect(host.querySelector(".ring-arc")).toBeNull();
    expect(host.querySelector("[data-testid=island-book-goal]")).toBeNull();
    props.bookWords = 1300;
    flushSync();
    vi.advanceTimersByTime(1000);
    expect(settle).not.toHaveBeenCalled();
    done();
  });

  it("settles the goals 400 ms after the word count last changed while goals are shown", async () => {
    const { goals, props, done } = await island({ goal: 5000 });
    const settle = vi.spyOn(goals, "settle");
    props.bookWords = 1201;
    flushSync();
    vi.advanceTimersByTime(300);
    props.bookWords = 1202;
    flushSync();
    vi.advanceTimersByTime(399);
    expect(settle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(settle).toHaveBeenCalledOnce();
    done();
  });

  it("closes on Escape, on a press outside and when the writer starts typing", async () => {
    const { element, props, returned, done } = await island();
    click(element);
    press(element, "Escape");
    expect(element.classList.contains("open")).toBe(false);
    // Escape gives the keys back to the manuscript; a press outside lands where it was pressed.
    await tick();
    expect(returned.count).toBe(1);
    press(element, "Enter");
    expect(element.classList.contains("open")).toBe(true);
    document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    flushSync();
    expect(element.classList.contains("open")).toBe(false);
    await tick();
    expect(returned.count).toBe(1);
    press(element, " ");
    expect(element.classList.contains("open")).toBe(true);
    props.typing = true;
    flushSync();
    expect(element.classList.contains("open")).toBe(false);
    // Typing with nothing to resume leaves the ring alone.
    expect(element.classList.contains("ring-only")).toBe(true);
    done();
  });

  it("switches the counter from its big number, which then counts what was written", async () => {
    const { app, element, host, done } = await island();
    click(element);
    const big = host.querySelector(".big-count")!;
    expect(big.getAttribute("title")).toBe("Show what you wrote");
    click(big);
    expect(app.settings.islandCount).toBe("written");
    expect(big.textContent).toBe("120 words");
    expect(big.getAttribute("title")).toBe("Show what your book gained");
    done();
  });

  it("does not open while it announces", async () => {
    const { session, element, done } = await island();
    session.announcer.announce({ kind: "recognised", action: () => {} });
    vi.advanceTimersByTime(900);
    flushSync();
    expect(element.classList.contains("announcing")).toBe(true);
    expect(element.querySelector("[role=status]")?.textContent).toContain("Your other computer recognised you");
    click(element);
    expect(element.classList.contains("open")).toBe(false);
    done();
  });
});

describe("the book goal editor", () => {
  async function openEditor(goal?: number) {
    const shown = await island({ count: 1200, goal });
    click(shown.element);
    const field = shown.host.querySelector<HTMLInputElement>(".book-goal .goal-field")!;
    const type = (text: string) => {
      field.value = text;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      flushSync();
    };
    const verdict = () => shown.host.querySelector(".book-goal-verdict")?.textContent;
    return { ...shown, field, type, verdict };
  }

  it("sets a typed goal with Enter and gives the focus to the island", async () => {
    const { goals, field, type, verdict, element, done } = await openEditor();
    expect(verdict()).toBe("no goal");
    field.focus();
    type("2,000");
    expect(verdict()).toBe("800 left");
    press(field, "Enter");
    expect(goals.bookGoal).toBe(2000);
    expect(document.activeElement).toBe(element);
    expect(element.classList.contains("open")).toBe(true);
    done();
  });

  it("removes the book goal when 0 is typed and Enter pressed", async () => {
    const { goals, field, type, verdict, done } = await openEditor(1000);
    expect(field.value).toBe("1,000");
    expect(verdict()).toMatch(/^reached on March \d+$/);
    field.focus();
    type("0");
    press(field, "Enter");
    expect(goals.bookGoal).toBeUndefined();
    expect(field.value).toBe("");
    done();
  });

  it("reverts a changed value on Escape and keeps the card open; a second Escape closes it", async () => {
    const { goals, field, type, element, done } = await openEditor(3000);
    field.focus();
    type("5000");
    press(field, "Escape");
    expect(field.value).toBe("3,000");
    expect(goals.bookGoal).toBe(3000);
    expect(element.classList.contains("open")).toBe(true);
    press(field, "Escape");
    expect(element.classList.contains("open")).toBe(false);
    done();
  });

  it("saves a differing value when the card closes on Escape or a press outside", async () => {
    const { goals, field, type, element, done } = await openEditor(3000);
    type("4000");
    press(element, "Escape");
    expect(goals.bookGoal).toBe(4000);
    click(element);
    const again = element.querySelector<HTMLInputElement>(".book-goal .goal-field")!;
    again.value = "4500";
    again.dispatchEvent(new Event("input", { bubbles: true }));
    flushSync();
    document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    flushSync();
    expect(goals.bookGoal).toBe(4500);
    void field;
    done();
  });

  it("offers, while focused, to remove the goal, and shows Revert and Save only while the value differs", async () => {
    const { host, field, type, done } = await openEditor(3000);
    expect(host.querySelector(".book-goal-remove")).toBeNull();
    field.dispatchEvent(new FocusEvent("focus"));
    flushSync();
    expect(host.querySelector(".book-goal-remove")?.textContent).toBe("Remove the goal");
    expect(host.querySelector(".book-goal-save")).toBeNull();
    type("3500");
    expect(host.querySelector(".book-goal-save")?.textContent).toContain("Save");
    expect(host.querySelector(".book-goal-revert")?.textContent).toContain("Revert");
    done();
  });
});

describe("the authors list", () => {
  const people: Authors = {
    visible: true,
    people: [
      {
        key: "here",
        you: true,
        name: "Ada",
        ids: ["here", "laptop"],
        journals: [],
        computers: 2,
        writingDays: 0,
        lastAt: undefined,
        list: [
          { id: "here", here: true, at: Date.UTC(2026, 0, 4) },
          { id: "laptop", here: false, at: Date.UTC(2026, 1, 9) },
        ],
      },
      {
        key: "x",
        you: false,
        name: "<b>Zoe</b>",
        ids: ["x"],
        journals: [],
        computers: 1,
        writingDays: 3,
        lastAt: undefined,
        list: [],
      },
      {
        key: "y",
        you: false,
        name: "",
        ids: ["y", "z"],
        journals: [],
        computers: 2,
        writingDays: 1,
        lastAt: undefined,
        list: [],
      },
    ],
  };

  function list(authors = people) {
    const claimed: string[] = [];
    const detached: string[] = [];
    const shown = render(AuthorsList, {
      authors,
      day: (time: number) => new Date(time).toISOString().slice(0, 10),
      onclaim: (key: string) => claimed.push(key),
      ondetach: (id: string) => detached.push(id),
    });
    const rows = [...shown.host.querySelectorAll(".person")];
    return { ...shown, rows, claimed, detached };
  }

  it("shows the writer's own row with the tag, the computer count and no “It’s me”; others with both counts", () => {
    const { rows, host, done } = list();
    expect(host.querySelector("h3")?.textContent).toBe("Authors of this book");
    expect(rows.map((row) => row.querySelector(".person-meta")?.textContent)).toEqual([
      "2 computers",
      "1 computer · 3 writing days",
      "2 computers · 1 writing day",
    ]);
    expect(rows[0]!.querySelector(".tag")?.textContent).toBe("you");
    expect(rows[0]!.querySelector(".claim")).toBeNull();
    expect(rows.map((row) => row.querySelector(".initials")?.textContent)).toEqual(["A", "<", "?"]);
    expect(rows[2]!.querySelector(".name")?.textContent).toBe("No name");
    done();
  });

  it("shows a name taken from another journal as text, never as markup", () => {
    const { rows, done } = list();
    expect(rows[1]!.querySelector(".name")?.textContent).toBe("<b>Zoe</b>");
    expect(rows[1]!.querySelector("b")).toBeNull();
    done();
  });

  it("claims another person and detaches one of the writer's other computers, never this one", () => {
    const { rows, claimed, detached, done } = list();
    click(rows[1]!.querySelector(".claim"));
    expect(claimed).toEqual(["x"]);
    const chevron = rows[0]!.querySelector(".see")!;
    expect(chevron.getAttribute("aria-expanded")).toBe("false");
    click(chevron);
    expect(chevron.getAttribute("aria-expanded")).toBe("true");
    const computers = [...rows[0]!.querySelectorAll(".computer")];
    expect(computers.map((row) => row.querySelector(".computer-text")?.textContent)).toEqual([
      "This computer · since 2026-01-04",
      "Another computer · on 2026-02-09",
    ]);
    expect(computers[0]!.querySelector(".detach")).toBeNull();
    click(computers[1]!.querySelector(".detach"));
    expect(detached).toEqual(["laptop"]);
    done();
  });

  it("has a chevron only for a person with computers listed, and opens one person at a time", () => {
    const second = { ...people.people[2]!, list: [{ id: "y", here: false, at: undefined }] };
    const { host, rows, done } = list({ visible: true, people: [people.people[0]!, people.people[1]!, second] });
    expect(rows[1]!.querySelector(".see")).toBeNull();
    click(rows[0]!.querySelector(".see"));
    expect(host.querySelectorAll(".computers")).toHaveLength(1);
    click(rows[2]!.querySelector(".see"));
    expect(rows[0]!.querySelector(".computers")).toBeNull();
    expect(rows[2]!.querySelector(".computer-text")?.textContent).toBe("Another computer");
    done();
  });
});

describe("the new-computer dialog", () => {
  const candidate = (id: string, name: string, lastAt?: number) => ({ id, name, writingDays: 2, lastAt });

  function dialog(candidates: ReturnType<typeof candidate>[], writerName = "Élise Martin") {
    const answers: string[] = [];
    const outside = document.createElement("button");
    document.body.append(outside);
    outside.focus();
    const shown = render(NewComputerDialog, {
      candidates,
      writerName,
      day: (time: number) => new Date(time).toISOString().slice(0, 10),
      onclaim: (id: string) => answers.push(`claim ${id}`),
      onlater: () => answers.push("later"),
      onnew: () => answers.push("new"),
      ongone: () => answers.push("gone"),
    });
    const element = shown.host.querySelector<HTMLElement>("[data-testid=new-computer]")!;
    return { ...shown, element, answers, outside };
  }

  it.each([
    [[candidate("a", "Ann")], "this author"],
    [[candidate("a", "Ann"), candidate("b", "Bob")], "one of these authors"],
  ])("words its intro by the number of candidates (%#)", (candidates, who) => {
    const { element, done } = dialog(candidates);
    expect(element.querySelector(".intro")?.textContent).toContain(`If ${who} is you`);
    expect(element.getAttribute("role")).toBe("dialog");
    expect(element.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(element.getAttribute("aria-labelledby")!)?.textContent).toBe(
      "This book is new on this computer",
    );
    done();
  });

  it("lists a candidate whose name is the writer's in another case and without accents first, tagged “your name”", () => {
    const { element, answers, done } = dialog([
      candidate("a", "Ann", Date.UTC(2026, 1, 1)),
      candidate("b", ""),
      candidate("c", "elise  MARTIN"),
    ]);
    const rows = [...element.querySelectorAll(".candidate")];
    expect(rows.map((row) => row.querySelector(".name")?.textContent)).toEqual(["elise  MARTIN", "Ann", "No name"]);
    expect(rows.map((row) => row.querySelector(".tag")?.textContent ?? null)).toEqual(["your name", null, null]);
    expect(rows.map((row) => row.querySelector(".candidate-meta")?.textContent)).toEqual([
      "2 writing days",
      "2 writing days · last time on 2026-02-01",
      "2 writing days",
    ]);
    click(rows[1]!.querySelector(".claim"));
    expect(answers).toEqual(["claim a"]);
    done();
  });

  it("takes the focus, keeps Tab among its buttons, and counts Escape anywhere as “Later”", async () => {
    const { element, answers, outside, done } = dialog([candidate("a", "Ann")]);
    expect(document.activeElement).toBe(element);
    const buttons = [...element.querySelectorAll("button")];
    expect(buttons.map((button) => button.textContent)).toEqual(["It’s me", "Later", "I’m a new author"]);
    press(element, "Tab");
    expect(document.activeElement).toBe(buttons[0]);
    buttons[2]!.focus();
    press(buttons[2]!, "Tab");
    expect(document.activeElement).toBe(buttons[0]);
    buttons[0]!.dispatchEvent(
      new KeyboardEvent("keydown", { key: "Tab", shiftKey: true, bubbles: true, cancelable: true }),
    );
    expect(document.activeElement).toBe(buttons[2]);
    press(outside, "Escape");
    expect(answers).toEqual(["later"]);
    click(buttons[2]!);
    expect(answers).toEqual(["later", "new"]);
    done();
    await Promise.resolve();
    await Promise.resolve();
    expect(answers).toEqual(["later", "new", "gone"]);
  });
});
