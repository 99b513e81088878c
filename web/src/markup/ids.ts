/** "a-" followed by a random UUID. */
export function newAnnotId(): string {
  return `a-${crypto.randomUUID()}`;
}
