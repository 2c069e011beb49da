// The files a file manager drops on the window: WebKitGTK hands the page neither them nor their
// addresses, so the window shell lists the last drop's files and reads each (those alone, up to
// the size a book takes), and the page makes of it the file a picker would give.
import { inWindowShell, shellCall } from "../../backend/shell";
import type { DroppedFile } from "../../wyst";

// The types a picker gives by the file's extension, for the kinds a book's media blocks take.
const TYPES: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  avif: "image/avif",
  svg: "image/svg+xml",
  mp4: "video/mp4",
  m4v: "video/mp4",
  webm: "video/webm",
  mov: "video/quicktime",
  ogv: "video/ogg",
  mp3: "audio/mpeg",
  m4a: "audio/mp4",
  ogg: "audio/ogg",
  wav: "audio/wav",
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  odt: "application/vnd.oasis.opendocument.text",
  txt: "text/plain",
  md: "text/markdown",
};

/** The file's name from its address: the last segment, decoded. */
export function droppedName(uri: string): string {
  const segment = new URL(uri).pathname.split("/").pop() ?? "";
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function droppedType(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : (TYPES[name.slice(dot + 1).toLowerCase()] ?? "");
}

/** The last drop's files, read through the shell; one that cannot be read is left out and reported. */
export async function readDroppedFiles(most: number): Promise<DroppedFile[]> {
  if (!inWindowShell()) return [];
  const uris = await shellCall("window_dropped_files");
  const read = await Promise.all(
    uris.map(async (uri) => {
      try {
        const bytes = await shellCall("window_read_dropped_file", { uri, max: most });
        const name = droppedName(uri);
        return { uri, file: new File([bytes as Uint8Array<ArrayBuffer>], name, { type: droppedType(name) }) };
      } catch (error) {
        console.error(`[drop] ${uri} was not read:`, error);
        return null;
      }
    }),
  );
  return read.filter((dropped): dropped is DroppedFile => dropped !== null);
}
