// The feedback card's state: the message the writer writes, the image it carries, the technical
// information of a problem, and the sending to the makers' feedback endpoint.

import { feedbackAddress } from "../../backend/shell";
import type { FeedbackMember } from "../members";
import type { RootStore } from "../root.svelte";
import { prepareImage, takeWindowCapture, type PreparedImage } from "./images";
import { gatherTechInfo, type TechDetails, type TechInfo } from "./techInfo";

export type FeedbackKind = "idea" | "problem" | "thanks";
export type FeedbackStatus = "idle" | "sending" | "sent";
export type FeedbackTrouble = "" | "image" | "limited" | "email" | "failed";
export type ImageSource = "capture" | "file";

export type AttachedImage = PreparedImage & { source: ImageSource };

export interface FeedbackPayload {
  kind: FeedbackKind;
  message: string;
  email?: string;
  locale: string;
  appVersion: string;
  tech?: TechDetails;
  image?: { name: string; type: string; data: string };
}

export const MESSAGE_MAX = 5000;
export const CAPTURE_NAME = "Tansel.png";
export const PASTED_NAME = "image.png";
export const VERSION_HEADER = "X-Tansel-Client";
export const CLOSE_AFTER_SENT_MS = 2600;
export const RESET_AFTER_CLOSE_MS = 300;
/** A send that has no answer by then fails, so the send button is never stuck. */
export const SEND_TIMEOUT_MS = 30_000;

/** What the store asks of the window and the network; the tests hand in their own. */
export interface FeedbackPlatform {
  capture(): Promise<Blob>;
  gather(app: RootStore): Promise<TechInfo>;
  prepare(file: Blob, name: string): Promise<PreparedImage>;
  address(): Promise<string>;
  post(address: string, init: RequestInit): Promise<Response>;
}

const windowPlatform: FeedbackPlatform = {
  capture: () => takeWindowCapture(),
  gather: (app) => gatherTechInfo(app),
  prepare: (file, name) => prepareImage(file, name),
  address: feedbackAddress,
  post: (address, init) => fetch(address, { ...init, signal: AbortSignal.timeout(SEND_TIMEOUT_MS) }),
};

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class FeedbackStore implements FeedbackMember {
  open = $state(false);
  kind = $state<FeedbackKind>("idea");
  message = $state("");
  email = $state("");
  includeTech = $state(true);
  showTech = $state(false);
  captureAvailable = $state(false);
  image = $state.raw<AttachedImage | null>(null);
  status = $state<FeedbackStatus>("idle");
  trouble = $state<FeedbackTrouble>("");
  info = $state.raw<TechInfo | null>(null);

  readonly captureOn = $derived(this.image?.source === "capture");
  readonly canSend = $derived(this.message.trim() !== "" && this.status === "idle");

  private captureFile: Blob | null = null;
  private closeTimer: ReturnType<typeof setTimeout> | undefined;
  private resetTimer: ReturnType<typeof setTimeout> | undefined;
  private attachGeneration = 0;

  constructor(
    readonly app: RootStore,
    private readonly platform: FeedbackPlatform = windowPlatform,
  ) {
    this.includeTech = app.settings.includeTech;
  }

  async toggle(): Promise<void> {
    if (this.open) {
      this.close();
      return;
    }
    clearTimeout(this.closeTimer);
    if (this.status === "sent") this.reset();
    if (this.message === "") this.includeTech = this.app.settings.includeTech;
    // Taken before the card shows, so the card is never in the capture.
    const [capture, info] = await Promise.all([
      this.platform.capture().catch((error: unknown) => {
        this.app.errors.record(`capture: ${failureText(error)}`);
        return null;
      }),
      this.platform.gather(this.app).catch(() => null),
    ]);
    this.captureFile = capture;
    this.captureAvailable = capture !== null;
    this.info = info;
    if (this.image?.source === "capture") this.removeImage();
    this.open = true;
  }

  async reportProblem(text: string): Promise<void> {
    this.app.errors.record(text);
    if (this.open) this.close();
    await this.toggle();
    this.choose("problem");
    this.includeTech = true;
  }

  close(): void {
    this.open = false;
    this.showTech = false;
  }

  choose(kind: FeedbackKind): void {
    this.kind = kind;
    this.trouble = "";
  }

  toggleCapture(): void {
    if (this.captureOn) {
      this.removeImage();
    } else if (this.captureFile) {
      void this.attach(this.captureFile, CAPTURE_NAME, "capture");
    }
  }

  async attach(file: Blob, name: string, source: ImageSource): Promise<void> {
    const generation = ++this.attachGeneration;
    try {
      const prepared = await this.platform.prepare(file, name);
      if (generation !== this.attachGeneration) return;
      this.image = { ...prepared, source };
      if (this.trouble === "image") this.trouble = "";
    } catch (error) {
      console.debug("[feedback] this image cannot be used:", error);
      if (generation === this.attachGeneration) this.trouble = "image";
    }
  }

  removeImage(): void {
    this.attachGeneration++;
    this.image = null;
  }

  payload(): FeedbackPayload {
    const email = this.email.trim();
    const message: FeedbackPayload = {
      kind: this.kind,
      message: this.message.trim(),
      ...(email === "" ? {} : { email }),
      locale: this.app.i18n.locale,
      appVersion: this.info?.appVersion ?? "unknown",
    };
    if (this.kind === "problem" && this.includeTech && this.info) message.tech = this.info.tech;
    if (this.image) message.image = { name: this.image.name, type: this.image.type, data: this.image.data };
    return message;
  }

  async send(): Promise<void> {
    if (!this.canSend) return;
    this.status = "sending";
    this.trouble = "";
    const message = this.payload();
    try {
      const answer = await this.platform.post(await this.platform.address(), {
        method: "POST",
        headers: { "Content-Type": "application/json", [VERSION_HEADER]: message.appVersion },
        body: JSON.stringify(message),
      });
      if (answer.status === 202) {
        this.sent();
        return;
      }
      this.trouble = answer.status === 429 ? "limited" : await this.troubleOf(answer);
    } catch (error) {
      console.debug("[feedback] not sent:", error);
      this.trouble = "failed";
    }
    this.status = "idle";
  }

  private async troubleOf(answer: Response): Promise<FeedbackTrouble> {
    const body: unknown = await answer.json().catch(() => ({}));
    const error = body && typeof body === "object" ? (body as { error?: unknown }).error : undefined;
    return error === "invalid_email" ? "email" : "failed";
  }

  private sent(): void {
    this.status = "sent";
    this.closeTimer = setTimeout(() => {
      this.close();
      this.resetTimer = setTimeout(() => this.reset(), RESET_AFTER_CLOSE_MS);
    }, CLOSE_AFTER_SENT_MS);
  }

  private reset(): void {
    clearTimeout(this.resetTimer);
    this.status = "idle";
    this.kind = "idea";
    this.trouble = "";
    this.message = "";
    this.email = "";
    this.includeTech = this.app.settings.includeTech;
    this.showTech = false;
    this.removeImage();
  }
}
