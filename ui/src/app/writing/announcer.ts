// The island's announcements: each waits its delay, then queues; one is shown at a time.

export interface Announcement {
  readonly kind: "recognised";
  readonly action: (() => void | Promise<void>) | undefined;
  readonly duration: number;
  readonly delay: number;
}

export type AnnouncementRequest = Pick<Announcement, "kind"> & Partial<Omit<Announcement, "kind">>;

export const ANNOUNCEMENT_MS = 8_000;
export const ANNOUNCEMENT_DELAY_MS = 900;

export class Announcer {
  current: Announcement | undefined;
  readonly queue: Announcement[] = [];
  readonly timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(private readonly changed: (current: Announcement | undefined) => void) {}

  announce(request: AnnouncementRequest): void {
    const announcement: Announcement = {
      action: undefined,
      duration: ANNOUNCEMENT_MS,
      delay: ANNOUNCEMENT_DELAY_MS,
      ...request,
    };
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.queue.push(announcement);
      if (!this.current) this.next();
    }, announcement.delay);
    this.timers.add(timer);
  }

  done(): void {
    this.current = undefined;
    this.next();
  }

  stop(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.queue.length = 0;
    this.current = undefined;
    this.changed(undefined);
  }

  private next(): void {
    this.current = this.queue.shift();
    this.changed(this.current);
  }
}
