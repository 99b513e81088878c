// The packages built on this machine, known by a digest of their manifest: a package from anywhere else is
// someone else's recipe, and its file paths are not followed until the user says so.

import { loadAppData, saveAppData } from '../native';
import type { JobPackageManifest } from '../packages/manifest';

const BUILT_KEY = 'job-packages-built';
const KEPT = 500;

async function digestOf(manifest: JobPackageManifest): Promise<string> {
  const text = new TextEncoder().encode(JSON.stringify(manifest));
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', text));
  return [...hash].map((byte) => byte.toString(16).padStart(2, '0')).join('');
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
