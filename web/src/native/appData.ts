// Application data: one JSON document per key, kept by the host between runs.

import { invoke } from './invoke';

/**
 * What a load found. "missing" covers both a key never saved and a stored
 * null; "unreadable" is a document that exists but could not be read.
 */
export type AppDataRecord =
  | { status: 'ok'; value: unknown }
  | { status: 'missing'; value: null }
  | { status: 'unreadable'; value: null };

export interface SaveAppDataOptions {
  /** Write even over a document that this page found unreadable. */
  replaceUnreadable?: boolean;
}

// Keys whose stored document this page could not read. A store that fell back
// to its defaults must not overwrite such a document by accident: it may be a
// user's data that a later version, or a repair, can still recover.
const unreadableKeys = new Set<string>();

export async function loadAppDataRecord(key: string): Promise<AppDataRecord> {
  try {
    const text = await invoke('load_app_data', { key });
    if (typeof text !== 'string') throw new Error('the reply is not text');
    const value: unknown = JSON.parse(text);
    unreadableKeys.delete(key);
    return value === null ? { status: 'missing', value: null } : { status: 'ok', value };
  } catch (error) {
    console.error(`loadAppData(${key}) failed`, error);
    unreadableKeys.add(key);
    return { status: 'unreadable', value: null };
  }
}

/** The stored value, or null when there is none or it cannot be read. */
export async function loadAppData(key: string): Promise<unknown> {
  return (await loadAppDataRecord(key)).value;
}

/**
 * Writes the whole record of a key. Never rejects: a failure is a console
 * line, and the caller's state stays as it set it.
 */
export async function saveAppData(
  key: string,
  value: unknown,
  options: SaveAppDataOptions = {},
): Promise<void> {
  try {
    if (unreadableKeys.has(key) && !options.replaceUnreadable) {
      throw new Error('the stored document could not be read; it is kept as it is');
    }
    const json = JSON.stringify(value) ?? 'null';
    await invoke('save_app_data', { key, json });
    unreadableKeys.delete(key);
  } catch (error) {
    console.error(`saveAppData(${key}) failed`, error);
  }
}
