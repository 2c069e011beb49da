// Writes an import's preview document away from the page and answers with its snapshot, or with
// its changes as they are written; the page ends the worker, and the engine's memory with it,
// once it has them all.
import { previewReplies, type PreviewReply, type PreviewRequest } from "./previewDocument";

const bytesOf = (reply: PreviewReply): ArrayBufferLike[] =>
  reply.kind === "built" ? [reply.snapshot.buffer] : reply.kind === "failed" ? [] : [reply.update.buffer];

self.onmessage = ({ data }: MessageEvent<PreviewRequest>) => {
  previewReplies(data, (reply) => self.postMessage(reply, { transfer: bytesOf(reply) }));
};
