// Every operation of the window's PDF writer worker: the documents' own (saving, page edits, merges) and those of
// the documents the program builds from a user's choices, whose code lives with each feature.

import {
  documentWriterOps,
  serveFonts,
  type FontFiles,
  type Progress,
  type Stopped,
} from '../document/writer/ops';
import { assembleJobPackage, type AssembleArgs } from '../jobPackage/assemble';
import { packagePageKeys } from '../jobPackage/pageKeys';
import { buildJsaPdf } from '../jsa/jsaDocument';
import type { JsaForm } from '../jsa/jsaForm';
import type { CompanyKit } from '../kit/kitContents';
import { buildPhotoReport, type PhotoReportSettings, type ReportPhoto } from '../photos/report';
import { fillWithKit } from '../templates/kitFill';

interface FillWithKitArgs {
  bytes: Uint8Array;
  fileName: string;
  kit: CompanyKit;
  logo: boolean;
  fonts: FontFiles;
}

interface PhotoReportArgs {
  photos: readonly ReportPhoto[];
  settings: PhotoReportSettings;
  fonts: FontFiles;
}

const builderWriterOps = {
  fillWithKit: ({ bytes, fileName, kit, logo, fonts }: FillWithKitArgs) => {
    serveFonts(fonts);
    return fillWithKit(bytes, fileName, kit, logo);
  },
  assembleJobPackage: (
    { fonts, ...args }: AssembleArgs & { fonts: FontFiles },
    onProgress: Progress,
    stopped: Stopped,
  ) => {
    serveFonts(fonts);
    return assembleJobPackage(args, onProgress, stopped);
  },
  packagePageKeys: ({ bytes }: { bytes: Uint8Array }) => packagePageKeys(bytes),
  buildJsa: ({ form, kit, fonts }: { form: JsaForm; kit: CompanyKit; fonts: FontFiles }) => {
    serveFonts(fonts);
    return buildJsaPdf(form, kit);
  },
  buildPhotoReport: (
    { photos, settings, fonts }: PhotoReportArgs,
    onProgress: Progress,
    stopped: Stopped,
  ) => {
    serveFonts(fonts);
    return buildPhotoReport(photos, settings, onProgress, stopped);
  },
};

type BuilderOps = typeof builderWriterOps;

declare module '../document/writer/ops' {
  // Merged into the declared interface, which is all it is for.
  // eslint-disable-next-line @typescript-eslint/no-empty-object-type
  interface BuilderWriterOps extends BuilderOps {}
}

export const allWriterOps = { ...documentWriterOps, ...builderWriterOps };
