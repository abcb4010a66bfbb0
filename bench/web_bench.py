#!/usr/bin/python3
"""The web page's costs in headless Chromium (make web builds the page).

Usage: web_bench.py WEB_DIR [--keys N]

1. Per key: from the key event to the canvas updated with the key's
   picture, the median and the slowest tenth of N Down and Up keys on the
   menu (the page's own record, chronavel.state.keyMs).
2. Idle: the main thread's busy share over 5 s with nothing pressed, on a
   disk whose Wyvex.log holds 8 MiB (DevTools' TaskDuration).
3. First menu over a 1.6 Mbit/s link with 150 ms round trips, from the
   request of the page to the menu on the canvas, with the page's files
   served gzipped as a server would; and the gzipped bytes fetched until
   then. The server itself is the slow link (a round trip before each reply,
   every reply's bytes through one 1.6 Mbit/s pipe): DevTools' throttling
   leaves the worker's fetches alone.

One line per goal: "target NAME: MEASURED (goal GOAL) met|missed". Runs with
Debian's python3, whose packages hold Selenium. Exits 77 when no browser
can be started.
"""
import argparse
import contextlib
import functools
import gzip
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

SKIP = 77
URL_NOW = "now=2025-06-01T12:00"


class GzipHandler(http.server.SimpleHTTPRequestHandler):
    """Serves each file gzipped when the browser takes it so, as a web
    server set up for the page does, and counts the bytes it sent; with
    slow set, over the slow link."""
    sent = 0
    slow = False
    link = threading.Lock()
    free_at = 0.0  # when the link has sent what it was given
    RTT, BYTES_PER_S = 0.150, 1.6e6 / 8

    def send_slowly(self, body):
        if self.slow:
            time.sleep(self.RTT)
        for i in range(0, len(body), 4096):
            chunk = body[i:i + 4096]
            if self.slow:
                with GzipHandler.link:
                    start = max(time.time(), GzipHandler.free_at)
                    GzipHandler.free_at = start + len(chunk) / self.BYTES_PER_S
                    done = GzipHandler.free_at
                time.sleep(max(0.0, done - time.time()))
            self.wfile.write(chunk)

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            body = f.read()
        gz = "gzip" in self.headers.get("Accept-Encoding", "")
        if gz:
            body = gzip.compress(body, 9)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.send_slowly(body)
        GzipHandler.sent += len(body)


@contextlib.contextmanager
def server(root):
    handler = functools.partial(GzipHandler, directory=root)
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{srv.server_port}"
    finally:
        srv.shutdown()
        srv.server_close()


def browser(profile):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        print("SKIP: Selenium is missing (Debian: python3-selenium)")
        sys.exit(SKIP)
    chromium, driver = shutil.which("chromium"), shutil.which("chromedriver")
    if not chromium or not driver:
        print("SKIP: chromium or chromedriver is missing")
        sys.exit(SKIP)
    o = Options()
    o.binary_location = chromium
    for a in ("--headless=new", "--window-size=1400,1000", "--disable-gpu",
              "--disable-dev-shm-usage", f"--user-data-dir={profile}"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(driver), options=o)


def wait_ready(d, timeout=60):
    return d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const t = setTimeout(() => done(-1), %d);"
        "chronavel.ready.then((ms) => { clearTimeout(t); done(ms); });" % (timeout * 1000))


# Keys as the page gets them (keydown events on the window), one after the
# other once the last one's picture is on the canvas.
PER_KEY = """
const done = arguments[arguments.length - 1], n = arguments[0];
const s = chronavel.state;
s.keyMs = [];
let i = 0;
function one() {
  if (i >= n) { done(s.keyMs); return; }
  const key = i++ % 2 ? 'ArrowUp' : 'ArrowDown', had = s.keyMs.length;
  window.dispatchEvent(new KeyboardEvent('keydown', {key, code: key}));
  window.dispatchEvent(new KeyboardEvent('keyup', {key, code: key}));
  const wait = () => (s.keyMs.length > had && !s.pending ? setTimeout(one, 25) : setTimeout(wait, 1));
  wait();
}
one();
"""


def per_key(d, base, n):
    d.get(f"{base}/index.html?{URL_NOW}")
    wait_ready(d)
    ms = sorted(d.execute_async_script(PER_KEY, n))
    return statistics.median(ms), ms[int(len(ms) * 0.9)], len(ms)


def idle_busy(d, base):
    # A disk with an 8 MiB log, stored as the page stores it.
    d.get(f"{base}/index.html?{URL_NOW}")
    wait_ready(d)
    d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const r = indexedDB.open('wyvex-page', 1);"
        "r.onsuccess = () => {"
        "  const t = r.result.transaction('files', 'readwrite');"
        "  const line = new TextEncoder().encode('2025-06-01 12:00:00 a line of the log as the layer writes it\\n');"
        "  const bytes = new Uint8Array(8 << 20);"
        "  for (let i = 0; i + line.length <= bytes.length; i += line.length) bytes.set(line, i);"
        "  t.objectStore('files').put({bytes, time: Date.now()},"
        "    [chronavel.scope, 'ProgramFiles/Settings/Wyvex.log', 0]);"
        "  t.oncomplete = () => { r.result.close(); done(1); };"
        "};")
    d.get(f"{base}/index.html?{URL_NOW}")
    wait_ready(d)
    size = d.execute_script("const b = chronavel.mirror.get('ProgramFiles/Settings/Wyvex.log');"
                            "return b ? b.length : 0")
    time.sleep(1)
    d.execute_cdp_cmd("Performance.enable", {})

    def task():
        m = d.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {x["name"]: x["value"] for x in m}

    a = task()
    time.sleep(5)
    b = task()
    busy = (b["TaskDuration"] - a["TaskDuration"]) / (b["Timestamp"] - a["Timestamp"])
    return busy * 100, size


def first_menu(d, base):
    d.get("about:blank")
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    GzipHandler.sent = 0
    GzipHandler.slow = True
    t = time.time()
    d.get(f"{base}/index.html?{URL_NOW}")
    ms = wait_ready(d, 120)
    took = time.time() - t
    GzipHandler.slow = False
    return took, GzipHandler.sent, ms


def line(name, measured, goal, met):
    print(f"target {name}: {measured} (goal {goal}) {'met' if met else 'missed'}")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    p.add_argument("web")
    p.add_argument("--keys", type=int, default=200)
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.web, "index.html")):
        print(f"{a.web}/index.html is missing: make web builds the page")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        d = browser(os.path.join(tmp, "profile"))
        try:
            with server(a.web) as base:
                median, p90, n = per_key(d, base, a.keys)
                busy, size = idle_busy(d, base)
                took, sent, ms = first_menu(d, base)
        finally:
            d.quit()
    print(f"== The web page in headless Chromium ({a.web})")
    print(f"per key: median {median:.3f} ms, slowest tenth from {p90:.3f} ms ({n} keys)")
    print(f"idle: main thread {busy:.2f} % busy with a {size / 1048576:.1f} MiB log")
    print(f"first menu over 1.6 Mbit/s, 150 ms: {took:.2f} s, {sent / 1000:.0f} KB gzipped")
    line("web key median", f"{median:.3f} ms", "<= 0.3 ms", median <= 0.3)
    line("web idle main thread (8 MiB log)", f"{busy:.2f} %", "<= 3 %", busy <= 3)
    line("web first menu (1.6 Mbit/s, 150 ms)", f"{took:.2f} s", "<= 4 s", took <= 4)
    line("web bytes to the first menu", f"{sent / 1000:.0f} KB gzipped", "<= 350 KB",
         sent <= 350000)
    return 0


if __name__ == "__main__":
    sys.exit(main())
