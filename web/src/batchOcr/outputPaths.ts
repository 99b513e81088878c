// Where each file of a batch goes: "<name> (searchable).pdf" in the output
// folder, numbered when two files of the run would meet in one path or a
// result would land on one of the inputs.

import { baseName, derivedName } from '../document/names';

/** One output path per input, in order; all different from each other and from every input. */
export function batchOutputPaths(
  folder: string,
  inputs: readonly string[],
  allInputs: readonly string[] = inputs,
): string[] {
  const dir = folder.replace(/\/+$/, '');
  const taken = new Set(allInputs);
  return inputs.map((input) => {
    const wanted = derivedName(baseName(input), 'searchable');
    const stem = wanted.slice(0, -'.pdf'.length);
    let path = `${dir}/${wanted}`;
    for (let n = 2; taken.has(path); n++) path = `${dir}/${stem} (${n}).pdf`;
    taken.add(path);
    return path;
  });
}
