'use strict';
// The page around the simulated receiver: the parent of the worker that runs
// the plug-in (worker.js), as tapsim is the parent of its run's process. The
// page feeds the worker the keyboard and the drawn remote through tapsim's
// key map, idle ticks at the receiver's pace and a clock that follows real
// time, and shows what comes back: the screen, the clock, the console and
// the log. It bounds each call as tapsim does and says which one hung; it
// stores each file the plug-in writes in IndexedDB before it says the
// plug-in is done with it, and one tab at a time owns a disk.
// window.chronavel is what the page's tests and benchmarks use.
(function () {
  const W = 720, H = 576;
  const cfg = window.WYVEX_PAGE;
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  // The worker draws on the canvas itself where the browser lets a worker
  // have one (?offscreen=0 keeps the drawing here, as where it cannot): a
  // key's picture is then on the canvas without a trip back to this thread.
  let canvas = $('screen');
  const offscreen = typeof canvas.transferControlToOffscreen === 'function' && params.get('offscreen') !== '0';
  const ctx = offscreen ? null : canvas.getContext('2d', {alpha: false});
  const started = performance.now();
  // Each plug-in on each path of the origin has a disk and settings of its own.
  const scope = location.pathname.replace(/[^/]*$/, '') + '|' + cfg.plugin;
  const diskName = '/disk/' + cfg.plugin.replace(/\.tap$/, '');
  const settingsPath = 'ProgramFiles/Settings';
  const LOG = settingsPath + '/Wyvex.log';
  const state = {
    ready: false, startMs: 0, running: false, closed: false, fault: null, held: null,
    clockBase: 0, clockMoved: 0, realClock: !params.get('now'),
    pending: null, queue: [], seq: 0, idleMs: 20, repeatDelayMs: 500, repeatMs: 120, bound: 10000,
    bindings: new Map(), keyNames: [], models: '', languages: [], keymap: '',
    speed: 1, recording: null, clockText: '',
    stateCode: 3, writes: 0, batch: {changes: [], logs: []}, storageError: '', owner: false, saving: true, shots: 0,
    keyMs: [], lastKeyAt: 0, lastKeySeq: -1, current: null, logText: '', warnings: [],
    fileText: undefined,
  };
  // The disk as this tab has it: relative path -> bytes, or null for a folder.
  const mirror = new Map();
  let worker = null, booted = null, screenWorker = null;
  const pictures = new Map();
  const chronavel = window.chronavel = {
    state, scope, mirror,
    ready: null, saved: {},
    readFile: (path) => {
      const rel = path.startsWith(diskName + '/') ? path.slice(diskName.length + 1) : path;
      const b = mirror.get(rel);
      return b ? new TextDecoder().decode(b) : null;
    },
    settings: diskName + '/' + settingsPath,
    // Resolves when every write asked for is in IndexedDB.
    flush: () => storage.idle(),
    press: (name) => sendKey(name),
    replay: (text, name) => replay(text, name),
    offscreen,
    // The picture on the canvas, as ImageData.
    picture: () => picture(),
    // Resolves when the keys given so far have been played and what they
    // wrote is stored.
    settled: () => new Promise((resolve) => {
      const check = () => {
        const busy = state.pending && ['key', 'script', 'step'].includes(state.pending.t);
        if (!state.queue.length && !busy && !state.writes && !state.replaying) {
          storage.idle().then(resolve);
        } else {
          setTimeout(check, 2);
        }
      };
      check();
    }),
  };
  let readyResolve;
  chronavel.ready = new Promise((resolve) => { readyResolve = resolve; });

  function setStatus(text) { if ($('status').textContent !== text) $('status').textContent = text; }
  function showBanner(text) { $('banner').textContent = text; $('banner').hidden = !text; }
  function appendConsole(text) {
    const pre = $('console');
    pre.textContent += text;
    pre.scrollTop = pre.scrollHeight;
  }
  function stateText() {
    if (state.fault) return state.fault.kind === 1 ? 'hung' : 'crashed';
    if (!state.running) return state.closed ? 'closed' : 'not loaded';
    const s = ['running', 'ended', 'not resident', 'not loaded'][state.stateCode];
    // A save is not over before the disk holds it.
    return state.writes ? 'saving\u2026' : s;
  }
  function showState() { setStatus(state.storageError ? 'not saved' : stateText()); }

  // ---- The disk in IndexedDB ------------------------------------------------
  // One entry per file or folder, keyed by [scope, path]; the log in pieces
  // keyed by [scope, path, offset], each piece what it grew by.
  const storage = (() => {
    let db = null, chain = Promise.resolve();
    const open = () => new Promise((resolve, reject) => {
      const r = indexedDB.open('wyvex-page', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('files');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const range = () => IDBKeyRange.bound([scope], [scope, []]);
    function tx(mode, fill) {
      return new Promise((resolve, reject) => {
        let t;
        try {
          t = db.transaction('files', mode);
        } catch (e) { reject(e); return; }
        // A change goes in whole or not at all: a removal must not be kept
        // without the file that replaces it.
        try {
          fill(t.objectStore('files'));
        } catch (e) {
          try { t.abort(); } catch (ignored) { /* ended already */ }
          reject(e);
          return;
        }
        t.oncomplete = () => resolve();
        t.onerror = (e) => { e.preventDefault(); };
        t.onabort = () => reject(t.error || new Error('the write was aborted'));
      });
    }
    return {
      async init() { db = await open(); },
      // The disk, with the entries that are damaged named apart.
      async load() {
        const entries = [], damaged = [];
        await new Promise((resolve, reject) => {
          const t = db.transaction('files', 'readonly');
          const r = t.objectStore('files').openCursor(range());
          r.onsuccess = () => {
            const c = r.result;
            if (!c) { resolve(); return; }
            entries.push([c.key, c.value]);
            c.continue();
          };
          r.onerror = () => reject(r.error);
        });
        const files = [], pieces = new Map();
        for (const [key, v] of entries) {
          const path = key[1];
          const ok = v && typeof v === 'object' && typeof path === 'string' && path &&
            !path.split('/').includes('..') &&
            (v.dir === true || v.bytes instanceof Uint8Array) && typeof v.time === 'number';
          if (!ok) { damaged.push(typeof path === 'string' ? path : JSON.stringify(key)); continue; }
          if (key.length === 3) {
            if (!pieces.has(path)) pieces.set(path, []);
            pieces.get(path).push([key[2], v.bytes]);
          } else {
            files.push({path, dir: !!v.dir, bytes: v.bytes});
          }
        }
        for (const [path, list] of pieces) {
          list.sort((a, b) => a[0] - b[0]);
          let size = 0;
          for (const [from, b] of list) size = Math.max(size, from + b.length);
          const bytes = new Uint8Array(size);
          for (const [from, b] of list) bytes.set(b, from);
          files.push({path, bytes});
        }
        return {files, damaged};
      },
      // The changes go in one after another, each as one transaction.
      write(changes, logs) {
        const job = chain.then(() => tx('readwrite', (s) => {
          const time = Date.now();
          for (const c of changes) {
            if (c.gone) {
              s.delete([scope, c.path]);
              s.delete(IDBKeyRange.bound([scope, c.path + '/'], [scope, c.path + '/\uffff']));
            } else if (c.dir) {
              s.put({dir: true, time}, [scope, c.path]);
            } else {
              s.put({bytes: c.bytes, time}, [scope, c.path]);
            }
          }
          for (const log of logs) {
            if (log.from === 0) s.delete(IDBKeyRange.bound([scope, LOG, 0], [scope, LOG, Infinity]));
            s.put({bytes: log.bytes, time}, [scope, LOG, log.from]);
          }
        }));
        chain = job.catch(() => {});
        return job;
      },
      erase() { return chain = chain.then(() => tx('readwrite', (s) => s.delete(range()))); },
      idle() { return chain; },
    };
  })();

  // ---- One tab owns the disk ----------------------------------------------
  const lockName = 'wyvex-disk ' + scope;
  function own(steal) {
    if (!navigator.locks) return Promise.resolve(true); // an old browser: every tab is on its own
    return new Promise((resolve) => {
      navigator.locks.request(lockName, steal ? {steal: true} : {ifAvailable: true}, (lock) => {
        if (!lock) { resolve(false); return undefined; }
        resolve(true);
        return new Promise(() => {}); // held while the page lives
      }).catch((e) => { if (e.name === 'AbortError') lostDisk(); });
    });
  }
  function lostDisk() {
    // What this tab did not store yet would go over the new owner's disk.
    state.owner = false;
    state.batch = {changes: [], logs: []};
    stopWorker();
    state.running = false;
    showNotice('Another tab took this disk over: what it saves is kept there.',
      [['take it back', () => takeOver()]]);
    setStatus('in another tab');
  }
  async function takeOver() {
    hideNotice();
    await own(true);
    state.owner = true;
    await loadAndStart({});
  }

  // ---- Notices with choices -------------------------------------------------
  function showNotice(text, actions) {
    const n = $('notice');
    n.textContent = '';
    const p = document.createElement('p');
    p.textContent = text;
    n.appendChild(p);
    for (const [label, fn] of actions) {
      const b = document.createElement('button');
      b.textContent = label;
      b.onclick = fn;
      n.appendChild(b);
    }
    n.hidden = false;
  }
  function hideNotice() { $('notice').hidden = true; }

  // A failing write is shown until the owner dismisses it: the change is
  // not kept.
  function storageFailed(e) {
    state.storageError = String(e && (e.name ? e.name + ': ' + e.message : e));
    const s = $('storage');
    s.textContent = '';
    const p = document.createElement('p');
    p.textContent = 'The disk could not be stored (' + state.storageError +
      '): the last changes are not kept and a reload brings back the disk as it was before.';
    const b = document.createElement('button');
    b.textContent = 'I understand';
    b.onclick = () => { s.hidden = true; state.storageError = ''; showState(); };
    s.appendChild(p);
    s.appendChild(b);
    s.hidden = false;
    showState();
  }

  // ---- The worker -----------------------------------------------------------
  function stopWorker() {
    if (state.owner) flush();
    if (worker) worker.terminate();
    worker = null;
    pictures.clear();
    booted = null;
    state.running = false;
    state.pending = null;
    state.queue = [];
    state.replay = null;
    state.replaying = false;
    clearTimeout(state.hangTimer);
  }

  // A worker with the module loaded and the data fetched, not started; one
  // that runs the plug-in gets the canvas. A canvas goes to one worker only:
  // a later one gets a fresh canvas in its place.
  function bootWorker(screen) {
    worker = new Worker('worker.js');
    const w = worker;
    const boot = {t: 'boot', script: cfg.script}, transfer = [];
    if (screen && offscreen) {
      if (screenWorker) {
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        canvas = fresh;
      }
      boot.canvas = canvas.transferControlToOffscreen();
      transfer.push(boot.canvas);
      screenWorker = w;
    }
    booted = new Promise((resolve, reject) => {
      w.onmessage = (e) => onMessage(w, e.data, resolve);
      w.onerror = (e) => {
        e.preventDefault();
        if (state.running) onCrash(w, {what: e.message || 'the worker failed', stack: ''});
        else reject(new Error(e.message || 'the worker failed'));
      };
    });
    w.postMessage(boot, transfer);
    return booted;
  }

  function send(msg) {
    if (state.recording && msg.t !== 'start') record(msg);
    msg.seq = ++state.seq;
    // A single idle tick (or the clock's step) says nothing when it starts:
    // it is the next event, with no key.
    if ((msg.t === 'idle' && (msg.count || 1) === 1) || msg.t === 'wait') {
      state.current = {call: 'TAP_EventHandler', event: (state.events || 0) + 1, key: ''};
    }
    state.pending = msg;
    state.pendingAt = performance.now();
    armHang();
    worker.postMessage(msg);
  }
  function armHang() {
    clearTimeout(state.hangTimer);
    const w = worker;
    state.hangTimer = setTimeout(() => onHang(w), state.bound);
  }

  function onMessage(w, m, resolveBoot) {
    if (w !== worker) return;
    if (m.t === 'begin') { flush(); state.current = m; armHang(); return; }
    if (m.t === 'print') { appendConsole(m.text); return; }
    if (m.t === 'progress') { if (!state.fault) setStatus('loading ' + m.what + ' ' + m.done + '/' + m.of); return; }
    if (m.t === 'error') { setStatus(m.text); showBanner(m.text); return; }
    if (m.t === 'booted') {
      state.bindings = new Map(m.bindings.split('\n').filter((l) => l).map((l) => {
        const [key, action, remote] = l.split('\t');
        return [key, {action, remote}];
      }));
      state.keyNames = m.keyNames.split('\n').filter((l) => l);
      state.models = m.models;
      state.languages = m.languages;
      state.bound = Number(params.get('timeout')) > 0 ? Number(params.get('timeout')) : m.bound;
      [state.idleMs, state.repeatDelayMs, state.repeatMs] = m.pace.split(' ').map(Number);
      resolveBoot();
      return;
    }
    if (m.t === 'faultLines') { if (state.onFaultLines) state.onFaultLines(m.lines); return; }
    if (m.t === 'crash') { onCrash(w, m); return; }
    if (m.t === 'notStarted') {
      // Refused settings or a file that does not load: no start hung.
      localStorage.removeItem(scope + '.starting');
      clearTimeout(state.hangTimer);
      state.pending = null;
      keep(m.changes, null);
      flush();
      setStatus(m.error);
      showBanner(m.error);
      return;
    }
    if (m.t === 'changes') { keep(m.changes, m.log); return; }
    if (m.t === 'frame') { draw(m); return; }
    if (m.t === 'picture') {
      const resolve = pictures.get(m.id);
      pictures.delete(m.id);
      if (resolve) resolve(new ImageData(new Uint8ClampedArray(m.buf), W, H));
      return;
    }
    if (m.t === 'done') onDone(m);
  }

  // The rows that changed; the first picture after a key ends that key's
  // time, from its key event to the canvas updated.
  // The worker that has the canvas says when it drew (in the time both
  // threads share: their origins differ).
  function draw(m) {
    let at;
    if (m.drawnAt) {
      at = m.drawnAt - performance.timeOrigin;
    } else if (m.frame) {
      const f = m.frame;
      ctx.putImageData(new ImageData(new Uint8ClampedArray(f.buf), f.cols, f.rows), f.x, f.y);
      at = performance.now();
    } else {
      return;
    }
    if (m.seq === state.lastKeySeq) {
      state.keyMs.push(at - state.lastKeyAt);
      state.lastKeySeq = -1;
    }
  }

  // The canvas's pixels: from the worker that draws on it, which answers
  // after the call it is in.
  let pictureId = 0;
  function picture() {
    if (!offscreen) return Promise.resolve(ctx.getImageData(0, 0, W, H));
    if (!screenWorker || screenWorker !== worker) return Promise.reject(new Error('no worker draws the picture'));
    const id = ++pictureId;
    return new Promise((resolve) => {
      pictures.set(id, resolve);
      worker.postMessage({t: 'picture', id});
    });
  }

  function onDone(m) {
    clearTimeout(state.hangTimer);
    state.pending = null;
    state.current = null;
    draw(m);
    state.clockText = m.clock;
    if ($('clock').textContent !== m.clock) $('clock').textContent = m.clock;
    if (m.warnings) warn(m.warnings.split('\n').filter((l) => l));
    state.stateCode = m.state;
    state.events = m.events;
    keep(m.changes, m.log);
    flush();
    if (m.started) {
      state.keymap = m.keymap;
      state.starts = (state.starts || 0) + 1;
      localStorage.removeItem(scope + '.starting');
      if (!state.ready) {
        state.ready = true;
        state.startMs = performance.now() - started;
        storage.idle().then(() => readyResolve(state.startMs));
      }
    }
    const [blocks, bytes] = m.memory.split(' ').map(Number);
    if (m.state === 1 && !state.leakShown && blocks > 0) {
      state.leakShown = true;
      warn(['the plug-in ended holding ' + blocks + ' blocks, ' + bytes + ' bytes (leaked: held after TAP_Exit)']);
    }
    if (m.state === 1) showBanner('plug-in ended');
    else if (m.state === 2) showBanner('plug-in not resident');
    if (m.started && state.replay) {
      send({t: 'script', text: state.replay.text, name: state.replay.name});
      state.replay = null;
    } else if (m.script !== undefined) {
      const [word, ...rest] = m.script.split(' ');
      const n = word === 'ok' ? Number(rest[0]) : 0;
      state.replayLast = n - 1;
      for (let i = 0; i < n; i++) state.queue.push({t: 'step', i, at: performance.now()});
      if (!n) state.replaying = false;
      if (word !== 'ok') {
        setStatus('script refused');
        showBanner(rest.join(' '));
      }
    } else if (m.step !== undefined && m.step === state.replayLast) {
      state.replaying = false;
    }
    showState();
    // A key waiting for this answer goes at once, not at the next tick.
    if (state.queue.length) pump();
  }

  // The host's warnings and the leak at the end, as tapsim reports them.
  function warn(lines) {
    if (!lines.length) return;
    state.warnings.push(...lines);
    const el = $('warnings');
    el.hidden = false;
    el.textContent = 'tapsim reports:\n' + state.warnings.join('\n');
  }

  // What the worker changed goes into this tab's copy and into IndexedDB.
  function keep(changes, log) {
    for (const c of changes || []) {
      if (c.gone) {
        for (const k of [...mirror.keys()]) if (k === c.path || k.startsWith(c.path + '/')) mirror.delete(k);
      } else {
        mirror.set(c.path, c.dir ? null : c.bytes);
      }
    }
    if (log) {
      const old = log.from === 0 ? new Uint8Array(0) : mirror.get(LOG) || new Uint8Array(0);
      const bytes = new Uint8Array(log.from + log.bytes.length);
      bytes.set(old.subarray(0, log.from));
      bytes.set(log.bytes, log.from);
      mirror.set(LOG, bytes);
      showLog(log);
    }
    if (changes && changes.some((c) => cfg.file && c.path === settingsPath + '/' + cfg.file)) showFile();
    if (!state.saving || !state.owner) return;
    state.batch.changes.push(...(changes || []));
    if (log) state.batch.logs.push(log);
  }

  // What one call of the plug-in changed goes into IndexedDB as one
  // transaction, whole or not at all, once the call is over (or hung or
  // crashed: what it wrote is on the receiver's disk then too).
  function flush() {
    const {changes, logs} = state.batch;
    if (!changes.length && !logs.length) return;
    state.batch = {changes: [], logs: []};
    state.writes++;
    storage.write(changes, logs).then(() => { state.writes--; showState(); },
      (e) => { state.writes--; storageFailed(e); });
  }

  // The log's new lines only: what it grew by since the page started.
  function showLog(log) {
    const text = new TextDecoder().decode(log.bytes);
    const pre = $('log');
    if (log.from === 0 && state.logShownFrom !== undefined) pre.textContent = '';
    state.logShownFrom = 0;
    pre.appendChild(document.createTextNode(text));
    pre.scrollTop = pre.scrollHeight;
  }
  function showFile() {
    const name = cfg.file;
    const text = name ? chronavel.readFile(settingsPath + '/' + name) : null;
    // The owner's edit in progress is not overwritten by the disk's copy.
    if (text !== state.fileText && document.activeElement !== $('file')) {
      $('file').value = state.fileText = text === null ? '' : text;
    }
  }

  // ---- Crash and hang ---------------------------------------------------------
  // The frames of a trap's stack that are the module's, by function name
  // (the names come from the module's symbol map, fetched only now).
  async function frames(stack) {
    const ids = [];
    for (const line of stack.split('\n')) {
      const m = line.match(/wasm-function\[(\d+)\]/);
      if (m) ids.push(Number(m[1]));
    }
    if (!ids.length) return [];
    let names = new Map();
    try {
      const text = await (await fetch(cfg.script + '.symbols')).text();
      names = new Map(text.split('\n').filter((l) => l).map((l) => {
        const i = l.indexOf(':');
        // The map writes a name's odd characters as a backslash and two hex digits.
        const name = l.slice(i + 1).replace(/\\([0-9a-f]{2})/gi, (_, h) => String.fromCharCode(parseInt(h, 16)));
        return [Number(l.slice(0, i)), name];
      }));
    } catch (e) { /* the names are not there: the numbers are */ }
    return ids.map((id) => names.get(id) || 'wasm-function[' + id + ']')
      .filter((n) => !/^(web_|emscripten|dynCall|invoke_|stack|__stack_chk_fail|__funcs_on_exit)/.test(n));
  }

  function onCrash(w, m) {
    if (w !== worker || state.fault) return;
    clearTimeout(state.hangTimer);
    const call = m.call || (state.current && state.current.call) || '';
    report(0, m.what.replace(/^RuntimeError: /, ''), call, m.event || 0, m.key || '', m.stack || '');
  }

  function onHang(w) {
    if (w !== worker || state.fault) return;
    const c = state.current || {call: '', event: 0, key: ''};
    report(1, 'ran longer than ' + state.bound + ' ms', c.call, c.event, c.key, '');
  }

  // The worker is ended (a crashed or hung plug-in is not called again); a
  // fresh one formats the report as tapsim's window shows it and then waits
  // for the owner's choice.
  async function report(kind, what, call, event, key, stack) {
    flush();
    stopWorker();
    state.running = false;
    state.fault = {kind, what, call, event, key};
    state.held = null;
    showState();
    const names = await frames(stack);
    await bootWorker();
    const lines = await new Promise((resolve) => {
      state.onFaultLines = resolve;
      worker.postMessage({t: 'faultLines', kind, what, call, event, key, frames: names.join('\n')});
    });
    state.fault.lines = lines;
    const last = (text) => text.split('\n').filter((l) => l.trim()).slice(-3);
    const tail = [];
    const cons = last($('console').textContent);
    if (cons.length) tail.push('', 'console:', ...cons.map((l) => '  ' + l));
    const log = last(new TextDecoder().decode(mirror.get(LOG) || new Uint8Array(0)));
    if (log.length) tail.push('', 'log:', ...log.map((l) => '  ' + l));
    showFault(lines + tail.join('\n'));
  }

  function showFault(text) {
    const f = $('fault');
    f.textContent = text.replace(/\n+$/, '') + '\n\nF5 starts the plug-in file anew on the same disk.';
    f.hidden = false;
    showNotice(state.fault.kind === 1 ? 'The plug-in hung.' : 'The plug-in crashed.', choices());
  }

  function choices() {
    return [
      ['restart', () => restart()],
      ['fresh disk', () => freshDisk()],
      ['start without the saved disk', () => restart({withoutDisk: true})],
    ];
  }

  // ---- Starting ---------------------------------------------------------------
  // A setting as the address gives it, else as the pickers left it: the
  // text, which the worker checks as tapsim checks its option.
  function choiceText(name) {
    const v = params.get(name);
    if (v !== null) return v;
    return localStorage.getItem(scope + '.' + name);
  }
  function choice(name) {
    const v = choiceText(name);
    return v === null || v === '' ? -1 : Number(v);
  }

  // The browser's local time, where the address gives none.
  function localTime() {
    const d = new Date();
    return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()];
  }

  async function loadAndStart(how) {
    mirror.clear();
    let files = [];
    if (!how.withoutDisk) {
      const loaded = await storage.load();
      files = loaded.files;
      if (loaded.damaged.length) {
        warn(['stored entries that are damaged and were left out: ' + loaded.damaged.join(', ')]);
      }
    }
    for (const f of files) mirror.set(f.path, f.dir ? null : f.bytes);
    await startWorker(files, how);
  }

  async function startWorker(files, how) {
    stopWorker();
    state.fault = null;
    state.leakShown = false;
    $('fault').hidden = true;
    showBanner('');
    hideNotice();
    setStatus('loading\u2026');
    await bootWorker(true);
    state.saving = !how.withoutDisk;
    state.running = true;
    state.closed = false;
    state.clockBase = Date.now();
    state.clockMoved = 0;
    state.logShownFrom = undefined;
    $('log').textContent = '';
    $('console').textContent = '';
    showFile();
    if (state.saving) localStorage.setItem(scope + '.starting', '1');
    // A start anew keeps the receiver's clock where it was, as tapsim's
    // reload does.
    const nowText = how.clock || params.get('now');
    state.startedAt = nowText ? nowText.replace('T', ' ') : clockOf(localTime());
    // The recording's own start is where its script begins; a start anew
    // after it is a reload step.
    if (state.recording && state.recording.lines) {
      if (state.recording.idle) state.recording.lines.push('idle ' + state.recording.idle);
      state.recording.idle = 0;
      state.recording.lines.push('reload');
    } else if (state.recording) {
      state.recording.lines = [];
      state.recording.start = state.startedAt;
    }
    send({t: 'start', plugin: cfg.plugin, disk: diskName, files, now: localTime(), logFrom: 'end',
      texts: {now: nowText, model: choiceText('model'), language: choiceText('language')}});
    fillPickers();
    drawRemote();
    canvas.focus({preventScroll: true});
  }

  // A new start of the plug-in is a new worker on this tab's disk.
  function restart(how) {
    how = Object.assign({clock: state.running && !state.realClock ? state.clockText : null}, how || {});
    if (how.withoutDisk) return loadAndStart(how);
    const files = [...mirror].map(([path, bytes]) => (bytes ? {path, bytes} : {path, dir: true}));
    return startWorker(files, how);
  }

  async function freshDisk() {
    stopWorker();
    mirror.clear();
    await storage.erase().catch(storageFailed);
    return startWorker([], {});
  }

  const pad = (n) => String(n).padStart(2, '0');
  function clockOf(t) {
    return t[0] + '-' + pad(t[1]) + '-' + pad(t[2]) + ' ' + pad(t[3]) + ':' + pad(t[4]) + ':' + pad(t[5]);
  }

  // ---- The session as a key script ------------------------------------------
  // What the page sends the worker, in tapsim --script's words: the remote's
  // keys by name, idle ticks run together, the clock's steps, reloads.
  function record(msg) {
    const r = state.recording, lines = r.lines;
    if (!lines) return;
    if (msg.t === 'idle') { r.idle += msg.count || 1; return; }
    if (r.idle) { lines.push('idle ' + r.idle); r.idle = 0; }
    if (msg.t === 'key') lines.push(msg.name);
    else if (msg.t === 'wait') lines.push('wait ' + msg.seconds);
  }
  // Recording starts the plug-in anew on the disk as it is, which goes into
  // a .tar beside the script; tapsim replays the two to the same screens.
  function toggleRecording() {
    const button = $('record');
    if (!state.recording) {
      state.recording = {lines: null, idle: 0, disk: diskTar(), model: choice('model'), language: choice('language')};
      button.classList.add('on');
      button.textContent = 'stop recording';
      restart();
      return;
    }
    const r = state.recording;
    state.recording = null;
    button.classList.remove('on');
    button.textContent = 'record';
    if (r.idle) r.lines.push('idle ' + r.idle);
    const model = r.model >= 0 ? r.model : Number(($('model').value || '0'));
    const stem = cfg.plugin.replace(/\.tap$/, '') + '-session';
    const cmd = 'tapsim --now "' + r.start + '" --model 0x' + model.toString(16).toUpperCase().padStart(4, '0') +
      (r.language >= 0 ? ' --language ' + r.language : '') + ' --disk-from ' + stem + '-disk --script ' + stem + '.keys';
    const text = '# A web page session. It replays to the same screens with\n' +
      '#   mkdir ' + stem + '-disk && tar -xf ' + stem + '-disk.tar -C ' + stem + '-disk\n' +
      '#   ' + cmd + ' ' + cfg.plugin + '\n' + r.lines.join('\n') + '\n';
    save(stem + '.keys', new Blob([text], {type: 'text/plain'}));
    save(stem + '-disk.tar', r.disk);
  }

  // ---- A key script replayed ------------------------------------------------------
  // The plug-in starts anew on the disk as it is, at the script's own clock
  // (its replay line's --now, as the page's recording writes it) or else the
  // address's, and plays the script's steps one call each, read as tapsim
  // --script reads them: a wrong word is refused with tapsim's message.
  function replay(text, name) {
    const comments = text.split('\n').filter((l) => l.trimStart().startsWith('#')).join('\n');
    const now = /--now "([^"]+)"/.exec(comments);
    // The restart ends what ran before, a replay too.
    const started = restart({clock: now ? now[1] : null});
    state.replay = {text, name};
    state.replaying = true;
    return started;
  }

  // ---- Disk files ---------------------------------------------------------------
  // The disk as an uncompressed tar file (ustar), for any tar to unpack.
  function diskTar() {
    const parts = [], enc = new TextEncoder();
    const field = (h, at, len, text) => h.set(enc.encode(text).subarray(0, len), at);
    const octal = (n, len) => n.toString(8).padStart(len - 1, '0') + '\0';
    for (const path of [...mirror.keys()].sort()) {
      const bytes = mirror.get(path);
      const h = new Uint8Array(512), dir = !bytes, size = dir ? 0 : bytes.length;
      field(h, 0, 100, path + (dir ? '/' : ''));
      field(h, 100, 8, octal(dir ? 0o755 : 0o644, 8));
      field(h, 108, 8, octal(0, 8));
      field(h, 116, 8, octal(0, 8));
      field(h, 124, 12, octal(size, 12));
      field(h, 136, 12, octal(Math.floor(Date.now() / 1000), 12));
      field(h, 148, 8, '        ');
      h[156] = dir ? 53 : 48;
      field(h, 257, 6, 'ustar\0');
      field(h, 263, 2, '00');
      let sum = 0;
      for (const b of h) sum += b;
      field(h, 148, 8, octal(sum, 7) + ' ');
      parts.push(h);
      if (!dir) {
        parts.push(bytes);
        if (size % 512) parts.push(new Uint8Array(512 - size % 512));
      }
    }
    parts.push(new Uint8Array(1024));
    return new Blob(parts, {type: 'application/x-tar'});
  }
  function save(name, blob) {
    chronavel.saved[name] = blob; // the tests read what the page gave
    const a = document.createElement('a');
    a.download = name;
    a.href = URL.createObjectURL(blob);
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  // A file the owner puts on the disk (in the settings folder) or edits in
  // the panel: stored, then the plug-in started anew to read it.
  function putFile(name, bytes) {
    const path = settingsPath + '/' + name;
    mirror.set(path, bytes);
    if (state.owner && state.saving) {
      state.batch.changes.push({path, bytes});
      flush();
    }
    restart();
  }

  function fillPickers() {
    const model = $('model'), language = $('language');
    model.textContent = '';
    for (const line of state.models.split('\n').filter((l) => l)) {
      const [id, label] = line.split('\t');
      model.add(new Option(label, id));
    }
    const names = typeof Intl.DisplayNames === 'function' ? new Intl.DisplayNames(['en'], {type: 'language'}) : null;
    language.textContent = '';
    state.languages.forEach((code, i) => {
      language.add(new Option(i + ' ' + (names ? names.of(code) : code) + ' (' + code + ')', String(i)));
    });
    model.value = String(choice('model') >= 0 ? choice('model') : model.options[0] && model.options[0].value);
    language.value = String(Math.max(0, choice('language')));
    for (const [el, name] of [[model, 'model'], [language, 'language']]) {
      el.onchange = () => {
        localStorage.setItem(scope + '.' + name, el.value);
        // The model as README writes it: its system id in hex.
        params.set(name, name === 'model' ? '0x' + Number(el.value).toString(16).toUpperCase().padStart(4, '0') : el.value);
        history.replaceState(null, '', '?' + params.toString());
        restart();
      };
    }
    $('fresh').onclick = () => freshDisk();
    $('speed').onchange = () => {
      // The clock goes on from where it is at the new pace.
      state.clockBase = Date.now();
      state.clockMoved = 0;
      state.speed = Number($('speed').value);
    };
    $('shot').onclick = () => screenshot();
    $('record').onclick = () => toggleRecording();
    $('download').onclick = () => save(cfg.plugin.replace(/\.tap$/, '') + '-disk.tar', diskTar());
    $('replay').onchange = async () => {
      const f = $('replay').files[0];
      $('replay').value = '';
      if (!f) return;
      // Replaying from here: the tests' settled() waits for the file too.
      state.replaying = true;
      replay(await f.text(), f.name);
    };
    $('upload').onchange = async () => {
      const f = $('upload').files[0];
      if (f) putFile(f.name.replace(/[\\/]/g, '_'), new Uint8Array(await f.arrayBuffer()));
      $('upload').value = '';
    };
    $('file-save').onclick = () => {
      // The file keeps the line ends it had (a receiver's DST.ini has CR LF).
      const old = state.fileText || '';
      let text = $('file').value.replace(/\r\n/g, '\n');
      if (old.includes('\r\n')) text = text.replace(/\n/g, '\r\n');
      state.fileText = undefined;
      putFile(cfg.file, new TextEncoder().encode(text));
    };
    $('help').onclick = () => { toggleHelp(); canvas.focus({preventScroll: true}); };
  }

  // The drawn remote: a key pressed and held repeats as the keyboard's does;
  // a tap neither scrolls the page nor moves the focus out of view.
  function drawRemote() {
    const remote = $('remote');
    if (remote.childElementCount) return;
    for (const name of state.keyNames) {
      const b = document.createElement('button');
      b.textContent = name;
      b.className = name;
      b.onpointerdown = (e) => {
        e.preventDefault();
        if (sendKey(name)) state.held = {name, pointer: e.pointerId, nextAt: performance.now() + state.repeatDelayMs};
      };
      const up = (e) => { if (state.held && state.held.pointer === e.pointerId) state.held = null; };
      b.onpointerup = up;
      b.onpointercancel = up;
      b.onpointerleave = up;
      b.oncontextmenu = (e) => e.preventDefault();
      // Enter or Space on a focused button, as a keyboard user presses it.
      b.onclick = (e) => { if (e.detail === 0) sendKey(name); };
      remote.appendChild(b);
    }
  }

  function toggleHelp() {
    const pre = $('keymap');
    pre.textContent = state.keymap.replace(/\n$/, '');
    pre.hidden = !pre.hidden;
    state.held = null;
  }

  // ---- Keys ---------------------------------------------------------------------
  // A key's time runs from here, where the page has its event, to the
  // canvas updated with its picture.
  function sendKey(name) {
    if (!state.running || state.fault) return false;
    state.queue.push({t: 'key', name, at: performance.now()});
    pump();
    return true;
  }

  // A key of the keyboard by the name the key map knows it by: the browser's
  // own name, the keypad's keys by their place, "Ctrl+" before a key held
  // with Control.
  const KEYPAD = new Set(['NumpadEnter', 'NumpadAdd', 'NumpadSubtract']);
  function keyName(e) {
    const name = KEYPAD.has(e.code) ? e.code : e.key;
    return (e.ctrlKey ? 'Ctrl+' : '') + name;
  }
  function bindingOf(name) {
    if (name.length === 1 && name >= 'A' && name <= 'Z') name = name.toLowerCase();
    return state.bindings.get(name);
  }

  function onKeyDown(e) {
    if (e.target.tagName === 'TEXTAREA' || e.target.tagName === 'INPUT') return;
    if (e.target.tagName === 'SELECT' || e.target.tagName === 'BUTTON' && e.key === 'Enter') return;
    const b = bindingOf(keyName(e));
    if (state.fault) {
      // The report stays until the owner chooses: F5 starts anew.
      if (b && b.action === 'reload') { e.preventDefault(); restart(); }
      else if (b && b.action === 'help') { e.preventDefault(); toggleHelp(); }
      return;
    }
    if (!b) return;
    e.preventDefault();
    if (e.repeat) return; // a held key repeats at the remote's pace
    // While the key map is shown it takes the keys: Esc, ? or H close it.
    if (!$('keymap').hidden) {
      if (b.action === 'help' || e.key === 'Escape') toggleHelp();
      return;
    }
    if (state.closed) {
      if (b.action === 'reload') restart();
      return;
    }
    if (b.action === 'remote') {
      if (sendKey(b.remote)) state.held = {name: b.remote, key: e.key, nextAt: performance.now() + state.repeatDelayMs};
    } else if (b.action === 'help') {
      toggleHelp();
    } else if (b.action === 'shot') {
      screenshot();
    } else if (b.action === 'reload') {
      restart();
    } else if (b.action === 'close') {
      state.closed = true;
      state.held = null;
      stopWorker();
      state.running = false;
      showBanner('tapsim closed: F5 starts the plug-in again');
      showState();
    }
  }
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', (e) => { if (state.held && state.held.key === e.key) state.held = null; });
  window.addEventListener('blur', () => { state.held = null; });
  window.addEventListener('resize', scale);
  // Whatever the last call wrote goes to IndexedDB before the tab is gone.
  window.addEventListener('pagehide', () => flush());

  async function screenshot() {
    const a = document.createElement('a');
    a.download = 'tapsim-shot-' + String(state.shots++).padStart(3, '0') + '.png';
    const c = document.createElement('canvas');
    c.width = W;
    c.height = H;
    c.getContext('2d').putImageData(await picture(), 0, 0);
    a.href = c.toDataURL('image/png');
    a.click();
  }

  // ---- The receiver's pace ------------------------------------------------------
  // One call at a time: the next step goes when the worker answered the last.
  function pump() {
    if (!worker || state.pending || !state.running || state.fault) return;
    const next = state.queue.shift();
    if (next) {
      send({t: next.t, name: next.name, i: next.i});
      state.lastKeySeq = state.seq;
      state.lastKeyAt = next.at;
      return;
    }
    const now = performance.now();
    if (state.held && now >= state.held.nextAt) {
      state.held.nextAt += state.repeatMs;
      send({t: 'key', name: state.held.name});
      return;
    }
    if (state.realClock) {
      const due = Math.floor((Date.now() - state.clockBase) * state.speed / 1000) - state.clockMoved;
      if (due > 0) {
        state.clockMoved += due;
        send({t: 'wait', seconds: due});
        return;
      }
    }
    send({t: 'idle', count: 1});
  }

  // The picture as large as the window allows, in any fraction: the canvas
  // keeps its 720 x 576 pixels and the browser scales it crisply.
  function scale() {
    // A phone's picture runs across the width, with the remote below it.
    const phone = window.innerWidth <= 800;
    const room = phone ? (window.innerWidth - 34) / W
      : Math.min((window.innerWidth - 96) / W, (window.innerHeight - 160) / H);
    const k = Math.max(0.25, room);
    canvas.style.width = Math.floor(W * k) + 'px';
    canvas.style.height = Math.floor(H * k) + 'px';
    $('remote').style.maxWidth = phone ? '' : Math.round(W * k) + 64 + 'px';
  }
  scale();

  // ---- The page starts ------------------------------------------------------------
  async function main() {
    if (location.protocol === 'file:') {
      const text = 'This page must be served over HTTP: browsers run no worker and keep no disk ' +
        'for a page opened from a file. In its folder run  python3 -m http.server 8000  and ' +
        'open http://localhost:8000/';
      setStatus('not served');
      showBanner(text);
      return;
    }
    $('file-panel').hidden = !cfg.file;
    try {
      await storage.init();
    } catch (e) {
      storageFailed(e);
    }
    setInterval(pump, state.idleMs);
    state.owner = await own(false);
    if (!state.owner) {
      setStatus('in another tab');
      showNotice('This disk is open in another tab of this page. Taking it over here ' +
        'starts the plug-in on what that tab saved.', [['take it over', () => takeOver()]]);
      return;
    }
    // A start that did not get through last time is not run again unasked.
    if (localStorage.getItem(scope + '.starting')) {
      setStatus('the last start did not finish');
      showNotice('The plug-in did not finish starting last time (it hung or crashed).',
        [['start again', () => { hideNotice(); loadAndStart({}); }],
          ['fresh disk', () => { hideNotice(); freshDisk(); }],
          ['start without the saved disk', () => { hideNotice(); loadAndStart({withoutDisk: true}); }]]);
      return;
    }
    await loadAndStart({});
  }
  main();
})();
