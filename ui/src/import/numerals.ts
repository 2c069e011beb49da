// The numerals of list labels, named as the word processors name them.

import { toRoman } from "../book/placeLabels";

export type NumeralFormat = "decimal" | "decimalZero" | "upperRoman" | "lowerRoman" | "upperLetter" | "lowerLetter";

/** A to Z, then AA, AB and so on. */
function letters(value: number): string {
  let out = "";
  for (let rest = value; rest > 0; rest = Math.floor((rest - 1) / 26)) {
    out = String.fromCharCode(65 + ((rest - 1) % 26)) + out;
  }
  return out;
}

/** Writes a counter; a format not listed is decimal, and so is a value the format cannot write. */
export function numeral(value: number, format: string): string {
  const positive = Number.isInteger(value) && value > 0;
  switch (format) {
    case "decimalZero":
      return String(value).padStart(2, "0");
    case "upperRoman":
      return toRoman(value);
    case "lowerRoman":
      return toRoman(value).toLowerCase();
    case "upperLetter":
      return positive ? letters(value) : String(value);
    case "lowerLetter":
      return positive ? letters(value).toLowerCase() : String(value);
    default:
      return String(value);
  }
}
