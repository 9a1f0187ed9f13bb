'use strict';
// Prints the desktop program's CPU use with an idle hot-seat board: the
// program and its WebKit processes, sampled once a second over 20 s, as a
// share of one core (p50, p95 and the mean).
//   xvfb-run -a -s "-screen 0 1280x800x24" node scripts/bench/idle-cpu.js [seconds]
const fs = require('node:fs');
const {
  HostRun, childrenOf, freshHome, sleep, startWindowManager, stopWindowManager,
} = require('../../host/tests/integration/harness');

const SECONDS = Number(process.argv[2] || 20);
const TICKS = 100; // clock ticks per second of /proc/<pid>/stat (USER_HZ)

function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch (err) {
    return 0;
  }
}

// WebKit's web and network processes may sit below a sandbox launcher, so
// every descendant counts, not only the children.
function descendants(pid) {
  const out = [];
  for (const child of childrenOf(pid)) out.push(child, ...descendants(child.pid));
  return out;
}

const totalTicks = (pid) => descendants(pid).reduce((sum, c) => sum + cpuTicks(c.pid), cpuTicks(pid));
const pct = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function main() {
  await startWindowManager();
  const where = freshHome();
  const run = new HostRun(where.env);
  try {
    await run.pageLoaded();
    // start a hot-seat game through the page's own buttons and let it settle
    await run.evaluate(`
      const wait = (ok) => new Promise((resolve) => { const t = setInterval(() => { if (ok()) { clearInterval(t); resolve(); } }, 50); });
      await wait(() => document.querySelector('#login-screen:not(.hidden)'));
      document.querySelector('#login-offline').click();
      await wait(() => globalThis.ZorvanSplash && globalThis.ZorvanSplash.isShown());
      globalThis.splashPlayLocal();
      globalThis.ZorvanSplash.splashChooseType({ dataset: { type: 'classic' } });
      globalThis.ZorvanSplash.splashOptionsGo();
      await wait(() => globalThis.ZorvanState && !globalThis.ZorvanState.getState().gameStartAnimPlaying);
      return 0`);
    await sleep(3000);
    const inGame = await run.evaluate(
      'const S = globalThis.ZorvanState, R = globalThis.ZorvanRenderer;' +
      ' return (S && S.getState().isLocalGame ? "hot-seat" : "no game") +' +
      ' (R && R.isLoopRunning && R.isLoopRunning() ? ", redraw loop running" : ", redraw loop stopped")');
    console.log('processes: ' + descendants(run.pid).map((c) => c.name).join(', ') + '; ' + inGame);
    const counts = () => run.evaluate('const R = globalThis.ZorvanRenderer; return JSON.stringify(R && R.paintCounts ? R.paintCounts() : {})').then((t) => JSON.parse(t || '{}'));
    const countsBefore = await counts();
    const samples = [];
    let before = totalTicks(run.pid);
    for (let i = 0; i < SECONDS; i++) {
      await sleep(1000);
      const now = totalTicks(run.pid);
      samples.push(((now - before) / TICKS) * 100);
      before = now;
    }
    const countsAfter = await counts();
    const rate = (k) => (((countsAfter[k] || 0) - (countsBefore[k] || 0)) / SECONDS).toFixed(1);
    console.log(`paints per second: whole board ${rate('whole')}, idle squares ${rate('squares')}`);
    const sorted = [...samples].sort((a, b) => a - b);
    const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
    console.log(`idle board CPU over ${SECONDS} s (program + WebKit processes, % of one core per second):`);
    console.log(`  p50 ${pct(sorted, 0.5).toFixed(1)} %  p95 ${pct(sorted, 0.95).toFixed(1)} %  mean ${mean.toFixed(1)} %`);
  } finally {
    await run.stop();
    stopWindowManager();
    where.remove();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
