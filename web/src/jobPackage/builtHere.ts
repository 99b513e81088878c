// The packages built on this machine, known by a digest of their manifest: a package from anywhere else is
// someone else's recipe, and its file paths are not followed until the user says so.

import { sha256Hex } from '../encoding/digest';
import { loadAppData, saveAppData } from '../native';
import type { JobPackageManifest } from '../packages/manifest';

const BUILT_KEY = 'job-packages-built';
const KEPT = 500;

function digestOf(manifest: JobPackageManifest): Promise<string> {
  return sha256Hex(new TextEncoder().encode(JSON.stringify(manifest)));
}

async function storedDigests(): Promise<string[]> {
  const stored = await loadAppData(BUILT_KEY);
  const list = (stored as { digests?: unknown } | null)?.digests;
  return Array.isArray(list)
    ? list.filter((entry): entry is string => typeof entry === 'string')
    : [];
}

export async function rememberBuiltManifest(manifest: JobPackageManifest): Promise<void> {
  const digest = await digestOf(manifest);
  const kept = (await storedDigests()).filter((entry) => entry !== digest);
  await saveAppData(BUILT_KEY, { digests: [...kept, digest].slice(-KEPT) });
}

export async function wasBuiltHere(manifest: JobPackageManifest): Promise<boolean> {
  const [digest, digests] = await Promise.all([digestOf(manifest), storedDigests()]);
  return digests.includes(digest);
}
