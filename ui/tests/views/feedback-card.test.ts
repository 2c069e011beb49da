import { flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it } from "vitest";
import { FeedbackStore, type FeedbackPlatform } from "../../src/app/feedback/feedback.svelte";
import { RootStore } from "../../src/app/root.svelte";
import { setActiveI18n } from "../../src/i18n/active";
import FeedbackButton from "../../src/views/feedback/FeedbackButton.svelte";
import FeedbackCard from "../../src/views/feedback/FeedbackCard.svelte";

const mounted: ReturnType<typeof mount>[] = [];
afterEach(() => {
  mounted.splice(0).forEach((component) => unmount(component));
  document.body.innerHTML = "";
});

async function shownCard(
  errors: string[],
  post: FeedbackPlatform["post"] = async () => new Response(null, { status: 202 }),
) {
  const app = new RootStore();
  setActiveI18n(app.i18n);
  app.feedback = new FeedbackStore(app, {
    capture: () => Promise.reject(new Error("no screen")),
    gather: async () => ({ appVersion: "0.3.3", tech: { os: "Linux", locale: "en-GB", screen: "1920x1080", errors } }),
    prepare: () => Promise.reject(new Error("unused")),
    address: async () => "http://127.0.0.1:9/feedback",
    post,
  });
  mounted.push(mount(FeedbackButton, { target: document.body, props: { app } }));
  mounted.push(mount(FeedbackCard, { target: document.body, props: { app } }));
  await app.feedback.toggle();
  flushSync();
  return app;
}

const card = () => document.querySelector<HTMLElement>("[data-feedback-card]")!;
const click = (selector: string) => {
  document.querySelector<HTMLElement>(selector)!.click();
  flushSync();
};

function seeWhatIsSent() {
  const see = [...card().querySelectorAll<HTMLButtonElement>(".feedback-link")].find(
    (b) => b.textContent === "See what is sent",
  );
  see!.click();
  flushSync();
}

describe("the feedback card", () => {
  it("previews the technical information of a problem as text", async () => {
    await shownCard(["TypeError: <b>bold</b> & more"]);
    click("[data-kind=problem]");
    seeWhatIsSent();
    const preview = card().querySelector("[data-feedback-preview]")!;
    expect(preview.textContent).toBe(
      "Tansel 0.3.3 · Linux · en-GB · screen 1920 × 1080\n1 error message:\nTypeError: <b>bold</b> & more",
    );
    expect(preview.querySelector("b")).toBeNull();
  });

  it("says there was no error, and offers no capture when none was taken", async () => {
    await shownCard([]);
    click("[data-kind=problem]");
    expect(card().querySelector("[data-feedback-capture]")).toBeNull();
    seeWhatIsSent();
    expect(card().querySelector("[data-feedback-preview]")!.textContent).toContain("No error messages since opening");
  });

  it("Escape closes the card before the page's own handlers hear it", async () => {
    const app = await shownCard([]);
    let heard = false;
    document.addEventListener("keydown", () => (heard = true));
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    flushSync();
    expect([app.feedback.open, heard, card().classList.contains("closed")]).toEqual([false, false, true]);
  });

  it("a click outside closes it, a click on the button or inside does not", async () => {
    const app = await shownCard([]);
    card()
      .querySelector("textarea")!
      .dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    document.querySelector("[data-feedback-button]")!.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(app.feedback.open).toBe(true);
    document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(app.feedback.open).toBe(false);
  });

  it("Ctrl+Enter sends; a failure offers to try again", async () => {
    const app = await shownCard([], async () => new Response("{}", { status: 500 }));
    const field = card().querySelector("textarea")!;
    app.feedback.message = "Hello";
    flushSync();
    expect(card().querySelector("[data-feedback-send]")!.textContent?.trim()).toBe("Send");
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
    flushSync();
    expect(card().querySelector("[role=alert]")!.textContent).toBe(
      "It did not go through. Your text is kept: try again in a moment.",
    );
    expect(card().querySelector("[data-feedback-send]")!.textContent?.trim()).toBe("Try again");
  });
});
