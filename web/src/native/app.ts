import { invoke } from './invoke';

/** The program's version, e.g. "1.0.6". */
export function appVersion(): Promise<string> {
  return invoke('plugin:app|version');
}
