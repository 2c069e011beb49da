// The canvases the pile is painted with: paper, the edge of a ream, the title sheet and the soft
// shadows (blurred black rectangles).

import { hash01 } from "./units";

export const PAPER = { width: 512, height: 768 } as const;
const EDGE = { width: 256, height: 512 } as const;

export const TITLE_FONT = '400 46px "Geist Serif", Georgia, serif';
const TITLE_WRAP = 360;
const TITLE_LEADING = 58;
const CARET = { width: 3, height: 52, gap: 5, before: 6 } as const;
export const CARET_BLINK_MS = 530;

export const TITLE_COLOURS = {
  placeholder: "#BDBDBD",
  untitled: "#A8A8A8",
  text: "#222222",
  caret: "#111111",
} as const;

function canvas(width: number, height: number): HTMLCanvasElement {
  const made = document.createElement("canvas");
  made.width = width;
  made.height = height;
  return made;
}

function context(target: HTMLCanvasElement): CanvasRenderingContext2D {
  const drawing = target.getContext("2d");
  if (!drawing) throw new Error("no 2D canvas");
  return drawing;
}

let paperPixels: ImageData | null = null;

/** The paper's grain: a faint fibre and a coarser weave, darker on the outermost two pixels. */
function paperImage(drawing: CanvasRenderingContext2D): ImageData {
  if (paperPixels) return paperPixels;
  const { width, height } = PAPER;
  const image = drawing.createImageData(width, height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2 ? 7 : 0;
      const grey =
        252 +
        3 * (0.6 * hash01(0.731 * x + 57.17 * y) + 0.4 * hash01(3.1 * Math.floor(x / 3) + 19.7 * Math.floor(y / 9))) -
        edge;
      const at = 4 * (y * width + x);
      image.data[at] = grey;
      image.data[at + 1] = grey;
      image.data[at + 2] = grey - 1;
      image.data[at + 3] = 255;
    }
  paperPixels = image;
  return image;
}

export function paperCanvas(): HTMLCanvasElement {
  const made = canvas(PAPER.width, PAPER.height);
  const drawing = context(made);
  drawing.putImageData(paperImage(drawing), 0, 0);
  return made;
}

export function edgeCanvas(): HTMLCanvasElement {
  const { width, height } = EDGE;
  const made = canvas(width, height);
  const drawing = context(made);
  const image = drawing.createImageData(width, height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const grey =
        254 -
        12 * hash01(3.17 * y) -
        8 * hash01(7.3 * Math.floor(y / 5)) -
        5 * hash01(1.9 * Math.floor(y / 19)) -
        3 * hash01(2.3 * Math.floor(x / 11) + 5.1 * Math.floor(y / 3));
      const at = 4 * (y * width + x);
      image.data[at] = grey;
      image.data[at + 1] = grey;
      image.data[at + 2] = grey - 2;
      image.data[at + 3] = 255;
    }
  drawing.putImageData(image, 0, 0);
  return made;
}

export type TitleLook = { text: string; fresh: boolean; untitled: boolean; caret: boolean };

/** The words of a title wrapped at the sheet's measure. */
export function wrapTitle(drawing: Pick<CanvasRenderingContext2D, "measureText">, text: string): string[] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(/\s+/).filter(Boolean)) {
    const tried = line ? `${line} ${word}` : word;
    if (line && drawing.measureText(tried).width > TITLE_WRAP) {
      lines.push(line);
      line = word;
    } else line = tried;
  }
  if (line) lines.push(line);
  return lines;
}

/** Paints the title sheet: the paper, then the title (or the placeholder), and the caret when it is on. */
export function paintTitle(target: HTMLCanvasElement, look: TitleLook, placeholder: string, caretOn: boolean): void {
  const drawing = context(target);
  drawing.putImageData(paperImage(drawing), 0, 0);
  const showsPlaceholder = look.text.trim() === "" && look.fresh;
  const text = showsPlaceholder ? placeholder : look.text;
  drawing.font = TITLE_FONT;
  drawing.textAlign = "center";
  drawing.textBaseline = "middle";
  drawing.fillStyle = showsPlaceholder
    ? TITLE_COLOURS.placeholder
    : look.untitled
      ? TITLE_COLOURS.untitled
      : TITLE_COLOURS.text;
  const lines = wrapTitle(drawing, text);
  const centre = PAPER.width / 2;
  const first = PAPER.height / 2 - ((lines.length - 1) * TITLE_LEADING) / 2;
  lines.forEach((line, n) => drawing.fillText(line, centre, first + n * TITLE_LEADING));
  if (!look.caret || !caretOn) return;
  drawing.fillStyle = TITLE_COLOURS.caret;
  if (look.text.trim() === "") {
    // Where the placeholder would begin, on its first line.
    const ghost = wrapTitle(drawing, placeholder);
    const ghostFirst = PAPER.height / 2 - ((ghost.length - 1) * TITLE_LEADING) / 2;
    const x = centre - drawing.measureText(ghost[0] ?? "").width / 2 - CARET.before - CARET.width;
    drawing.fillRect(x, ghostFirst - CARET.height / 2, CARET.width, CARET.height);
    return;
  }
  const last = lines.length - 1;
  const x = centre + drawing.measureText(lines[last] ?? "").width / 2 + CARET.gap;
  drawing.fillRect(x, first + last * TITLE_LEADING - CARET.height / 2, CARET.width, CARET.height);
}

export function titleCanvas(): HTMLCanvasElement {
  return canvas(PAPER.width, PAPER.height);
}

/** A black rectangle of the sheet's proportions blurred on a larger canvas. */
export function softShadowCanvas(width: number, height: number, blur: number): HTMLCanvasElement {
  const made = canvas(width, height);
  const drawing = context(made);
  // The rectangle is drawn off the canvas and only its shadow lands on it: the blur works
  // wherever a canvas filter does not.
  drawing.shadowColor = "#000";
  drawing.shadowBlur = blur * 2;
  drawing.shadowOffsetX = width * 2;
  drawing.fillStyle = "#000";
  drawing.fillRect((width - 180) / 2 - width * 2, (height - 284) / 2, 180, 284);
  return made;
}
