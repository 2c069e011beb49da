// The platform's way of writing a shortcut, and the cutting of key labels and hint texts into
// text and key glyphs.

type NavigatorWithHints = Navigator & { userAgentData?: { platform?: string } };

/** The platform string: the user agent's platform hint, else the navigator's platform. */
export function platformString(nav: NavigatorWithHints = navigator): string {
  return nav.userAgentData?.platform || nav.platform || "";
}

export const isMac = (nav?: Navigator): boolean => /mac|iphone|ipad/i.test(platformString(nav));

/** "⌘" and the key on Mac, "Ctrl+" and the key elsewhere. */
export const shortcutText = (key: string, nav?: Navigator): string => (isMac(nav) ? `⌘${key}` : `Ctrl+${key}`);

/** A catalogue text whose shortcuts are written with "⌘" and "⌥", in the platform's way ("Ctrl+J", "Alt+1" off the Mac). */
export const platformShortcuts = (text: string, nav?: Navigator): string =>
  isMac(nav) ? text : text.replace(/⌘(?=\S)/g, "Ctrl+").replace(/⌥(?=\S)/g, "Alt+");

export type KeyPiece = { text: string } | { glyph: "enter" | "backspace" };

/** A key label cut into text and the glyphs of ↵ and ⌫. */
export function keyPieces(label: string): KeyPiece[] {
  return label
    .split(/([↵⌫])/)
    .filter((piece) => piece !== "")
    .map((piece) => (piece === "↵" ? { glyph: "enter" } : piece === "⌫" ? { glyph: "backspace" } : { text: piece }));
}

/** A hint text cut at each {enter} and {backspace}; one white space right after one is dropped. */
export function hintPieces(text: string): KeyPiece[] {
  const pieces: KeyPiece[] = [];
  const pattern = /\{(enter|backspace)\}\s?/g;
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > last) pieces.push({ text: text.slice(last, match.index) });
    pieces.push({ glyph: match[1] as "enter" | "backspace" });
    last = match.index + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last) });
  return pieces;
}
