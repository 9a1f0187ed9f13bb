#!/usr/bin/env node
'use strict';
// Runs the test stages side by side on a small machine: a stage starts as
// soon as what it needs is built and its share of the processor is free. Each stage
// writes its own log under build/test-logs/; the console gets a line when a
// stage starts and ends, a failed stage's whole log, and at the end a table of
// every stage with its time and the closing lines that count its tests.
//
//   node scripts/run-tests.js [full|quick] [--only a,b] [--logs DIR]
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const BUILD = process.env.BUILD || 'build';
const CORES = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
const make = (target) => `make --no-print-directory ${target}`;
const SERVER_BIN = process.env.ZORVAN_SERVER_BIN || path.join(ROOT, BUILD, 'bin', 'zorvan-server');
const nodeTest = (concurrency, dir) => `node --test --test-concurrency=${concurrency} ${dir}`;
const serverTests = (db) => `ZORVAN_TEST_DB=${db} ZORVAN_SERVER_BIN=${SERVER_BIN} node server/tests/run.js`;

// `load` is the share of the cores a stage keeps busy; stages start, in
// the order below, while the running ones' loads stay within `LOAD_BUDGET`.
// The browser tests run last and alone: they keep both cores busy by
// themselves (ADA thinking, software-drawn animations), and their clock and
// responsiveness checks fail when other suites crowd the processor.
const LOAD_BUDGET = Number(process.env.ZORVAN_TEST_LOAD || CORES + 1);
const STAGES = [
  { name: 'build', cmd: make('native'), load: CORES, quick: true },
  { name: 'lint', cmd: make('lint'), load: 1, quick: true },
  { name: 'cpp', cmd: `ctest --test-dir ${BUILD} --output-on-failure -j ${CORES}`, load: CORES,
    needs: ['build'], quick: true, counts: [/^\d+% tests passed.*$/m] },
  { name: 'fuzz', cmd: make('fuzz'), load: 1, needs: ['build'],
    counts: [/^Done \d+ runs in \d+ second.*$/m] },
  { name: 'server-sqlite', cmd: serverTests('sqlite'), load: 0.5, needs: ['build'], counts: nodeCounts() },
  { name: 'server-postgres', cmd: serverTests('postgres'), load: 0.5, needs: ['build'], counts: nodeCounts() },
  { name: 'node', cmd: nodeTest(4, 'web/tests/'), load: 1, needs: ['build'], quick: true,
    counts: nodeCounts() },
  { name: 'browser', cmd: nodeTest(1, 'e2e/'), load: LOAD_BUDGET, needs: ['build'], counts: nodeCounts() },
];

// node --test writes TAP to a file; its closing lines count the tests
function nodeCounts() {
  return ['tests', 'pass', 'fail', 'skipped', 'todo'].map((word) => new RegExp(`^# ${word} \\d+$`, 'm'));
}

function parseArgs(argv) {
  const options = { mode: 'full', only: null, logs: path.join(ROOT, BUILD, 'test-logs') };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg === 'full' || arg === 'quick') options.mode = arg;
    else if (arg === '--only') options.only = argv[++i].split(',');
    else if (arg === '--logs') options.logs = path.resolve(argv[++i]);
    else throw new Error(`unknown argument "${arg}" (full|quick, --only a,b, --logs DIR)`);
  }
  return options;
}

function chosenStages({ mode, only }) {
  let stages = STAGES.filter((stage) => mode === 'full' || stage.quick);
  if (only) {
    const unknown = only.filter((name) => !STAGES.some((stage) => stage.name === name));
    if (unknown.length) throw new Error(`no stage is called ${unknown.join(', ')}`);
    stages = stages.filter((stage) => only.includes(stage.name) || stage.name === 'build');
  }
  const names = new Set(stages.map((stage) => stage.name));
  return stages.map((stage) => ({ ...stage, needs: (stage.needs || []).filter((n) => names.has(n)) }));
}

const seconds = (ms) => `${(ms / 1000).toFixed(0)} s`;
const clock = (start) => `${String(Math.floor((Date.now() - start) / 60000)).padStart(2, '0')}:` +
  `${String(Math.floor((Date.now() - start) / 1000) % 60).padStart(2, '0')}`;

// The children's user and system times from the last line of bash's `times`:
// every process the stage waited for. Browser processes that outlive their
// parent are not counted, so the browser stage's figure is a floor.
function processorMs(text) {
  const lines = text.trimEnd().split('\n');
  const last = lines[lines.length - 1] || '';
  const parts = [...last.matchAll(/(\d+)m([\d.]+)s/g)].map((m) => Number(m[1]) * 60 + Number(m[2]));
  return parts.length === 2 ? (parts[0] + parts[1]) * 1000 : null;
}

function runStage(stage, logs, start) {
  const logFile = path.join(logs, `${stage.name}.log`);
  const out = fs.openSync(logFile, 'w');
  console.log(`[${clock(start)}] ▶ ${stage.name}: ${stage.cmd}`);
  const began = Date.now();
  return new Promise((resolve) => {
    // `times` reports the processor time of everything the stage ran
    const script = `${stage.cmd}\ncode=$?\necho; echo "processor time of ${stage.name}:"; times\nexit $code`;
    const child = spawn('bash', ['-c', script], {
      cwd: ROOT,
      stdio: ['ignore', out, out],
      detached: true,   // its own process group, so an interrupt stops all of it
    });
    stage.child = child;
    const finish = (code) => {
      fs.closeSync(out);
      stage.child = null;
      const text = fs.readFileSync(logFile, 'utf8');
      const counts = (stage.counts || []).map((re) => (text.match(re) || [''])[0].replace(/^# /, '').trim())
        .filter(Boolean);
      resolve({ stage, code, ms: Date.now() - began, cpuMs: processorMs(text), logFile, text, counts });
    };
    child.on('error', (err) => {
      fs.writeSync(out, `cannot start: ${err.message}\n`);
      finish(127);
    });
    child.on('exit', (code, signal) => finish(code === null ? `signal ${signal}` : code));
  });
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const stages = chosenStages(options);
  fs.mkdirSync(options.logs, { recursive: true });
  const start = Date.now();
  const results = new Map();
  const running = new Set();
  console.log(`${stages.length} stages on ${CORES} cores (load budget ${LOAD_BUDGET}); logs in ` +
    path.relative(ROOT, options.logs) + '/');

  const stopAll = (signal) => {
    for (const stage of running) {
      try { process.kill(-stage.child.pid, 'SIGTERM'); } catch {}
    }
    process.exit(signal === 'SIGINT' ? 130 : 143);
  };
  process.on('SIGINT', () => stopAll('SIGINT'));
  process.on('SIGTERM', () => stopAll('SIGTERM'));

  await new Promise((allDone) => {
    const pump = () => {
      if (results.size === stages.length) return allDone();
      for (const stage of stages) {
        if (results.has(stage.name) || running.has(stage)) continue;
        const blocked = stage.needs.some((n) => !results.has(n));
        if (blocked) continue;
        const failedNeed = stage.needs.find((n) => results.get(n).code !== 0);
        if (failedNeed) {
          results.set(stage.name, { stage, code: 'not run', ms: 0, counts: [`${failedNeed} failed`] });
          console.log(`[${clock(start)}] - ${stage.name}: not run, ${failedNeed} failed`);
          return pump();
        }
        // a stage heavier than the budget still runs, alone
        const current = [...running].reduce((sum, s) => sum + s.load, 0);
        if (running.size > 0 && current + stage.load > LOAD_BUDGET) continue;
        running.add(stage);
        runStage(stage, options.logs, start).then((result) => {
          running.delete(stage);
          results.set(stage.name, result);
          const verdict = result.code === 0 ? '✔' : '✖';
          console.log(`[${clock(start)}] ${verdict} ${stage.name} in ${seconds(result.ms)}` +
            (result.counts.length ? `: ${result.counts.join(', ')}` : '') +
            (result.code === 0 ? '' : ` (exit ${result.code})`));
          if (result.code !== 0) {
            console.log(`\n===== ${stage.name} failed; its whole log (${path.relative(ROOT, result.logFile)}) =====`);
            process.stdout.write(result.text);
            console.log(`===== end of ${stage.name} =====\n`);
          }
          pump();
        });
      }
    };
    pump();
  });

  const failed = stages.filter((stage) => results.get(stage.name).code !== 0);
  console.log(`\n${'stage'.padEnd(16)}${'result'.padEnd(10)}${'time'.padStart(7)}${'cpu'.padStart(8)}  closing lines`);
  for (const stage of stages) {
    const r = results.get(stage.name);
    const result = r.code === 0 ? 'passed' : r.code === 'not run' ? 'not run' : 'FAILED';
    const cpu = r.cpuMs == null ? '' : seconds(r.cpuMs);
    console.log(`${stage.name.padEnd(16)}${result.padEnd(10)}${seconds(r.ms).padStart(7)}${cpu.padStart(8)}  ` +
      r.counts.join(', '));
  }
  console.log(`${'all'.padEnd(16)}${(failed.length ? 'FAILED' : 'passed').padEnd(10)}` +
    `${seconds(Date.now() - start).padStart(7)}`);
  if (failed.length) {
    console.log(`\nfailed: ${failed.map((s) => s.name).join(', ')}`);
    process.exit(1);
  }
}

main().catch((err) => {
  console.error(`run-tests: ${err.message}`);
  process.exit(2);
});
