// The book view's layout: how the plan, the text column and the typography panel share the width.

export const PLAN_ROOM = 288;
export const PANEL_WIDTH = 316;
export const PANEL_RIGHT = 24;
export const PANEL_GAP = 32;

export type BookLayout = { planShown: boolean; plan: number; shift: number };

/** `windowRight` is the room the window's own buttons keep at the right, which the panel stands clear of. */
export function bookLayout(
  stageWidth: number,
  column: number,
  planOpen: boolean,
  panelOpen: boolean,
  windowRight = 0,
): BookLayout {
  const room = stageWidth - windowRight - PANEL_RIGHT - PANEL_WIDTH - PANEL_GAP - PANEL_RIGHT;
  const cedes = panelOpen && planOpen && room - PLAN_ROOM < column;
  const planShown = planOpen && !cedes;
  const plan = planShown ? PLAN_ROOM : 0;
  const area = stageWidth - plan;
  const limit = panelOpen ? room + PANEL_RIGHT - plan : Infinity;
  const right = (area + column) / 2;
  const margin = (area - column) / 2;
  const shift = right > limit ? Math.round(Math.max(limit - right, Math.min(0, PANEL_RIGHT - margin))) : 0;
  return { planShown, plan, shift: shift === 0 ? 0 : shift };
}

/** The typing state: a key press that counts as typing in the manuscript. */
export function countsAsTyping(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  return [...event.key].length === 1 || ["Backspace", "Enter", "Delete"].includes(event.key);
}
