// The book view's sheet and column, with the manuscript's default typography, for both sides of
// the benchmarks: the same column, face, size and leading around the editor or the bare element.
import "../../src/styles/app.css";
import "../../src/app/page.css";
import { DEFAULT_TYPOGRAPHY, typographyStyle } from "../../src/book/typography.svelte";

/** The element the manuscript goes in: `.manuscript` inside the scrolling sheet's column. */
export function manuscriptHost(): HTMLElement {
  const sheet = document.createElement("div");
  sheet.className = "sheet";
  const column = document.createElement("div");
  column.className = "column";
  const type = typographyStyle(DEFAULT_TYPOGRAPHY);
  for (const [name, value] of [
    ["--column-width", type.columnWidth],
    ["--text-font", type.font],
    ["--text-size", type.fontSize],
    ["--text-leading", type.leading],
    ["--paragraph-spacing", type.spacing],
  ] as const) {
    column.style.setProperty(name, value);
  }
  const manuscript = document.createElement("div");
  manuscript.className = `manuscript indent-${type.paragraphs}`;
  column.append(manuscript);
  sheet.append(column);
  document.getElementById("app")!.append(sheet);
  return manuscript;
}
