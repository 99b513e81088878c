// Picture keys name what a page's picture depends on: equal keys, equal
// pictures. Kept apart from the stores, as the page graph builds them too.

/** The picture key of page `n` of a document shown as it was parsed at `version`. */
export const parsedPageKey = (version: number, n: number): string => `${version}:${n}`;
