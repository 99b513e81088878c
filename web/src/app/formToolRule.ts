// A form-field tool is armed only while the side panel is open in forms mode.

import { useEffect } from 'react';
import { useAnnotStore } from '../stores/annotStore';
import { useAppStore } from '../stores/appStore';

export function useFormToolRule(): void {
  const fieldTool = useAnnotStore((state) => state.tool.startsWith('field'));
  const forms = useAppStore((state) => state.markupOpen && state.panelMode === 'forms');
  useEffect(() => {
    if (fieldTool && !forms) useAnnotStore.getState().setTool('select');
  }, [fieldTool, forms]);
}
