// One answer is written by several requests when the assistant uses tools in
// between; the text of each request is its own paragraph, so two of them never
// run together ("…fields first.I filled…").

/** The answer with the piece added; `startsRequest` marks the first text of a request. */
export function appendAnswerText(answer: string, piece: string, startsRequest: boolean): string {
  if (!startsRequest || piece === '' || answer === '' || /\s$/.test(answer) || /^\s/.test(piece)) {
    return answer + piece;
  }
  return `${answer}\n\n${piece}`;
}
