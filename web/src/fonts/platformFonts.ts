import { readFileBytes } from '../native';
import { ALL_UNICODE_FONT_FILES } from './textFace';
// This platform has no Windows fonts: each Windows file a PDF may embed is
// read from the metric-compatible Debian font installed in its place, through
// the host (the page itself can load files only from its own origin). The
// Unicode faces are DejaVu's, read the same way.

const LIBERATION = '/usr/share/fonts/truetype/liberation2';
const CARLITO = '/usr/share/fonts/truetype/crosextra';
const DEJAVU = '/usr/share/fonts/truetype/dejavu';

const dejaVuSans = (file: string) => `${DEJAVU}/${file}`;

/** Windows file name → the Debian font file that stands in for it. */
export const PLATFORM_FONT_FILES: Readonly<Record<string, string>> = {
  'arial.ttf': `${LIBERATION}/LiberationSans-Regular.ttf`,
  'arialbd.ttf': `${LIBERATION}/LiberationSans-Bold.ttf`,
  'ariali.ttf': `${LIBERATION}/LiberationSans-Italic.ttf`,
  'arialbi.ttf': `${LIBERATION}/LiberationSans-BoldItalic.ttf`,
  'calibri.ttf': `${CARLITO}/Carlito-Regular.ttf`,
  'calibrib.ttf': `${CARLITO}/Carlito-Bold.ttf`,
  'calibrii.ttf': `${CARLITO}/Carlito-Italic.ttf`,
  'calibriz.ttf': `${CARLITO}/Carlito-BoldItalic.ttf`,
  // A serif face for the serif key.
  'georgia.ttf': `${DEJAVU}/DejaVuSerif.ttf`,
  'georgiab.ttf': `${DEJAVU}/DejaVuSerif-Bold.ttf`,
  'georgiai.ttf': `${DEJAVU}/DejaVuSerif-Italic.ttf`,
  'georgiaz.ttf': `${DEJAVU}/DejaVuSerif-BoldItalic.ttf`,
  'verdana.ttf': dejaVuSans('DejaVuSans.ttf'),
  'verdanab.ttf': dejaVuSans('DejaVuSans-Bold.ttf'),
  'verdanai.ttf': dejaVuSans('DejaVuSans-Oblique.ttf'),
  'verdanaz.ttf': dejaVuSans('DejaVuSans-BoldOblique.ttf'),
  'segoeui.ttf': dejaVuSans('DejaVuSans.ttf'),
  'segoeuib.ttf': dejaVuSans('DejaVuSans-Bold.ttf'),
  'segoeuii.ttf': dejaVuSans('DejaVuSans-Oblique.ttf'),
  'segoeuiz.ttf': dejaVuSans('DejaVuSans-BoldOblique.ttf'),
  'comic.ttf': dejaVuSans('DejaVuSans.ttf'),
  'comicbd.ttf': dejaVuSans('DejaVuSans-Bold.ttf'),
  'comici.ttf': dejaVuSans('DejaVuSans-Oblique.ttf'),
  'comicz.ttf': dejaVuSans('DejaVuSans-BoldOblique.ttf'),
  // Impact has one heavy face.
  'impact.ttf': dejaVuSans('DejaVuSans-Bold.ttf'),
  // The Unicode faces, by their own names.
  ...Object.fromEntries(ALL_UNICODE_FONT_FILES.map((file) => [file, `${DEJAVU}/${file}`])),
};

/** The Windows font loader of this platform. */
export function readPlatformFont(fileName: string): Promise<Uint8Array> {
  if (!Object.hasOwn(PLATFORM_FONT_FILES, fileName)) {
    return Promise.reject(new Error(`No font stands in for ${fileName}`));
  }
  return readFileBytes(PLATFORM_FONT_FILES[fileName]!);
}
