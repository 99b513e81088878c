// How every saved PDF is serialised: object streams (pdf-lib does not write
// them unless asked), and no appearance redrawn for fields nobody touched.

export const SAVE_OPTIONS = { useObjectStreams: true, updateFieldAppearances: false } as const;
