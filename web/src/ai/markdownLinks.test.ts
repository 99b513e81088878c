import { describe, expect, it } from 'vitest';
import { answerUrl } from './markdownLinks';

describe('answerUrl', () => {
  it.each([
    ['https://example.com/a', 'href', 'https://example.com/a'],
    ['http://example.com/a', 'href', ''],
    ['javascript:alert(1)', 'href', ''],
    ['/relative/page', 'href', ''],
    ['https://evil.example/leak?text=secret', 'src', ''],
    ['http://127.0.0.1/x.png', 'src', ''],
    ['data:image/png;base64,iVBORw0KGgo=', 'src', 'data:image/png;base64,iVBORw0KGgo='],
    ['data:text/html,<script>', 'src', ''],
    ['blob:korvenast://localhost/1234', 'src', 'blob:korvenast://localhost/1234'],
  ])('%s as %s becomes %j', (url, key, kept) => expect(answerUrl(url, key)).toBe(kept));
});

describe('an answer rendered as markdown', () => {
  it('shows no remote image and no live unsafe link', async () => {
    const { renderToStaticMarkup } = await import('react-dom/server');
    const { createElement } = await import('react');
    const { AiMarkdown } = await import('./AiMarkdown');
    const html = renderToStaticMarkup(
      createElement(AiMarkdown, {
        text: '![leak](https://evil.example/x.png?d=secret) [run](javascript:alert(1)) [ok](https://example.com)\n\n| a |\n|---|\n| 1 |',
      }),
    );
    expect(html).not.toContain('<img');
    expect(html).not.toContain('evil.example');
    expect(html).not.toContain('javascript:');
    expect(html).toContain('<a>run</a>');
    expect(html).toContain('href="https://example.com"');
    expect(html).toContain('<table>');
  });
});
