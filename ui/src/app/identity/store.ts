// The identity store: the last identity record the back end answered, read once per run when
// the id is first needed; the legacy web-storage refusals and names move into it on that read.
import { backend as defaultBackend } from "../../backend/backend";
import type { IdentityRecord } from "../../backend/records";
import type { IdentityMember } from "../members";
import type { RootStore } from "../root.svelte";
import { legacyNames, legacyRefused, removeLegacyKeys } from "./legacyKeys";

/** The identity commands the store sends. */
export interface IdentityCalls {
  identity(): Promise<IdentityRecord>;
  identityAddMine(id: string): Promise<IdentityRecord>;
  identityRemoveMine(id: string): Promise<IdentityRecord>;
  identityRefuse(id: string): Promise<IdentityRecord>;
  identityUnrefuse(id: string): Promise<IdentityRecord>;
  identitySetName(id: string, name: string): Promise<IdentityRecord>;
}

const MOVE_FAILED = "the refusals and names kept in web storage could not be moved to the identity file:";

export class IdentityStore implements IdentityMember {
  private loading: Promise<IdentityRecord> | null = null;

  constructor(
    readonly app: RootStore,
    private readonly calls: IdentityCalls = defaultBackend,
  ) {}

  get(): Promise<IdentityRecord> {
    if (this.loading) return this.loading;
    const reading = this.read();
    this.loading = reading;
    // Cleared before the failure reaches the callers, so the next call reads again.
    reading.catch(() => {
      if (this.loading === reading) this.loading = null;
    });
    return reading;
  }

  async id(): Promise<string> {
    return (await this.get()).id;
  }

  async mine(): Promise<string[]> {
    return (await this.get()).mine;
  }

  async refused(): Promise<string[]> {
    return (await this.get()).refused;
  }

  addMine(id: string): Promise<IdentityRecord> {
    return this.change(this.calls.identityAddMine(id));
  }

  removeMine(id: string): Promise<IdentityRecord> {
    return this.change(this.calls.identityRemoveMine(id));
  }

  refuse(id: string): Promise<IdentityRecord> {
    return this.change(this.calls.identityRefuse(id));
  }

  unrefuse(id: string): Promise<IdentityRecord> {
    return this.change(this.calls.identityUnrefuse(id));
  }

  noteName(id: string, name: string): Promise<IdentityRecord> {
    return this.change(this.calls.identitySetName(id, name));
  }

  private async read(): Promise<IdentityRecord> {
    const first = await this.calls.identity();
    return (await this.moveLegacy()) ? this.calls.identity() : first;
  }

  /** True once both keys were moved and removed; false when there was nothing or it failed. */
  private async moveLegacy(): Promise<boolean> {
    const refused = legacyRefused();
    const names = legacyNames();
    if (refused.length === 0 && names.length === 0) return false;
    try {
      for (const id of refused) await this.calls.identityRefuse(id);
      // A name that is not a text is sent as it is and refused by the back end, so the keys stay.
      for (const [id, name] of names) await this.calls.identitySetName(id, name as string);
    } catch (error) {
      console.error(MOVE_FAILED, error);
      return false;
    }
    removeLegacyKeys();
    return true;
  }

  private async change(command: Promise<IdentityRecord>): Promise<IdentityRecord> {
    const record = await command;
    this.loading = Promise.resolve(record);
    return record;
  }
}
