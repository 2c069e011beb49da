// Work that must not hold up the frame being drawn: it runs in a task after the next frame, or
// after a short wait when no frame comes (a hidden window draws none).

/** The longest wait for a frame. */
export const FRAME_PATIENCE_MS = 100;

/** Runs `work` once, after the next frame is painted or the patience ran out; answers a cancel. */
export function afterPaint(work: () => void): () => void {
  let done = false;
  let frame = 0;
  let task: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(patience);
    clearTimeout(task);
    work();
  };
  // The frame's callbacks run before its paint: the work goes to the task after it.
  frame = requestAnimationFrame(() => (task = setTimeout(run, 0)));
  const patience = setTimeout(run, FRAME_PATIENCE_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(patience);
    clearTimeout(task);
  };
}
