#!/usr/bin/env python3
"""tapsim --window in a real X server (Xvfb): keys go in as real key events
(xdotool, through XTEST), pictures come out of the X server (import).

  window_test.py TAPSIM FIXTURE_DIR CASE

CASE menu:   Down, Right in the window give the screen tapsim writes for
             --keys "Down Right", pixel for pixel at scale 2, and the same
             globals; the session's --record replays to the same screens.
CASE remote2: on a model with remote type 2, G (the green key) in the
             window gives the screen of --keys Green: the window sends that
             remote's code, which the plug-in translates back.
CASE hold:    on the real clock, Down held for a second repeats, F5 reloads the
             plug-in, and the recording (with its "wait" seconds and "reload")
             replays to the same screens from the time its first line names.
CASE script:  --keys play in the window first and the plug-in's TAP_Exit closes
             it: the same shots and globals as without a window.
CASE crash:  a plug-in that crashes on Ok: the window shows the crash and
             tapsim ends with the crash's exit code; the same for a power cut.
CASE restart: the crash screen stays on Enter (the key that crashed the
             plug-in), and F5 there starts the plug-in file, rebuilt meanwhile,
             anew on the same disk, saying "reloaded NAME"; a rebuilt file that
             does not load says so and waits for the next F5.
CASE keymap: the key map takes the keys while it is shown: Esc, H and ? close
             it and no key reaches the plug-in; without --scale the window has
             the largest scale that fits the screen.
CASE replay: a session that saves DST.ini, replayed twice with the command
             its recording names, gives the session's screens both times.

Exits 77 (skipped) only when no X server can be started.
"""
import contextlib
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

import shlex

SKIP = 77
NOW = "2025-06-01 12:00"
SCALE = 2
SCREEN = (1700, 1400)  # the X server's screen: scale 2 is the largest that fits
MARGIN = 32  # the TV frame around the picture, in picture pixels
W, H = 720, 576


class Failure(Exception):
    pass


def start_x(tmp):
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if not shutil.which(tool):
            print(f"SKIP: no X server can be started here: {tool} is not installed")
            sys.exit(SKIP)
    # Xvfb picks a free display itself and tells it through the pipe. Without
    # -noreset it starts afresh whenever its last client goes, as when a crash
    # takes the plug-in's window down just before the crash screen connects,
    # which then loses its window.
    r, w = os.pipe()
    log = open(os.path.join(tmp, "xvfb.log"), "wb")
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "%dx%dx24" % SCREEN],
        pass_fds=(w,), stdout=log, stderr=log)
    os.close(w)
    number = b""
    deadline = time.time() + 15
    while not number.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
    os.close(r)
    if not number.strip().isdigit():
        xvfb.kill()
        xvfb.wait()
        print("SKIP: no X server can be started here: Xvfb did not come up")
        sys.exit(SKIP)
    return xvfb, ":" + number.decode().strip()


def run(cmd, env=None, timeout=30, check=True):
    p = subprocess.run(cmd, env=env, timeout=timeout, capture_output=True, text=True)
    if check and p.returncode != 0:
        raise Failure(f"{' '.join(cmd)} exited {p.returncode}:\n{p.stdout}{p.stderr}")
    return p


def find_window(env, name, proc):
    """The id of the visible window whose title matches name."""
    # A search walks the window tree; a window that goes away meanwhile (the
    # plug-in's, when a crash ends its process) makes xdotool fail with
    # BadWindow, so search again until the deadline.
    deadline = time.time() + 20
    error = ""
    while time.time() < deadline:
        try:
            p = run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                    timeout=max(1, deadline - time.time()), check=False)
        except subprocess.TimeoutExpired:
            break
        ids = p.stdout.split()
        if ids:
            return ids[0]
        error = p.stderr.strip()
        time.sleep(0.1)
    raise Failure(f"no window named {name!r} within 20 s; tapsim: {proc.poll()} {error}")


def keys(env, window, *names):
    run(["xdotool", "windowfocus", "--sync", window], env=env)
    for k in names:
        run(["xdotool", "key", k], env=env)


def rgb(path, env=None):
    """Width, height and RGB bytes of a picture file."""
    size = run(["identify", "-format", "%w %h", path]).stdout.split()
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=30, check=True).stdout
    return int(size[0]), int(size[1]), raw


def window_picture(env, window, out):
    run(["import", "-window", window, out], env=env)
    return rgb(out)


def scaled_rows(png):
    """The rows of a 720 x 576 picture as the window shows them at SCALE."""
    w, h, raw = rgb(png)
    assert (w, h) == (W, H), png
    rows = []
    for y in range(H):
        row = raw[y * W * 3:(y + 1) * W * 3]
        wide = b"".join(row[x * 3:x * 3 + 3] * SCALE for x in range(W))
        rows.extend([wide] * SCALE)
    return rows


def osd_differs(window_rgb, expected_rows):
    """None when the window's OSD area is the expected picture, else the first
    differing row (in window pixels)."""
    fw, fh, raw = window_rgb
    ox = oy = MARGIN * SCALE
    if fw < ox + W * SCALE or fh < oy + H * SCALE:
        return f"the window is {fw} x {fh}, too small"
    for y, want in enumerate(expected_rows):
        start = ((oy + y) * fw + ox) * 3
        if raw[start:start + len(want)] != want:
            return f"row {y} of the OSD"
    return None


def wait_for_screen(env, window, expected_rows, tmp, timeout=15):
    deadline = time.time() + timeout
    why = None
    while time.time() < deadline:
        why = osd_differs(window_picture(env, window, os.path.join(tmp, "window.png")),
                          expected_rows)
        if why is None:
            return
        time.sleep(0.2)
    raise Failure(f"the window's OSD never matched the expected screen: {why} differs "
                  f"(see {tmp}/window.png)")


@contextlib.contextmanager
def window_tapsim(tapsim, args, env, tmp):
    """tapsim --window with args, killed on the way out if it is still running."""
    proc = subprocess.Popen([tapsim, "--window"] + args, env=env, cwd=tmp,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def finish(proc, timeout=20):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise Failure(f"tapsim did not end within {timeout} s:\n{out}{err}")
    return proc.returncode, out, err


def case_menu(tapsim, env, tmp):
    # The expected pictures and globals: the same keys without a window.
    run([tapsim, "--now", NOW, "--disk", f"{tmp}/batch-disk", "--keys", "Down Right",
         "--png", f"{tmp}/expected.png", "--report", f"{tmp}/expected.json"])
    expected = scaled_rows(f"{tmp}/expected.png")

    with window_tapsim(tapsim, ["--scale", str(SCALE), "--now", NOW, "--disk", f"{tmp}/disk",
                                "--png-dir", f"{tmp}/shots", "--report", f"{tmp}/window.json",
                                "--record", f"{tmp}/session.keys"], env, tmp) as proc:
        window = find_window(env, "^Chronavel", proc)
        title = run(["xdotool", "getwindowname", window], env=env).stdout.strip()
        if "0x5A01" not in title or "2025-06-01 12:00:00" not in title:
            raise Failure(f"the title does not name the model and the time: {title!r}")
        keys(env, window, "Down", "Right")
        wait_for_screen(env, window, expected, tmp)
        # F12, then Exit and Ok (Yes): the plug-in ends and the window closes.
        keys(env, window, "F12", "Escape", "Return")
        code, out, err = finish(proc)
    if code != 0:
        raise Failure(f"tapsim --window exited {code}:\n{out}{err}")
    report = json.load(open(f"{tmp}/window.json"))
    want = json.load(open(f"{tmp}/expected.json"))
    if not report["exited"]:
        raise Failure("the plug-in did not exit after Exit, Ok")
    if report["globals"] != want["globals"]:
        raise Failure(f"globals after Down, Right: {report['globals']} != {want['globals']}")
    if not os.path.exists(f"{tmp}/shots/tapsim-shot-000.png"):
        raise Failure(f"F12 wrote no tapsim-shot-000.png in --png-dir:\n{err}")
    if rgb(f"{tmp}/shots/tapsim-shot-000.png")[2] != rgb(f"{tmp}/expected.png")[2]:
        raise Failure("the F12 screenshot is not the screen after Down, Right")

    # The recorded session, played without a window, gives the same screens.
    script = open(f"{tmp}/session.keys").read()
    for word in ("Down", "Right", "Exit", "Ok", "idle "):
        if word not in script:
            raise Failure(f"the recording lacks {word!r}:\n{script}")
    run([tapsim, "--now", NOW, "--disk", f"{tmp}/replay-disk", "--script",
         f"{tmp}/session.keys", "--png-dir", f"{tmp}/replay", "--report",
         f"{tmp}/replay.json"])
    shots = sorted(f for f in os.listdir(f"{tmp}/shots") if not f.startswith("tapsim-shot"))
    replayed = sorted(os.listdir(f"{tmp}/replay"))
    if shots != replayed or len(shots) != 5:
        raise Failure(f"the replay's shots {replayed} are not the session's {shots}")
    for name in shots:
        if rgb(f"{tmp}/shots/{name}")[2] != rgb(f"{tmp}/replay/{name}")[2]:
            raise Failure(f"the replay's {name} differs from the session's")
    replay = json.load(open(f"{tmp}/replay.json"))
    for field in ("events", "globals", "exited"):
        if replay[field] != report[field]:
            raise Failure(f"the replay's {field} {replay[field]} != {report[field]}")


def case_remote2(tapsim, env, tmp):
    model = ["--model", "0x5A04"]
    run([tapsim, "--now", NOW, "--disk", f"{tmp}/batch-disk", "--keys", "Green",
         "--png", f"{tmp}/expected.png"] + model)
    expected = scaled_rows(f"{tmp}/expected.png")
    with window_tapsim(tapsim, ["--scale", str(SCALE), "--now", NOW, "--disk", f"{tmp}/disk"]
                       + model, env, tmp) as proc:
        window = find_window(env, "^Chronavel", proc)
        keys(env, window, "g")
        wait_for_screen(env, window, expected, tmp)
        keys(env, window, "ctrl+q")
        code, out, err = finish(proc)
    if code != 0:
        raise Failure(f"tapsim --window exited {code}:\n{out}{err}")


def case_hold(tapsim, env, tmp):
    with window_tapsim(tapsim, ["--disk", f"{tmp}/disk", "--png-dir", f"{tmp}/shots",
                                "--record", f"{tmp}/session.keys"], env, tmp) as proc:
        window = find_window(env, "^Chronavel", proc)
        run(["xdotool", "windowfocus", "--sync", window], env=env)
        run(["xdotool", "keydown", "Down"], env=env)
        time.sleep(1.0)
        run(["xdotool", "keyup", "Down"], env=env)
        time.sleep(1.2)
        keys(env, window, "F5")
        time.sleep(0.3)
        keys(env, window, "Down", "ctrl+q")
        code, out, err = finish(proc)
    if code != 0 or "tapsim: reloaded Chronavel" not in err:
        raise Failure(f"tapsim --window exited {code}, F5 said:\n{out}{err}")
    script = open(f"{tmp}/session.keys").read()
    words = [line.split()[0] for line in script.splitlines()
             if line.strip() and not line.startswith("#")]
    # One press and its repeats: after half a second, then every 120 ms.
    downs = words.index("reload") if "reload" in words else len(words)
    pressed = [w for w in words if w not in ("idle", "wait")]
    if not 2 <= words[:downs].count("Down") <= 10 or "wait" not in words or \
            pressed[-2:] != ["reload", "Down"]:
        raise Failure(f"the recording of hold, F5, Down:\n{script}")
    now = script.splitlines()[1].split('"')[1]
    run([tapsim, "--now", now, "--disk", f"{tmp}/replay-disk", "--script",
         f"{tmp}/session.keys", "--png-dir", f"{tmp}/replay"])
    shots = sorted(os.listdir(f"{tmp}/shots"))
    if shots != sorted(os.listdir(f"{tmp}/replay")) or not any("reload" in s for s in shots):
        raise Failure(f"the replay's shots differ: {shots}")
    for name in shots:
        if rgb(f"{tmp}/shots/{name}")[2] != rgb(f"{tmp}/replay/{name}")[2]:
            raise Failure(f"the replay's {name} differs from the session's")


def case_script(tapsim, env, tmp):
    keys_ = ["--now", NOW, "--keys", "Down Down Down Right Record Ok"]
    run([tapsim, "--disk", f"{tmp}/batch-disk", "--png-dir", f"{tmp}/batch", "--report",
         f"{tmp}/batch.json"] + keys_)
    with window_tapsim(tapsim, ["--disk", f"{tmp}/disk", "--png-dir", f"{tmp}/shots",
                                "--report", f"{tmp}/window.json"] + keys_, env, tmp) as proc:
        code, out, err = finish(proc)
    if code != 0:
        raise Failure(f"tapsim --window --keys exited {code}:\n{out}{err}")
    shots = sorted(os.listdir(f"{tmp}/shots"))
    if shots != sorted(os.listdir(f"{tmp}/batch")):
        raise Failure(f"the window's shots {shots} are not the batch run's")
    for name in shots:
        if rgb(f"{tmp}/shots/{name}")[2] != rgb(f"{tmp}/batch/{name}")[2]:
            raise Failure(f"the window's {name} differs from the batch run's")
    report = json.load(open(f"{tmp}/window.json"))
    want = json.load(open(f"{tmp}/batch.json"))
    for field in ("exited", "globals", "events"):
        if report[field] != want[field]:
            raise Failure(f"{field}: {report[field]} != {want[field]}")
    saved = "/ProgramFiles/Settings/DST.ini"
    if open(f"{tmp}/disk{saved}", "rb").read() != open(f"{tmp}/batch-disk{saved}", "rb").read():
        raise Failure("the window's saved DST.ini differs from the batch run's")


def window_gone(env, window):
    return run(["xdotool", "getwindowname", window], env=env, check=False).returncode != 0


def case_restart(tapsim, fixtures, env, tmp):
    plugin = f"{tmp}/plugin.tap"
    shutil.copyfile(os.path.join(fixtures, "nullderef.tap"), plugin)
    with window_tapsim(tapsim, ["--disk", f"{tmp}/disk", "--now", NOW, plugin], env,
                       tmp) as proc:
        keys(env, find_window(env, "^Broken", proc), "Return")
        fault = find_window(env, "crashed", proc)
        # Enter is likely the key that crashed the plug-in: it must not end the screen.
        keys(env, fault, "Return", "KP_Enter")
        time.sleep(1.0)
        if proc.poll() is not None or window_gone(env, fault):
            raise Failure(f"Enter ended the crash screen: tapsim {proc.poll()}")
        # The author rebuilds the plug-in, first into a file that does not load: F5
        # says so and waits for the next F5, which runs the new file on the same disk.
        shutil.copyfile(os.path.join(fixtures, "notelf.tap"), plugin)
        keys(env, fault, "F5")
        refused = find_window(env, "did not load", proc)
        shutil.copyfile(os.path.join(os.path.dirname(tapsim), "Chronavel.tap"), plugin)
        keys(env, refused, "F5")
        window = find_window(env, "^Chronavel", proc)
        keys(env, window, "Escape", "Return")
        code, out, err = finish(proc)
    if code != 0 or "reloaded Chronavel" not in err:
        raise Failure(f"after F5 on the crash screen: exit {code}, stderr:\n{err}")


def case_keymap(tapsim, env, tmp):
    run([tapsim, "--now", NOW, "--disk", f"{tmp}/batch-disk", "--png", f"{tmp}/expected.png"])
    start = scaled_rows(f"{tmp}/expected.png")
    with window_tapsim(tapsim, ["--now", NOW, "--disk", f"{tmp}/disk", "--png-dir",
                                f"{tmp}/shots"], env, tmp) as proc:
        window = find_window(env, "^Chronavel", proc)
        size = window_picture(env, window, f"{tmp}/window.png")[:2]
        want = ((W + 2 * MARGIN) * SCALE, (H + 2 * MARGIN) * SCALE)
        if size != want:
            raise Failure(f"without --scale the window is {size}, not {want} in {SCREEN}")
        wait_for_screen(env, window, start, tmp)
        # Each way of closing the map; remote keys while it is shown go nowhere.
        for opening, keys_shown, closing in (("question", ["Down", "Return"], "Escape"),
                                             ("h", ["Right", "F1"], "h"),
                                             ("h", ["Page_Down", "g"], "question")):
            keys(env, window, opening)
            deadline = time.time() + 10
            while osd_differs(window_picture(env, window, f"{tmp}/window.png"), start) is None:
                if time.time() > deadline:
                    raise Failure(f"{opening} showed no key map")
                time.sleep(0.2)
            keys(env, window, *keys_shown, closing)
            try:
                wait_for_screen(env, window, start, tmp)
            except Failure as e:
                raise Failure(f"{' '.join(keys_shown)} {closing} over the key map: {e}")
        keys(env, window, "ctrl+q")
        code, out, err = finish(proc)
    if code != 0:
        raise Failure(f"tapsim --window exited {code}:\n{out}{err}")
    shots = sorted(os.listdir(f"{tmp}/shots"))
    if shots != ["000-start.png"]:
        raise Failure(f"keys pressed over the key map reached the plug-in: {shots}")


def case_replay(tapsim, env, tmp):
    session = f"{tmp}/session.keys"
    with window_tapsim(tapsim, ["--disk", f"{tmp}/disk", "--png-dir", f"{tmp}/shots",
                                "--record", session], env, tmp) as proc:
        window = find_window(env, "^Chronavel", proc)
        # Month + 1, then Record and Ok: the change is saved and the plug-in ends.
        keys(env, window, "Down", "Down", "Down", "Right", "r", "Return")
        code, out, err = finish(proc)
    if code != 0:
        raise Failure(f"tapsim --window exited {code}:\n{out}{err}")
    saved = "ProgramFiles/Settings/DST.ini"
    if open(f"{tmp}/disk/{saved}", "rb").read() == open(f"{tmp}/session.keys.disk/{saved}",
                                                       "rb").read():
        raise Failure("the session saved nothing, or its disk was kept after the save")
    command = [line for line in open(session) if line.startswith("#   tapsim ")]
    if not command:
        raise Failure(f"the recording names no command:\n{open(session).read()}")
    args = shlex.split(command[0][len("#   tapsim "):])
    shots = sorted(os.listdir(f"{tmp}/shots"))
    for n in (1, 2):
        run([tapsim] + args + ["--png-dir", f"{tmp}/replay{n}"], env=env)
        replayed = sorted(os.listdir(f"{tmp}/replay{n}"))
        if replayed != shots:
            raise Failure(f"replay {n}: shots {replayed} are not the session's {shots}")
        for name in shots:
            if rgb(f"{tmp}/shots/{name}")[2] != rgb(f"{tmp}/replay{n}/{name}")[2]:
                raise Failure(f"replay {n}: {name} differs from the session's")


def case_crash(tapsim, fixtures, env, tmp):
    with window_tapsim(tapsim, ["--disk", f"{tmp}/disk", "--now", NOW,
                                os.path.join(fixtures, "nullderef.tap")], env, tmp) as proc:
        window = find_window(env, "^Broken", proc)
        keys(env, window, "Return")
        fault = find_window(env, "crashed", proc)
        keys(env, fault, "Escape")
        code, out, err = finish(proc)
    if code != 3 or "SIGSEGV" not in err:
        raise Failure(f"the crash: exit {code}, stderr:\n{err}")

    # A power cut in TAP_Main: the window says so, tapsim ends with exit code 4.
    with window_tapsim(tapsim, ["--disk", f"{tmp}/cut-disk", "--now", NOW, "--power-cut", "5"],
                       env, tmp) as proc:
        keys(env, find_window(env, "power was cut", proc), "Escape")
        code, out, err = finish(proc)
    if code != 4:
        raise Failure(f"the power cut: exit {code}:\n{out}{err}")


def main():
    tapsim, fixtures, case = sys.argv[1:4]
    tmp = tempfile.mkdtemp(prefix="tapsim-window-")
    xvfb, display = start_x(tmp)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        if case == "menu":
            case_menu(tapsim, env, tmp)
        elif case == "script":
            case_script(tapsim, env, tmp)
        elif case == "hold":
            case_hold(tapsim, env, tmp)
        elif case == "remote2":
            case_remote2(tapsim, env, tmp)
        elif case == "restart":
            case_restart(tapsim, fixtures, env, tmp)
        elif case == "keymap":
            case_keymap(tapsim, env, tmp)
        elif case == "replay":
            case_replay(tapsim, env, tmp)
        else:
            case_crash(tapsim, fixtures, env, tmp)
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL ({case}): {e}")
        return 1
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
    shutil.rmtree(tmp, ignore_errors=True)
    print(f"ok ({case})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
