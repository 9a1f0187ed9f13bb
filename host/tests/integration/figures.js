'use strict';
// Prints the host's start-up figures: time from launch to the window's first
// paint and to the painted game page, the steps from the window's map to the
// page's first rendered frame, and resident memory after start.
//   xvfb-run -a -s "-screen 0 1920x1200x24" node host/tests/integration/figures.js [runs]
const {
  HostRun,
  childrenOf,
  freshHome,
  proportionalKiB,
  residentKiB,
  sleep,
  startWindowManager,
  stopWindowManager,
} = require('./harness');

const RUNS = Number(process.argv[2] || 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  await startWindowManager();
  const where = freshHome();
  const windowPaint = [];
  const pagePaint = [];
  const memory = [];
  const STEPS = ['window-map', 'load-started', 'load-committed', 'page-first-frame', 'page-parsed', 'page-loaded'];
  const steps = Object.fromEntries(STEPS.map((name) => [name, []]));
  try {
    // the first start creates the web view's data folder; players start warm
    for (let i = 0; i <= RUNS; i++) {
      const run = new HostRun(where.env);
      const window = await run.msUntil(/^\[test\] window-paint/);
      const page = await run.msUntil(/^\[test\] page-paint/);
      // each step as the host's own clock saw it, counted from the window's map
      const at = {};
      for (const name of STEPS) {
        const line = await run.line(new RegExp('^\\[test\\] ' + name + ' '));
        at[name] = Number(line.split(' ')[2]);
      }
      await sleep(3000);  // let the page settle
      const sample = { zorvan: [residentKiB(run.pid), proportionalKiB(run.pid)] };
      for (const child of childrenOf(run.pid)) {
        const [rss, pss] = sample[child.name] || [0, 0];
        sample[child.name] = [rss + residentKiB(child.pid), pss + proportionalKiB(child.pid)];
      }
      await run.stop();
      if (i === 0) continue;
      windowPaint.push(window);
      pagePaint.push(page);
      for (const name of STEPS) steps[name].push(at[name] - at['window-map']);
      memory.push(sample);
    }
  } finally {
    stopWindowManager();
    where.remove();
  }
  const ms = (v) => Math.round(v) + ' ms';
  console.log('runs: ' + RUNS + ' (after one warm-up start)');
  console.log('launch to window first paint: median ' + ms(median(windowPaint)) +
    ' (min ' + ms(Math.min(...windowPaint)) + ', max ' + ms(Math.max(...windowPaint)) + ')');
  console.log('launch to game page painted: median ' + ms(median(pagePaint)) +
    ' (min ' + ms(Math.min(...pagePaint)) + ', max ' + ms(Math.max(...pagePaint)) + ')');
  for (const name of STEPS.slice(1)) {
    console.log('window map to ' + name + ': median ' + ms(median(steps[name])) + ' (max ' + ms(Math.max(...steps[name])) + ')');
  }
  const mib = (kib) => (kib / 1024).toFixed(1) + ' MiB';
  for (const name of Object.keys(memory[0])) {
    const rss = median(memory.map((m) => (m[name] || [0, 0])[0]));
    const pss = median(memory.map((m) => (m[name] || [0, 0])[1]));
    console.log('memory after start, ' + name + ': resident ' + mib(rss) + ', proportional ' + mib(pss));
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
