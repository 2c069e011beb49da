// Key events as the browser makes them, for the headless suites.

/** A key press as the browser makes it (happy-dom would report Alt as AltGraph held). */
export function keydown(key: string, init: KeyboardEventInit & { altGraph?: boolean } = {}): KeyboardEvent {
  const code =
    init.code ?? (/^[a-z]$/i.test(key) ? `Key${key.toUpperCase()}` : /^[0-9]$/.test(key) ? `Digit${key}` : key);
  const event = new KeyboardEvent("keydown", { key, code, bubbles: true, cancelable: true, ...init });
  const held: Record<string, boolean | undefined> = {
    AltGraph: init.altGraph,
    Alt: init.altKey,
    Control: init.ctrlKey,
    Shift: init.shiftKey,
    Meta: init.metaKey,
  };
  Object.defineProperty(event, "getModifierState", { value: (name: string) => held[name] === true });
  return event;
}
