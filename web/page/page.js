'use strict';
// The page around the simulated receiver's module: the receiver's disk in the
// browser's storage, the demo disk's data fetched beside the page, the
// screen on the canvas, the keyboard and the drawn remote as its remote
// control, idle ticks at the receiver's pace and a clock that follows real
// time. window.chronavel is what the page's tests use.
(function () {
  const W = 720, H = 576;
  const IDLE_MS = 20, REPEAT_DELAY_MS = 500, REPEAT_MS = 120;
  // What web_keyboard says a key did.
  const SENT = 1, HELP = 2, SHOT = 3, RELOAD = 4, CLOSE = 5;
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), ctx = canvas.getContext('2d');
  const image = ctx.createImageData(W, H);
  const started = performance.now();
  const state = {
    ready: false, startMs: 0, lastSync: -1, held: null, closed: false, crashed: '',
    clockBase: 0, clockMoved: 0, realClock: !params.get('now'),
    syncing: null, dirty: false, logStart: 0, fileText: undefined, logText: null, shots: 0,
  };
  const api = {};
  const chronavel = window.chronavel = {
    state, ready: null,
    // Each plug-in's disk has a folder of its own in the page's storage.
    disk: '/disk/' + WYVEX_PAGE.plugin.replace(/\.tap$/, ''),
    // The disk written to the browser's storage; resolves when it is there.
    flush: () => persist(),
    press: (name) => call(() => api.press(name)),
    readFile: (path) => { try { return FS.readFile(path, {encoding: 'utf8'}); } catch (e) { return null; } },
  };
  chronavel.settings = chronavel.disk + '/ProgramFiles/Settings';
  let ready;
  chronavel.ready = new Promise((resolve) => { ready = resolve; });

  // The receiver's disk lives in IndexedDB, mounted at /disk before main.
  window.Module = {
    canvas,
    print: (text) => appendConsole(text + '\n'),
    printErr: (text) => appendConsole(text + '\n'),
    preRun: [() => {
      FS.mkdir('/disk');
      FS.mount(IDBFS, {}, '/disk');
      addRunDependency('disk');
      FS.syncfs(true, (err) => {
        if (err) setStatus('the browser keeps no disk here: ' + err);
        removeRunDependency('disk');
      });
      addRunDependency('data');
      fetchData().then(() => removeRunDependency('data'), (err) => fail('cannot fetch the data: ' + err));
    }],
    onRuntimeInitialized: boot,
  };

  // The demo disk's files, as data/files.txt lists them, into /data.
  async function fetchData() {
    const list = await (await fetch('data/files.txt')).text();
    for (const name of list.split('\n').filter((l) => l)) {
      const reply = await fetch('data/' + name);
      if (!reply.ok) throw new Error(name + ': ' + reply.status);
      const bytes = new Uint8Array(await reply.arrayBuffer());
      let dir = '/data';
      for (const part of name.split('/').slice(0, -1)) {
        dir += '/' + part;
        try { FS.mkdir(dir); } catch (e) { /* there already */ }
      }
      if (dir === '/data') try { FS.mkdir(dir); } catch (e) { /* there already */ }
      FS.writeFile('/data/' + name, bytes);
    }
  }

  function setStatus(text) { $('status').textContent = text; }
  function fail(text) { setStatus(text); showBanner(text); }
  function showBanner(text) { $('banner').textContent = text; $('banner').hidden = !text; }

  function appendConsole(text) {
    const pre = $('console');
    pre.textContent += text;
    pre.scrollTop = pre.scrollHeight;
  }

  // A crash of the plug-in (a trap of the module) ends the receiver.
  function call(fn) {
    if (state.crashed) return 0;
    try {
      return fn();
    } catch (e) {
      state.crashed = String(e && e.message || e);
      fail('the plug-in crashed: ' + state.crashed);
      return 0;
    }
  }

  function boot() {
    api.start = cwrap('web_start', 'number', ['string', 'string', 'number', 'number', 'number',
      'number', 'number', 'number', 'number', 'number']);
    api.error = cwrap('web_error', 'string', []);
    api.erase = cwrap('web_erase_disk', null, []);
    api.state = cwrap('web_state', 'number', []);
    api.idle = cwrap('web_idle', null, []);
    api.press = cwrap('web_press', 'number', ['string']);
    api.keyboard = cwrap('web_keyboard', 'number', ['number', 'number', 'number', 'number']);
    api.wait = cwrap('web_wait', null, ['number']);
    api.clock = cwrap('web_clock', 'string', []);
    api.screen = cwrap('web_screen', 'number', []);
    api.syncCount = cwrap('web_sync_count', 'number', []);
    api.console = cwrap('web_console', 'string', []);
    api.keymap = cwrap('web_keymap', 'string', []);
    api.keyNames = cwrap('web_key_names', 'string', []);
    api.models = cwrap('web_models', 'string', []);
    api.languageCode = cwrap('web_language_code', 'string', ['number']);
    $('file-panel').hidden = !WYVEX_PAGE.file;
    if (!startReceiver()) return;
    fillPickers();
    drawRemote();
    state.ready = true;
    state.startMs = performance.now() - started;
    persist().then(() => ready(state.startMs));
    setInterval(tick, IDLE_MS);
    canvas.focus();
  }

  function choice(name) {
    const v = params.get(name) || localStorage.getItem(WYVEX_PAGE.plugin + '.' + name);
    return v === null || v === '' ? -1 : Number(v);
  }

  // "2025-06-01T12:00[:SS]" (or with a blank) from ?now=, else the browser's local time.
  function startTime() {
    const now = params.get('now');
    const m = now && now.match(/^(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d)(?::(\d\d))?$/);
    if (m) return m.slice(1, 7).map((x) => Number(x || 0));
    const d = new Date();
    return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()];
  }

  // The plug-in starts in a new instance of the module, as the firmware's
  // loader gives it fresh globals: the page loads itself again, with the
  // disk kept first.
  function restart() {
    state.closed = true;
    persist().then(() => location.reload());
  }

  function startReceiver() {
    state.logStart = logSize();
    const r = call(() => api.start(WYVEX_PAGE.plugin, chronavel.disk, choice('model'), choice('language'), ...startTime()));
    state.clockBase = Date.now();
    state.clockMoved = 0;
    if (r !== 0) { fail(state.crashed ? 'the plug-in crashed' : api.error()); return false; }
    afterCall();
    return true;
  }

  function logSize() {
    const text = chronavel.readFile(chronavel.settings + '/Wyvex.log');
    return text ? text.length : 0;
  }

  function fillPickers() {
    const model = $('model'), language = $('language');
    model.textContent = '';
    for (const line of api.models().split('\n').filter((l) => l)) {
      const [id, label] = line.split('\t');
      model.add(new Option(label, id));
    }
    const names = typeof Intl.DisplayNames === 'function' ? new Intl.DisplayNames(['en'], {type: 'language'}) : null;
    language.textContent = '';
    for (let i = 0; ; i++) {
      const code = api.languageCode(i);
      if (!code) break;
      language.add(new Option(i + ' ' + (names ? names.of(code) : code) + ' (' + code + ')', String(i)));
    }
    model.value = String(choice('model') >= 0 ? choice('model') : model.options[0] && model.options[0].value);
    language.value = String(Math.max(0, choice('language')));
    for (const [el, name] of [[model, 'model'], [language, 'language']]) {
      el.onchange = () => {
        localStorage.setItem(WYVEX_PAGE.plugin + '.' + name, el.value);
        params.set(name, el.value);
        history.replaceState(null, '', '?' + params.toString());
        restart();
      };
    }
    $('fresh').onclick = () => {
      api.erase();
      restart();
    };
    $('help').onclick = () => { toggleHelp(); canvas.focus(); };
  }

  function drawRemote() {
    const remote = $('remote');
    remote.textContent = '';
    for (const name of api.keyNames().split('\n').filter((l) => l)) {
      const b = document.createElement('button');
      b.textContent = name;
      b.className = name;
      b.onclick = () => { press(() => api.press(name)); canvas.focus(); };
      remote.appendChild(b);
    }
  }

  function toggleHelp() {
    const pre = $('keymap');
    pre.textContent = api.keymap();
    pre.hidden = !pre.hidden;
    state.held = null;
  }

  function press(fn) {
    if (state.closed) return 0;
    const r = call(fn);
    afterCall();
    state.dirty = true;
    persist();
    return r;
  }

  // A key of the keyboard as SDL names it: printable keys by their
  // character, the others by their scan code: [character, scan code].
  const SCANCODE = {
    ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, Home: 74, PageUp: 75, End: 77,
    PageDown: 78, F1: 58, F2: 59, F3: 60, F4: 61, F5: 62, F6: 63, F7: 64, F8: 65, F9: 66,
    F10: 67, F11: 68, F12: 69,
  };
  const KEYPAD = {NumpadEnter: 88, NumpadAdd: 87, NumpadSubtract: 86};
  const CHARACTER = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
  function sdlKey(e) {
    if (KEYPAD[e.code]) return [0, KEYPAD[e.code]];
    if (SCANCODE[e.key]) return [0, SCANCODE[e.key]];
    if (CHARACTER[e.key]) return [CHARACTER[e.key], 0];
    if (e.key.length === 1) return [e.key.toLowerCase().charCodeAt(0), 0];
    return null;
  }
  const sameKey = (a, b) => a && b && a[0] === b[0] && a[1] === b[1];
  function sdlMod(e) { return (e.shiftKey ? 0x0001 : 0) | (e.ctrlKey ? 0x0040 : 0); }

  function onKeyDown(e) {
    if (!state.ready || e.target.tagName === 'SELECT') return;
    const sym = sdlKey(e);
    if (!sym) return;
    if (e.repeat) { e.preventDefault(); return; } // a held key repeats at the remote's pace
    const mod = sdlMod(e);
    // While the key map is shown it takes the keys: Esc, ? or H close it.
    if (!$('keymap').hidden) {
      const action = api.keyboard(sym[0], sym[1], mod, 0);
      if (action === HELP || e.key === 'Escape') toggleHelp();
      if (action) e.preventDefault();
      return;
    }
    const action = press(() => api.keyboard(sym[0], sym[1], mod, 1));
    if (!action) return;
    e.preventDefault();
    if (action === SENT) state.held = {sym, mod, nextAt: performance.now() + REPEAT_DELAY_MS};
    else if (action === HELP) toggleHelp();
    else if (action === SHOT) screenshot();
    else if (action === RELOAD) restart();
    else if (action === CLOSE) { state.closed = true; state.held = null; showBanner('tapsim closed: F5 starts the plug-in again'); }
  }
  function onKeyUp(e) {
    if (state.held && sameKey(sdlKey(e), state.held.sym)) state.held = null;
  }
  window.addEventListener('keydown', (e) => {
    if (state.closed && sameKey(sdlKey(e), [0, SCANCODE.F5])) {
      e.preventDefault();
      state.closed = false;
      restart();
      return;
    }
    onKeyDown(e);
  });
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', () => { state.held = null; });
  window.addEventListener('resize', scale);
  document.addEventListener('visibilitychange', () => { if (document.hidden) persist(); });

  function screenshot() {
    const a = document.createElement('a');
    a.download = 'tapsim-shot-' + String(state.shots++).padStart(3, '0') + '.png';
    a.href = canvas.toDataURL('image/png');
    a.click();
  }

  function tick() {
    if (state.closed || state.crashed) return;
    const now = performance.now();
    if (state.held && now >= state.held.nextAt) {
      state.held.nextAt += REPEAT_MS;
      const held = state.held;
      press(() => api.keyboard(held.sym[0], held.sym[1], held.mod, 1));
      return;
    }
    if (state.realClock) {
      const due = Math.floor((Date.now() - state.clockBase) / 1000) - state.clockMoved;
      if (due > 0) {
        state.clockMoved += due;
        call(() => api.wait(due));
        afterCall();
        return;
      }
    }
    call(() => api.idle());
    afterCall();
  }

  // After every call into the receiver: the picture, the clock, the texts.
  function afterCall() {
    if (state.crashed) return;
    const sync = api.syncCount();
    if (sync !== state.lastSync) draw();
    state.lastSync = sync;
    $('clock').textContent = api.clock();
    const text = api.console();
    if (text) appendConsole(text);
    const st = api.state();
    if (st === 1) showBanner('plug-in ended');
    else if (st === 2) showBanner('plug-in not resident');
    setStatus(st === 0 ? 'running' : st === 1 ? 'ended' : st === 2 ? 'not resident' : 'not loaded');
    showFiles();
  }

  // The plug-in's settings file as the disk holds it, and the log's new lines.
  function showFiles() {
    const name = WYVEX_PAGE.file;
    const text = name ? chronavel.readFile(chronavel.settings + '/' + name) : null;
    if (text !== state.fileText) $('file').textContent = state.fileText = text === null ? '(none)' : text;
    const log = chronavel.readFile(chronavel.settings + '/Wyvex.log') || '';
    const fresh = log.length < state.logStart ? log : log.slice(state.logStart);
    if (fresh !== state.logText) {
      $('log').textContent = state.logText = fresh;
      $('log').scrollTop = $('log').scrollHeight;
    }
  }

  function draw() {
    const words = new Uint32Array(HEAPU8.buffer, api.screen(), W * H);
    const px = image.data;
    for (let i = 0, j = 0; i < W * H; i++, j += 4) {
      const p = words[i];
      px[j] = p >>> 16 & 255;
      px[j + 1] = p >>> 8 & 255;
      px[j + 2] = p & 255;
      px[j + 3] = 255;
    }
    ctx.putImageData(image, 0, 0);
  }

  // The picture in whole multiples of the screen that fit the window.
  function scale() {
    const room = Math.min((window.innerWidth - 96) / W, (window.innerHeight - 160) / H);
    const k = Math.max(1, Math.floor(room));
    canvas.style.width = W * k + 'px';
    canvas.style.height = H * k + 'px';
    $('remote').style.maxWidth = W * k + 64 + 'px';
  }
  scale();

  // The disk into the browser's storage, one write at a time; a write asked
  // for meanwhile follows the running one.
  function persist() {
    if (state.syncing) { state.dirty = true; return state.syncing; }
    state.dirty = false;
    state.syncing = new Promise((resolve) => {
      FS.syncfs(false, (err) => {
        if (err) setStatus('the disk could not be kept: ' + err);
        state.syncing = null;
        resolve(state.dirty ? persist() : undefined);
      });
    });
    return state.syncing;
  }
})();
