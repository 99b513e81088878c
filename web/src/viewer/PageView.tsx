import {
  memo,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
} from 'react';
import { drawingCanvas, releaseCanvas } from '../document/drawingDocument';
import { pdfjs, type PDFDocumentProxy, type PDFPageProxy } from '../document/pdf';
import { getPdf, whenRetired } from '../document/registry';
import { useAnnotStore } from '../stores/annotStore';
import { useDocStore } from '../stores/docStore';
import { afterNextPaint } from '../ui/afterPaint';
import { backingRatio } from './layout';
import { LinkLayer } from './LinkLayer';
import {
  LAYERS_OVER_TEXT,
  LAYERS_UNDER_TEXT,
  layerVisibility,
  pageLayers,
  registerPageLayer,
  type PageLayerProps,
  type PageRender,
} from './pageLayers';
import { selectsPageText } from './pointerRoutes';
import { pagePriority, pageRenders } from './renderQueue';
import { carriedPicture, cssMatrix } from './pictureFrame';
import { attachTextSelection } from './textSelection';
import './textLayer.css';

registerPageLayer('links', LinkLayer);

type PageViewport = ReturnType<PDFPageProxy['getViewport']>;

/** The picture the page's canvas holds: under which key, of which page object, through which viewport. */
interface DrawnPicture {
  key: string;
  ref: PDFPageProxy['ref'];
  transform: readonly number[];
  /** Its CSS size as drawn, and the points it spans. */
  width: number;
  height: number;
  pointsWide: number;
  pointsHigh: number;
}

const samePage = (a: PDFPageProxy['ref'], b: PDFPageProxy['ref']) =>
  !!a && !!b && a.num === b.num && a.gen === b.gen;

export interface PageViewProps {
  tabId: string;
  pageNumber: number;
  /** CSS pixels per PDF point. */
  scale: number;
  cssWidth: number;
  cssHeight: number;
  top: number;
  left: number;
  /**
   * What the page shows: an edit that leaves it neither redraws the page nor
   * renders it again, and its layers read the page anew only when it changes.
   */
  pictureKey: string;
}

// A long draw shows what it has drawn so far at this pace.
const PROGRESS_INTERVAL_MS = 250;

/** One page: its canvas, its selectable text and its links; drawn while mounted, cancelled when dropped. */
export const PageView = memo(function PageView(props: PageViewProps) {
  const { tabId, pageNumber, scale, cssWidth, cssHeight, top, left, pictureKey } = props;
  const layersTick = useDocStore((state) => state.docs[tabId]?.layersTick ?? 0);
  // The canvas shown: a finished draw puts its own canvas in place of it, so
  // the page never pays for copying a whole picture.
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const pictureRef = useRef<HTMLDivElement>(null);
  const textRef = useRef<HTMLDivElement>(null);
  // The scale the text layer's words were placed at; null before any.
  const textScale = useRef<number | null>(null);
  const pageCache = useRef<{ pdf: PDFDocumentProxy; page: PDFPageProxy } | null>(null);
  const drawnPicture = useRef<DrawnPicture | null>(null);
  const [rendered, setRendered] = useState<PageRender | null>(null);
  // Bumped when a new version comes before the draw has ended: the draw starts again from the new document.
  const [overtaken, setOvertaken] = useState(0);

  // No backing store until the page is drawn, so a drawn page is one whose canvas has a size.
  useLayoutEffect(() => {
    const canvas = document.createElement('canvas');
    releaseCanvas(canvas);
    canvas.className = 'block origin-top-left';
    pictureRef.current?.append(canvas);
    canvasRef.current = canvas;
    return () => {
      const shown = canvasRef.current;
      canvasRef.current = null;
      if (!shown) return;
      // A page leaving the window gives its memory back at once: a fast
      // scroll through a large set would otherwise pile pictures up.
      releaseCanvas(shown);
      shown.remove();
    };
  }, []);

  // Before the new box is painted, the picture grows or shrinks with it; but
  // one of a box of other points (the page turned or cropped) would stretch,
  // and is hidden until the draw knows where it lies in the new box.
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    const drawn = drawnPicture.current;
    if (!canvas) return;
    const reshaped =
      !!drawn &&
      (Math.abs(drawn.pointsWide - cssWidth / scale) > 1 ||
        Math.abs(drawn.pointsHigh - cssHeight / scale) > 1);
    if (reshaped) {
      canvas.style.visibility = 'hidden';
    } else {
      Object.assign(canvas.style, {
        width: `${cssWidth}px`,
        height: `${cssHeight}px`,
        transform: '',
        visibility: '',
      });
    }
  }, [cssWidth, cssHeight, scale]);

  // Words placed at another scale are left out of the layout until the draw
  // at this one places them again: laying out every page's words anew at a
  // refit held that frame for tens of milliseconds, for words soon replaced.
  useLayoutEffect(() => {
    const text = textRef.current;
    if (text)
      text.style.display = textScale.current === null || textScale.current === scale ? '' : 'none';
  }, [scale]);

  useEffect(() => {
    const pdf = getPdf(tabId);
    const textDiv = textRef.current;
    if (!pdf || !canvasRef.current || !textDiv) return;

    // A draw stopped because the page left the view may be followed by
    // another when the reader comes back, so each draw has its own flag.
    interface Draw {
      stopped: boolean;
      /** Drawn in full. */
      ended?: boolean;
      cancel?: () => void;
    }
    let halt: (() => void) | null = null;
    let current: Draw | null = null;
    const version = useDocStore.getState().docs[tabId]?.version ?? 0;
    // A drawn page keeps its picture through new versions under the same key.
    const leaveVersion = useDocStore.subscribe((state) => {
      const latest = state.docs[tabId]?.version;
      if (latest !== undefined && latest !== version && !current?.ended) setOvertaken((n) => n + 1);
    });

    // The text comes once the picture is drawn, outside the queue's slot: the
    // worker reads the picture's drawing first, and the next page's drawing
    // does not wait for this page's text. It is read once the picture has
    // been painted, so the frame that shows a picture does not lay out its
    // words as well.
    const addText = async (run: Draw, page: PDFPageProxy, viewport: PageViewport) => {
      await afterNextPaint();
      if (run.stopped) return;
      const { TextLayer } = pdfjs();
      const textLayer = new TextLayer({
        textContentSource: page.streamTextContent(),
        container: textDiv,
        viewport,
      });
      run.cancel = () => textLayer.cancel();
      await textLayer.render();
      if (!run.stopped) {
        textScale.current = scale;
        textDiv.style.display = '';
        run.ended = true;
        setRendered((last) => ({ tick: (last?.tick ?? 0) + 1, scale }));
      }
    };

    /** Draws the picture; answers once it is drawn, the text following on its own. */
    const draw = async (run: Draw) => {
      const cached = pageCache.current?.pdf === pdf ? pageCache.current.page : null;
      // The Layers panel's switches (the document's defaults when it has no
      // layers) are read while the page is.
      const [page, layerConfig] = await Promise.all([
        cached ?? pdf.getPage(pageNumber),
        layerVisibility(tabId, version),
      ]);
      pageCache.current = { pdf, page };
      // The view may have moved on while the page was read: a page it left never starts.
      pageRenders.reassess();
      if (run.stopped) return;
      const viewport = page.getViewport({ scale });
      // The old picture of this page shows, over the content it shows, until the new one comes.
      const old = drawnPicture.current;
      const carrier = canvasRef.current;
      if (carrier && old && old.key !== pictureKey && samePage(old.ref, page.ref)) {
        Object.assign(carrier.style, {
          width: `${old.width}px`,
          height: `${old.height}px`,
          transform: cssMatrix(carriedPicture(old.transform, viewport.transform)),
          visibility: '',
        });
      }
      const ratio = backingRatio(window.devicePixelRatio, viewport.width, viewport.height);
      const width = Math.floor(viewport.width * ratio);
      const height = Math.floor(viewport.height * ratio);
      // Drawn where pdf.js keeps its fonts (see drawingDocument) and put in
      // the page once drawn; the page keeps its old picture until then, and
      // a long draw's progress is copied into it.
      const target = drawingCanvas(width, height);
      const fit = (canvas: HTMLCanvasElement) => {
        Object.assign(canvas.style, {
          width: `${viewport.width}px`,
          height: `${viewport.height}px`,
          transform: '',
          visibility: '',
        });
        drawnPicture.current = {
          key: pictureKey,
          ref: page.ref,
          transform: viewport.transform,
          width: viewport.width,
          height: viewport.height,
          pointsWide: viewport.width / scale,
          pointsHigh: viewport.height / scale,
        };
      };
      let shownAt = performance.now();
      let sized = false;
      const showProgress = () => {
        const canvas = canvasRef.current;
        if (!canvas) return;
        if (!sized) {
          canvas.width = width;
          canvas.height = height;
          fit(canvas);
          sized = true;
        }
        canvas.getContext('2d')?.drawImage(target, 0, 0);
        shownAt = performance.now();
      };
      const putInPlace = () => {
        const shown = canvasRef.current;
        // The page was dropped meanwhile.
        if (!shown) {
          releaseCanvas(target);
          return;
        }
        target.className = shown.className;
        fit(target);
        releaseCanvas(shown);
        shown.replaceWith(target);
        canvasRef.current = target;
      };
      const { AnnotationMode } = pdfjs();
      const renderTask = page.render({
        canvas: target,
        viewport,
        ...(ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {}),
        annotationMode: AnnotationMode.ENABLE_FORMS,
        ...(layerConfig ? { optionalContentConfigPromise: Promise.resolve(layerConfig) } : {}),
      });
      // A page left behind while the worker reads it is cancelled when its
      // drawing would start: cancelled earlier, its slot would go to the next
      // page while the worker is still busy with this one.
      let drawing = false;
      renderTask.onContinue = (proceed: () => void) => {
        if (!drawing) pageRenders.reassess();
        if (run.stopped) renderTask.cancel();
        else {
          if (drawing && performance.now() - shownAt > PROGRESS_INTERVAL_MS) showProgress();
          drawing = true;
          proceed();
        }
      };
      textDiv.replaceChildren();
      run.cancel = () => {
        if (drawing) renderTask.cancel();
      };
      try {
        await renderTask.promise;
      } finally {
        if (drawing) putInPlace();
        else releaseCanvas(target);
      }
      if (!run.stopped) void addText(run, page, viewport).catch(() => undefined);
    };
    // A failed or stopped draw leaves the page as far as it got.
    const withdraw = pageRenders.enqueue({
      priority: () => pagePriority(tabId, pageNumber),
      run: (done) => {
        const run: Draw = { stopped: false };
        current = run;
        halt = () => {
          run.stopped = true;
          run.cancel?.();
        };
        // A draw on a document replaced meanwhile may never end: its slot is freed on retirement.
        Promise.race([draw(run), whenRetired(pdf)])
          .catch(() => undefined)
          .finally(done);
      },
      abort: () => halt?.(),
    });

    return () => {
      leaveVersion();
      withdraw();
      halt?.();
    };
  }, [tabId, pageNumber, scale, cssWidth, cssHeight, pictureKey, layersTick, overtaken]);

  useEffect(() => {
    const layer = textRef.current;
    if (!layer) return;
    return attachTextSelection(layer, () => selectsPageText(useAnnotStore.getState().tool));
  }, []);

  // The renderer's drawing lists of a page leaving the window go at once too.
  useEffect(
    () => () => {
      pageCache.current?.page.cleanup();
    },
    [],
  );

  const style = {
    left,
    top,
    width: cssWidth,
    height: cssHeight,
    '--scale-factor': scale,
    '--user-unit': 1,
    '--total-scale-factor': scale,
    '--scale-round-x': '1px',
    '--scale-round-y': '1px',
  } as CSSProperties;

  const layerProps: PageLayerProps = {
    tabId,
    pageNumber,
    scale,
    pictureKey,
    pageW: cssWidth / scale,
    pageH: cssHeight / scale,
    textLayer: textRef,
    rendered,
  };

  return (
    <div
      className="pdf-page absolute overflow-hidden bg-white"
      data-page-number={pageNumber}
      style={style}
    >
      {/* Holds the page's canvas, which the draws replace: React does not own it. */}
      <div ref={pictureRef} className="contents" />
      {/* A layer whose code is still loading shows nothing; the page does not wait for it. */}
      {pageLayers(LAYERS_UNDER_TEXT).map(({ id, Layer }) => (
        <Suspense key={id} fallback={null}>
          <Layer {...layerProps} />
        </Suspense>
      ))}
      <div ref={textRef} className="textLayer" />
      {pageLayers(LAYERS_OVER_TEXT).map(({ id, Layer }) => (
        <Suspense key={id} fallback={null}>
          <Layer {...layerProps} />
        </Suspense>
      ))}
    </div>
  );
});
