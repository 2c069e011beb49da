// An upload host for the tests: each upload waits until the test answers, fails or reports
// progress for it; an aborted upload fails as the browser's fetch would.
import type { UploadHost } from "../../../src/wyst";

export interface HostedUpload {
  file: File;
  signal: AbortSignal;
  progress(fraction: number): void;
  answer(ref: string): void;
  fail(message: string): void;
}

export class TestHost {
  readonly uploads: HostedUpload[] = [];
  /** When set, every upload fails at once with this message. */
  failing: string | undefined;

  readonly host: UploadHost = (file, { signal, onProgress }) =>
    new Promise((resolve, reject) => {
      if (this.failing !== undefined) {
        reject(new Error(this.failing));
        return;
      }
      signal.addEventListener("abort", () => reject(new DOMException("The upload was aborted.", "AbortError")));
      this.uploads.push({
        file,
        signal,
        progress: onProgress,
        answer: (ref) => resolve({ ref }),
        fail: (message) => reject(new Error(message)),
      });
    });

  get last(): HostedUpload {
    return this.uploads[this.uploads.length - 1]!;
  }
}
