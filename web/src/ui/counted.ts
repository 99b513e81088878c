// A count with its noun in the right number: "1 page", "3 pages".

export function counted(count: number, word: string, plural = `${word}s`): string {
  return `${count} ${count === 1 ? word : plural}`;
}
