// A busy spinner turned by the SVG's own animation rather than a CSS transform animation: mounting one of those
// in a window full of pictures gave the page a compositing layer whose first frame took over half a second to
// draw, while this one only repaints its own few pixels each frame.

/** `label` names what is awaited where the spinner stands in for a value; without one it is decoration. */
export function PaintedSpinner({
  size,
  className,
  label,
}: {
  size: number;
  className?: string;
  label?: string;
}) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      {...(label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true })}
    >
      <path d="M21 12a9 9 0 1 1-6.219-8.56">
        <animateTransform
          attributeName="transform"
          type="rotate"
          from="0 12 12"
          to="360 12 12"
          dur="1s"
          repeatCount="indefinite"
        />
      </path>
    </svg>
  );
}
