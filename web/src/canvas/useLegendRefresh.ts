// A page's legend follows the labels on its page; upkeep, so no undo step.

import { useEffect } from 'react';
import { legendEntries, legendSize, type Annot } from '../markup';
import { useAnnotStore } from '../stores/annotStore';

export function useLegendRefresh(tabId: string, pageNumber: number, annots: readonly Annot[]) {
  useEffect(() => {
    const legend = annots.find((annot) => annot.type === 'legend');
    if (!legend) return;
    const entries = legendEntries(annots, pageNumber);
    if (JSON.stringify(entries) === JSON.stringify(legend.entries)) return;
    useAnnotStore.getState().updateAnnot(tabId, legend.id, { entries, ...legendSize(entries) });
  }, [tabId, pageNumber, annots]);
}
