import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { openExternalUrl } from '../updates/externalLinks';
import { answerUrl } from './markdownLinks';

const COMPONENTS: Components = {
  a: ({ href, children }) => (
    <a
      href={href || undefined}
      onClick={(event) => {
        // The page never navigates; an address that survived the policy opens in the system browser.
        event.preventDefault();
        if (href) void openExternalUrl(href);
      }}
    >
      {children}
    </a>
  ),
  img: ({ src, alt }) =>
    typeof src === 'string' && src !== '' ? <img src={src} alt={alt ?? ''} /> : <span>{alt}</span>,
};

/** An answer's markdown with the GitHub extensions; remote images and unsafe links are never live. */
export function AiMarkdown({ text }: { text: string }) {
  return (
    <div className="ai-markdown">
      <Markdown remarkPlugins={[remarkGfm]} urlTransform={answerUrl} components={COMPONENTS}>
        {text}
      </Markdown>
    </div>
  );
}
