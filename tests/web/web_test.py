#!/usr/bin/python3
"""The web page (make web) in a real browser: headless Chromium driven
through Selenium and chromium-driver loads build/web/ from a server on the
loopback address and gets real key events.

  web_test.py WEB_DIR TAPSIM GOLDEN_DIR CASE [--shot FILE]
  web_test.py WEB_DIR TAPSIM - plugin --plugin FILE.tap [--files FILE...]

CASE screens: the canvas after the same keys is tapsim's golden picture (the
              start, both questions, Recall after an edit, German) and
              tapsim's own screen for Down Down Down Right, pixel for pixel;
              G on a model with remote type 2 sends that remote's green key;
              the drawn remote's keys do what the keyboard's do.
CASE save:    Record and Ok save the DST.ini tapsim saves for the same keys
              into the page's disk, the page's panel shows it, and a reload
              of the page keeps it (the menu then shows tapsim's screen of the
              saved disk); "fresh disk" lays out the demo disk again.
CASE keymap:  ? shows the key map of the model's remote, which takes the keys
              while shown (Esc or ? closes it); Exit and Ok end the
              plug-in and the page says so; F5 starts it again; the language
              picker gives the menu tapsim draws in that language.

CASE hold:    Down held for a second repeats as a remote does (the screen of
              that many Downs); without a time on the address the receiver's
              clock is the browser's and runs.
CASE storage: no save is lost: a second tab of the page does not run on a
              copy of the disk and takes it over with the first one's save; a
              tab closed right after Ok keeps the save; a refused write is
              shown until the owner acts; a damaged stored entry is named and
              the rest still saves; another path has a disk of its own.
CASE faults:  (WEB_DIR: the faults page, build/web-faults) a null write, a
              hang, a divide by zero, a heap and a stack overrun are reported
              with the call, key, backtrace and last console line; the key map
              and F5 work on the report; a bad free and a leak are reported; a
              plug-in that hangs at every start is not started unasked again.
CASE plugin:  the page of another plug-in (the SDK's wyvex_add_web): its start and
              Right give the screens tapsim draws of it.

--shot writes the browser's picture of the page after Down Down Down Right.
Runs with Debian's python3 (/usr/bin/python3), whose packages hold Selenium.
Exits 77 (skipped) only when no browser can be started.
"""
import argparse
import base64
import contextlib
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
NOW = "2025-06-01 12:00"
W, H = 720, 576
START = []  # how long each page load took until the receiver ran, in ms


class Failure(Exception):
    pass


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def server(root):
    handler = functools.partial(QuietHandler, directory=root)
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=srv.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{srv.server_port}"
    finally:
        srv.shutdown()
        srv.server_close()


def browser(profile):
    """Headless Chromium with its own profile folder (the page's storage)."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        print(f"SKIP: no browser can be started here: Selenium is missing ({e}); "
              "Debian: python3-selenium")
        sys.exit(SKIP)
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("SKIP: no browser can be started here: chromium or chromedriver is missing; "
              "Debian: chromium chromium-driver")
        sys.exit(SKIP)
    o = Options()
    o.binary_location = chromium
    for a in ("--headless=new", "--window-size=1400,1000", "--disable-gpu",
              "--disable-dev-shm-usage", f"--user-data-dir={profile}"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium refuses root otherwise
    try:
        return webdriver.Chrome(service=Service(driver), options=o)
    except Exception as e:  # no display libraries, a crash at start, ...
        print(f"SKIP: no browser can be started here: {str(e).splitlines()[0]}")
        sys.exit(SKIP)


def open_page(d, url):
    t = time.time()
    d.get(url)
    r = d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "chronavel.ready.then(() => done('ok'));"
        "setTimeout(() => done(document.getElementById('status').textContent), 20000);")
    if r != "ok":
        raise Failure(f"the page did not start: {r}")
    START.append((time.time() - t) * 1000)


def wait_restart(d, action):
    """The plug-in starts anew in a new worker of the same page."""
    before = d.execute_script("return chronavel.state.starts || 0")
    action()
    deadline = time.time() + 20
    while time.time() < deadline:
        if d.execute_script(f"return (chronavel.state.starts || 0) > {before}"):
            settle(d)
            return
        time.sleep(0.05)
    raise Failure("the plug-in did not start again")


def keys(d, *names):
    """Real key events (the DevTools input of chromium-driver) on the page."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    chain = ActionChains(d)
    for k in names:
        chain.send_keys(getattr(Keys, k) if hasattr(Keys, k) else k)
    chain.perform()
    settle(d)


def settle(d):
    """The keys given so far played by the page's worker, their writes stored."""
    d.execute_async_script("const done = arguments[arguments.length - 1];"
                           "chronavel.settled ? chronavel.settled().then(done) : done()")


def canvas_rgb(d):
    # The page's own picture: where the worker draws on the canvas, this
    # thread cannot read it.
    data = d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "chronavel.picture().then((p) => {"
        "  const px = p.data;"
        "  let s = '';"
        "  for (let i = 0; i < px.length; i += 4)"
        "    s += String.fromCharCode(px[i], px[i + 1], px[i + 2]);"
        "  done([p.width, p.height, btoa(s)]);"
        "});")
    return data[0], data[1], base64.b64decode(data[2])


def png_rgb(path):
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=30, check=True).stdout
    if len(raw) != W * H * 3:
        raise Failure(f"{path}: not a {W} x {H} picture")
    return raw


def same_screen(d, png, what):
    w, h, got = canvas_rgb(d)
    if (w, h) != (W, H):
        raise Failure(f"{what}: the canvas is {w} x {h}")
    want = png_rgb(png)
    if got != want:
        diff = sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3])
        raise Failure(f"{what}: {diff} pixels of the canvas differ from {png}")


def tapsim(exe, tmp, name, args):
    """tapsim's screen and disk after the same keys on a fresh demo disk."""
    disk = os.path.join(tmp, name + "-disk")
    png = os.path.join(tmp, name + ".png")
    p = subprocess.run([exe, "--disk", disk, "--now", NOW, "--png", png] + args,
                       capture_output=True, text=True, timeout=60)
    if p.returncode != 0:
        raise Failure(f"tapsim {' '.join(args)} exited {p.returncode}: {p.stderr}")
    return png, disk


def page_file(d, name):
    return d.execute_script(f"return chronavel.readFile(chronavel.settings + '/{name}')")


def state(d):
    return d.execute_script("return document.getElementById('status').textContent")


def url(base, **q):
    query = "&".join(f"{k}={v}" for k, v in {"now": NOW.replace(" ", "T"), **q}.items())
    return f"{base}/index.html?{query}"


def case_screens(d, base, exe, golden, tmp, shot):
    open_page(d, url(base))
    same_screen(d, os.path.join(golden, "menu.png"), "start")
    keys(d, "DOWN", "DOWN", "DOWN", "RIGHT")
    png, _ = tapsim(exe, tmp, "edit", ["--keys", "Down Down Down Right"])
    same_screen(d, png, "Down Down Down Right")
    if shot:
        d.save_screenshot(shot)
    # Without a canvas for the worker the page draws the rows it is sent.
    open_page(d, url(base, offscreen=0))
    if d.execute_script("return chronavel.offscreen"):
        raise Failure("?offscreen=0: the worker still draws")
    keys(d, "DOWN", "DOWN", "DOWN", "RIGHT")
    same_screen(d, png, "Down Down Down Right, drawn by the page")
    open_page(d, url(base))
    keys(d, "DOWN", "DOWN", "DOWN", "RIGHT")
    keys(d, "l")  # Recall
    same_screen(d, os.path.join(golden, "reloaded.png"), "Down Down Down Right Recall")
    keys(d, "r")  # Record
    same_screen(d, os.path.join(golden, "save-question.png"), "Record")
    keys(d, "ESCAPE")
    # The drawn remote: its Exit key asks the exit question.
    open_page(d, url(base))
    d.find_element("css selector", "#remote button.Exit").click()
    settle(d)
    same_screen(d, os.path.join(golden, "exit-question.png"), "the remote's Exit")
    open_page(d, url(base, language=2))
    same_screen(d, os.path.join(golden, "menu-de.png"), "German")
    # A model whose remote sends other codes: G is its green key.
    open_page(d, url(base, model=0x5A04, language=0))
    keys(d, "g")
    png, _ = tapsim(exe, tmp, "remote2", ["--model", "0x5A04", "--keys", "Green"])
    same_screen(d, png, "G on remote type 2")


def case_save(d, base, exe, golden, tmp, shot):
    open_page(d, url(base))
    before = page_file(d, "DST.ini")
    keys(d, "DOWN", "DOWN", "DOWN", "RIGHT", "r", "ENTER")
    _, disk = tapsim(exe, tmp, "save", ["--keys", "Down Down Down Right Record Ok"])
    with open(os.path.join(disk, "ProgramFiles/Settings/DST.ini"), newline="") as f:
        saved = f.read()
    if saved == before:
        raise Failure("tapsim's save changed nothing: the case proves nothing")
    got = page_file(d, "DST.ini")
    if got != saved:
        raise Failure(f"the page's disk holds\n{got}\nnot tapsim's\n{saved}")
    if d.find_element("id", "file").get_property("value").splitlines() != saved.splitlines():
        raise Failure("the panel does not show the saved DST.ini")
    if state(d) != "ended":
        raise Failure(f"after the save the plug-in should have ended, the page says {state(d)}")
    d.execute_async_script("chronavel.flush().then(arguments[arguments.length - 1])")
    open_page(d, url(base))
    if page_file(d, "DST.ini") != saved:
        raise Failure("a reload of the page lost the saved DST.ini")
    # tapsim started again on the disk it saved.
    restart, _ = tapsim(exe, tmp, "save", [])
    same_screen(d, restart, "the menu after the reload")
    wait_restart(d, d.find_element("id", "fresh").click)
    with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(golden))), "data", "DST.ini"), newline="") as f:
        demo = f.read()
    if page_file(d, "DST.ini") != demo:
        raise Failure("the fresh disk does not hold the demo disk's DST.ini")
    same_screen(d, os.path.join(golden, "menu.png"), "the fresh disk's menu")
    open_page(d, url(base))
    if page_file(d, "DST.ini") != demo:
        raise Failure("a reload after the fresh disk brought the saved DST.ini back")


def case_keymap(d, base, exe, golden, tmp, shot):
    open_page(d, url(base, model=0x5A04))
    keys(d, "?")
    text = d.find_element("id", "keymap").text
    if not d.find_element("id", "keymap").is_displayed() or "remote type 2" not in text:
        raise Failure(f"? shows no key map of remote type 2: {text!r}")
    for line in ("Green", "F2, G", "Record"):
        if line not in text:
            raise Failure(f"the key map lacks {line!r}:\n{text}")
    # While shown the key map takes the keys: Down does not reach the plug-in
    # and Esc closes the list instead of asking the exit question.
    start, _ = tapsim(exe, tmp, "start2", ["--model", "0x5A04"])
    keys(d, "DOWN", "ESCAPE")
    if d.find_element("id", "keymap").is_displayed():
        raise Failure("Esc leaves the key map shown")
    same_screen(d, start, "Down and Esc while the key map was shown")
    keys(d, "?", "?")
    if d.find_element("id", "keymap").is_displayed():
        raise Failure("a second ? leaves the key map shown")
    keys(d, "ESCAPE", "ENTER")
    if state(d) != "ended" or d.find_element("id", "banner").text != "plug-in ended":
        raise Failure(f"Exit and Ok: the page says {state(d)!r}")
    # F5 starts the plug-in again; the picker's language is the receiver's.
    wait_restart(d, lambda: keys(d, "F5"))
    if state(d) != "running":
        raise Failure(f"F5 did not start the plug-in again: {state(d)!r}")
    from selenium.webdriver.support.ui import Select
    wait_restart(d, lambda: Select(d.find_element("id", "language")).select_by_value("2"))
    png, _ = tapsim(exe, tmp, "german2", ["--model", "0x5A04", "--language", "2"])
    same_screen(d, png, "German from the picker")


def case_hold(d, base, exe, golden, tmp, shot):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    open_page(d, url(base))
    ActionChains(d).key_down(Keys.DOWN).pause(1.0).key_up(Keys.DOWN).perform()
    settle(d)
    # Once, again after half a second, then every 120 ms: about five in a
    # second, the screen of that many Downs.
    for n in range(2, 10):
        png, _ = tapsim(exe, tmp, f"down{n}", ["--keys", " ".join(["Down"] * n)])
        try:
            same_screen(d, png, "Down held")
            break
        except Failure:
            continue
    else:
        raise Failure("Down held for a second is not the screen of 2 to 9 Downs")
    if n < 3:
        raise Failure(f"Down held for a second repeated only {n - 1} time")
    print(f"Down held for a second: the screen of {n} Downs")
    # Without a time on the address the clock is the browser's and runs.
    open_page(d, f"{base}/index.html")
    first = d.find_element("id", "clock").text
    page_now = d.execute_script(
        "const t = new Date(); return [t.getFullYear(), t.getMonth() + 1, t.getDate()];")
    if first[:10] != "%04d-%02d-%02d" % tuple(page_now):
        raise Failure(f"the receiver's clock {first} is not the browser's day {page_now}")
    time.sleep(1.5)
    if d.find_element("id", "clock").text == first:
        raise Failure(f"the receiver's clock stands at {first}")


def case_plugin(d, base, exe, golden, tmp, shot, plugin=None, files=()):
    """Another plug-in's page (wyvex_add_web): its start and Right are the
    screens tapsim draws of that plug-in on the demo disk with its files."""
    install = [a for f in files for a in ("--install", f)]
    shots = [tapsim(exe, tmp, name, install + args + [plugin])[0]
             for name, args in (("start", []), ("right", ["--keys", "Right"]))]
    open_page(d, url(base))
    same_screen(d, shots[0], "the start")
    keys(d, "RIGHT")
    same_screen(d, shots[1], "Right")


def fault_text(d):
    el = d.find_element("id", "fault")
    return el.text if el.is_displayed() else ""


def wait_fault(d, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        text = fault_text(d)
        if text and "\nF5 starts" in text:
            return text
        time.sleep(0.05)
    raise Failure(f"no crash or hang was reported; the page says {state(d)!r}")


def click_choice(d, label):
    for b in d.find_elements("css selector", "#notice button"):
        if b.text == label:
            b.click()
            return
    raise Failure(f"the page offers no {label!r}: {d.find_element('id', 'notice').text!r}")


# The faults page's keys (tests/fixtures/webfaults.cpp): the key, the remote
# key it is, what the page must say, a function name its backtrace must hold
# ("" where the fault is found after the call), the status.
FAULTS = [
    ("ENTER", "Ok", "a write through a null pointer", "", "crashed"),
    ("F1", "Red", "ran longer than 1500 ms", "", "hung"),
    ("F2", "Green", "divide by zero", "TAP_EventHandler", "crashed"),
    ("F3", "Yellow", "a write past the end of the 8-byte block", "", "crashed"),
    ("F4", "Blue", "a write past a buffer on the stack", "TAP_EventHandler", "crashed"),
]


def case_faults(d, base, exe, golden, tmp, shot):
    """The page of a plug-in with a fault on each key sees each fault as
    tapsim does, says which call after which key with the backtrace and the
    plug-in's last console line, stays responsive, and starts anew."""
    open_page(d, url(base, timeout=1500))
    for key, remote, what, frame, status in FAULTS:
        keys_nowait(d, "DOWN", key)
        t0 = time.time()
        text = wait_fault(d)
        # While the plug-in hangs the page answers at once.
        if time.time() - t0 > 10:
            raise Failure(f"{remote}: the report took {time.time() - t0:.1f} s")
        want = [f"The plug-in {status}", what, f"in TAP_EventHandler, event ", f", key {remote}",
                f"faults: {FAULT_LINES[remote]}"]
        if frame:
            want.append("at " + frame)
        for w in want:
            if w not in text:
                raise Failure(f"{remote}: the report lacks {w!r}:\n{text}")
        if state(d) != status:
            raise Failure(f"{remote}: the page says {state(d)!r}, not {status!r}")
        # The key map and F5 keep working on the report.
        keys_nowait(d, "?")
        if not d.find_element("id", "keymap").is_displayed():
            raise Failure(f"{remote}: ? shows no key map on the report")
        keys_nowait(d, "?")
        wait_restart(d, lambda: keys(d, "F5"))
        if state(d) != "running" or fault_text(d):
            raise Failure(f"{remote}: F5 did not start the plug-in anew: {state(d)!r}")
    # A free of a block the host did not hand out and a block kept at
    # TAP_Exit are reported as tapsim reports them.
    keys(d, "r")
    keys(d, "ESCAPE")
    deadline = time.time() + 5
    while time.time() < deadline:
        text = d.find_element("id", "warnings").text
        if "TAP_MemFree(" in text and "leaked" in text:
            break
        time.sleep(0.05)
    else:
        raise Failure(f"the bad free and the leak are not reported: {text!r}")
    # A plug-in that hangs in TAP_Main because of what it left on the disk:
    # the next visit asks before it starts it again.
    wait_restart(d, lambda: keys(d, "F5"))
    keys_nowait(d, "w")
    wait_fault(d)
    click_choice(d, "restart")
    text = wait_fault(d)
    if "in TAP_Main" not in text:
        raise Failure(f"the start with the hanging file did not hang in TAP_Main:\n{text}")
    d.get(url(base, timeout=1500))
    deadline = time.time() + 10
    while time.time() < deadline and not d.find_elements("css selector", "#notice:not([hidden]) button"):
        time.sleep(0.05)
    if state(d) != "the last start did not finish":
        raise Failure(f"the page started the plug-in that hung at its start: {state(d)!r}")
    click_choice(d, "start without the saved disk")
    d.execute_async_script("const done = arguments[arguments.length - 1];"
                           "chronavel.ready.then(() => done(1))")
    settle(d)
    if state(d) != "running":
        raise Failure(f"the start without the saved disk: {state(d)!r}")


SAVE_KEYS = ("DOWN", "DOWN", "DOWN", "RIGHT", "r", "ENTER")


def saved_ini(exe, tmp):
    _, disk = tapsim(exe, tmp, "save", ["--keys", "Down Down Down Right Record Ok"])
    with open(os.path.join(disk, "ProgramFiles/Settings/DST.ini"), newline="") as f:
        return f.read()


def demo_ini(golden):
    top = os.path.dirname(os.path.dirname(os.path.abspath(golden)))
    with open(os.path.join(top, "data", "DST.ini"), newline="") as f:
        return f.read()


def case_storage(d, base, exe, golden, tmp, shot):
    """No save is lost: two tabs, a tab closed just after the save, a failing
    write, a damaged entry; each path keeps its own disk."""
    saved, demo = saved_ini(exe, tmp), demo_ini(golden)
    a = url(base + "/a")
    # Two tabs: the second does not run on a copy of its own; it takes the
    # disk over on request, with what the first saved.
    open_page(d, a)
    tab_a = d.current_window_handle
    d.switch_to.new_window("tab")
    tab_b = d.current_window_handle
    d.get(a)
    deadline = time.time() + 10
    while time.time() < deadline and state(d) != "in another tab":
        time.sleep(0.05)
    if state(d) != "in another tab":
        raise Failure(f"the second tab runs on the same disk: {state(d)!r}")
    d.switch_to.window(tab_a)
    keys(d, *SAVE_KEYS)
    d.switch_to.window(tab_b)
    click_choice(d, "take it over")
    d.execute_async_script("const done = arguments[arguments.length - 1];"
                           "chronavel.ready.then(() => done(1))")
    if page_file(d, "DST.ini") != saved:
        raise Failure("the tab that took the disk over does not hold the first tab's save")
    d.switch_to.window(tab_a)
    if state(d) != "in another tab":
        raise Failure(f"the first tab goes on after the other took its disk: {state(d)!r}")
    d.close()
    d.switch_to.window(tab_b)
    open_page(d, a)
    if page_file(d, "DST.ini") != saved:
        raise Failure("after the two tabs a reload lost the save")
    # Another path of the same origin has a disk of its own.
    open_page(d, url(base + "/b"))
    if page_file(d, "DST.ini") != demo:
        raise Failure("the page on another path shares the first one's disk")
    # The tab closed right after the key that saves: the save is kept.
    keys(d, *SAVE_KEYS[:-1])
    keys_nowait(d, "ENTER")
    d.get("about:blank")
    open_page(d, url(base + "/b"))
    if page_file(d, "DST.ini") != saved:
        raise Failure("closing the tab right after Ok lost the save")
    # A write the browser refuses is shown until the owner acts, and the
    # page does not say the plug-in ended as if all were kept.
    wait_restart(d, d.find_element("id", "fresh").click)
    d.execute_script(
        "window.realPut = IDBObjectStore.prototype.put;"
        "IDBObjectStore.prototype.put = function () {"
        "  throw new DOMException('the disk is full', 'QuotaExceededError'); };")
    keys(d, *SAVE_KEYS)
    time.sleep(0.5)
    box = d.find_element("id", "storage")
    if not box.is_displayed() or "QuotaExceededError" not in box.text:
        raise Failure("the refused write is not shown")
    if state(d) != "not saved":
        raise Failure(f"after a refused write the page says {state(d)!r}")
    d.execute_script("IDBObjectStore.prototype.put = window.realPut")
    # A damaged entry is named and the rest of the disk still saves.
    d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const r = indexedDB.open('wyvex-page', 1);"
        "r.onsuccess = () => {"
        "  const t = r.result.transaction('files', 'readwrite');"
        "  t.objectStore('files').put({bytes: 'not bytes', time: new Date()},"
        "    [chronavel.scope, 'ProgramFiles/Settings/Broken.bin']);"
        "  t.oncomplete = () => { r.result.close(); done(1); };"
        "};")
    open_page(d, url(base + "/b"))
    text = d.find_element("id", "warnings").text
    if "damaged" not in text or "Broken.bin" not in text:
        raise Failure(f"the damaged entry is not reported: {text!r}")
    keys(d, *SAVE_KEYS)
    open_page(d, url(base + "/b"))
    if page_file(d, "DST.ini") != saved:
        raise Failure("with a damaged entry on the disk the save was not kept")


def case_inputs(d, base, exe, golden, tmp, shot):
    """The address's settings are checked as tapsim checks its options, with
    tapsim's words; a page opened from a file says how to serve it."""
    for query, value in (("now", "2099-06-01T12:00"), ("now", "2025-13-45T99:99"),
                         ("now", "garbage"), ("model", "xyz"), ("language", "-1")):
        p = subprocess.run([exe, f"--{query}", value.replace("T", " ")], capture_output=True,
                           text=True, timeout=60)
        if p.returncode != 2:
            raise Failure(f"tapsim --{query} {value} exited {p.returncode}: the case proves nothing")
        message = p.stderr.splitlines()[0].split(": ", 2)[2]
        d.get(f"{base}/index.html?{query}={value}")
        deadline = time.time() + 15
        while time.time() < deadline and ("loading" in state(d) or state(d) == ""):
            time.sleep(0.05)
        time.sleep(0.2)
        banner = d.find_element("id", "banner").text
        if message not in banner or state(d) == "running":
            raise Failure(f"?{query}={value}: the page says {state(d)!r} / {banner!r}, "
                          f"tapsim says {message!r}")
    # What tapsim takes, the page takes: the model in hex, any language index.
    open_page(d, url(base, model="0x5A04", language="999"))
    keys(d, "?")
    if "remote type 2" not in d.find_element("id", "keymap").text:
        raise Failure("?model=0x5A04 did not choose the model of remote type 2")
    d.get("file://" + os.path.abspath(os.path.join(d.web_dir, "index.html")))
    time.sleep(0.5)
    if state(d) != "not served" or "http.server" not in d.find_element("id", "banner").text:
        raise Failure(f"opened from a file the page says {state(d)!r}")


# An owner's own DST.ini: comments of their own, a key the plug-in does not
# know, and a rule that is not the built-in one (the last Sunday of March to
# the last Sunday of October).
OWNER_INI = ("; my receiver's rule, kept by hand\r\n"
             "DefaultRule=Firmware\r\n"
             "DSTStartRule=5,6,3,01:00\r\n"
             "DSTEndRule=5,6,10,01:00\r\n"
             "MyNote=keep this line\r\n")


def saved_blob(d, name):
    data = d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        f"const b = chronavel.saved[{name!r}];"
        "if (!b) { done(null); return; }"
        "b.arrayBuffer().then((a) => { let s = ''; const u = new Uint8Array(a);"
        "  for (let i = 0; i < u.length; i++) s += String.fromCharCode(u[i]); done(btoa(s)); });")
    if data is None:
        raise Failure(f"the page gave no {name}")
    return base64.b64decode(data)


def case_tools(d, base, exe, golden, tmp, shot):
    """The page's tools: DST.ini edited in the panel is what the plug-in
    reads after the restart; a recorded session replays in tapsim to the
    page's screen; the disk downloads as a tar; a phone's window holds the
    picture without scrolling sideways."""
    import tarfile
    open_page(d, url(base))
    area = d.find_element("id", "file")
    d.execute_script("arguments[0].value = arguments[1]", area, OWNER_INI.replace("\r\n", "\n"))
    wait_restart(d, d.find_element("id", "file-save").click)
    if page_file(d, "DST.ini") != OWNER_INI:
        raise Failure(f"the edited DST.ini is not on the disk as given: {page_file(d, 'DST.ini')!r}")
    own = os.path.join(tmp, "owner")
    os.makedirs(own)
    with open(os.path.join(own, "DST.ini"), "w", newline="") as f:
        f.write(OWNER_INI)
    png, _ = tapsim(exe, tmp, "owner", ["--install", os.path.join(own, "DST.ini")])
    same_screen(d, png, "the menu of the owner's DST.ini")
    # A session recorded in the page replays in tapsim to the same screen.
    d.find_element("id", "record").click()
    wait_restart(d, lambda: None)
    keys(d, "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT")
    d.find_element("id", "record").click()
    script = saved_blob(d, "Chronavel-session.keys").decode()
    disk_tar = saved_blob(d, "Chronavel-session-disk.tar")
    with open(os.path.join(tmp, "session.keys"), "w") as f:
        f.write(script)
    with open(os.path.join(tmp, "session.tar"), "wb") as f:
        f.write(disk_tar)
    disk = os.path.join(tmp, "session-disk")
    with tarfile.open(os.path.join(tmp, "session.tar")) as t:
        t.extractall(disk)
    if open(os.path.join(disk, "ProgramFiles/Settings/DST.ini"), newline="").read() != OWNER_INI:
        raise Failure("the session's disk does not hold the DST.ini it began with")
    command = [l for l in script.splitlines() if l.startswith("#   tapsim ")]
    if not command or "--now \"2025-06-01 12:00" not in command[0]:
        raise Failure(f"the script does not say how to replay it:\n{script}")
    replay = os.path.join(tmp, "replay.png")
    p = subprocess.run([exe, "--disk-from", disk, "--disk", os.path.join(tmp, "replay-disk"),
                        "--now", NOW, "--png", replay, "--script", os.path.join(tmp, "session.keys")],
                       capture_output=True, text=True, timeout=60)
    if p.returncode != 0:
        raise Failure(f"tapsim --script of the page's session exited {p.returncode}: {p.stderr}")
    same_screen(d, replay, "tapsim's replay of the page's session")
    # The script replayed in the page, from a start anew on the disk it
    # began with, ends on tapsim's screen too.
    keys(d, "UP", "LEFT")
    d.find_element("id", "replay").send_keys(os.path.join(tmp, "session.keys"))
    settle(d)
    same_screen(d, replay, "the page's replay of its session")
    # A wrong word is refused as tapsim refuses it, with its message.
    with open(os.path.join(tmp, "bad.keys"), "w") as f:
        f.write("Down\nidle 2 Dwn Up\n")
    p = subprocess.run([exe, "--disk", os.path.join(tmp, "bad-disk"), "--script", "bad.keys"],
                       cwd=tmp, capture_output=True, text=True, timeout=60)
    said = p.stderr.splitlines()[0].removeprefix("tapsim: ") if p.stderr else ""
    if p.returncode != 2 or "Dwn" not in said:
        raise Failure(f"tapsim --script bad.keys exited {p.returncode}: {p.stderr}")
    d.find_element("id", "replay").send_keys(os.path.join(tmp, "bad.keys"))
    settle(d)
    banner = d.execute_script("return document.getElementById('banner').textContent")
    if said not in banner:
        raise Failure(f"the page refused bad.keys with {banner!r}, tapsim with {said!r}")
    # The drawn remote's key held down repeats as the keyboard's does.
    open_page(d, url(base))
    d.execute_script(
        "const b = document.querySelector('#remote button.Down');"
        "b.dispatchEvent(new PointerEvent('pointerdown', {pointerId: 7, bubbles: true}));"
        "setTimeout(() => b.dispatchEvent(new PointerEvent('pointerup', {pointerId: 7, bubbles: true})), 1000);")
    time.sleep(1.3)
    settle(d)
    for n in range(3, 10):
        png, _ = tapsim(exe, tmp, f"held{n}", ["--disk-from", disk, "--keys", " ".join(["Down"] * n)])
        try:
            same_screen(d, png, "the remote's Down held")
            break
        except Failure:
            continue
    else:
        raise Failure("the remote's Down held for a second is not the screen of 3 to 9 Downs")
    # A phone: the picture across the width, nothing wider than the window.
    d.set_window_size(390, 844)
    time.sleep(0.3)
    width, canvas_w = d.execute_script(
        "return [document.documentElement.scrollWidth, document.getElementById('screen')"
        ".getBoundingClientRect().right]")
    inner = d.execute_script("return window.innerWidth")
    if width > inner or canvas_w > inner:
        raise Failure(f"on a phone the page is {width} px wide, the picture ends at {canvas_w}, "
                      f"the window is {inner}")


FAULT_LINES = {"Ok": "null write", "Red": "endless loop", "Green": "divide by zero",
               "Yellow": "heap overrun", "Blue": "stack overrun"}


def keys_nowait(d, *names):
    """Key events without waiting for the worker: a fault may follow."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    chain = ActionChains(d)
    for k in names:
        chain.send_keys(getattr(Keys, k) if hasattr(Keys, k) else k)
    chain.perform()


CASES = {"faults": case_faults, "storage": case_storage, "inputs": case_inputs, "tools": case_tools, "screens": case_screens, "save": case_save, "keymap": case_keymap,
         "hold": case_hold, "plugin": case_plugin}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    p.add_argument("web")
    p.add_argument("tapsim")
    p.add_argument("golden")
    p.add_argument("case", choices=sorted(CASES))
    p.add_argument("--shot")
    p.add_argument("--plugin", help="plugin: the plug-in file the page was built from")
    p.add_argument("--files", nargs="*", default=[], help="plugin: its files for the disk")
    a = p.parse_args()
    web, exe, golden, case = a.web, a.tapsim, a.golden, a.case
    shot = a.shot and os.path.abspath(a.shot)
    extra = {"plugin": os.path.abspath(a.plugin), "files": a.files} if case == "plugin" else {}
    if not os.path.isfile(os.path.join(web, "index.html")):
        print(f"{web}/index.html is missing: make web builds the page")
        return 1
    if not shutil.which("convert"):
        print("convert (Debian: imagemagick) is missing")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        d = browser(os.path.join(tmp, "profile"))
        d.web_dir = web
        try:
            root = web
            if case == "storage":
                # The same page on two paths of one origin.
                root = os.path.join(tmp, "site")
                os.makedirs(root)
                for sub in ("a", "b"):
                    os.symlink(os.path.abspath(web), os.path.join(root, sub))
            with server(root) as base:
                CASES[case](d, base, exe, golden, tmp, shot, **extra)
        except Failure as e:
            print(f"FAIL: {e}")
            return 1
        finally:
            d.quit()
    print(f"web {case}: passed; the page ran after " +
          ", ".join(f"{ms:.0f}" for ms in START) + " ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
