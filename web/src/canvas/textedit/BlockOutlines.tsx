// The page's text blocks tinted for the Edit text tool, the one under the
// pointer outlined more strongly. A hover redraws only the two blocks whose
// state changed.

import { memo } from 'react';
import { ACCENT } from '../layers';
import type { PageTextBlock } from './textBlocks';
import { BLOCK_MARGIN } from './useEditText';

const BlockOutline = memo(function BlockOutline(props: {
  block: PageTextBlock;
  hovered: boolean;
  scale: number;
}) {
  const { block, hovered, scale } = props;
  return (
    <rect
      data-block-id={block.id}
      x={block.x - BLOCK_MARGIN}
      y={block.y - BLOCK_MARGIN}
      width={block.w + 2 * BLOCK_MARGIN}
      height={block.h + 2 * BLOCK_MARGIN}
      rx={2}
      fill={ACCENT}
      stroke={ACCENT}
      strokeWidth={1 / scale}
      fillOpacity={hovered ? 0.14 : 0.045}
      strokeOpacity={hovered ? 0.9 : 0.25}
    />
  );
});

export const BlockOutlines = memo(function BlockOutlines(props: {
  blocks: readonly PageTextBlock[];
  hovered: string | null;
  scale: number;
}) {
  const { blocks, hovered, scale } = props;
  return (
    <g className="text-block-outlines" pointerEvents="none">
      {blocks.map((block) => (
        <BlockOutline key={block.id} block={block} hovered={block.id === hovered} scale={scale} />
      ))}
    </g>
  );
});
