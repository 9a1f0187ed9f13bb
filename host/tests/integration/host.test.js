'use strict';
// The desktop host end to end, under Xvfb with a window manager:
//   xvfb-run -a -s "-screen 0 1920x1200x24" node --test host/tests/integration/
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {
  HostRun,
  activeWindow,
  freshHome,
  startWindowManager,
  stopWindowManager,
  until,
  windowGeometry,
  windowStates,
  windowTitle,
  x,
} = require('./harness');

const homes = [];
const runs = [];

function home() {
  const made = freshHome();
  homes.push(made);
  return made;
}

function launch(env, args) {
  const run = new HostRun(env, args);
  runs.push(run);
  return run;
}

function readJson(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (err) {
    return null;
  }
}

function saveWindowed(where) {
  fs.mkdirSync(where.hostFolder, { recursive: true });
  fs.writeFileSync(path.join(where.hostFolder, 'display-mode.json'), '{"mode":"windowed"}');
}

before(startWindowManager);

after(async () => {
  for (const run of runs) await run.stop();
  stopWindowManager();
  for (const made of homes) made.remove();
});

test('the host opens one full-screen window titled ZORVAN showing the game page with the bridge', async () => {
  const where = home();
  const run = launch(where.env);
  await run.pageLoaded();
  const page = await run.evaluate(
    'return { desktop: typeof zorvanDesktop, server: typeof __SERVER_URL__, title: document.title,' +
      ' events: typeof ZorvanEvents, secure: isSecureContext }',
  );
  assert.deepEqual(page, { desktop: 'object', server: 'string', title: 'Zorvan', events: 'object', secure: true });

  const id = await run.window();
  assert.equal(windowTitle(id), 'ZORVAN');
  await until('full screen', async () => (await run.evaluate('return zorvanDesktop.isFullScreen()')) === true);
  assert.match(windowStates(id), /_NET_WM_STATE_FULLSCREEN/);
  assert.equal(await run.evaluate('return zorvanDesktop.getDisplayMode()'), 'fullscreen');
  assert.deepEqual(await run.evaluate('return zorvanDesktop.updateStatus()'), {
    state: 'none', version: '', currentVersion: '', notes: '', downloaded: 0, total: 0, error: '',
  });

  // embedded files come with their types; a missing one is a 404
  const served = await run.evaluate(
    'const ok = await fetch("zorvan_modules/events.js"); const gone = await fetch("no/such.js");' +
      ' return [ok.status, ok.headers.get("content-type"), (await ok.text()).includes("ZorvanEvents"), gone.status]',
  );
  assert.deepEqual(served, [200, 'text/javascript; charset=utf-8', true, 404]);
});

test('the built engine is served as WebAssembly', async (t) => {
  const where = home();
  const run = launch(where.env);
  await run.pageLoaded();
  const found = await run.evaluate('const r = await fetch("bot/engine.wasm"); return [r.status, r.headers.get("content-type")]');
  if (found[0] === 404) return t.skip('no engine build in web/bot/');
  assert.deepEqual(found, [200, 'application/wasm']);
  const compiled = await run.evaluate(
    'return (await WebAssembly.compileStreaming(fetch("bot/engine.wasm"))) instanceof WebAssembly.Module',
  );
  assert.equal(compiled, true);
});

test('a second start brings the running window forward and ends with 0', async () => {
  const where = home();
  saveWindowed(where);
  const first = launch(where.env);
  await first.pageLoaded();
  const id = await first.window();
  x('xdotool', ['windowminimize', id]);
  await until('the window to be minimised', () => /_NET_WM_STATE_HIDDEN/.test(windowStates(id)));

  const second = launch(where.env, []);
  const status = await second.exit;
  assert.deepEqual(status, { code: 0, signal: null });
  await first.line(/^\[test\] second-start$/);
  await until('the first window to be restored', () => !/_NET_WM_STATE_HIDDEN/.test(windowStates(id)));
  await until('the first window to have the focus', () => activeWindow() === id);
  assert.equal(first.exited, null);
  assert.equal(await first.evaluate('return typeof zorvanDesktop'), 'object');
});

test('set_display_mode saves the mode, applies it, tells the page, and the next start reads it', async () => {
  const where = home();
  const run = launch(where.env);
  await run.pageLoaded();
  await until('full screen', async () => (await run.evaluate('return zorvanDesktop.isFullScreen()')) === true);
  await run.evaluate('window.__seen = []; zorvanDesktop.onFullScreenChanged((v) => window.__seen.push(v)); return 0');

  assert.equal(await run.evaluate('return zorvanDesktop.setDisplayMode("windowed")'), 'windowed');
  assert.equal(readJson(path.join(where.hostFolder, 'display-mode.json')), '{"mode":"windowed"}');
  assert.deepEqual(await run.evaluate('return window.__seen'), [false]);
  await until('windowed', async () => (await run.evaluate('return zorvanDesktop.isFullScreen()')) === false);

  // apply changes only the window, never the saved choice
  assert.equal(await run.evaluate('return zorvanDesktop.applyDisplayMode("fullscreen")'), 'fullscreen');
  assert.equal(readJson(path.join(where.hostFolder, 'display-mode.json')), '{"mode":"windowed"}');
  assert.deepEqual(await run.evaluate('return window.__seen'), [false, true]);
  await assert.rejects(run.evaluate('return zorvanDesktop.setDisplayMode()'), /mode/);

  run.request('window.close()');  // the menu's Quit; the program may end before answering
  assert.deepEqual(await run.exit, { code: 0, signal: null });

  const next = launch(where.env);
  await next.pageLoaded();
  assert.equal(await next.evaluate('return zorvanDesktop.bootDisplayMode()'), 'windowed');
  assert.equal(await next.evaluate('return zorvanDesktop.isFullScreen()'), false);
  const id = await next.window();
  assert.doesNotMatch(windowStates(id), /_NET_WM_STATE_FULLSCREEN/);
});

test('a windowed resize is held at 16:10 and its size is saved', async () => {
  const where = home();
  saveWindowed(where);
  const run = launch(where.env);
  await run.pageLoaded();
  const id = await run.window();
  await until('the default size', () => windowGeometry(id)?.width === 1280);

  x('xdotool', ['windowsize', id, '1600', '900']);
  const sizeFile = path.join(where.hostFolder, 'window-size.json');
  await until('the saved 16:10 size', () => readJson(sizeFile) === '{"w":1600,"h":1000}');
  await until('the corrected window', () => windowGeometry(id)?.height === 1000);

  await run.stop();
  const next = launch(where.env);
  await next.pageLoaded();
  const again = await next.window();
  await until('the saved size at the next start', () => {
    const size = windowGeometry(again);
    return size?.width === 1600 && size?.height === 1000;
  });
});

test('ZORVAN_MULTI=1 opens a second, windowed window beside the first', async () => {
  const where = home();
  const first = launch(where.env);
  await first.pageLoaded();
  const side = path.join(where.home, 'side-data');
  const second = launch({
    ...where.env,
    ZORVAN_MULTI: '1',
    ZORVAN_TITLE: 'Zorvan two',
    ZORVAN_WIN_POS: '40,60',
    ZORVAN_DS_ID: '+7',
    ZORVAN_DATA_DIR: side,
  });
  await second.pageLoaded();
  const id = await second.window();
  assert.notEqual(id, await first.window());
  assert.equal(windowTitle(id), 'Zorvan two');
  assert.deepEqual(await second.evaluate('return [innerWidth, innerHeight]'), [1024, 640]);
  assert.equal(await second.evaluate('return zorvanDesktop.isFullScreen()'), false);
  assert.equal((await second.evaluate('return zorvanDesktop.updateStatus()')).state, 'none');
  await second.evaluate('localStorage.setItem("side", "yes"); return 0');
  await until('the web view data in ZORVAN_DATA_DIR', () => fs.existsSync(side) && fs.readdirSync(side).length > 0);
  assert.equal(first.exited, null);
  assert.equal(second.exited, null);
});

test('quitting is orderly: the page storage written just before is there at the next start', async () => {
  const where = home();
  const run = launch(where.env);
  await run.pageLoaded();
  run.request('localStorage.setItem("kept", "across runs"); zorvanDesktop.quit()');
  assert.deepEqual(await run.exit, { code: 0, signal: null });

  const next = launch(where.env);
  await next.pageLoaded();
  assert.equal(await next.evaluate('return localStorage.getItem("kept")'), 'across runs');
});

test('the automatic sign-in token is stored verbatim and never printed', async () => {
  const where = home();
  const token = 'tok"en\\with \'quotes\' </script>';
  const run = launch({ ...where.env, ZORVAN_AUTO_LOGIN: token });
  await run.pageLoaded();
  assert.equal(await run.evaluate('return localStorage.getItem("zorvan_token")'), token);
  run.request('window.close()');
  await run.exit;
  assert.ok(!run.stdout.includes('tok"en') && !run.stderr.includes('tok"en'));
});

test('a page of another origin gets no bridge and its commands are refused', async () => {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!DOCTYPE html><title>elsewhere</title><p>elsewhere</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + server.address().port;
  try {
    const where = home();
    const run = launch({ ...where.env, ZORVAN_AUTO_LOGIN: 'secret-token' });
    await run.pageLoaded();
    const port = await run.evaluate('return typeof window.webkit.messageHandlers.zorvanHost');
    assert.equal(port, 'object');
    await run.evaluate('location.href = ' + JSON.stringify(origin + '/') + '; return 0');
    await run.pageLoaded(new RegExp(origin.replace(/\./g, '\\.')));

    const seen = await run.evaluate(
      'return [typeof zorvanDesktop, typeof __SERVER_URL__, localStorage.getItem("zorvan_token")]',
    );
    assert.deepEqual(seen, ['undefined', 'undefined', null]);
    // even a forged command straight into the channel is refused
    const forged = await run.evaluate(
      'const channel = window.webkit && window.webkit.messageHandlers.zorvanHost;' +
        ' if (!channel) return "no channel";' +
        ' try { await channel.postMessage(' +
        'JSON.stringify({ key: "guess", command: "quit_app", args: {} })); return "answered"; }' +
        ' catch (e) { return String(e.message || e); }',
    );
    assert.match(forged, /command refused|no channel/);
    assert.equal(run.exited, null);
    if (forged !== 'no channel') {
      assert.match(run.stderr, new RegExp('refused a command from ' + origin.replace(/\./g, '\\.')));
    }
  } finally {
    server.close();
  }
});

test('the page switches the display mode: the window goes windowed and back to full screen', async () => {
  const where = home();
  const run = launch(where.env);
  await run.pageLoaded();
  const id = await run.window();
  await until('full screen at start', () => /_NET_WM_STATE_FULLSCREEN/.test(windowStates(id)));
  const screen = windowGeometry(id);

  // the settings' path: page script asking the bridge
  assert.equal(await run.evaluate('return zorvanDesktop.setDisplayMode("windowed")'), 'windowed');
  await until('the window to leave full screen', () => !/_NET_WM_STATE_FULLSCREEN/.test(windowStates(id)));
  await until('a window smaller than the screen', () => {
    const g = windowGeometry(id);
    return g && g.width < screen.width && g.height < screen.height;
  });

  assert.equal(await run.evaluate('return zorvanDesktop.setDisplayMode("fullscreen")'), 'fullscreen');
  await until('full screen again', () => /_NET_WM_STATE_FULLSCREEN/.test(windowStates(id)));
  await until('the whole screen again', () => {
    const g = windowGeometry(id);
    return g && g.width === screen.width && g.height === screen.height;
  });
  assert.equal(readJson(path.join(where.hostFolder, 'display-mode.json')), '{"mode":"fullscreen"}');
});

// The window manager's close (Alt+F4 in openbox) sends the window its close request.
function pressClose(id) {
  x('xdotool', ['windowactivate', '--sync', id]);
  x('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
}

test('the close button quits at once without a game, and asks first during one', async () => {
  const where = home();
  const idle = launch(where.env);
  await idle.pageLoaded();
  pressClose(await idle.window());
  assert.deepEqual(await idle.exit, { code: 0, signal: null });

  const playing = launch(where.env);
  await playing.pageLoaded();
  await playing.evaluate('ZorvanController.startLocalMatch({}); return 0');
  const id = await playing.window();
  pressClose(id);
  await until('the quit question', () => playing.evaluate(
    'const c = document.getElementById("circle-screen"); return !!c && c.textContent.includes("QUIT ZORVAN?")'));
  assert.equal(playing.exited, null, 'still running while the player decides');
  playing.request('ZorvanController.confirmExitGame()');
  assert.deepEqual(await playing.exit, { code: 0, signal: null });
});
