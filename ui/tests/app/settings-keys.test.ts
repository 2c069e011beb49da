import { afterEach, describe, expect, it, vi } from "vitest";
import { RootStore } from "../../src/app/root.svelte";

describe("the dialog and its keys", () => {
  // One store for the file: the page has one, and its key handler stays for the page's life.
  const app = new RootStore();
  app.settings.start();
  const press = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent("keydown", { cancelable: true, bubbles: true, ...init });
    const later = vi.fn();
    window.addEventListener("keydown", later);
    window.dispatchEvent(event);
    window.removeEventListener("keydown", later);
    return { prevented: event.defaultPrevented, seenLater: later.mock.calls.length > 0 };
  };

  afterEach(() => app.settings.close());

  it.each([
    ["Ctrl+,", { key: ",", ctrlKey: true }, true],
    ["⌘+,", { key: ",", metaKey: true }, true],
    ["Ctrl+Shift+,", { key: ",", ctrlKey: true, shiftKey: true }, false],
    ["Ctrl+Alt+,", { key: ",", ctrlKey: true, altKey: true }, false],
    [", alone", { key: "," }, false],
  ])("%s opens the dialog: %s", (_, init, opens) => {
    const outcome = press(init);
    expect(app.settings.open).toBe(opens);
    expect(outcome).toEqual({ prevented: opens, seenLater: !opens });
  });

  it("keeps the dialog open on a second Ctrl+, and closes it on Escape", () => {
    const dialog = document.body.appendChild(document.createElement("div"));
    app.settings.dialog = dialog;
    press({ key: ",", ctrlKey: true });
    press({ key: ",", ctrlKey: true });
    expect(app.settings.open).toBe(true);
    expect(press({ key: "Escape" })).toEqual({ prevented: true, seenLater: false });
    expect(app.settings.open).toBe(false);
    dialog.remove();
  });

  it("leaves Escape to the others while the open dialog is not in the page", () => {
    app.settings.dialog = document.createElement("div");
    press({ key: ",", ctrlKey: true });
    expect(press({ key: "Escape" })).toEqual({ prevented: false, seenLater: true });
    app.settings.dialog = null;
    expect(press({ key: "Escape" })).toEqual({ prevented: false, seenLater: true });
  });

  it("leaves Escape to the others while the dialog is closed", () => {
    expect(press({ key: "Escape" })).toEqual({ prevented: false, seenLater: true });
  });

  it("gives the focus back on close, and shows the section asked for", () => {
    const button = document.createElement("button");
    document.body.append(button);
    button.focus();
    app.settings.show("privacy");
    app.settings.show("goals");
    expect(app.settings.section).toBe("goals");
    button.blur();
    app.settings.close();
    expect(document.activeElement).toBe(button);
    button.remove();
  });

  it("re-reads the author's name at every opening", () => {
    localStorage.setItem("tansel.export.author", "Changed Elsewhere");
    app.settings.showAt("general", "island-counter");
    expect(app.settings.author).toBe("Changed Elsewhere");
    expect(app.settings.focusAnchor).toBe("island-counter");
  });
});
