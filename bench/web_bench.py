#!/usr/bin/python3
"""The web page's costs in headless Chromium (make web builds the page).

Usage: web_bench.py WEB_DIR [--keys N]

1. Per key: from the key event to the canvas updated with the key's
   picture, the median and the slowest tenth of N Down and Up keys on the
   menu (the page's own record, chronavel.state.keyMs).
2. Idle: the main thread's busy share over 5 s with nothing pressed, on a
   disk whose Wyvex.log holds 8 MiB (DevTools' TaskDuration).
3. First menu over a 1.6 Mbit/s link with 150 ms round trips (DevTools'
   network throttling), from the request of the page to the menu on the
   canvas, with the page's files served gzipped as a server would; and the
   gzipped bytes fetched until then.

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
    server set up for the page does, and counts the bytes it sent."""
    sent = 0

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
        self.wfile.write(body)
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


def per_key(d, base, n):
    d.get(f"{base}/index.html?{URL_NOW}")
    wait_ready(d)
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    d.execute_script("chronavel.state.keyMs = []")
    for i in range(n):
        ActionChains(d).send_keys(Keys.DOWN if i % 2 == 0 else Keys.UP).perform()
        d.execute_async_script("chronavel.settled().then(arguments[arguments.length - 1])")
    ms = sorted(d.execute_script("return chronavel.state.keyMs"))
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
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 150,
        "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 1.6e6 / 8})
    GzipHandler.sent = 0
    t = time.time()
    d.get(f"{base}/index.html?{URL_NOW}")
    ms = wait_ready(d, 120)
    took = time.time() - t
    sent = GzipHandler.sent
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    return took, sent, ms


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
