// The press with which an open text box editor committed: one slot for every
// page, so the click that ends an edit does not also start a new markup.

let closingPress: Event | null = null;

export function markClosingPress(event: Event): void {
  closingPress = event;
}

export function isClosingPress(event: Event): boolean {
  return event === closingPress;
}
