'use strict';
// The page's main-thread tasks from a Chromium trace, with the time each
// one ran on the processor. A long task's wall time also counts the time the
// thread was descheduled, which on a busy shared machine can exceed 50 ms
// for a task that worked 5; its processor time tells the two apart.
const SYNC_MARK = 'zorvan-trace-sync';

async function readStream(cdp, handle) {
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString() : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle });
  return text;
}

// Starts tracing; stop() returns the page's main-thread tasks as
// {start, wall, cpu} in milliseconds, start on the page's performance.now().
async function startMainThreadTrace(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['disabled-by-default-devtools.timeline', 'devtools.timeline'] },
    transferMode: 'ReturnAsStream',
  });
  // a trace stamp at a known page time lines the two clocks up
  const syncAt = await page.evaluate((mark) => {
    const t = performance.now();
    console.timeStamp(mark);
    return t;
  }, SYNC_MARK);

  async function stop() {
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    const { stream } = await complete;
    const parsed = JSON.parse(await readStream(cdp, stream));
    const events = Array.isArray(parsed) ? parsed : parsed.traceEvents || [];
    const stamp = events.find((e) => e.name === 'TimeStamp' && e.args && e.args.data && e.args.data.message === SYNC_MARK);
    if (!stamp) throw new Error('the trace holds no sync stamp');
    const offsetMs = stamp.ts / 1000 - syncAt;
    return events
      .filter((e) => e.pid === stamp.pid && e.tid === stamp.tid && e.name === 'RunTask' && e.ph === 'X')
      .map((e) => ({ start: e.ts / 1000 - offsetMs, wall: e.dur / 1000, cpu: (e.tdur || 0) / 1000 }));
  }

  return { stop };
}

// The traced task behind a long task the page observed, or null.
function tracedTask(tasks, longTask) {
  let best = null;
  for (const t of tasks) {
    const gap = Math.abs(t.start - longTask.start);
    if (gap <= 2 && (!best || gap < Math.abs(best.start - longTask.start))) best = t;
  }
  return best;
}

module.exports = { startMainThreadTrace, tracedTask };
