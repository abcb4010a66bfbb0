'use strict';
// The simulated receiver and its plug-in in a Web Worker: the page is its
// parent, as tapsim is the parent of the process that runs a plug-in. A
// crash of the plug-in ends only this worker, and a call that does not
// return leaves the page free to say so and to start another one. The
// worker keeps the receiver's disk in memory and tells the page each file
// the plug-in changed, which the page stores; it draws what changed on the
// screen on the page's canvas (or sends it, where a worker cannot have
// one), and sends the clock, the console and the log's new lines.
// One worker runs the plug-in once: a new start is a new worker, as the
// firmware's loader gives a plug-in fresh globals.
// The worker's own names are kept out of the global scope, which the
// module's script shares (it has a run() of its own, for one).
(function () {
let api = null, disk = '', logPath = '', logRead = 0, seq = 0;
let current = {call: '', event: 0, key: ''}, lastKey = '';
// The disk's paths the plug-in changed since the last reply.
const changed = new Set();
let tracking = false, reading = false;

// The core tells which call starts and ends (host/page.cpp's hooks).
// An idle step is one call the page knows beforehand: its start is not
// worth a message 50 times a second.
let quiet = false;
self.webBegin = (call, event, key) => {
  current = {call, event, key};
  if (key) lastKey = key;
  if (!quiet) postMessage({t: 'begin', call, event, key, lastKey});
};
// A write through a null pointer lands in the first bytes of the module's
// memory, which hold nothing: after each call they must still be zero.
const kLowBytes = 1024;
self.webConsole = (text) => postMessage({t: 'print', text});
// A fault the host found: the call ends here.
self.webFault = (what) => { throw new Error(what); };
self.webEnd = (overrun) => {
  if (overrun) throw new Error(overrun);
  const low = new Uint32Array(HEAPU8.buffer, 0, kLowBytes / 4);
  for (let i = 0; i < low.length; i++) {
    if (low[i]) {
      const e = new Error('a write through a null pointer (address 0x' +
        (i * 4).toString(16).padStart(8, '0') + ')');
      e.nullWrite = true;
      throw e;
    }
  }
};

// The changes so far, to the page now.
function send() {
  const c = changes(), log = logGrowth();
  if (c.length || log) postMessage({t: 'changes', changes: c, log});
}

function inDisk(path) { return tracking && !reading && path && path.startsWith(disk + '/'); }

// The module's file system is wrapped where a file or folder changes: the
// calls of the C library's writes, opens for writing, renames and removals
// all come through these.
function track() {
  const mark = (path) => { if (typeof path === 'string' && inDisk(path = PATH.normalize(path))) changed.add(path); };
  const pathOf = (x) => (typeof x === 'string' ? x : x && x.path ? x.path : safely(() => FS.getPath(x)));
  const wrap = (name, before) => {
    const real = FS[name];
    FS[name] = function (...args) {
      const r = real.apply(this, args);
      before(args, r);
      return r;
    };
  };
  wrap('write', (a) => mark(a[0].path));
  wrap('open', (a, stream) => { if (stream && (stream.flags & 3 || stream.flags & 512)) mark(stream.path); });
  // What a closed file holds, and a folder made, moved or removed, goes to
  // the page at once: a plug-in that hangs after its save has saved.
  wrap('close', (a) => { if (a[0].path && changed.has(PATH.normalize(a[0].path))) send(); });
  wrap('mkdir', (a) => { mark(FS.lookupPath(a[0], {parent: false}).path || a[0]); send(); });
  wrap('rename', (a) => { mark(pathOf(a[0])); mark(pathOf(a[1])); send(); });
  wrap('unlink', (a) => { mark(pathOf(a[0])); send(); });
  wrap('rmdir', (a) => { mark(pathOf(a[0])); send(); });
  wrap('truncate', (a) => mark(pathOf(a[0])));
}

// What became of each changed path: its bytes, a folder (and what is in it,
// for a folder that was moved here), or gone.
function changes() {
  const out = [];
  const add = (path) => {
    const rel = path.slice(disk.length + 1);
    let st = null;
    try { st = FS.stat(path); } catch (e) { /* gone */ }
    if (!st) { out.push({path: rel, gone: true}); return; }
    if (FS.isDir(st.mode)) {
      out.push({path: rel, dir: true});
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') add(path + '/' + name);
      return;
    }
    if (path === logPath) return; // the log is stored apart, from where it grew
    out.push({path: rel, bytes: FS.readFile(path)});
  };
  // Reading a file opens and closes it: the set is taken first.
  const paths = [...changed];
  changed.clear();
  reading = true;
  try { for (const path of paths) add(path); } finally { reading = false; }
  return out;
}

// The log's lines since the last read: only the bytes it grew by.
function logGrowth() {
  let size = 0;
  try { size = FS.stat(logPath).size; } catch (e) { return null; }
  if (size === logRead) return null;
  const from = size < logRead ? 0 : logRead;
  const bytes = new Uint8Array(size - from);
  const stream = FS.open(logPath, 'r');
  try { FS.read(stream, bytes, 0, bytes.length, from); } finally { FS.close(stream); }
  logRead = size;
  return {from, bytes};
}

// The screen, when the page gave the worker its canvas: the rectangle that
// changed is put on it here, straight from the module's memory, and the
// page is told only when (the key's time ends there). Without one the
// rectangle goes to the page as a buffer of its own.
let screen = null;

// The rectangle of the screen that changed since the last frame: drawn, or
// into msg as the canvas takes it (and its buffer into transfer).
function frame(msg, transfer) {
  const f = api.frame();
  const words = new Int32Array(HEAPU8.buffer, f, 5);
  if (!words[1]) return;
  const [y, rows, at, x, cols] = words;
  if (screen) {
    const px = new Uint8ClampedArray(HEAPU8.buffer, at, rows * cols * 4);
    screen.putImageData(new ImageData(px, cols, rows), x, y);
    msg.drawnAt = performance.timeOrigin + performance.now();
    return;
  }
  const buf = HEAPU8.slice(at, at + rows * cols * 4).buffer;
  msg.frame = {x, y, cols, rows, buf};
  transfer.push(buf);
}

self.webShot = () => {
  const msg = {t: 'frame', seq}, transfer = [];
  frame(msg, transfer);
  if (msg.frame || msg.drawnAt) postMessage(msg, transfer);
};

// The whole picture as the canvas holds it, for the page's screenshot and
// its tests.
function picture(id) {
  const px = screen.getImageData(0, 0, 720, 576).data;
  postMessage({t: 'picture', id, buf: px.buffer}, [px.buffer]);
}

function reply(extra) {
  const msg = Object.assign({t: 'done', seq, clock: api.clock(), state: api.state(), events: api.events(),
    warnings: api.warnings(), memory: api.memory(), changes: changes(), log: logGrowth()}, extra || {});
  const transfer = [];
  frame(msg, transfer);
  postMessage(msg, transfer);
}

// A trap of the module (a crash of the plug-in) or a fault the worker saw:
// what it was, where, and the backtrace's frames.
function crashed(e) {
  postMessage({t: 'crash', what: String(e && e.message || e), stack: String(e && e.stack || ''),
    call: current.call, event: current.event, key: current.key, lastKey});
}
function safely(fn) { try { return fn(); } catch (e) { return ''; } }

function run(fn, extra) {
  try {
    fn();
    reply(extra);
  } catch (e) {
    crashed(e);
  }
}

async function fetchData() {
  const list = await (await fetch('data/files.txt')).text();
  const names = list.split('\n').filter((l) => l);
  let done = 0;
  // The files come together, not one after another.
  const files = await Promise.all(names.map(async (name) => {
    const r = await fetch('data/' + name);
    if (!r.ok) throw new Error('data/' + name + ': ' + r.status);
    const bytes = new Uint8Array(await r.arrayBuffer());
    postMessage({t: 'progress', what: 'data', done: ++done, of: names.length});
    return [name, bytes];
  }));
  return files;
}

function mkdirs(path) {
  let dir = '';
  for (const part of path.split('/').filter((p) => p)) {
    dir += '/' + part;
    try { FS.mkdir(dir); } catch (e) { /* there already */ }
  }
}

function boot(msg) {
  if (msg.canvas) screen = msg.canvas.getContext('2d', {alpha: false});
  const dataReady = fetchData();
  self.Module = {
    print: (text) => postMessage({t: 'print', text: text + '\n'}),
    printErr: (text) => postMessage({t: 'print', text: text + '\n'}),
    locateFile: (name) => name,
    onRuntimeInitialized: () => {
      dataReady.then((files) => {
        for (const [name, bytes] of files) {
          mkdirs('/data/' + name.split('/').slice(0, -1).join('/'));
          FS.writeFile('/data/' + name, bytes);
        }
        booted();
      }, (e) => postMessage({t: 'error', text: 'cannot fetch the data: ' + e.message}));
    },
  };
  importScripts(msg.script);
}

function booted() {
  const w = (name, ret, args) => cwrap(name, ret, args);
  api = {
    start: w('web_start', 'number', ['string', 'string', 'number', 'number', 'number', 'number',
      'number', 'number', 'number', 'number']),
    error: w('web_error', 'string', []),
    state: w('web_state', 'number', []),
    memory: w('web_memory', 'string', []),
    events: w('web_events', 'number', []),
    warnings: w('web_warnings', 'string', []),
    idle: w('web_idle', null, ['number']),
    press: w('web_press', 'number', ['string']),
    wait: w('web_wait', null, ['number']),
    clock: w('web_clock', 'string', []),
    frame: w('web_frame', 'number', []),
    keymap: w('web_keymap', 'string', []),
    bindings: w('web_bindings', 'string', []),
    keyNames: w('web_key_names', 'string', []),
    models: w('web_models', 'string', []),
    languageCode: w('web_language_code', 'string', ['number']),
    bound: w('web_call_bound', 'number', []),
    pace: w('web_pace', 'string', []),
    script: w('web_script', 'string', ['string', 'string']),
    step: w('web_script_step', null, ['number']),
    check: w('web_check', 'string', ['number', 'string']),
    faultLines: w('web_fault_lines', 'string', ['number', 'string', 'string', 'number', 'string', 'string']),
  };
  const languages = [];
  for (let i = 0; ; i++) {
    const code = api.languageCode(i);
    if (!code) break;
    languages.push(code);
  }
  postMessage({t: 'booted', bindings: api.bindings(), keyNames: api.keyNames(), models: api.models(),
    languages, bound: api.bound(), pace: api.pace()});
}

// The disk the page keeps, put where the receiver finds it; the plug-in's
// changes are watched from then on. A disk without files is laid out anew
// by the start, and all of it goes to the page to be stored.
function start(msg) {
  disk = msg.disk;
  logPath = disk + '/ProgramFiles/Settings/Wyvex.log';
  mkdirs(disk.split('/').slice(0, -1).join('/'));
  for (const f of msg.files) {
    const path = disk + '/' + f.path;
    if (f.dir) { mkdirs(path); continue; }
    mkdirs(path.split('/').slice(0, -1).join('/'));
    FS.writeFile(path, f.bytes);
  }
  // Where the page shows the log from: its end when the disk came with one.
  try { logRead = msg.logFrom === 'end' ? FS.stat(logPath).size : 0; } catch (e) { logRead = 0; }
  tracking = true;
  track();
  // The settings of the address, checked as tapsim checks its options.
  const settings = {now: msg.now, model: -1, language: -1};
  for (const [kind, name] of [[0, 'now'], [1, 'model'], [2, 'language']]) {
    const text = msg.texts[name];
    if (text === null || text === undefined) continue;
    const r = api.check(kind, kind === 0 ? text.replace('T', ' ') : text).split(' ');
    if (r[0] !== 'ok') {
      postMessage({t: 'notStarted', error: '?' + name + '=' + text + ': ' + r.slice(1).join(' '),
        changes: changes(), usage: true});
      return;
    }
    settings[name] = kind === 0 ? r.slice(1).map(Number) : Number(r[1]);
  }
  try {
    if (api.start(msg.plugin, disk, settings.model, settings.language, ...settings.now) !== 0) {
      postMessage({t: 'notStarted', error: api.error(), changes: changes()});
      return;
    }
    reply({started: true, keymap: api.keymap()});
  } catch (e) {
    crashed(e);
  }
}

onmessage = (e) => {
  const msg = e.data;
  seq = msg.seq || 0;
  try {
    if (msg.t === 'boot') boot(msg);
    else if (msg.t === 'start') start(msg);
    else if (msg.t === 'key') run(() => api.press(msg.name));
    else if (msg.t === 'idle' || msg.t === 'wait') {
      quiet = (msg.count || 1) === 1;
      run(() => (msg.t === 'idle' ? api.idle(msg.count || 1) : api.wait(msg.seconds)));
      quiet = false;
    }
    else if (msg.t === 'picture') picture(msg.id);
    else if (msg.t === 'script') reply({script: api.script(msg.text, msg.name)});
    else if (msg.t === 'step') run(() => api.step(msg.i), {step: msg.i});
    else if (msg.t === 'faultLines')
      postMessage({t: 'faultLines', lines: api.faultLines(msg.kind, msg.what, msg.call, msg.event, msg.key, msg.frames)});
  } catch (err) {
    crashed(err);
  }
};
})();
