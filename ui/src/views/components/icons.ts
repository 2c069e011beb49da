// The line icons the views share, and the same drawings as CSS images.

export type IconDef = {
  /** Box edge in pixels (the drawing is a square of it unless `box` says otherwise). */
  size: number;
  paths?: readonly string[];
  circles?: readonly { cx: number; cy: number; r: number }[];
  /** A filled drawing in a box of its own (width, height), drawn by the even-odd rule. */
  box?: readonly [number, number];
  filled?: boolean;
};

// The application's mark: one closed outline, drawn filled.
const MARK_PATH =
  "M398.1 0C178.2 0 0 178.2 0 398.1c0 135.4 67.6 255 170.9 327L120 1000h556.2l-50.9-274.9c103.3-72 170.9-191.6 170.9-327C796.2 178.2 618 0 398.1 0zm0 140.6c142.2 0 257.5 115.3 257.5 257.5S540.3 655.6 398.1 655.6 140.6 540.3 140.6 398.1 255.9 140.6 398.1 140.6z";

export const ICONS = {
  enter: { size: 14, paths: ["M11 3v4.5H3.5", "M6 5L3.5 7.5 6 10"] },
  backspace: {
    size: 14,
    paths: ["M5.2 2.8h6c.6 0 1 .4 1 1v6.4c0 .6-.4 1-1 1h-6L1.6 7z", "M7.1 5.4l3 3M10.1 5.4l-3 3"],
  },
  "arrow-left": { size: 14, paths: ["M11.5 7h-9", "M6 3.5L2.5 7 6 10.5"] },
  "arrow-right": { size: 14, paths: ["M2.5 7h9", "M8 3.5L11.5 7 8 10.5"] },
  target: {
    size: 14,
    circles: [
      { cx: 7, cy: 7, r: 5 },
      { cx: 7, cy: 7, r: 2 },
    ],
  },
  check: { size: 10, paths: ["M2 5.2l2 2 4-4.4"] },
  close: { size: 12, paths: ["M2.5 2.5l7 7M9.5 2.5l-7 7"] },
  plus: { size: 12, paths: ["M6 1.5v9M1.5 6h9"] },
  "chevron-right": { size: 14, paths: ["M5 3l4 4-4 4"] },
  mark: { size: 14, box: [796.2, 1000], filled: true, paths: [MARK_PATH] },
  // Drawings of the views' own buttons and menu items.
  "chevron-left": { size: 14, paths: ["M9 3L5 7l4 4"] },
  pencil: { size: 14, paths: ["M9.5 2.5l2 2-6.8 6.8-2.7.7.7-2.7z", "M8.3 3.7l2 2"] },
  sheets: { size: 14, paths: ["M4.5 4.5V2.5h7v8h-2", "M2.5 4.5h7v7h-7z"] },
  folder: { size: 14, paths: ["M1.8 4V11.2h10.4V5H7L5.8 3.2H1.8z"] },
  bin: { size: 14, paths: ["M2.5 4h9", "M5.5 4V2.6h3V4", "M3.6 4l.7 7.6h5.4l.7-7.6"] },
  cross: { size: 14, paths: ["M3.5 3.5l7 7M10.5 3.5l-7 7"] },
  update: { size: 14, paths: ["M7 2v7", "M4 6.2L7 9.2l3-3", "M2.5 12h9"] },
  retry: { size: 14, paths: ["M11.5 7a4.5 4.5 0 1 1-1.3-3.2", "M10.6 1.8v2.3H8.3"] },
  bubble: { size: 14, paths: ["M2 3.5h10v6H6L3.5 11.8V9.5H2z"] },
  dots: { size: 14, paths: ["M3 7h.01M7 7h.01M11 7h.01"] },
  sidebar: { size: 14, paths: ["M1.8 2.8h10.4v8.4H1.8z", "M5.2 2.8v8.4"] },
  stack: { size: 14, paths: ["M7 1.8l5.2 2.6L7 7 1.8 4.4z", "M1.8 7L7 9.6 12.2 7", "M1.8 9.6L7 12.2l5.2-2.6"] },
  "tray-out": { size: 14, paths: ["M7 8.5V1.8", "M4.5 4.2L7 1.8l2.5 2.4", "M2 7.5v4.2h10V7.5"] },
  "tray-in": { size: 14, paths: ["M7 1.8v6.7", "M4.5 6.1L7 8.5l2.5-2.4", "M2 7.5v4.2h10V7.5"] },
  gear: {
    size: 14,
    circles: [{ cx: 7, cy: 7, r: 2 }],
    paths: [
      "M7 1.5v1.7M7 10.8v1.7M1.5 7h1.7M10.8 7h1.7M3.1 3.1l1.2 1.2M9.7 9.7l1.2 1.2M3.1 10.9l1.2-1.2M9.7 4.3l1.2-1.2",
    ],
  },
  computer: { size: 14, paths: ["M2 2.8h10v6.7H2z", "M4.8 12h4.4", "M7 9.5V12"] },
  sparkle: { size: 14, paths: ["M7 1.8l1.3 3.9 3.9 1.3-3.9 1.3L7 12.2 5.7 8.3 1.8 7l3.9-1.3z"] },
  "word-bubble": {
    size: 16,
    paths: ["M2 3h12v8H7.5L4.5 13.6V11H2z", "M8 9.2L6.2 7.5a1 1 0 0 1 1.8-1.1 1 1 0 0 1 1.8 1.1z"],
  },
  bulb: {
    size: 14,
    paths: ["M5.2 10.2h3.6", "M5.6 12.2h2.8", "M4.8 8.6a3.4 3.4 0 1 1 4.4 0c-.5.4-.6.9-.6 1.6H5.4c0-.7-.1-1.2-.6-1.6z"],
  },
  alert: { size: 14, circles: [{ cx: 7, cy: 7, r: 5.5 }], paths: ["M7 4v3.6", "M7 9.8h.01"] },
  heart: { size: 14, paths: ["M7 11.8L2.6 7.4a2.6 2.6 0 0 1 4.4-3 2.6 2.6 0 0 1 4.4 3z"] },
  minimize: { size: 12, paths: ["M2 6h8"] },
  maximize: { size: 12, paths: ["M2.5 2.5h7v7h-7z"] },
} satisfies Record<string, IconDef>;

export type IconName = keyof typeof ICONS;

export const iconDef = (name: IconName): IconDef => ICONS[name];

/** The width and height of an icon drawn `size` high. */
export function iconExtent(def: IconDef, size: number): { width: number; height: number; viewBox: string } {
  const [w, h] = def.box ?? [def.size, def.size];
  return { width: (size * w) / h, height: size, viewBox: `0 0 ${w} ${h}` };
}

/** The icon as a CSS `url("data:image/svg+xml,…")` value, stroked in `color`. */
export function iconImage(name: IconName, color: string): string {
  const def = iconDef(name);
  const shapes = [
    ...(def.paths ?? []).map((d) => `<path d="${d}"/>`),
    ...(def.circles ?? []).map(({ cx, cy, r }) => `<circle cx="${cx}" cy="${cy}" r="${r}"/>`),
  ].join("");
  const s = def.size;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${s}" height="${s}" viewBox="0 0 ${s} ${s}" fill="none" ` +
    `stroke="${color}" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}
