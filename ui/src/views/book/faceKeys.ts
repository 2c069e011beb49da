// Alt+1 to Alt+5 choose the book's face by rank. The physical digit keys of the main row count,
// and never with AltGr, with which French writers type "#", "{" and "[".
import { FACES, type FaceId } from "../../book";

const DIGITS = ["Digit1", "Digit2", "Digit3", "Digit4", "Digit5"];

type FaceKey = Pick<KeyboardEvent, "code" | "altKey" | "ctrlKey" | "metaKey" | "getModifierState">;

export function faceForKey(event: FaceKey): FaceId | undefined {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.getModifierState("AltGraph")) return undefined;
  const rank = DIGITS.indexOf(event.code);
  return rank < 0 ? undefined : FACES[rank]?.id;
}
