// Writes an import's preview document away from the page and answers with its snapshot; the
// page ends the worker, and the engine's memory with it, once the answer is in.
import { previewReply, type PreviewRequest } from "./previewDocument";

self.onmessage = ({ data }: MessageEvent<PreviewRequest>) => {
  const reply = previewReply(data);
  self.postMessage(reply, { transfer: reply.kind === "built" ? [reply.snapshot.buffer] : [] });
};
