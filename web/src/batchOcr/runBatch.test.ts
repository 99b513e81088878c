import { describe, expect, it } from 'vitest';
import { runBatch, type BatchOcrItem } from './runBatch';
import { type JobProgress } from '../native';

const item = (path: string): BatchOcrItem => ({
  path,
  name: path.slice(path.lastIndexOf('/') + 1),
  status: 'queued',
  progress: '',
});

/**
 * A batch over fake OCR jobs: `answer` decides each job's end from its input;
 * the rows are kept as the dialog keeps them.
 */
function batch(
  paths: string[],
  answer: (input: string, progress: (p: JobProgress) => void) => Promise<void>,
  replaceAnswer = true,
) {
  const askedAbout: (readonly string[])[] = [];
  let rows = paths.map(item);
  const calls: [string, string][] = [];
  let stop = false;
  const running: (string | null)[] = [];
  const run = () => {
    // Each start clears the stop request, as the dialog does.
    stop = false;
    return runBatch(rows, '/out', {
      ocr: (input, output, onProgress) => {
        calls.push([input, output]);
        return {
          jobId: `job-${calls.length}`,
          done: answer(input, onProgress).then(() => new Uint8Array()),
        };
      },
      update: (path, patch) => {
        rows = rows.map((row) => (row.path === path ? { ...row, ...patch } : row));
      },
      setRunningJob: (jobId) => running.push(jobId),
      stopRequested: () => stop,
      confirmReplacing: (outputs) => {
        askedAbout.push(outputs);
        return Promise.resolve(replaceAnswer);
      },
    });
  };
  return {
    run,
    calls,
    running,
    askedAbout,
    rows: () => rows.map((row) => [row.status, row.progress]),
    requestStop: () => (stop = true),
  };
}

describe('runBatch', () => {
  it('marks a failing file on its row and goes on with the next', async () => {
    const b = batch(['/in/A.pdf', '/in/Broken.pdf', '/in/C.pdf'], (input, progress) => {
      progress({ stage: 'ocr', page: 1, total: 1 });
      return input.includes('Broken')
        ? Promise.reject(new Error('open pdf: PDF document is damaged'))
        : Promise.resolve();
    });
    await b.run();
    expect(b.rows()).toEqual([
      ['done', ''],
      ['error', 'open pdf: PDF document is damaged'],
      ['done', ''],
    ]);
    expect(b.calls.map(([, output]) => output)).toEqual([
      '/out/A (searchable).pdf',
      '/out/Broken (searchable).pdf',
      '/out/C (searchable).pdf',
    ]);
    expect(b.running).toEqual(['job-1', null, 'job-2', null, 'job-3', null]);
  });

  it('ends the run at a cancelled file and runs only what is not done the next time', async () => {
    let progressShown: string | undefined;
    let cancelled = false;
    const b = batch(['/in/A.pdf', '/in/B.pdf', '/in/C.pdf'], (input, progress) => {
      if (!input.endsWith('B.pdf') || cancelled) return Promise.resolve();
      cancelled = true;
      progress({ stage: 'ocr', page: 2, total: 5 });
      progressShown = b.rows()[1]![1];
      b.requestStop();
      return Promise.reject(new Error('cancelled'));
    });
    await b.run();
    expect(progressShown).toBe('page 2 of 5');
    expect(b.rows()).toEqual([
      ['done', ''],
      ['cancelled', ''],
      ['queued', ''],
    ]);

    await b.run();
    expect(b.calls.map(([input]) => input)).toEqual([
      '/in/A.pdf',
      '/in/B.pdf',
      '/in/B.pdf',
      '/in/C.pdf',
    ]);
    expect(b.rows().map(([status]) => status)).toEqual(['done', 'done', 'done']);
  });

  it('writes nothing when the user keeps the files the outputs would replace', async () => {
    const b = batch(['/in/A.pdf', '/in/B.pdf'], () => Promise.resolve(), false);
    await b.run();
    expect(b.askedAbout).toEqual([['/out/A (searchable).pdf', '/out/B (searchable).pdf']]);
    expect(b.calls).toEqual([]);
    expect(b.rows().map(([status]) => status)).toEqual(['queued', 'queued']);
  });
});
