// A link in the text is followed with Ctrl (Cmd on a Mac) held, in a new browsing context: the
// window shell hands such a request to the system browser, so the editor's window never leaves
// the application. A plain click only places the caret, for editing the link's text.
import { checkAddress } from "../links";

export function followClickedLink(event: MouseEvent): void {
  if (!(event.ctrlKey || event.metaKey) || event.button !== 0) return;
  const anchor = (event.target as Element | null)?.closest?.("a.wyst-link");
  const href = anchor && checkAddress(anchor.getAttribute("href"), "link");
  if (!href) return;
  event.preventDefault();
  window.open(href, "_blank", "noopener,noreferrer");
}
