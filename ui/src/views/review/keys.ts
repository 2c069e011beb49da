// The review's keys, listened for on the whole window: Escape backs out one step at a time,
// Enter confirms the card or creates the book. Keys that something else handled, that come with
// a modifier, or that come from the settings dialog are left alone.
import type { ImportReview } from "../../app/imports/importReview.svelte";

const TYPING_FIELDS = "input, textarea";
const OWN_ENTER =
  "input, textarea, select, button, a[href], [contenteditable]:not([contenteditable='false']), [role='menu'], [role='menuitem'], [role='switch']";

export function reviewKey(event: KeyboardEvent, review: ImportReview): void {
  if (event.defaultPrevented || event.metaKey || event.ctrlKey || event.altKey) return;
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest(".settings-sheet")) return;
  if (event.key === "Escape") {
    if (target?.closest(TYPING_FIELDS)) return;
    event.preventDefault();
    if (review.confirming !== undefined) review.cancelConfirm();
    else if (review.drawer) review.toggleDrawer(review.drawer);
    else if (review.card) review.closeCard();
    else review.askToLeave();
  } else if (event.key === "Enter" && !event.shiftKey) {
    if (target?.closest(OWN_ENTER)) return;
    event.preventDefault();
    const done = review.card ? review.confirmCard() : review.create();
    done.catch((error) => console.error("[review] Enter:", error));
  }
}
