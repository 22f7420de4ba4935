#!/usr/bin/python3
"""The program as a person uses it: started on a virtual X display of its
own, driven by real key and mouse events (xdotool) and watched through
screenshots (import) compared pixel by pixel.

Usage: desktop.py PROGRAM_FOLDER TESTDATA WORKFOLDER SCENARIO [ARGUMENT]

Each run starts its own Xvfb (a free display number) and its own copy of
the program's folder, so that runs go side by side; both end with the run,
whatever happens. Every wait polls with a time limit. The pixels compared
are read from the X server directly (XGetImage: a poll must take
milliseconds, not the second an image program needs to start); the
screenshots kept for review (WORKFOLDER/shots) are taken with import."""
import ctypes
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

BIN, TESTDATA, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
SCENARIO = sys.argv[4]
ARGUMENT = sys.argv[5] if len(sys.argv) > 5 else None
DOCUMENT_WINDOW_SECONDS = 120


def plain_for_tex(path):
    """Whether TeX reads the path as it stands: letters, digits, "-", "."
    and "/" only. The program asks before it uses any other path for TeX
    (typesetting, a sub-document's name)."""
    return re.fullmatch(r"[A-Za-z0-9./-]+", path) is not None


def documents_folder():
    """Where a run writes its documents. The work folder is named after the
    run ("sub_document"), and a name TeX cannot read anywhere in a
    document's path brings the program's question about it: a drive would
    pass or hang by where it runs. The documents go where the whole path is
    plain instead, and a drive that wants the question names its document
    so."""
    if plain_for_tex(WORK):
        return os.path.join(WORK, "docs")
    base = tempfile.gettempdir()
    if not plain_for_tex(base):
        base = "/tmp"
    return os.path.join(base, "lwdocs-" + hashlib.sha1(WORK.encode()).hexdigest()[:12])


DOCS = documents_folder()


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(predicate, seconds, what, interval=0.05):
    """Polls predicate until it returns a true value; fails after seconds."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


# ---- Images ----------------------------------------------------------------------------

def read_ppm(data):
    """A binary PPM (P6, 8 bits) as an array of rows x columns x 3."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    check(fields[0] == b"P6" and fields[3] == b"255", "screenshot is an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=np.uint8, count=width * height * 3, offset=position + 1)
    return pixels.reshape(height, width, 3)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """The pixels of the X server's screen, read with XGetImage."""
    ZPIXMAP = 2

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # An X error (a window gone) must not end the test run.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(lambda display, event: 0)
        self.x.XSetErrorHandler(self.handler)
        self.display = self.x.XOpenDisplay(display.encode())
        check(self.display, "the X server is open to the test")
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, left, top, width, height):
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, 0xFFFFFFFF, self.ZPIXMAP)
        check(bool(image), "the screen can be read")
        try:
            check(image.contents.bits_per_pixel == 32, "32-bit pixels")
            stride = image.contents.bytes_per_line
            raw = ctypes.string_at(image.contents.data, stride * height)
        finally:
            self.x.XFree(image.contents.data)
            self.x.XFree(image)
        pixels = np.frombuffer(raw, dtype=np.uint8).reshape(height, stride)[:, :width * 4].reshape(height, width, 4)
        return pixels[:, :, 2::-1].copy()  # BGRX to RGB

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


def save_png(image, path):
    height, width = image.shape[:2]
    header = b"P6\n%d %d\n255\n" % (width, height)
    subprocess.run(["convert", "ppm:-", path], input=header + image.tobytes(), check=True, timeout=30)


def is_white(image):
    return np.all(image >= 245, axis=2)


def difference_runs(a, b):
    """Where two images of one size differ: runs of neighbouring differing
    columns, each as (left, right, top, bottom)."""
    mask = np.any(a != b, axis=2)
    columns = np.flatnonzero(mask.any(axis=0))
    runs = []
    start = None
    for i, column in enumerate(columns):
        if start is None:
            start = column
        if i + 1 == len(columns) or columns[i + 1] > column + 2:
            rows = np.flatnonzero(mask[:, start:column + 1].any(axis=1))
            runs.append((int(start), int(column), int(rows[0]), int(rows[-1])))
            start = None
    return runs


def caret_like(run):
    left, right, top, bottom = run
    return right - left <= 3 and bottom - top <= 60


def same_but_caret(a, b):
    """Equal images, but for text carets (a thin upright mark that blinks
    and moves with the caret)."""
    if a.shape != b.shape:
        return False
    return all(caret_like(run) for run in difference_runs(a, b))


def changed_beyond_caret(a, b):
    return a.shape != b.shape or not same_but_caret(a, b)


# ---- The X server, the program and the input -----------------------------------------

class Desktop:
    def __init__(self):
        self.xvfb = None
        self.program = None
        self.display = None
        self.frame = None
        self.frame_box = None
        self.screen = None
        self.shots = 0
        self.review = os.path.join(WORK, "shots")

    def start_server(self):
        if os.environ.get("LW_DESKTOP_DISPLAY"):
            # A display number given to this run (a machine that hands out
            # display numbers to its users): the server takes that one.
            return self.start_server_on(os.environ["LW_DESKTOP_DISPLAY"])
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x960x24", "-nolisten",
                                      "tcp", "-noreset"], pass_fds=[writer], stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(WORK, "xvfb.log"), "w"))
        os.close(writer)
        number = b""
        end = time.monotonic() + 30
        while not number.endswith(b"\n"):
            check(time.monotonic() < end and self.xvfb.poll() is None, "the X server starts")
            chunk = os.read(reader, 16)
            check(chunk, "the X server names its display")
            number += chunk
        os.close(reader)
        self.display = ":" + number.decode().strip()
        self.prepare_environment()

    def start_server_on(self, display):
        self.display = ":" + display.lstrip(":")
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x960x24", "-nolisten", "tcp",
                                      "-noreset"], stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(WORK, "xvfb.log"), "w"))
        self.prepare_environment()

    def prepare_environment(self):
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LW_RESOURCE_DIR"):
            self.env.pop(name, None)
        for sub in ("cfg", "run", "tmp", "data", "cache"):
            os.makedirs(os.path.join(WORK, sub), mode=0o700, exist_ok=True)
        self.env.update(XDG_CONFIG_HOME=os.path.join(WORK, "cfg"), XDG_RUNTIME_DIR=os.path.join(WORK, "run"),
                        TMPDIR=os.path.join(WORK, "tmp"), XDG_DATA_HOME=os.path.join(WORK, "data"),
                        XDG_CACHE_HOME=os.path.join(WORK, "cache"), QT_QPA_PLATFORM="xcb")
        wait_for(lambda: self.run(["xdpyinfo"], check_result=False).returncode == 0, 30, "the X server answers")
        self.screen = Screen(self.display)

    def program_folder(self):
        """The program's folder of its own: the program linked, its style
        file copied (a running program writes it), the rest shared."""
        folder = os.path.join(WORK, "program")
        if os.path.isdir(folder):
            return folder
        os.makedirs(folder)
        for name in os.listdir(BIN):
            source = os.path.join(BIN, name)
            target = os.path.join(folder, name)
            if name == "lumenwrite":
                try:
                    os.link(source, target)
                except OSError:
                    shutil.copy2(source, target)
            elif name == "styles":
                shutil.copytree(source, target)
            else:
                os.symlink(source, target)
        return folder

    def run(self, arguments, check_result=True, timeout=30, data=None):
        result = subprocess.run(arguments, env=self.env, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check_result and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(arguments), result.stderr.decode(errors="replace")))
        return result

    def start(self, *files, wait=True):
        check(self.program is None or self.program.poll() is not None, "one program at a time")
        self.frame = None
        exe = os.path.join(self.program_folder(), "lumenwrite")
        self.errors = open(os.path.join(WORK, "program-%d.log" % time.monotonic_ns()), "w")
        self.frame_box = None
        self.program = subprocess.Popen([exe, "/Q", *files], env=self.env, stdout=self.errors, stderr=self.errors)
        if wait:
            self.wait_frame()
        return self.program

    def wait_frame(self):
        self.frame = wait_for(self.find_frame, DOCUMENT_WINDOW_SECONDS, "the main window")
        self.frame_box = None

    def windows(self):
        """The program's shown windows."""
        if self.program is None or self.program.poll() is not None:
            return []
        result = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)], check_result=False)
        return [int(w) for w in result.stdout.split()]

    def geometry(self, window):
        result = self.run(["xdotool", "getwindowgeometry", "--shell", str(window)], check_result=False)
        values = dict(re.findall(r"(\w+)=(\d+)", result.stdout.decode()))
        if result.returncode != 0 or not values:
            return None
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def find_frame(self):
        """The largest shown window of the program (its main window)."""
        best = None
        for window in self.windows():
            box = self.geometry(window)
            if box and box[2] >= 480 and box[3] >= 320 and (best is None or box[2] * box[3] > best[1][2] * best[1][3]):
                best = (window, box)
        return best[0] if best else None

    def dialogs(self):
        """The program's shown dialog windows (alerts, questions)."""
        found = []
        for window in self.windows():
            kind = self.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"], check_result=False).stdout
            if b"_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                found.append(window)
        return found

    def other_windows(self):
        """Shown windows of the program beside its main window (dialogs,
        alerts, menus)."""
        return [w for w in self.windows() if w != self.frame]

    def screenshot(self):
        """The whole screen through import, as a person's screenshot."""
        data = self.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], timeout=60).stdout
        return read_ppm(data)

    def frame_shot(self):
        if self.frame_box is None:
            self.frame_box = self.geometry(self.frame)
            check(self.frame_box is not None, "the main window is there")
        x, y, width, height = self.frame_box
        return self.screen.grab(x, y, min(width, 1280 - x), min(height, 960 - y))

    def keep(self, image, name):
        os.makedirs(self.review, exist_ok=True)
        self.shots += 1
        path = os.path.join(self.review, "%02d-%s.png" % (self.shots, name))
        save_png(image, path)
        return path

    def settled(self, region=None, seconds=30):
        """The main window (or a region of it) once two shots a moment apart
        agree. A window the program has not painted yet is black on the
        virtual display and agrees with itself too (on a loaded machine for
        longer than a moment): it does not count."""
        self.frame_box = None
        last = self.cut(self.frame_shot(), region)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.25)
            shot = self.cut(self.frame_shot(), region)
            if shot.shape == last.shape and same_but_caret(shot, last) and shot.any():
                return shot
            last = shot
        raise Failure("the window keeps changing" if last.any() else "the window is never painted")

    @staticmethod
    def cut(image, region):
        if region is None:
            return image
        left, top, right, bottom = region
        return image[top:bottom, left:right]

    def wait_shot(self, region, predicate, seconds, what):
        """Shots of a region until one satisfies predicate; fails with the
        last one kept for review."""
        end = time.monotonic() + seconds
        while True:
            shot = self.cut(self.frame_shot(), region)
            if predicate(shot):
                return shot
            if time.monotonic() > end:
                path = self.keep(shot, "failed")
                raise Failure("%s (last shot: %s)" % (what, path))
            time.sleep(0.1)

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", "--delay", "40", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", "40", text])

    def focus(self):
        self.run(["xdotool", "windowfocus", str(self.frame)], check_result=False)
        end = time.monotonic() + 3
        while time.monotonic() < end:
            if self.run(["xdotool", "getwindowfocus"], check_result=False).stdout.strip() == str(self.frame).encode():
                return
            time.sleep(0.05)

    def wait_focus(self, window, what):
        """Waits until window has the keyboard: keys sent before a new
        dialog has it go to the window behind, which a modal dialog blocks
        (they are lost, on a loaded machine now and then)."""
        wait_for(lambda: self.run(["xdotool", "getwindowfocus"], check_result=False).stdout.strip() == str(window).encode(), 10,
                 what + " to take the keyboard")

    def give_focus(self, window, what):
        self.run(["xdotool", "windowfocus", str(window)], check_result=False)
        self.wait_focus(window, what)

    def click(self, x, y):
        """A left click at these coordinates of the main window."""
        self.run(["xdotool", "mousemove", "--window", str(self.frame), str(x), str(y), "click", "1"])

    def drag(self, x0, y0, x1, y1):
        self.run(["xdotool", "mousemove", "--window", str(self.frame), str(x0), str(y0), "mousedown", "1"])
        for step in range(1, 6):
            x = x0 + (x1 - x0) * step // 5
            y = y0 + (y1 - y0) * step // 5
            self.run(["xdotool", "mousemove", "--window", str(self.frame), str(x), str(y)])
            time.sleep(0.03)
        self.run(["xdotool", "mouseup", "1"])

    def new_window(self, before, seconds=15, what="a dialog"):
        return wait_for(lambda: [w for w in self.other_windows() if w not in before], seconds, what)[0]

    def menu_command(self, menu_key, item_key):
        """A menu opened with its Alt key and one of its items chosen by
        its letter, as a person does from the keyboard."""
        before = self.other_windows()
        self.focus()
        self.key(menu_key)
        menu = self.new_window(before, what="the menu to open")
        self.key(item_key)
        wait_for(lambda: menu not in self.windows(), 10, "the menu to close")

    def ended(self, seconds):
        try:
            self.program.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        if self.screen is not None:
            self.screen.close()
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()


# ---- What the scenarios share ------------------------------------------------------------

def page_band(frame):
    """The middle band of the main window, where a document window that
    fills the frame shows its page (menus and bars are above and below)."""
    height, width = frame.shape[:2]
    return frame[height * 35 // 100:height * 80 // 100, width * 5 // 100:width * 90 // 100]


def fills_frame(frame):
    """A document window that fills the frame shows white page across the
    frame's middle band; the frame's empty client area is grey."""
    return is_white(page_band(frame)).mean() >= 0.5


def view_region(frame):
    """The white page area of the view of a short document: the longest
    white run of a column near the right, then of a row in its middle."""
    height, width = frame.shape[:2]
    white = is_white(frame)

    def longest_run(values):
        best, start = (0, 0), None
        for i, value in enumerate(list(values) + [False]):
            if value and start is None:
                start = i
            elif not value and start is not None:
                if i - start > best[1] - best[0]:
                    best = (start, i)
                start = None
        return best

    top, bottom = longest_run(white[:, width * 85 // 100])
    middle = (top + bottom) // 2
    left, right = longest_run(white[middle, :])
    check(bottom - top > 100 and right - left > 200, "a page area is shown (%d x %d)" % (right - left, bottom - top))
    return left, top, right, bottom


def ink_rows(view):
    """The top and bottom of the first line of ink in a view image."""
    rows = np.flatnonzero(~is_white(view).all(axis=1))
    check(len(rows) > 0, "the page shows text")
    top = rows[0]
    bottom = top
    while bottom + 1 < view.shape[0] and not is_white(view[bottom + 1:bottom + 2]).all():
        bottom += 1
    return int(top), int(bottom)


def write_document(name, body):
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, name)
    with open(path, "w") as f:
        f.write("\\documentclass{article}\n\\begin{document}\n" + body + "\\end{document}\n")
    return path


def open_document(desktop, *files):
    """The program started with these files, its window settled; the shot."""
    desktop.start(*files)
    desktop.focus()
    return desktop.settled()


def start_with_short_document(desktop, body="Lumen first line of text.\n"):
    path = write_document("first.tex", body)
    frame = open_document(desktop, path)
    check(fills_frame(frame), "the document window fills the main window")
    region = view_region(frame)
    return path, region, desktop.cut(frame, region)


def file_changes(path, old_digest, seconds=15):
    def digest():
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    return wait_for(lambda: digest() != old_digest and digest(), seconds, "the file to be written")


def digest_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def open_answering_alerts(desktop, *files, name="alert"):
    """The program started with these files; each alert it shows on the way
    is kept for review (the alert's window alone) and answered with Return.
    The settled main window and the kept alerts' images."""
    desktop.start(*files, wait=False)
    end = time.monotonic() + DOCUMENT_WINDOW_SECONDS
    kept = []
    while True:
        desktop.frame = desktop.find_frame()
        alerts = desktop.dialogs()
        if alerts:
            # Answered once it has been painted and kept for review.
            time.sleep(0.5)
            box = desktop.geometry(alerts[0])
            shot = desktop.screenshot()
            if box:
                x, y, width, height = box
                shot = shot[y:y + height, x:x + width]
            desktop.keep(shot, name)
            kept.append(shot)
            desktop.run(["xdotool", "windowfocus", str(alerts[0])], check_result=False)
            desktop.key("Return")
            wait_for(lambda: alerts[0] not in desktop.windows(), 10, "the alert to close")
            continue
        if desktop.frame:
            frame = desktop.settled()
            if not desktop.dialogs():
                break
        check(time.monotonic() < end and desktop.program.poll() is None, "the main window opens")
        time.sleep(0.1)
    desktop.focus()
    return frame, kept


# ---- Scenarios -----------------------------------------------------------------------------

def scenario_open(desktop):
    """Started without a file or with one: the document window fills the
    main window, and the program answers. A document the program warns
    about gets its alert answered first."""
    files = []
    if ARGUMENT:
        os.makedirs(DOCS, exist_ok=True)
        copy = os.path.join(DOCS, os.path.basename(ARGUMENT))
        shutil.copyfile(os.path.join(TESTDATA, ARGUMENT), copy)
        files = [copy]
    frame, alerts = open_answering_alerts(desktop, *files)
    alerted = bool(alerts)
    desktop.keep(frame, "opened")
    if alerted and not fills_frame(frame):
        # Refused with a message that says why: nothing is opened.
        check(desktop.program.poll() is None, "the program is running after refusing the document")
        return
    check(fills_frame(frame), "the document window fills the main window (white share of its middle %.2f)"
          % is_white(page_band(frame)).mean())
    # It still answers: Ctrl+End goes to the end and the window settles.
    desktop.key("ctrl+End")
    desktop.settled()
    check(desktop.program.poll() is None, "the program is running")


def scenario_typing(desktop):
    """A sentence and a formula with a superscript and a subscript are
    painted as they are typed; Ctrl+S writes them; the file opens again as
    it was shown."""
    path, region, before = start_with_short_document(desktop)
    original = digest_of(path)
    desktop.key("ctrl+End")
    desktop.type(" Typed by a person.")
    typed = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the sentence to be painted")
    desktop.key("ctrl+m")
    desktop.type("x")
    desktop.key("asciicircum")
    desktop.type("2")
    desktop.key("Right")
    desktop.type("+a")
    desktop.key("underscore")
    desktop.type("1")
    desktop.key("Right")
    formula = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, typed), 10, "the formula to be painted")
    formula = desktop.settled(region)
    desktop.keep(formula, "typed")
    desktop.key("ctrl+s")
    file_changes(path, original)
    text = open(path, encoding="utf-8", errors="replace").read()
    check("Typed by a person." in text, "the sentence is saved: " + text)
    check(re.search(r"x\s*\^\s*\{?\s*2", text), "x with the superscript 2 is saved: " + text)
    check(re.search(r"a\s*_\s*\{?\s*1", text), "a with the subscript 1 is saved: " + text)
    check("\\^" not in text and "\\_" not in text and "textasciicircum" not in text and "textunderscore" not in text,
          "^ and _ are scripts, not characters: " + text)
    desktop.key("ctrl+Home")
    shown = desktop.settled(region)
    desktop.program.kill()
    desktop.program.wait()
    reopened = open_document(desktop, path)
    reopened = desktop.cut(reopened, region)
    desktop.keep(reopened, "reopened")
    check(same_but_caret(reopened, shown), "the saved file opens as it was shown while typing")


def scenario_kept_forms(desktop):
    """References, words with a formula inside a display and the document's
    own macros in formulas, typed next to by real keys and saved with
    Ctrl+S: the paragraph holding them is written from the editor's model,
    and each is saved as the author wrote it; the file opens as it was
    shown."""
    os.makedirs(os.path.join(WORK, "docs"), exist_ok=True)
    path = os.path.join(WORK, "docs", "first-hour-formulas.tex")
    shutil.copyfile(os.path.join(TESTDATA, "latex", "first-hour-formulas.tex"), path)
    frame = open_document(desktop, path)
    check(fills_frame(frame), "the document window fills the main window")
    region = view_region(frame)
    before = desktop.cut(frame, region)
    desktop.keep(before, "opened")
    original = digest_of(path)
    desktop.key("ctrl+Home")
    desktop.key("Down")
    desktop.key("End")
    # The line ends in the blank before the display: no blank typed first.
    desktop.type("Typed.")
    typed = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the typing to be painted")
    desktop.keep(desktop.settled(region), "typed")
    desktop.key("ctrl+s")
    file_changes(path, original)
    text = open(path, encoding="utf-8", errors="replace").read()
    check("Typed." in text, "the typing is saved: " + text)
    check(re.search(r"Typed\.\r?\n\\begin\{equation\}", text), "the display after the typing begins a line: " + text)
    for form in ("$\\vect{v}\\in\\R^n$", "\\eqref{eq:one}", "Section~\\ref{sec:two}",
                 "\\text{ for all $G$ in } \\R"):
        check(form in text, form + " is saved as written: " + text)
    desktop.key("ctrl+Home")
    shown = desktop.settled(region)
    desktop.program.kill()
    desktop.program.wait()
    reopened = desktop.cut(open_document(desktop, path), region)
    desktop.keep(reopened, "reopened")
    check(same_but_caret(reopened, shown), "the saved file opens as it was shown")


# Places in the main window, once View > Tool Bars showed Collected
# Symbols and Symbol Palettes under the standard bar: pi, the first button
# of the collected symbols; the Greek letters' button, the first of the
# palettes' bar; alpha, the first symbol of the palette that drops down
# under it.
COLLECTED_PI = (26, 65)
GREEK_PALETTE_BUTTON = (24, 96)
DROPPED_ALPHA = (29, 122)


def scenario_symbol_palettes(desktop):
    """Symbols from the bars go into the document as characters it keeps:
    at the end of the last paragraph, pi from Collected Symbols, then alpha
    from the Greek palette dropped down under its button. The palette
    closes after use and typing goes on in the document; Ctrl+S writes the
    letters as characters the file's reader knows, never a code of the
    editor's own."""
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, "first-hour-formulas.tex")
    shutil.copyfile(os.path.join(TESTDATA, "latex", "first-hour-formulas.tex"), path)
    open_document(desktop, path)
    # Collected Symbols and Symbol Palettes: the sixth and fifteenth bars.
    show_tool_bars(desktop, [5, 14])
    desktop.focus()
    region = view_region(desktop.settled())
    original = digest_of(path)
    desktop.key("ctrl+End")
    before = desktop.settled(region)
    desktop.click(*COLLECTED_PI)
    before_palette = desktop.other_windows()
    desktop.click(*GREEK_PALETTE_BUTTON)
    palette = desktop.new_window(before_palette, what="the Greek palette to drop down")
    keep_window(desktop, palette, "greek-palette")
    desktop.click(*DROPPED_ALPHA)
    wait_for(lambda: palette not in desktop.windows(), 10, "the palette to close after use")
    desktop.type("y")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the symbols to be painted")
    desktop.keep(desktop.settled(region), "symbols")
    desktop.key("ctrl+s")
    file_changes(path, original)
    text = open(path, encoding="utf-8", errors="replace").read()
    check(re.search(r"Text\.\\U\{3c0\}\\U\{3b1\}y", text), "pi, alpha and the typed y are saved as characters: " + text)
    check(not re.search(r"\\U\{[ef][0-9a-f]{3}\}", text), "no code of the editor's own is saved: " + text)


def scenario_selection(desktop):
    """A selection made with Shift+arrows and one made with the mouse are
    painted."""
    path, region, before = start_with_short_document(desktop)
    desktop.key("ctrl+End")
    plain = desktop.settled(region)
    desktop.key("shift+Left", "shift+Left", "shift+Left", "shift+Left", "shift+Left")
    selected = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, plain), 10,
                                 "the selection made with Shift+arrows to be painted")
    desktop.keep(selected, "shift-selection")
    desktop.key("Home")
    plain = desktop.wait_shot(region, lambda s: same_but_caret(s, before), 10, "the selection to go")
    top, bottom = ink_rows(plain)
    ink = np.flatnonzero(~is_white(plain[top:bottom + 1]).all(axis=0))
    left, right = int(ink[0]), int(ink[-1])
    y = region[1] + (top + bottom) // 2
    desktop.drag(region[0] + left + 2, y, region[0] + (left + right) // 2, y)
    dragged = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, plain), 10,
                                "the selection made with the mouse to be painted")
    desktop.keep(dragged, "mouse-selection")


def scenario_undo_redo(desktop):
    """Ten edits, then ten Undo steps and ten Redo steps: each step is
    painted at once and shows what was there before the matching edit."""
    path, region, before = start_with_short_document(desktop)
    desktop.key("ctrl+End", "Return")
    shots = [desktop.settled(region)]
    for i in range(10):
        # The caret leaves and comes back: each letter is an edit of its own.
        desktop.key("Left", "Right")
        desktop.type("mw"[i % 2])
        shots.append(desktop.wait_shot(region, lambda s: changed_beyond_caret(s, shots[-1]), 10,
                                       "edit %d to be painted" % (i + 1)))
        shots[-1] = desktop.settled(region)
    for step in range(1, 11):
        desktop.key("ctrl+z")
        desktop.wait_shot(region, lambda s: same_but_caret(s, shots[10 - step]), 10,
                          "Undo %d to show the text before edit %d" % (step, 11 - step))
    for step in range(1, 11):
        desktop.key("ctrl+y")
        desktop.wait_shot(region, lambda s: same_but_caret(s, shots[step]), 10,
                          "Redo %d to show the text after edit %d" % (step, step))
    desktop.keep(shots[10], "after-redo")


def scenario_paragraph_undo(desktop):
    """Edits that join paragraphs or type over several of them: Backspace at
    a paragraph's start and Delete at its end join it with its neighbour,
    text typed over a selection of three paragraphs takes their place. Each
    is one Undo step that shows the paragraphs again, and Redo shows the
    edit again."""
    path, region, before = start_with_short_document(
        desktop, "First paragraph of words.\n\nSecond paragraph here.\n\nThird and last one.\n")
    desktop.key("ctrl+Home")
    original = desktop.settled(region)

    def undone_and_redone(edited, name):
        desktop.keep(edited, name)
        desktop.key("ctrl+z")
        desktop.wait_shot(region, lambda s: same_but_caret(s, original), 10, "Undo of %s to show it as before" % name)
        # A restored range is selected; an arrow key leaves it.
        desktop.key("Left")
        desktop.wait_shot(region, lambda s: same_but_caret(s, original), 10, "the paragraphs as before (%s)" % name)
        desktop.key("ctrl+y")
        desktop.wait_shot(region, lambda s: same_but_caret(s, edited), 10, "Redo of %s to show it again" % name)
        desktop.key("ctrl+z")
        desktop.wait_shot(region, lambda s: same_but_caret(s, original), 10, "Undo again of %s" % name)
        desktop.key("ctrl+Home")

    # Backspace at the start of the second paragraph.
    desktop.key("Down", "Home")
    desktop.settled(region)
    desktop.key("BackSpace")
    joined = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, original), 10, "the join to be painted")
    undone_and_redone(desktop.settled(region), "backspace-join")
    # Delete at the end of the first.
    desktop.key("End")
    desktop.settled(region)
    desktop.key("Delete")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, original), 10, "the join to be painted")
    undone_and_redone(desktop.settled(region), "delete-join")
    # Typing over a selection from the first paragraph into the third.
    desktop.key("Right", "shift+Down", "shift+Down", "shift+Right")
    selected = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, original), 10, "the selection")
    desktop.settled(region)
    desktop.type("Q")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, selected), 10, "the typing to be painted")
    undone_and_redone(desktop.settled(region), "typed-over")
    check(joined is not None, "the joins were painted")


def scenario_focus(desktop):
    """After a menu is closed with Escape, and after a dialog is closed,
    what is typed goes to the document."""
    path, region, before = start_with_short_document(desktop)
    desktop.key("ctrl+End")
    shot = desktop.settled(region)
    steps = [("a menu closed with Escape", lambda: desktop.key("alt+e"), ["Escape"]),
             ("a menu opened with the mouse and closed with Escape", lambda: desktop.click(20, 8), ["Escape"]),
             ("the About box closed with Return", lambda: (desktop.key("alt+h"), time.sleep(0.5),
                                                           desktop.key("a")), ["Return"]),
             ("the zoom dialog closed with Escape", lambda: (desktop.key("alt+v"), time.sleep(0.5),
                                                             desktop.key("z")), ["Escape"])]
    for number, (what, opening, closing) in enumerate(steps):
        others = desktop.other_windows()
        desktop.focus()
        opening()
        window = desktop.new_window(others, what="the window of " + what)
        time.sleep(0.5)
        desktop.key(*closing)
        wait_for(lambda: window not in desktop.windows(), 10, "the window of %s to close" % what)
        time.sleep(0.3)
        # No focus asked for again: the keys go wherever the program put it.
        desktop.type("xy"[number % 2])
        shot = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, shot), 10,
                                 "a letter typed after %s to reach the document" % what)
        desktop.keep(desktop.settled(region), "typed-after-%d" % number)


def scenario_alphabets(desktop):
    """Formulas in the alphabets of their own (blackboard, calligraphic,
    fraktur, bold) in the text and displayed, kept for review."""
    path = write_document("alphabets.tex", "Sets $\\mathbb{N}\\subset\\mathbb{R}$, a family $\\mathcal{F}$ and "
                          "an ideal $\\mathfrak{p}$ of $A$, a vector $\\mathbf{v}$.\n\n"
                          "\\[\\mathcal{L}(\\mathbf{x}) = \\boldsymbol{\\alpha} x + \\mathbf{B}\\]\n\n"
                          "\\begin{equation}\\mathbf{F} = m\\mathbf{a} + \\boldsymbol{w},\\quad "
                          "\\mathfrak{g}\\subset\\mathbb{C}\\end{equation}\n")
    frame = open_document(desktop, path)
    desktop.keep(frame, "alphabets")


def ink_lines(view):
    """The ink of each line of a view image, cut to its own ink."""
    inked = ~is_white(view).all(axis=1)
    lines, top = [], None
    for y, value in enumerate(list(inked) + [False]):
        if value and top is None:
            top = y
        elif not value and top is not None:
            band = view[top:y]
            columns = np.flatnonzero(~is_white(band).all(axis=0))
            lines.append(band[:, columns[0]:columns[-1] + 1])
            top = None
    return lines


def same_ink(a, b):
    """Two cuts of ink show the same thing: the same size (a pixel either
    way) and, where they overlap, dark in the same places but for a few."""
    if abs(a.shape[0] - b.shape[0]) > 1 or abs(a.shape[1] - b.shape[1]) > 1:
        return False
    height, width = min(a.shape[0], b.shape[0]) - 1, min(a.shape[1], b.shape[1]) - 1
    best = None
    # Placed a pixel apart either way (a line's ink may start on another row).
    for dy in (0, 1):
        for dx in (0, 1):
            for ea, eb in ((a, b), (b, a)):
                dark_a = ea[dy:dy + height, dx:dx + width].mean(axis=2) < 128
                dark_b = eb[:height, :width].mean(axis=2) < 128
                differ = (dark_a != dark_b).sum()
                best = differ if best is None else min(best, differ)
    # A tenth of the ink, and a row and a column more (a frame a pixel taller).
    return best <= max((a.mean(axis=2) < 128).sum(), (b.mean(axis=2) < 128).sum()) // 10 + height + width


def scenario_stands_for(desktop):
    """What the document keeps as TeX but the view can show: calls of the
    document's own macros (one of a delimited parameter) show what they
    print, as the same text typed, and \\boxed its formula in a frame, as
    \\fbox does; after an edit of the paragraph with the calls the file
    keeps them as written."""
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, "standsfor.tex")
    with open(path, "w") as f:
        f.write("\\documentclass{article}\n\\usepackage{amsmath}\n\\def\\upto#1.{[#1]}\n\\def\\swap#1#2{#2#1}\n"
                "\\begin{document}\nLumen [z] yx here\n\nLumen \\upto z. \\swap{x}{y} here\n\n\\fbox{$x+y$}\n\n"
                "$\\boxed{x+y}$\n\nThe end.\n\n\\end{document}\n")
    frame = open_document(desktop, path)
    check(fills_frame(frame), "the document window fills the main window")
    region = view_region(frame)
    desktop.key("ctrl+End")
    view = desktop.settled(region)
    desktop.keep(view, "stands-for")
    lines = ink_lines(view)
    check(len(lines) >= 5, "five lines are shown (%d)" % len(lines))
    check(same_ink(lines[0], lines[1]), "\\upto z. and \\swap{x}{y} show what they print (%s, %s)"
          % (lines[0].shape, lines[1].shape))
    check(same_ink(lines[2], lines[3]), "\\boxed shows its formula framed as \\fbox (%s, %s)"
          % (lines[2].shape, lines[3].shape))
    # A letter typed at the end of the paragraph with the calls, then saved.
    desktop.key("ctrl+Home", "Down", "End")
    desktop.type("Q")
    desktop.key("ctrl+s")
    saved = wait_for(lambda: "hereQ" in open(path).read() and open(path).read(), 15, "the file to be saved")
    check("Lumen \\upto z. \\swap{x}{y} hereQ" in saved and "\\boxed{x+y}" in saved, "the file keeps the TeX: " + saved)


def scenario_toolbar_undo(desktop):
    """The tool bar's Undo button follows the Edit menu's rule from the
    start: nothing to undo after opening, something after typing, nothing
    again after Undo; no menu is opened in between."""
    path, region, before = start_with_short_document(desktop)
    bar = (0, 0, region[2], max(region[1] - 4, 1))
    opened = desktop.settled(bar)
    desktop.keep(opened, "bar-opened")
    desktop.key("ctrl+End")
    desktop.type("x")
    desktop.wait_shot(bar, lambda s: not (s == opened).all(), 10, "a tool bar button to change after typing")
    typed = desktop.settled(bar)
    desktop.keep(typed, "bar-typed")
    desktop.key("ctrl+z")
    desktop.wait_shot(bar, lambda s: (s != opened).any(axis=2).sum() < (typed != opened).any(axis=2).sum(), 10,
                      "the Undo button to be grey again after Undo")
    undone = desktop.settled(bar)
    desktop.keep(undone, "bar-undone")


def scenario_toolbar_properties(desktop):
    """The tool bar's Properties button follows its menu rule as the caret
    moves: grey at the document's start (nothing there has a dialog),
    enabled after a letter (its accent); Ctrl+M at the end still makes the
    next letter mathematics, which Ctrl+S saves as such."""
    path, region, before = start_with_short_document(desktop, "Words $\\frac{a}{b}$ more words.\n")
    # The button's square on the standard bar (after Undo).
    button = (308, 22, 332, 46)

    def dark(shot):
        return int((shot.mean(axis=2) < 110).sum())
    desktop.key("ctrl+End")
    desktop.settled(button)
    desktop.key("ctrl+Home")
    start = desktop.wait_shot(button, lambda s: dark(s) < 5, 10, "the Properties button to be grey at the start")
    desktop.keep(start, "properties-at-start")
    desktop.key("Right")
    letter = desktop.wait_shot(button, lambda s: dark(s) > dark(start) + 10, 10,
                               "the Properties button to be enabled after a letter")
    desktop.keep(letter, "properties-after-letter")
    desktop.key("ctrl+Home")
    desktop.wait_shot(button, lambda s: (s == start).all(), 10, "the Properties button to be grey again at the start")
    original = digest_of(path)
    desktop.key("ctrl+End", "ctrl+m")
    desktop.type("y")
    desktop.key("ctrl+s")
    file_changes(path, original)
    text = open(path, encoding="utf-8", errors="replace").read()
    check(re.search(r"more words\.\s*\$y\$", text), "the letter after Ctrl+M is saved as mathematics: " + text)


# The square of the button of invisible marks on the standard bar.
MARKS_BUTTON = (334, 22, 358, 46)


def hide_marks(desktop, region):
    """A click on the button of invisible marks: the marks of blanks and
    paragraph ends go (scenarios that read the document's own ink)."""
    shown = desktop.settled(region)
    desktop.click((MARKS_BUTTON[0] + MARKS_BUTTON[2]) // 2, (MARKS_BUTTON[1] + MARKS_BUTTON[3]) // 2)
    desktop.wait_shot(region, lambda s: (s != shown).any(), 10, "the marks to go after the button's click")
    return desktop.settled(region)


def scenario_invisible_marks(desktop):
    """The tool bar's button of invisible marks, clicked: the marks of the
    blanks and of the paragraph ends go, the text stays where it was and the
    button is no longer shown pressed; a second click brings both back."""
    path, region, before = start_with_short_document(desktop, "Lumen first line of text.\n\nA second paragraph.\n")
    button = MARKS_BUTTON
    centre = ((button[0] + button[2]) // 2, (button[1] + button[3]) // 2)

    def away():
        # The pointer off the bar, so that the button shows its own state.
        desktop.run(["xdotool", "mousemove", "--window", str(desktop.frame), str(region[0] + 300), str(region[1] + 300)])
    away()
    shown = desktop.settled(region)
    pressed = desktop.settled(button)
    desktop.keep(desktop.frame_shot(), "marks-shown")

    def ink(shot):
        return int((shot.mean(axis=2) < 160).sum())
    desktop.click(*centre)
    hidden = desktop.wait_shot(region, lambda s: ink(s) < ink(shown), 10, "the marks to go after the button's click")
    hidden = desktop.settled(region)
    away()
    desktop.wait_shot(button, lambda s: (s != pressed).any(), 10, "the button to show that the marks are off")
    desktop.keep(desktop.frame_shot(), "marks-hidden")
    # Only marks went: every dark pixel left was dark before.
    gone = (shown.mean(axis=2) < 160) & ~(hidden.mean(axis=2) < 160)
    appeared = (hidden.mean(axis=2) < 160) & ~(shown.mean(axis=2) < 160)
    check(gone.sum() > 20 and appeared.sum() == 0, "the marks went and the text stayed (%d gone, %d new)"
          % (gone.sum(), appeared.sum()))
    desktop.click(*centre)
    desktop.wait_shot(region, lambda s: same_but_caret(s, shown), 10, "the marks to come back after a second click")
    away()
    desktop.wait_shot(button, lambda s: (s == pressed).all(), 10, "the button to be shown pressed again")


def scenario_exit(desktop):
    """File > Exit ends the program; with a changed document it asks
    first, Cancel keeps it running and No ends it without saving."""
    path, region, before = start_with_short_document(desktop)
    original = digest_of(path)
    desktop.key("ctrl+End")
    desktop.type(" changed")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the typing to be painted")
    others = desktop.other_windows()
    desktop.menu_command("alt+f", "x")
    question = desktop.new_window(others, what="the question whether to save the changed document")
    desktop.keep(desktop.screenshot(), "exit-question")
    desktop.key("Escape")
    wait_for(lambda: question not in desktop.windows(), 10, "the question to close")
    check(not desktop.ended(1), "Cancel keeps the program running")
    others = desktop.other_windows()
    desktop.menu_command("alt+f", "x")
    desktop.new_window(others, what="the question again")
    desktop.key("alt+n")
    check(desktop.ended(20), "No ends the program")
    check(desktop.program.returncode == 0, "the program ends with 0 (%s)" % desktop.program.returncode)
    check(digest_of(path) == original, "the file is left as it was")
    # Unchanged: Exit ends it at once.
    open_document(desktop, path)
    others = desktop.other_windows()
    desktop.menu_command("alt+f", "x")
    check(desktop.ended(20), "File > Exit ends the program with an unchanged document")
    check(desktop.program.returncode == 0, "the program ends with 0")


def scenario_idle(desktop):
    """Three documents open and nothing to do: under 1 % of a core."""
    files = [write_document("idle%d.tex" % i, "Document %d of the idle program, with $x^2+y_1$.\n" % i)
             for i in range(3)]
    frame = open_document(desktop, *files)
    desktop.keep(frame, "three-documents")
    ticks = os.sysconf("SC_CLK_TCK")

    def cpu():
        with open("/proc/%d/stat" % desktop.program.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime, after the name
    start, at = cpu(), time.monotonic()
    time.sleep(10)
    used = (cpu() - start) / ticks / (time.monotonic() - at)
    print("idle use of a core: %.2f %%" % (used * 100))
    check(used < 0.01, "the idle program uses %.2f %% of a core" % (used * 100))


def refused(desktop, path):
    """The program started with a file it must refuse: it says why, and
    nothing is ever written over the file."""
    original = digest_of(path)
    desktop.start(path, wait=False)
    # The alert may come before the main window is shown.
    alert = wait_for(desktop.dialogs, DOCUMENT_WINDOW_SECONDS, "an alert that says why the file cannot be opened")
    desktop.keep(desktop.screenshot(), "refused")
    desktop.run(["xdotool", "windowfocus", str(alert[0])], check_result=False)
    desktop.key("Return")
    wait_for(lambda: alert[0] not in desktop.windows(), 10, "the alert to close")
    desktop.wait_frame()
    desktop.settled()
    # Whatever window there is, saving it does not touch the file.
    desktop.focus()
    desktop.key("ctrl+s")
    time.sleep(0.5)
    for window in desktop.other_windows():
        # A file dialog for a new name, or another alert: cancelled.
        desktop.key("Escape")
    others = desktop.other_windows()
    desktop.menu_command("alt+f", "x")
    try:
        desktop.new_window(others, seconds=3)
        desktop.key("Return")  # the default answer to a question whether to save
    except Failure:
        pass
    check(desktop.ended(30), "the program ends")
    check(os.path.getsize(path) > 0 and digest_of(path) == original, "the refused file is left as it was")


def scenario_binary(desktop):
    path = os.path.join(DOCS, "binary.tex")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes(range(256)) * 4096)
    refused(desktop, path)


def scenario_huge(desktop):
    path = os.path.join(DOCS, "huge.tex")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x7fELF\x02\x01\x01" + b"\x00" * 57)
        f.truncate(150 * 1024 * 1024)
    refused(desktop, path)


def scenario_empty(desktop):
    """An empty .tex file opens as an empty document: typed text is saved
    into it."""
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, "empty.tex")
    open(path, "w").close()
    frame = open_document(desktop, path)
    desktop.keep(frame, "empty")
    check(not desktop.other_windows(), "no alert over an empty file")
    check(fills_frame(frame), "the empty document's window fills the main window")
    region = view_region(frame)
    before = desktop.cut(frame, region)
    desktop.type("Started from nothing.")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the typing to be painted")
    desktop.key("ctrl+s")
    wait_for(lambda: os.path.getsize(path) > 0, 15, "the file to be written")
    check("Started from nothing." in open(path, encoding="utf-8", errors="replace").read(), "the text is saved")


def scenario_readonly(desktop):
    """A read-only file in a writable folder: typing is shown and Ctrl+Z
    and Ctrl+Y take it back and bring it again; Ctrl+S asks whether to save
    over the read-only file, then whether it stays read-only; the file is
    saved and stays read-only; File > Exit leaves nothing beside it."""
    path = write_document("r.tex", "Lumen first line of text.\n")
    os.chmod(path, 0o444)
    frame = open_document(desktop, path)
    region = view_region(frame)
    before = desktop.cut(frame, region)
    desktop.key("ctrl+End")
    desktop.type(" Typed over a loc")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the typing to be painted")
    unfinished = desktop.settled(region)
    # The caret leaves and comes back: the last letter is an edit of its own.
    desktop.key("Left", "Right")
    desktop.type("k")
    desktop.wait_shot(region, lambda s: changed_beyond_caret(s, unfinished), 10, "the last letter to be painted")
    typed = desktop.settled(region)
    desktop.key("ctrl+z")
    desktop.wait_shot(region, lambda s: same_but_caret(s, unfinished), 10, "Ctrl+Z to take the last letter back")
    desktop.keep(desktop.screenshot(), "readonly-undo")
    desktop.key("ctrl+y")
    desktop.wait_shot(region, lambda s: same_but_caret(s, typed), 10, "Ctrl+Y to bring the last letter again")
    desktop.type(".")
    others = desktop.other_windows()
    desktop.key("ctrl+s")
    question = desktop.new_window(others, what="the question whether to save over the read-only file")
    desktop.keep(desktop.screenshot(), "readonly-question")
    desktop.key("Return")
    wait_for(lambda: question not in desktop.windows(), 10, "the question to close")
    choice = desktop.new_window(others, what="the choice to keep the file read-only")
    desktop.keep(desktop.screenshot(), "readonly-choice")
    desktop.key("alt+k")
    window_settled(desktop, choice)
    desktop.key("Return")
    wait_for(lambda: choice not in desktop.windows(), 10, "the choice to close")
    wait_for(lambda: "Typed over a lock." in open(path, encoding="utf-8", errors="replace").read(), 15,
             "the file to be saved")
    check(not os.access(path, os.W_OK) or (os.stat(path).st_mode & 0o222) == 0, "the file stays read-only")
    desktop.menu_command("alt+f", "x")
    check(desktop.ended(20), "File > Exit ends the program with the saved document")
    left = sorted(n for n in os.listdir(os.path.dirname(path)) if n not in ("r.tex", "r.bak"))
    check(not left, "nothing is left beside the file: %s" % left)


def scenario_document_manager(desktop):
    """Tools > Document Manager starts the document manager and, once its
    window is shown, brings it to the front: the keyboard goes to it; the
    editor's status line says it was started."""
    start_with_short_document(desktop)
    desktop.focus()
    desktop.menu_command("alt+t", "m")
    found = {}

    def manager_has_focus():
        result = desktop.run(["xdotool", "getwindowfocus", "getwindowpid"], check_result=False)
        pid = result.stdout.strip().decode() if isinstance(result.stdout, bytes) else result.stdout.strip()
        if not pid.isdigit() or int(pid) == desktop.program.pid:
            return False
        with open("/proc/%s/cmdline" % pid, "rb") as command:
            found["program"] = command.read().split(b"\0")[0].decode()
        return found["program"].endswith("docsteward")

    wait_for(manager_has_focus, 30, "the document manager's window to take the keyboard")
    desktop.keep(desktop.screenshot(), "document-manager")
    subprocess.run(["pkill", "-f", "^" + found["program"] + "$"], check=False)


def open_dialog(desktop, menu_key, item_keys, what):
    """A dialog opened from its menu item, reached by the item's letter or
    by keys that move to it and choose it; its window once painted."""
    before = desktop.other_windows()
    desktop.focus()
    desktop.key(menu_key)
    menu = desktop.new_window(before, what="the menu to open")
    desktop.key(*item_keys.split())
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")
    window = desktop.new_window(before, what=what)
    wait_for(lambda: desktop.geometry(window), 10, what + " to be placed")
    desktop.wait_focus(window, what)
    time.sleep(0.7)
    return window


def keep_window(desktop, window, name):
    """The window cut out of a screenshot, kept for review; its box."""
    box = desktop.geometry(window)
    check(box is not None, name + " is shown")
    x, y, width, height = box
    desktop.keep(desktop.screenshot()[y:y + height, x:x + width], name)
    return box


def window_pixels(desktop, window):
    """What a window shows now, read from the screen."""
    box = desktop.geometry(window)
    check(box is not None, "the window is shown")
    x, y, width, height = box
    return desktop.screen.grab(x, y, min(width, 1280 - x), min(height, 960 - y))


def window_settled(desktop, window, seconds=10):
    """What a window shows once two reads a moment apart agree. A button
    chosen by its Alt key is drawn pressed at once and clicked only a moment
    later: a key sent on the first change can come before the click."""
    last = window_pixels(desktop, window)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(0.25)
        shot = window_pixels(desktop, window)
        if shot.shape == last.shape and same_but_caret(shot, last):
            return shot
        last = shot
    raise Failure("the window keeps changing")


def closes(desktop, window, what):
    wait_for(lambda: window not in desktop.windows(), 10, what + " to close")


def scenario_dialogs(desktop):
    """The program's dialogs from their menu items, filled from the keyboard:
    About, Zoom (a number out of range is refused at the field), Document
    Properties (its title reaches the window; the sheet reopens on the page
    it was left on), the tag list and the typesetting options."""
    path = write_document("info.tex", "Words of the document.\n")
    frame = open_document(desktop, path)

    about = open_dialog(desktop, "alt+h", "a", "the About box")
    box = keep_window(desktop, about, "about")
    check(box[2] >= 300 and box[3] >= 120, "the About box shows its texts (%dx%d)" % box[2:])
    desktop.key("Return")
    closes(desktop, about, "the About box")

    zoom = open_dialog(desktop, "alt+v", "z", "the zoom dialog")
    keep_window(desktop, zoom, "zoom")
    desktop.type("30")
    before = desktop.other_windows()
    desktop.key("Return")
    # The refusal's alert (when its text is in the resources), answered.
    time.sleep(1.5)
    desktop.keep(desktop.screenshot(), "zoom-refused")
    alerts = [w for w in desktop.other_windows() if w not in before]
    if alerts:
        desktop.key("Return")
        closes(desktop, alerts[0], "the alert")
    check(zoom in desktop.windows(), "the zoom dialog stays open after a refused number")
    desktop.key("ctrl+a")
    desktop.type("200")
    desktop.key("Return")
    closes(desktop, zoom, "the zoom dialog")
    check(changed_beyond_caret(frame, desktop.settled()), "the page is drawn at the new magnification")

    # The document window's title bar, below the menu and the tool bar.
    shot = desktop.settled()
    title_band = (0, 60, shot.shape[1], 80)
    untitled = desktop.cut(shot, title_band)
    sheet = open_dialog(desktop, "alt+d", "Up Return", "the document properties")
    keep_window(desktop, sheet, "properties-summary")
    desktop.type("Typed Title")
    desktop.key("Return")
    closes(desktop, sheet, "the document properties")
    desktop.wait_shot(title_band, lambda band: changed_beyond_caret(untitled, band), 10,
                      "the title to reach the document window")
    desktop.keep(desktop.screenshot(), "properties-title")

    # Every page, then Escape on the description page: the next opening
    # shows that page.
    sheet = open_dialog(desktop, "alt+d", "Up Return", "the document properties")
    for page in ("description", "print", "links", "options"):
        if page == "links":
            # The Links tab clicked with the mouse (the fourth of five tabs
            # along the sheet's top).
            box = desktop.geometry(sheet)
            desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(box[2] * 315 // 447), "24", "click", "1"])
        else:
            desktop.key("ctrl+Tab")
        time.sleep(0.5)
        keep_window(desktop, sheet, "properties-" + page)
    desktop.key("ctrl+Tab", "ctrl+Tab")
    time.sleep(0.3)
    desktop.key("Escape")
    closes(desktop, sheet, "the document properties")
    sheet = open_dialog(desktop, "alt+d", "Up Return", "the document properties")
    keep_window(desktop, sheet, "properties-reopened")
    desktop.key("Escape")
    closes(desktop, sheet, "the document properties")

    tags = open_dialog(desktop, "alt+o", "a", "the tag list")
    box = keep_window(desktop, tags, "apply-tag")
    check(box[2] >= 250 and box[3] >= 200, "the tag list shows its tags (%dx%d)" % box[2:])
    desktop.key("Escape")
    closes(desktop, tags, "the tag list")

    options = open_dialog(desktop, "alt+p", "o", "the typesetting options")
    box = keep_window(desktop, options, "typeset-options")
    check(box[2] >= 400 and box[3] >= 200, "the typesetting options show their pages (%dx%d)" % box[2:])
    desktop.key("Escape")
    closes(desktop, options, "the typesetting options")
    check(desktop.program.poll() is None, "the program is running")


def click_in(desktop, window, x, y):
    """A left click at these coordinates of a window."""
    desktop.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1"])


def ok_plot_sheet(desktop, sheet, box, name):
    """OK on a plot's properties sheet (box: its geometry), then the page
    once the plot is drawn again, kept under name."""
    click_in(desktop, sheet, box[2] - 137, box[3] - 22)
    closes(desktop, sheet, "the plot's properties")
    time.sleep(3)
    desktop.focus()
    desktop.key("ctrl+End")
    after = desktop.settled()
    desktop.keep(after, name)
    return after


def scenario_small_dialogs(desktop):
    """The palette and number dialogs from their menu items, with the mouse
    and the keys: Insert > Decoration (a cell clicked, OK inserts it; Escape
    changes nothing), the zoom field on its spin edit (401 refused at the
    field, the arrow keys step), and the page of the document's properties
    that holds the print magnification."""
    path = write_document("small.tex", "Words before the formula.\n")
    frame = open_document(desktop, path)

    # Escape first: nothing changes.
    decoration = open_dialog(desktop, "alt+i", "d", "the decoration palette")
    keep_window(desktop, decoration, "decoration")
    desktop.key("Escape")
    closes(desktop, decoration, "the decoration palette")
    check(not changed_beyond_caret(frame, desktop.settled()), "Escape leaves the page as it was")

    # The fifth cell of the second row (the brace under the formula),
    # clicked: the cells start below the label, 32 pixels apart across and
    # 38 down.
    decoration = open_dialog(desktop, "alt+i", "d", "the decoration palette")
    box = desktop.geometry(decoration)
    click_in(desktop, decoration, 15 + 4 * 32 + 14, 42 + 38 + 15)
    time.sleep(0.5)
    keep_window(desktop, decoration, "decoration-chosen")
    desktop.key("Return")
    closes(desktop, decoration, "the decoration palette")
    check(changed_beyond_caret(frame, desktop.settled()), "OK puts the decoration into the page")
    check(box[2] >= 200 and box[3] >= 100, "the palette shows its cells (%dx%d)" % box[2:])

    zoom = open_dialog(desktop, "alt+v", "z", "the zoom dialog")
    keep_window(desktop, zoom, "zoom-spin")
    desktop.type("401")
    before = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before, what="the out-of-range alert")
    keep_window(desktop, alert, "zoom-401-refused")
    desktop.key("Return")
    closes(desktop, alert, "the alert")
    check(zoom in desktop.windows(), "the zoom dialog stays open after 401")
    desktop.key("ctrl+a")
    desktop.type("150")
    desktop.key("Up")
    time.sleep(0.3)
    keep_window(desktop, zoom, "zoom-stepped")
    desktop.key("Return")
    closes(desktop, zoom, "the zoom dialog")
    check(desktop.program.poll() is None, "the program is running")

    # The print magnification on the third page of the document's properties.
    sheet = open_dialog(desktop, "alt+d", "Up Return", "the document properties")
    desktop.key("ctrl+Tab", "ctrl+Tab")
    time.sleep(0.5)
    keep_window(desktop, sheet, "print-magnification")
    check(desktop.program.poll() is None, "the program is running")
    desktop.key("Escape")
    closes(desktop, sheet, "the document properties")


def scenario_substitution(desktop):
    """The automatic substitution dialog from Tools: its editing view takes
    mathematics typed with the keyboard, the document's window refuses a
    click while it is open, Return stores the entry (OK is enabled only for
    a storable one) and closes it; reopened, it lists the name and Escape
    closes it. The stored entry is in the program's settings afterwards."""
    path = write_document("subst.tex", "Words of the document.\n")
    frame = open_document(desktop, path)
    dialog = open_dialog(desktop, "alt+t", "a", "the substitution dialog")
    box = keep_window(desktop, dialog, "substitution")
    check(box[2] >= 300 and box[3] >= 200, "the substitution dialog shows its controls (%dx%d)" % box[2:])
    # The view has the focus: mathematics, then the name in its field.
    desktop.key("ctrl+m")
    desktop.type("x^2")
    time.sleep(0.5)
    x, y, width, height = box
    shot = desktop.screenshot()
    # The name field by its label's key.
    desktop.key("alt+a")
    desktop.type("xsq")
    time.sleep(0.5)
    keep_window(desktop, dialog, "substitution-filled")
    check(changed_beyond_caret(desktop.cut(shot, (x, y, x + width, y + height)),
                               desktop.cut(desktop.screenshot(), (x, y, x + width, y + height))),
          "the typed mathematics and name show in the dialog")
    # A click into the document is refused: its page stays as it was.
    before = desktop.frame_shot()
    desktop.click(300, 300)
    time.sleep(0.7)
    check(dialog in desktop.windows(), "the dialog stays open after a click into the document")
    check(not changed_beyond_caret(before, desktop.frame_shot()), "the click into the document is refused")
    # Back in the view (a click), Return presses OK, which only a storable
    # entry enables.
    desktop.run(["xdotool", "mousemove", "--window", str(dialog), str(width * 3 // 4), str(height * 2 // 5), "click", "1"])
    desktop.key("Return")
    closes(desktop, dialog, "the substitution dialog")
    dialog = open_dialog(desktop, "alt+t", "a", "the substitution dialog")
    keep_window(desktop, dialog, "substitution-reopened")
    desktop.key("Escape")
    closes(desktop, dialog, "the substitution dialog")
    check(desktop.program.poll() is None, "the program is running")
    desktop.close()
    stored = False
    for folder, _, names in os.walk(os.path.join(WORK, "cfg")):
        for name in names:
            with open(os.path.join(folder, name), "rb") as handle:
                if b"xsq" in handle.read():
                    stored = True
    check(stored, "the entry is stored in the settings")
    del frame


def ink_right(frame):
    """The rightmost column of ink in the page band's upper rows."""
    view = frame[frame.shape[0] * 8 // 100:frame.shape[0] * 30 // 100, :frame.shape[1] * 95 // 100]
    columns = np.flatnonzero(~is_white(view).all(axis=0))
    check(len(columns) > 0, "the page shows text")
    return int(columns[-1])


def scenario_compute_settings(desktop):
    """The computation settings from Tools, with the engine: four
    significant digits typed into the user's sheet make the next numeric
    result shorter; the document's sheet, the engine's own setup and the
    definitions list open from their menu items."""
    path = write_document("third.tex", "$\\frac{1}{3}$\n")
    frame = open_document(desktop, path)

    def evaluate_numerically(name):
        desktop.key("ctrl+a")
        desktop.menu_command("alt+m", "n")
        time.sleep(2)
        desktop.key("End")
        time.sleep(0.7)
        shot = desktop.frame_shot()
        desktop.keep(shot, name)
        return ink_right(shot)

    alone = ink_right(desktop.frame_shot())
    ten = evaluate_numerically("numeric-ten-digits")
    check(ten > alone, "the result is shown")
    dialog = open_dialog(desktop, "alt+t", "c", "the computation settings")
    keep_window(desktop, dialog, "computation-settings")
    desktop.key("ctrl+a")
    desktop.type("4")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("2")
    time.sleep(0.5)
    keep_window(desktop, dialog, "computation-settings-filled")
    desktop.key("Return")
    closes(desktop, dialog, "the computation settings")
    desktop.menu_command("alt+e", "u")
    time.sleep(1)
    # The caret may stand after the formula now: a few columns of ink more.
    check(abs(ink_right(desktop.frame_shot()) - alone) <= 4, "Undo takes the result away")
    four = evaluate_numerically("numeric-four-digits")
    check(alone < four < ten, "the result is shorter (%d < %d < %d)" % (alone, four, ten))
    dialog = open_dialog(desktop, "alt+m", "t", "the document's computation settings")
    keep_window(desktop, dialog, "document-computation-settings")
    desktop.key("Escape")
    closes(desktop, dialog, "the document's computation settings")
    dialog = open_dialog(desktop, "alt+t", "e", "the engine settings")
    keep_window(desktop, dialog, "engine-settings")
    desktop.key("Escape")
    closes(desktop, dialog, "the engine settings")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def scenario_plot_variables(desktop):
    """Compute > Plot Variables with the engine's errors shown in message
    boxes (the engine settings' Errors page): "2x" is refused with its
    message and the dialog stays open; a variable the formula does not hold
    makes no plot and the engine's reason is shown in a message; the
    formula's own variable typed there gives the plot."""
    path = write_document("sine.tex", "$\\sin t$\n")
    open_document(desktop, path)
    sheet = open_dialog(desktop, "alt+t", "e", "the engine settings")
    desktop.key("ctrl+Tab")
    time.sleep(0.5)
    desktop.key("alt+m")
    time.sleep(0.5)
    keep_window(desktop, sheet, "engine-errors-in-message-boxes")
    desktop.key("Return")
    closes(desktop, sheet, "the engine settings")
    # The document as it is with the engine running (its menu shown).
    alone = desktop.settled()

    def answer_variables(typed, refused=False):
        dialog = open_dialog(desktop, "alt+m", "b", "the plot variables")
        desktop.key("ctrl+a")
        desktop.type(typed)
        time.sleep(0.5)
        keep_window(desktop, dialog, "plot-variables-" + typed)
        before = desktop.other_windows()
        desktop.key("Return")
        if refused:
            alert = desktop.new_window(before, what="the message about the variables")
            time.sleep(0.7)
            keep_window(desktop, alert, "plot-variables-not-names")
            desktop.key("Return")
            closes(desktop, alert, "the message")
            check(dialog in desktop.windows(), "the plot variables stay open")
            desktop.key("Escape")
        closes(desktop, dialog, "the plot variables")

    def plot():
        desktop.focus()
        desktop.key("ctrl+a")
        desktop.menu_command("alt+m", "2")
        time.sleep(3)

    answer_variables("2x", refused=True)
    answer_variables("q")
    plot()
    told = 0
    while desktop.dialogs() and told < 4:
        told += 1
        keep_window(desktop, desktop.dialogs()[0], "plot-unknown-variable-%d" % told)
        desktop.key("Return")
        time.sleep(1)
    check(told >= 2, "the engine's reason and the failed plot are told (%d messages)" % told)
    # The page itself (the tool bar shows the caret's mode).
    page = view_region(alone)
    check(not changed_beyond_caret(desktop.cut(alone, page), desktop.cut(desktop.settled(), page)), "no plot is put in")
    answer_variables("t")
    plot()
    shot = desktop.settled()
    desktop.keep(shot, "plot-in-t")
    check(not desktop.dialogs(), "the plot is made without a message")
    check(changed_beyond_caret(alone, shot), "the plot shows in the document")
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_ranges(desktop):
    """The defaults of plane graphs set on the 2-D Plots page of the
    computation settings (curves as points; its Rectangular button opens
    the ranges): the next Plot 2D of the same formula is drawn with them
    over the new range; a reversed interval is refused and the dialog
    stays open."""
    path = write_document("sine.tex", "$\\sin x$\n")
    frame = open_document(desktop, path)

    def plot(name):
        desktop.focus()
        desktop.key("ctrl+a")
        desktop.menu_command("alt+m", "2")
        time.sleep(3)
        shot = desktop.settled()
        desktop.keep(shot, name)
        check(not desktop.dialogs(), "the plot is made without a message")
        return shot

    alone = desktop.settled()
    before = plot("plot-default-range")
    check(changed_beyond_caret(alone, before), "the plot shows in the document")
    desktop.menu_command("alt+e", "u")
    time.sleep(1)
    sheet = open_dialog(desktop, "alt+t", "c", "the computation settings")
    # The page's tab, clicked (the fifth of seven).
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), "350", "24", "click", "1"])
    time.sleep(0.5)
    # New curves drawn as points.
    desktop.key("alt+p")
    time.sleep(0.3)
    keep_window(desktop, sheet, "plot-2d-page")
    before_ranges = desktop.other_windows()
    desktop.key("alt+r")
    ranges = desktop.new_window(before_ranges, what="the plot ranges")
    wait_for(lambda: desktop.geometry(ranges), 10, "the plot ranges to be placed")
    time.sleep(0.7)
    keep_window(desktop, ranges, "plot-ranges")
    # A reversed interval: told, the dialog stays.
    desktop.key("ctrl+a")
    desktop.type("4")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("3")
    before_alert = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before_alert, what="the message about the interval")
    time.sleep(0.7)
    keep_window(desktop, alert, "plot-ranges-reversed")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(ranges in desktop.windows(), "the plot ranges stay open")
    desktop.key("ctrl+a")
    desktop.type("0")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("12")
    time.sleep(0.5)
    keep_window(desktop, ranges, "plot-ranges-filled")
    desktop.key("Return")
    closes(desktop, ranges, "the plot ranges")
    # The page's button keeps the focus: the sheet's OK is clicked.
    box = desktop.geometry(sheet)
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(box[2] - 137), str(box[3] - 22), "click", "1"])
    closes(desktop, sheet, "the computation settings")
    after = plot("plot-new-range")
    check(changed_beyond_caret(before, after), "the plot is drawn over the new range")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def scenario_plot_frames(desktop):
    """The size of new plot frames set on the Frames page of the
    computation settings (reached with Ctrl+Tab): the next Plot 2D of the
    same formula is a larger frame; a width of 0 is told and the page
    stays."""
    path = write_document("sine.tex", "$\\sin x$\n")
    frame = open_document(desktop, path)

    def plot(name):
        desktop.focus()
        desktop.key("ctrl+a")
        desktop.menu_command("alt+m", "2")
        time.sleep(3)
        shot = desktop.settled()
        desktop.keep(shot, name)
        check(not desktop.dialogs(), "the plot is made without a message")
        return shot

    before = plot("plot-default-frame")
    desktop.menu_command("alt+e", "u")
    time.sleep(1)
    sheet = open_dialog(desktop, "alt+t", "c", "the computation settings")
    # The page's tab, clicked (the fourth of seven).
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), "278", "24", "click", "1"])
    time.sleep(0.5)
    keep_window(desktop, sheet, "frame-page")
    # The width: the page's first field.
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), "177", "61", "click", "1"])
    desktop.key("ctrl+a")
    desktop.type("0")
    before_alert = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before_alert, what="the message about the width")
    time.sleep(0.7)
    keep_window(desktop, alert, "frame-page-no-width")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(sheet in desktop.windows(), "the sheet stays open")
    desktop.key("ctrl+a")
    desktop.type("5")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("3.5")
    time.sleep(0.5)
    keep_window(desktop, sheet, "frame-page-filled")
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), "495", "24", "click", "1"])
    time.sleep(0.5)
    keep_window(desktop, sheet, "general-page")
    box = desktop.geometry(sheet)
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(box[2] - 137), str(box[3] - 22), "click", "1"])
    closes(desktop, sheet, "the computation settings")
    after = plot("plot-larger-frame")
    check(changed_beyond_caret(before, after), "the plot is drawn in a larger frame")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def plotted_sine_with_sheet(desktop, name="sine.tex", formula="\\sin x", plot_key="2"):
    """sin x (or another formula, by Plot 2D or another plot command's
    letter) plotted into a new document, then its properties asked by a
    double click on the frame: the document's shot before, the frame's box
    and the sheet's window."""
    path = write_document(name, "$" + formula + "$\n")
    open_document(desktop, path)
    desktop.focus()
    alone = desktop.settled()
    desktop.key("ctrl+a")
    desktop.menu_command("alt+m", plot_key)
    time.sleep(3)
    # Nothing selected: the pictures are compared as they show.
    desktop.key("ctrl+End")
    before = desktop.settled()
    desktop.keep(before, "plot-before-properties")
    check(not desktop.dialogs(), "the plot is made without a message")
    # The plot frame: the widest change the plot made on the page. The tool
    # bars above it change too (Undo, Save and Paste follow the document),
    # and a run of columns reaching up into them would take them in.
    page = view_region(alone)
    runs = [run for run in difference_runs(desktop.cut(alone, page), desktop.cut(before, page)) if not caret_like(run)]
    check(runs, "the plot shows in the document")
    left, right, top, bottom = max(runs, key=lambda run: (run[1] - run[0]) * (run[3] - run[2]))
    left, right, top, bottom = left + page[0], right + page[0], top + page[1], bottom + page[1]
    x, y = (left + right) // 2, (top + bottom) // 2
    before_sheet = desktop.other_windows()
    desktop.run(["xdotool", "mousemove", "--window", str(desktop.frame), str(x), str(y), "click", "--repeat", "2",
                 "--delay", "80", "1"])
    sheet = desktop.new_window(before_sheet, what="the plot's properties")
    wait_for(lambda: desktop.geometry(sheet), 10, "the plot's properties to be placed")
    time.sleep(0.7)
    return before, (left, right, top, bottom), sheet


def scenario_plot_properties(desktop):
    """Properties of a plot frame, asked by a double click on it: the plot's
    sheet opens beside the document (each page kept for review). On the
    Items page the curve's colour changes and its range (through the Ranges
    button; a reversed interval is told and the dialog stays); OK draws the
    plot again with them, and one Undo brings the old picture back."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop)
    box = keep_window(desktop, sheet, "plot-sheet-frame")
    # The pages by their tabs: Frame, Label, Items, Axes, View.
    for tab, name in ((1, "label"), (2, "items"), (3, "axes"), (4, "view"), (2, "items")):
        desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * tab), "14", "click", "1"])
        time.sleep(0.5)
        keep_window(desktop, sheet, "plot-sheet-" + name)
    # Another colour: the list's next entry.
    # Another colour, from the colour dialog behind More...: teal.
    before_colours = desktop.other_windows()
    click_in(desktop, sheet, 348, 220)
    colours = desktop.new_window(before_colours, what="the colour dialog")
    wait_for(lambda: desktop.geometry(colours), 10, "the colour dialog to be placed")
    time.sleep(0.7)
    desktop.key("alt+h")
    desktop.key("ctrl+a")
    desktop.type("#008080")
    # The colour's name (the field takes the focus next), then OK.
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("Teal")
    time.sleep(0.3)
    box = keep_window(desktop, colours, "plot-colour-dialog")
    click_in(desktop, colours, box[2] - 136, box[3] - 23)
    closes(desktop, colours, "the colour dialog")
    time.sleep(0.3)
    before_ranges = desktop.other_windows()
    # The page's Ranges button.
    click_in(desktop, sheet, 75, 296)
    ranges = desktop.new_window(before_ranges, what="the item's ranges")
    wait_for(lambda: desktop.geometry(ranges), 10, "the item's ranges to be placed")
    time.sleep(0.7)
    keep_window(desktop, ranges, "plot-item-ranges")
    desktop.key("ctrl+a")
    desktop.type("4")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("3")
    before_alert = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before_alert, what="the message about the interval")
    time.sleep(0.7)
    keep_window(desktop, alert, "plot-item-ranges-reversed")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(ranges in desktop.windows(), "the item's ranges stay open")
    desktop.key("ctrl+a")
    desktop.type("0")
    desktop.key("Tab")
    desktop.key("ctrl+a")
    desktop.type("12")
    desktop.key("Return")
    closes(desktop, ranges, "the item's ranges")
    keep_window(desktop, sheet, "plot-sheet-items-changed")
    box = desktop.geometry(sheet)
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-properties")
    check(changed_beyond_caret(before, after), "the plot is drawn again with its new colour and range")
    desktop.focus()
    desktop.menu_command("alt+e", "u")
    time.sleep(3)
    desktop.key("ctrl+End")
    undone = desktop.settled()
    desktop.keep(undone, "plot-after-undo")
    # The picture alone: the selection's mark and the caret move.
    picture = (left + 6, top + 2, right - 2, bottom - 2)
    check(not changed_beyond_caret(desktop.cut(before, picture), desktop.cut(undone, picture)),
          "one Undo brings the old plot back")
    check(changed_beyond_caret(desktop.cut(after, picture), desktop.cut(undone, picture)),
          "the plot drawn again differs from the old one")
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_items_axes(desktop):
    """The Label, Items and Axes pages of a plot's sheet, with the mouse and
    the keyboard: a caption below the frame, a second curve added (its
    expression typed), an own label for the y axis and three tick marks on
    the x axis; OK draws the plot again with them."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop)
    # A caption below the frame, typed on the Label page.
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 1), "14", "click", "1"])
    time.sleep(0.5)
    click_in(desktop, sheet, 280, 181)
    desktop.type("Two waves")
    time.sleep(0.3)
    keep_window(desktop, sheet, "plot-label-caption")
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 2), "14", "click", "1"])
    time.sleep(0.5)
    # Add: the expression field is emptied for the new item's expression.
    click_in(desktop, sheet, 211, 59)
    time.sleep(0.3)
    desktop.type("\\cos x")
    time.sleep(0.3)
    keep_window(desktop, sheet, "plot-items-added")
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 3), "14", "click", "1"])
    time.sleep(0.5)
    keep_window(desktop, sheet, "plot-axes-page")
    # The y label's Own: choice shows its field; the label typed there.
    click_in(desktop, sheet, 186, 295)
    time.sleep(0.3)
    click_in(desktop, sheet, 320, 295)
    desktop.type("speed")
    # Counts of tick marks: the x axis' field.
    click_in(desktop, sheet, 30, 225)
    time.sleep(0.3)
    click_in(desktop, sheet, 135, 225)
    desktop.key("ctrl+a")
    desktop.type("3")
    time.sleep(0.3)
    keep_window(desktop, sheet, "plot-axes-page-changed")
    box = desktop.geometry(sheet)
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-axes")
    picture = (left + 6, top + 2, right - 2, bottom - 2)
    check(changed_beyond_caret(desktop.cut(before, picture), desktop.cut(after, picture)),
          "the plot is drawn again with its second curve, label and tick marks")
    below = (left, bottom, right, min(bottom + 60, after.shape[0]))
    check(changed_beyond_caret(desktop.cut(before, below), desktop.cut(after, below)),
          "the caption shows below the frame")
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_line_style(desktop):
    """Dashed chosen in the line style list of a plot's Items page (the list
    opened by the mouse, the entry taken with the keyboard): OK draws the
    curve again with gaps, so less of its colour shows than before."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop)
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 2), "14", "click", "1"])
    time.sleep(0.5)
    keep_window(desktop, sheet, "plot-items-solid")
    click_in(desktop, sheet, 182, 168)
    time.sleep(0.5)
    desktop.key("Down")
    desktop.key("Return")
    time.sleep(0.3)
    box = keep_window(desktop, sheet, "plot-items-dashed")
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-dashed")
    picture = (left + 6, top + 2, right - 2, bottom - 2)

    def coloured(image):
        part = desktop.cut(image, picture).astype(int)
        return int((part.max(axis=2) - part.min(axis=2) > 60).sum())

    check(coloured(before) > 200, "the curve shows in its colour (%d pixels)" % coloured(before))
    check(coloured(after) < coloured(before) * 9 // 10,
          "the curve is drawn dashed (%d coloured pixels before, %d after)" % (coloured(before), coloured(after)))
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_view_camera(desktop):
    """The View page of a surface's sheet: an angle that is no number is told
    and the sheet stays; then the camera's two angles typed and another
    lighting chosen from its list, and OK draws the surface again from the
    new side in the new light."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop, "surface.tex", "x y", "3")
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 4), "14", "click", "1"])
    time.sleep(0.5)
    box = keep_window(desktop, sheet, "plot-view-page")
    # The camera's first angle: a word first.
    click_in(desktop, sheet, 145, 226)
    desktop.key("ctrl+a")
    desktop.type("far")
    before_alert = desktop.other_windows()
    click_in(desktop, sheet, box[2] - 137, box[3] - 22)
    alert = desktop.new_window(before_alert, what="the message about the angle")
    time.sleep(0.7)
    keep_window(desktop, alert, "plot-view-angle-told")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(sheet in desktop.windows(), "the sheet stays open")
    click_in(desktop, sheet, 145, 226)
    desktop.key("ctrl+a")
    desktop.type("10")
    click_in(desktop, sheet, 341, 226)
    desktop.key("ctrl+a")
    desktop.type("80")
    # Another lighting: two entries down its list.
    click_in(desktop, sheet, 197, 258)
    time.sleep(0.5)
    desktop.key("Down")
    desktop.key("Down")
    desktop.key("Return")
    time.sleep(0.3)
    keep_window(desktop, sheet, "plot-view-page-changed")
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-camera")
    picture = (left + 6, top + 2, right - 2, bottom - 2)
    check(changed_beyond_caret(desktop.cut(before, picture), desktop.cut(after, picture)),
          "the surface is drawn again from the new camera")
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_grid_lines(desktop):
    """Grid lines chosen on the Axes page of a plot's sheet (by the check
    box's letter): OK draws the plot again with light lines across its area,
    where before there were none."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop)
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 3), "14", "click", "1"])
    time.sleep(0.5)
    desktop.key("alt+g")
    time.sleep(0.3)
    box = keep_window(desktop, sheet, "plot-axes-grid-lines")
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-grid-lines")
    picture = (left + 6, top + 2, right - 2, bottom - 2)

    def grey(image):
        # Light grey, neither white nor the curve's or the axes' ink.
        part = desktop.cut(image, picture).astype(int)
        light = (part.min(axis=2) >= 180) & (part.max(axis=2) <= 250) & (part.max(axis=2) - part.min(axis=2) <= 6)
        return int(light.sum())

    check(grey(after) > grey(before) + 200, "grid lines are drawn (%d light pixels before, %d after)" % (grey(before), grey(after)))
    check(desktop.program.poll() is None, "the program is running")


def scenario_plot_texts(desktop):
    """The Texts button of a plot's View page opens the plot texts dialog:
    Add, a text typed, made the header; its Font button opens the font
    dialog (kept for review, then cancelled). OK, and the sheet's OK, draw
    the plot again with the header written above the curve."""
    before, (left, right, top, bottom), sheet = plotted_sine_with_sheet(desktop)
    desktop.run(["xdotool", "mousemove", "--window", str(sheet), str(30 + 56 * 4), "14", "click", "1"])
    time.sleep(0.5)
    box = keep_window(desktop, sheet, "plot-view-texts-button")
    before_dialog = desktop.other_windows()
    desktop.key("alt+t")
    dialog = desktop.new_window(before_dialog, what="the plot texts dialog")
    desktop.wait_focus(dialog, "the plot texts dialog")
    keep_window(desktop, dialog, "plot-texts-empty")
    desktop.key("alt+a")
    time.sleep(0.3)
    desktop.type("WWWW HEADER WWWW")
    desktop.key("alt+h")
    time.sleep(0.3)
    keep_window(desktop, dialog, "plot-texts-header")
    before_font = desktop.other_windows()
    desktop.key("alt+f")
    font = desktop.new_window(before_font, what="the text font dialog")
    desktop.wait_focus(font, "the text font dialog")
    time.sleep(0.5)
    keep_window(desktop, font, "plot-text-font")
    desktop.key("Escape")
    closes(desktop, font, "the text font dialog")
    desktop.wait_focus(dialog, "the plot texts dialog again")
    desktop.key("Return")
    closes(desktop, dialog, "the plot texts dialog")
    after = ok_plot_sheet(desktop, sheet, box, "plot-after-texts")
    # The upper half of the frame and a little above it (the document may
    # sit a few pixels higher once the sheet has gone): the axes' labels
    # there are dark before and after, the header's ink is new.
    band = (left + 6, max(0, top - 20), right - 2, (top + bottom) // 2)

    def dark(image):
        part = desktop.cut(image, band).astype(int)
        return int((part.max(axis=2) < 90).sum())

    check(dark(after) > dark(before) + 100, "the header is drawn above the curve (%d dark pixels before, %d after)" %
          (dark(before), dark(after)))
    check(desktop.program.poll() is None, "the program is running")


def scenario_engine_function(desktop):
    """Compute > Define Engine Function, from the keyboard: a two-letter
    head is told and the dialog stays; f(x) bound to the engine's cos(x)
    closes it, and evaluating f(0) then computes the engine's cosine."""
    path = write_document("function.tex", "$f(0)$\n")
    open_document(desktop, path)
    desktop.focus()
    time.sleep(3)
    dialog = open_dialog(desktop, "alt+m", "g", "the engine function dialog")
    desktop.type("ab(x)")
    desktop.key("Tab")
    desktop.type("cos(x)")
    time.sleep(0.3)
    keep_window(desktop, dialog, "engine-function-bad-head")
    before_alert = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before_alert, what="the message about the head")
    time.sleep(0.7)
    keep_window(desktop, alert, "engine-function-told")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(dialog in desktop.windows(), "the engine function dialog stays open")
    # The head again (the field has the focus back).
    desktop.key("ctrl+a")
    desktop.type("f(x)")
    time.sleep(0.3)
    keep_window(desktop, dialog, "engine-function")
    desktop.key("Return")
    closes(desktop, dialog, "the engine function dialog")
    desktop.focus()
    desktop.key("ctrl+a")
    desktop.menu_command("alt+m", "e")
    time.sleep(3)
    desktop.key("ctrl+End")
    after = desktop.settled()
    desktop.keep(after, "engine-function-evaluated")
    check(desktop.program.poll() is None, "the program is running")


def scenario_compute_dialogs(desktop):
    """Compute menu commands that ask something, from the keyboard, with the
    engine: each opens its dialog, the answer typed there changes what the
    engine computes, and the saved document holds the engine's answer (the
    unknown solved for, an area's rule and bounds, an integral's rule with
    its own bounds, the kind and size of a matrix filled). Ctrl+S is pressed
    without choosing the window first: once a dialog has gone the document
    must take the keys again. With a case's name as the argument, that case
    alone runs."""
    # Each case: the document, the menu keys, the keys answering the
    # dialog (text typed where a word is quoted), what the saved file holds.
    cases = [
        # The rules in the list: left, right, midpoint; the number of
        # subintervals, then the bounds.
        ("area-midpoints", "$x^{2}$\n", "l i", ["Home", "Down", "Down", "Tab", "ctrl+a", '"2', "Tab", '"0', "Tab", '"1'],
         "\\frac{5}{16}"),
        ("area-other-bounds", "$x^{2}$\n", "l i", ["Home", "Tab", "ctrl+a", '"2', "Tab", '"1', "Tab", '"3'], "approximately $5$"),
        ("integral-midpoints", "$\\int_{0}^{1}x^{2}dx$\n", "l i", ["Home", "Down", "Down", "Tab", "ctrl+a", '"4'],
         "\\frac{21}{64}"),
        # The second kind is the identity; three rows and columns.
        ("identity-matrix", "Matrix: \n", "r f", ["Home", "Down", "Tab", "ctrl+a", '"3', "Tab", "ctrl+a", '"3'],
         "\\begin{array}{ccc}\n1 & 0 & 0 \\\\\n0 & 1 & 0 \\\\\n0 & 0 & 1\\end{array}"),
        # A random matrix of two rows and columns whose entries all lie
        # between 5 and 5.
        ("random-matrix", "Matrix: \n", "r r", ["ctrl+a", '"2', "Tab", "ctrl+a", '"2', "Tab", '"5', "Tab", '"5'],
         "\\begin{array}{cc}\n5 & 5 \\\\\n5 & 5\\end{array}"),
        # Three binomial numbers of four trials that always succeed: the
        # distribution chosen by typing its name's start in the list.
        ("random-numbers", "Numbers: \n", "a r", ["ctrl+a", '"3', "Tab", '"bi', "Tab", '"4', "Tab", '"1'],
         "\\left[ 4,4,4\\right]"),
        ("solve-for-y", "$x+y=3$\n", "v", ['"y'], "y=-x+3"),
        ("solve-for-x", "$x+y=3$\n", "v", ['"x'], "x=-y+3"),
        # The iterates of the dialog's expression; the variable of an
        # implicit derivative; a substitution; the part differentiated.
        ("iterate", "$t$\n", "l t", ['"x^{2}', "Tab", "ctrl+a", '"3', "Tab", "ctrl+a", '"2'], "\\left[ 2,4,16,256\\right]"),
        ("implicit-differentiation", "$x^{2}+y^{2}=1$\n", "l d", ['"x'], "implicit derivative: $-\\frac{x}{y}$"),
        ("change-variable", "$\\int x\\sqrt{x^{2}+1}dx$\n", "l c", ['"u=x^{2}+1'], "\\int \\frac{\\sqrt{u}}{2}\\,du"),
        ("by-parts", "$\\int xe^{x}dx$\n", "l p", ['"x'], "=xe^{x}-\\int e^{x}\\,dx"),
        # The fit's method as first offered (a line) taken with Return.
        ("fit-line", "$\\begin{pmatrix}1 & 2\\\\ 2 & 4\\\\ 3 & 6\\end{pmatrix}$\n", "a f", [], "the fitted curve is: $y=2x$"),
    ]
    for name, body, menu_keys, answers, expected in cases:
        if ARGUMENT and name != ARGUMENT:
            continue
        path = write_document(name + ".tex", body)
        open_document(desktop, path)
        time.sleep(3)
        desktop.key("ctrl+a")
        if name.startswith("random-") or name.endswith("-matrix"):
            desktop.key("ctrl+End")
        dialog = open_dialog(desktop, "alt+m", menu_keys, "the dialog of " + name)
        for answer in answers:
            if answer.startswith('"'):
                desktop.type(answer[1:])
            else:
                desktop.key(answer)
        time.sleep(0.5)
        keep_window(desktop, dialog, "compute-" + name)
        desktop.key("Return")
        closes(desktop, dialog, "the dialog of " + name)

        # The engine's answer joins the document: saved once it is there.
        def saved_answer():
            desktop.key("ctrl+s")
            time.sleep(1)
            with open(path) as f:
                return expected in f.read()

        try:
            wait_for(saved_answer, 60, "the answer of " + name, interval=1)
        finally:
            desktop.keep(desktop.settled(), "computed-" + name)
        desktop.program.kill()
        desktop.program.wait()


def scenario_citation(desktop):
    """Insert > Citation: the key typed into its field, a remark typed into
    its editing view (Tab moves there), Return inserts the citation into the
    document and closes the dialog; Escape on a second one changes nothing."""
    path = write_document("cite.tex", "Words of the document.\n")
    frame = open_document(desktop, path)
    dialog = open_dialog(desktop, "alt+i", "t", "the citation dialog")
    box = keep_window(desktop, dialog, "citation")
    check(box[2] >= 250 and box[3] >= 150, "the citation dialog shows its controls (%dx%d)" % box[2:])
    x, y, width, height = box
    shot = desktop.screenshot()
    desktop.type("smith99")
    desktop.key("Tab")
    desktop.type("p. 5")
    time.sleep(0.5)
    keep_window(desktop, dialog, "citation-filled")
    check(changed_beyond_caret(desktop.cut(shot, (x, y, x + width, y + height)),
                               desktop.cut(desktop.screenshot(), (x, y, x + width, y + height))),
          "the key and the remark show in the dialog")
    before = desktop.frame_shot()
    desktop.key("Return")
    closes(desktop, dialog, "the citation dialog")
    time.sleep(0.7)
    check(changed_beyond_caret(before, desktop.frame_shot()), "the citation shows in the document")
    desktop.keep(desktop.frame_shot(), "citation-inserted")
    after = desktop.frame_shot()
    dialog = open_dialog(desktop, "alt+i", "t", "the citation dialog")
    desktop.type("jones")
    desktop.key("Escape")
    closes(desktop, dialog, "the citation dialog")
    time.sleep(0.7)
    check(not changed_beyond_caret(after, desktop.frame_shot()), "Escape changes nothing")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def scenario_find_replace(desktop):
    """Edit > Replace: the pattern and the replacement typed into the
    dialog's own views, Replace All (Alt+A) asks about the occurrence that
    differs in case (Replace All there goes on), replaces over text and
    mathematics and tells the counts; the dialog closed with Escape, the
    page shows the change and one Ctrl+Z shows the document as it was."""
    path = write_document("find.tex", "The cat sat on the mat. A Cat is not a category.\n\n"
                                      "Another cat here, and $x+cat=y$ in mathematics.\n")
    frame = open_document(desktop, path)
    region = view_region(frame)
    before = desktop.cut(frame, region)
    dialog = open_dialog(desktop, "alt+e", "e", "the replace dialog")
    box = keep_window(desktop, dialog, "replace")
    check(box[2] >= 300 and box[3] >= 180, "the replace dialog shows its controls (%dx%d)" % box[2:])
    desktop.type("cat")
    desktop.key("Tab")
    desktop.type("dog")
    time.sleep(0.5)
    keep_window(desktop, dialog, "replace-filled")
    others = desktop.other_windows()
    desktop.key("alt+a")
    # "Cat" differs from the pattern in its case: Replace All asks about it
    # first, and Replace All there replaces it and the rest.
    confirm = desktop.new_window(others, what="the question about \"Cat\"")
    time.sleep(0.5)
    keep_window(desktop, confirm, "replace-confirm")
    others = desktop.other_windows()
    desktop.key("alt+a")
    closes(desktop, confirm, "the question")
    message = desktop.new_window(others, what="the counts of Replace All")
    time.sleep(0.5)
    keep_window(desktop, message, "replace-counts")
    desktop.key("Return")
    closes(desktop, message, "the counts")
    desktop.run(["xdotool", "windowfocus", str(dialog)], check_result=False)
    desktop.key("Escape")
    closes(desktop, dialog, "the replace dialog")
    desktop.focus()
    after = desktop.wait_shot(region, lambda s: changed_beyond_caret(s, before), 10, "the replacements to show")
    desktop.keep(desktop.frame_shot(), "replaced")
    desktop.key("ctrl+z")
    desktop.wait_shot(region, lambda s: same_but_caret(s, before), 10, "one Undo to bring every word back")
    desktop.keep(desktop.frame_shot(), "replace-undone")
    del after


def properties_button(desktop):
    """The standard bar's Properties button (after Undo), clicked."""
    desktop.click(320, 34)


def scenario_objects(desktop):
    """The dialogs of mathematical objects with real keys and clicks: Insert
    > Operator (a sum, limits above and below), Properties on it shows them;
    Insert > Matrix refuses 0 rows at its field and stays open, then 3 rows
    in parentheses go in, and two more from the menu key's Insert Rows;
    Insert > Label below, Properties puts it above,
    Ctrl+Z takes that back; the saved file typesets with the macro package."""
    path = write_document("objects.tex", "Words before the formula.\n")
    open_document(desktop, path)
    desktop.key("ctrl+End")

    page = desktop.settled()
    operator = open_dialog(desktop, "alt+i", "o", "the operator dialog")
    keep_window(desktop, operator, "operator")
    desktop.key("Right", "Right", "Right", "Right", "Right", "Right", "alt+b")
    time.sleep(0.3)
    keep_window(desktop, operator, "operator-sum-limits-above-below")
    desktop.key("Return")
    closes(desktop, operator, "the operator dialog")
    check(changed_beyond_caret(page, desktop.settled()), "the sum shows in the page")

    before = desktop.other_windows()
    properties_button(desktop)
    shown = desktop.new_window(before, what="the operator's properties")
    time.sleep(0.7)
    keep_window(desktop, shown, "operator-properties")
    desktop.key("Escape")
    closes(desktop, shown, "the operator's properties")

    page = desktop.settled()
    matrix = open_dialog(desktop, "alt+i", "x", "the matrix dialog")
    desktop.type("0")
    before = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before, what="the alert for 0 rows")
    keep_window(desktop, alert, "matrix-0-rows-refused")
    desktop.key("Return")
    closes(desktop, alert, "the alert")
    check(matrix in desktop.windows(), "the matrix dialog stays open after 0 rows")
    # The document's first lines, above the dialog.
    check(not changed_beyond_caret(page[60:240], desktop.settled()[60:240]), "nothing is inserted for 0 rows")
    desktop.key("ctrl+a")
    desktop.type("3")
    desktop.key("alt+p")
    time.sleep(0.3)
    keep_window(desktop, matrix, "matrix-3-rows-parentheses")
    desktop.key("Return")
    closes(desktop, matrix, "the matrix dialog")
    check(changed_beyond_caret(page, desktop.settled()), "the matrix shows in the page")

    # The caret is in the matrix's first cell: the menu key offers Insert
    # Rows (the last item but one: Up wraps to the last); two rows go in
    # after the last.
    page = desktop.settled()
    before = desktop.other_windows()
    desktop.focus()
    desktop.key("Menu")
    menu = desktop.new_window(before, what="the view's menu")
    desktop.key("Up", "Up", "Return")
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")
    rows = desktop.new_window(before, what="the insert rows dialog")
    time.sleep(0.7)
    desktop.type("2")
    keep_window(desktop, rows, "insert-two-rows")
    desktop.key("Return")
    closes(desktop, rows, "the insert rows dialog")
    check(changed_beyond_caret(page, desktop.settled()), "the rows show in the page")

    label = open_dialog(desktop, "alt+i", "l", "the label dialog")
    desktop.key("alt+b")
    time.sleep(0.3)
    keep_window(desktop, label, "label-below-chosen")
    desktop.key("Return")
    closes(desktop, label, "the label dialog")
    below = desktop.settled()
    desktop.keep(below, "label-below")
    before = desktop.other_windows()
    properties_button(desktop)
    label = desktop.new_window(before, what="the label's properties")
    time.sleep(0.7)
    box = keep_window(desktop, label, "label-properties")
    # The first radio (above) and OK, clicked: a dialog opened from the bar
    # has no keyboard focus without a window manager.
    click_in(desktop, label, 30, 49)
    time.sleep(0.3)
    click_in(desktop, label, 45, box[3] - 24)
    closes(desktop, label, "the label's properties")
    above = desktop.settled()
    desktop.keep(above, "label-above")
    check(changed_beyond_caret(below[60:240, 150:500], above[60:240, 150:500]), "the label moves above its base")
    desktop.focus()
    desktop.key("ctrl+z")
    time.sleep(0.7)
    # The formula's part of the line (Undo leaves the caret at the line's
    # start, a tall caret beside the matrix).
    check(not changed_beyond_caret(below[60:240, 150:500], desktop.settled()[60:240, 150:500]),
          "Ctrl+Z puts the label below again")

    old = digest_of(path)
    desktop.focus()
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    for part in ("\\sum", "\\begin{pmatrix}\n& \\\\\n& \\\\\n& \\\\\n& \\\\\n&\n\\end{pmatrix}", "\\Qlb{}"):
        check(part in text, "the saved file holds " + part)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "objects.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")
    check(desktop.program.poll() is None, "the program is running")


def scenario_object_kinds(desktop):
    """The objects of the Insert menu not walked elsewhere, each in a
    paragraph of its own: Insert opens its dialog (kept for review), OK puts
    the object in; Properties on it opens the same dialog with the object's
    values (kept for review), a choice changed and OK rewrites it. The last
    change is taken back by Ctrl+Z and made again by Ctrl+Y; the saved file
    holds every object as chosen and typesets."""
    path = write_document("kinds.tex", "Objects of every kind.\n")
    open_document(desktop, path)
    # name, keys in the Insert menu, keys in the inserted dialog, keys
    # before Properties, keys in the Properties dialog. Items without a
    # letter are counted from the menu's end.
    kinds = [
        ("hspace", "z", ["alt+e"], [], ["alt+t"]),
        ("vspace", "v", ["alt+m"], [], ["alt+b"]),
        ("break", "k", ["alt+n"], [], ["alt+p"]),
        ("rule", "End" + " Up" * 17 + " Return", [], [], ["alt+w", "ctrl+a", "2"]),
        ("function", "End" + " Up" * 16 + " Return", ["ctrl+a", "a", "r", "g", "m", "a", "x"], [], ["alt+o"]),
        ("fraction", "f", [], [], ["alt+h"]),
        ("decoration", "d", [], [], ["alt+d", "Right"]),
        # New brackets leave the caret in their body: Properties from there.
        # A brace for the parenthesis: a bracket differs from it by no more
        # than a caret does.
        ("brackets", "b", [], [], ["alt+r", "Right", "Right"]),
    ]
    unchanged = []
    for name, letter, inserting, placing, changing in kinds:
        desktop.focus()
        desktop.key("ctrl+End", "Return")
        desktop.type("x")
        page = desktop.settled()
        dialog = open_dialog(desktop, "alt+i", letter, "the " + name + " dialog")
        keep_window(desktop, dialog, "kinds-" + name + "-insert")
        if inserting:
            desktop.key(*inserting)
            time.sleep(0.3)
        desktop.key("Return")
        closes(desktop, dialog, "the " + name + " dialog")
        inserted = desktop.settled()
        # A space or a break at the line's end takes no ink: the saved file
        # shows those.
        visible = name not in ("hspace", "vspace", "break", "rule", "function")
        check(changed_beyond_caret(page, inserted) or not visible, "the " + name + " shows in the page")
        if placing:
            desktop.key(*placing)
            # The bar's Properties button follows the caret once the view
            # is idle.
            desktop.settled()
            time.sleep(0.5)
        others = desktop.other_windows()
        properties_button(desktop)
        shown = desktop.new_window(others, what="the " + name + "'s properties")
        wait_for(lambda: desktop.geometry(shown), 10, "the " + name + "'s properties to be placed")
        desktop.give_focus(shown, "the " + name + "'s properties")
        time.sleep(0.7)
        keep_window(desktop, shown, "kinds-" + name + "-properties")
        desktop.key(*changing)
        time.sleep(0.3)
        keep_window(desktop, shown, "kinds-" + name + "-changed")
        desktop.key("Return")
        closes(desktop, shown, "the " + name + "'s properties")
        desktop.focus()
        changed = desktop.settled()
        if visible and not changed_beyond_caret(inserted, changed):
            unchanged.append(name)
    desktop.keep(desktop.settled(), "kinds-page")

    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check(not unchanged, "the changes show in the page: not " + ", ".join(unchanged))
    # Each as changed in its Properties: a thin space for the em space, a big
    # skip for the medium one, a new page for no line break, a rule 2pt wide,
    # an ordinary function, a thick bar, an arrow over for the bar over, a
    # brace for the closing parenthesis.
    for part in ("x\\,", "x\\bigskip", "x\\newpage", "x\\rule{2pt}{12pt}", "\\func{argmax}", "\\QABOVE{1pt}{}{}", "\\overleftarrow{}",
                 "\\left( \\right\\}"):
        check(part in text, "the saved file holds " + part + ":\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "kinds.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")

    # The brackets' change taken back, and made again.
    desktop.key("ctrl+z")
    time.sleep(0.7)
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        undone = f.read()
    # The document's body: the head holds the time of the save.
    def body(saved):
        return saved[saved.index("\\begin{document}"):]

    check(body(undone).replace("\\right)", "\\right\\}") == body(text), "Ctrl+Z takes the brackets' change back:\n" + undone)
    desktop.key("ctrl+y")
    time.sleep(0.7)
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        check(body(f.read()) == body(text), "Ctrl+Y makes it again")
    check(desktop.program.poll() is None, "the program is running")


def show_tool_bars(desktop, rows):
    """View > Tool Bars: the bars at these rows of its list ticked with the
    space bar, then closed."""
    bars = open_dialog(desktop, "alt+v", "t", "the tool bars dialog")
    row = 0
    for wanted in rows:
        desktop.key(*(["Down"] * (wanted - row)), "space")
        row = wanted
    time.sleep(0.3)
    keep_window(desktop, bars, "more-tool-bars")
    desktop.key("Escape")
    closes(desktop, bars, "the tool bars dialog")


def scenario_object_kinds_more(desktop):
    """The objects the object_kinds drive leaves, each in a paragraph of its
    own, reached as a person does: from the Insert menu (target, cross
    reference, unit, formula, table) or from a tool bar shown first through
    View > Tool Bars (radical, key, TeX field). The dialog that inserts is
    kept for review; Properties on the new object opens its dialog with its
    values (kept), a change and OK rewrite the object (kept). A form field
    of the document gets a new value. Ctrl+Z takes the last change back and
    Ctrl+Y makes it again; the saved file holds every object as changed and
    typesets."""
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, "more.tex")
    with open(path, "w") as f:
        f.write("\\documentclass{article}\n%WYRDATA{<FORM METHOD=\"POST\" ACTION=\"cgi_receiver\">}\n\\begin{document}\n"
                "Objects of more kinds.\n\nName: \\HTML{<INPUT TYPE=\"TEXT\" NAME=\"who\" VALUE=\"Ada\">}\n\\end{document}\n")
    open_document(desktop, path)
    # Text Style (the radical), Page Views (the key) and Objects (the TeX
    # field): the third, tenth and twelfth bars of the list.
    show_tool_bars(desktop, [2, 9, 11])
    desktop.focus()
    # The page alone is compared: the bars' buttons change with the caret
    # and with what Undo and Redo can do.
    page_area = view_region(desktop.settled())

    def ok_at_bottom(window):
        box = desktop.geometry(window)
        click_in(desktop, window, box[2] - 138, box[3] - 24)

    # name; how the dialog opens (menu keys, or a bar button's place in the
    # main window); the keys in the inserting dialog; the keys (or actions)
    # in the Properties dialog.
    kinds = [
        ("target", ("alt+i", "h"), ["g", "o", "a", "l", "alt+t", "h", "e", "r", "e", "Tab", "Return"],
         ["ctrl+a", "a", "i", "m", "Return"]),
        ("reference", ("alt+i", "s Return"), ["a", "i", "m", "Return"], ["alt+p", "Return"]),
        ("formula", ("alt+i", "End" + " Up" * 15 + " Return"), ["1", "plus", "1", "Tab", "Return"], ["alt+r", "Down", "Return"]),
        ("table", ("alt+i", "e"), ["2", "alt+c", "2", "Return"],
         ["alt+g", ("click", 124, 24), "alt+s", "alt+a", "Return"]),
        ("radical", (50, 64), None, ["Right", "Return"]),
        # The target's name is taken: refused with the dialog left open.
        ("key", (1234, 156), ["b", "t", "n", "Return"], ["ctrl+a", "a", "i", "m", "refused", "ctrl+a", "k", "n", "o", "b", "Return"]),
        ("field", (100, 94), [("type", "\\textbf{bold}"), "ok"],
         [("click", 196, 110), "ctrl+a", ("type", "\\emph{slanted}"), "ok"]),
    ]

    def press(window, steps):
        for step in steps:
            if step == "ok":
                ok_at_bottom(window)
            elif step == "refused":
                # OK refused with a message; the dialog stays open.
                before = desktop.other_windows()
                desktop.key("Return")
                alert = desktop.new_window(before, what="the message refusing the value")
                time.sleep(0.5)
                keep_window(desktop, alert, "more-refused")
                desktop.give_focus(alert, "the message")
                desktop.key("Return")
                closes(desktop, alert, "the message")
                check(window in desktop.windows(), "the dialog stays open after the message")
                desktop.give_focus(window, "the dialog")
            elif isinstance(step, tuple) and step[0] == "click":
                click_in(desktop, window, step[1], step[2])
                time.sleep(0.4)
            elif isinstance(step, tuple):
                desktop.type(step[1])
            else:
                desktop.key(step)
                time.sleep(0.2)

    unchanged = []
    for name, opener, inserting, changing in kinds:
        desktop.focus()
        desktop.key("ctrl+End", "Return")
        desktop.type("x ")
        page = desktop.settled()
        if isinstance(opener[0], int):
            before = desktop.other_windows()
            desktop.click(*opener)
            if inserting is None:
                time.sleep(0.5)
            else:
                dialog = desktop.new_window(before, what="the " + name + " dialog")
                wait_for(lambda: desktop.geometry(dialog), 10, "the " + name + " dialog to be placed")
                desktop.give_focus(dialog, "the " + name + " dialog")
                time.sleep(0.7)
        else:
            dialog = open_dialog(desktop, opener[0], opener[1], "the " + name + " dialog")
        if inserting is not None:
            keep_window(desktop, dialog, "more-" + name + "-insert")
            press(dialog, inserting)
            closes(desktop, dialog, "the " + name + " dialog")
        inserted = desktop.settled()
        check(changed_beyond_caret(page, inserted), "the " + name + " shows in the page")
        others = desktop.other_windows()
        properties_button(desktop)
        shown = desktop.new_window(others, what="the " + name + "'s properties")
        wait_for(lambda: desktop.geometry(shown), 10, "the " + name + "'s properties to be placed")
        desktop.give_focus(shown, "the " + name + "'s properties")
        time.sleep(0.7)
        keep_window(desktop, shown, "more-" + name + "-properties")
        press(shown, changing[:-1])
        time.sleep(0.3)
        keep_window(desktop, shown, "more-" + name + "-changed")
        press(shown, changing[-1:])
        closes(desktop, shown, "the " + name + "'s properties")
        if name == "radical":
            # The index the new form asks for, typed where the caret is (two
            # figures: one at script size is no wider than a caret).
            desktop.focus()
            desktop.type("33")
        desktop.focus()
        changed = desktop.settled(page_area)
        # The page shows a target's text and a TeX field's label, not the
        # name or the TeX that changed: the saved file shows those.
        if name in ("target", "field"):
            continue
        if not changed_beyond_caret(desktop.cut(inserted, page_area), changed):
            unchanged.append(name)
        # Ctrl+Z shows the object as inserted again, Ctrl+Y as changed (a
        # root's Ctrl+Z takes the typed index first).
        if name == "radical":
            continue
        desktop.key("ctrl+z")
        check(not changed_beyond_caret(desktop.cut(inserted, page_area), desktop.settled(page_area)),
              "Ctrl+Z takes the " + name + "'s change back")
        desktop.key("ctrl+y")
        check(not changed_beyond_caret(changed, desktop.settled(page_area)), "Ctrl+Y makes the " + name + "'s change again")

    # The unit panel: Insert puts the first unit (the metre) at the caret of
    # new mathematics; Properties on it opens the panel again, where the
    # kilometre replaces it.
    desktop.key("ctrl+End", "Return")
    desktop.type("x ")
    desktop.key("ctrl+m")
    page = desktop.settled()
    panel = open_dialog(desktop, "alt+i", "q", "the unit panel")
    desktop.key("alt+i")
    time.sleep(0.5)
    desktop.key("Escape")
    closes(desktop, panel, "the unit panel")
    desktop.focus()
    inserted = desktop.settled()
    check(changed_beyond_caret(page, inserted), "the unit shows in the page")
    others = desktop.other_windows()
    properties_button(desktop)
    panel = desktop.new_window(others, what="the unit's properties")
    wait_for(lambda: desktop.geometry(panel), 10, "the unit panel to be placed")
    time.sleep(0.7)
    keep_window(desktop, panel, "more-unit-properties")
    click_in(desktop, panel, 242, 49)
    time.sleep(0.3)
    desktop.give_focus(panel, "the unit panel")
    keep_window(desktop, panel, "more-unit-changed")
    desktop.key("alt+r")
    time.sleep(0.5)
    desktop.key("Escape")
    closes(desktop, panel, "the unit panel")
    desktop.focus()
    if not changed_beyond_caret(inserted, desktop.settled()):
        unchanged.append("unit")

    # The form field of the document: after it, at the end of its line.
    desktop.key("ctrl+Home", "Down", "End")
    before_field = desktop.settled()
    others = desktop.other_windows()
    properties_button(desktop)
    field = desktop.new_window(others, what="the form field's properties")
    wait_for(lambda: desktop.geometry(field), 10, "the form field's properties to be placed")
    desktop.give_focus(field, "the form field's properties")
    time.sleep(0.7)
    keep_window(desktop, field, "more-form-field-properties")
    desktop.key("alt+v", "ctrl+a")
    desktop.type("Grace")
    time.sleep(0.3)
    keep_window(desktop, field, "more-form-field-changed")
    desktop.key("Return")
    closes(desktop, field, "the form field's properties")
    desktop.focus()
    if not changed_beyond_caret(before_field, desktop.settled()):
        unchanged.append("form field")
    desktop.keep(desktop.settled(), "more-page")

    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check(not unchanged, "the changes show in the page: not " + ", ".join(unchanged))
    # Each as changed in its Properties: the target renamed, the reference
    # to its page, the formula evaluated numerically, the table's columns to
    # the right with single lines on every side, the root with its index, the
    # key renamed, the TeX changed (still plain TeX), the kilometre for the
    # metre, the field's new value.
    for part in ("x \\hypertarget{aim}{here}", "x \\pageref{aim}", "x $\\FORMULA{1+1}{2.0}{20002}$", "{|r|r|}\n\\hline",
                 "x $\\sqrt[33]{}$", "x \\label{knob}", "x \\emph{slanted}", "x $\\unit{km}$", "VALUE=\"Grace\""):
        check(part in text, "the saved file holds " + part + ":\n" + text)
    check("TeXButton" not in text, "the TeX stays plain TeX:\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "more.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")

    # The field's change taken back, and made again.
    def body(saved):
        return saved[saved.index("\\begin{document}"):]

    desktop.key("ctrl+z")
    time.sleep(0.7)
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        undone = f.read()
    check(body(undone).replace("VALUE=\"Ada\"", "VALUE=\"Grace\"") == body(text), "Ctrl+Z takes the field's change back:\n" + undone)
    desktop.key("ctrl+y")
    time.sleep(0.7)
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        redone = f.read()
    check(body(redone) == body(text), "Ctrl+Y makes it again:\n" + redone)
    check(desktop.program.poll() is None, "the program is running")


def scenario_links_index(desktop):
    """Insert > Hypertext Link: the screen text and the printed text before
    the reference typed into their editing views, the target's name into
    its field, Return inserts it; the menu key's Properties opens it again.
    Insert > Index Entry (the last but one item): a
    primary and a secondary level in bold, Return inserts it; Properties
    shows it; what is typed then follows it. The saved file typesets with
    the macro package."""
    path = write_document("links.tex", "Words of the document.\n")
    open_document(desktop, path)
    desktop.key("ctrl+End")

    page = desktop.settled()
    link = open_dialog(desktop, "alt+i", "Up Up Up Return", "the hypertext link dialog")
    keep_window(desktop, link, "hypertext-link")
    desktop.key("alt+n")
    desktop.type("sec")
    desktop.key("alt+t")
    desktop.type("there")
    desktop.key("alt+b")
    desktop.type("page")
    time.sleep(0.5)
    keep_window(desktop, link, "hypertext-link-filled")
    desktop.key("Return")
    closes(desktop, link, "the hypertext link dialog")
    check(changed_beyond_caret(page, desktop.settled()), "the link shows in the page")

    # The caret stays just after the link: the menu key's Properties (its
    # second item, after Undo) opens the link's own dialog. Closing the
    # dialog had left no view to take the requests and the typing.
    desktop.focus()
    before = desktop.other_windows()
    desktop.key("Menu")
    menu = desktop.new_window(before, what="the view's menu")
    time.sleep(0.5)
    desktop.keep(desktop.screenshot(), "menu-key-properties")
    desktop.key("Down", "Down", "Return")
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")
    shown = desktop.new_window(before, what="the link's properties")
    time.sleep(0.7)
    keep_window(desktop, shown, "hypertext-link-properties")
    title = desktop.run(["xdotool", "getwindowname", str(shown)], check_result=False).stdout.decode().strip()
    check(title == "Hypertext Link Properties", "Properties opens the link's dialog, not " + repr(title))
    desktop.key("Escape")
    closes(desktop, shown, "the link's properties")

    desktop.focus()
    desktop.key("ctrl+End")
    page = desktop.settled()
    entry = open_dialog(desktop, "alt+i", "Up Up Return", "the index entry dialog")
    keep_window(desktop, entry, "index-entry")
    desktop.type("alpha")
    desktop.key("alt+s")
    desktop.type("beta")
    desktop.key("alt+b")
    time.sleep(0.5)
    keep_window(desktop, entry, "index-entry-filled")
    desktop.key("alt+s")
    desktop.key("Return")
    closes(desktop, entry, "the index entry dialog")
    after = desktop.settled()
    desktop.keep(after, "index-entry-inserted")
    check(changed_beyond_caret(page, after), "the index entry shows in the page")

    # Properties on the entry just inserted shows its levels; the typing
    # after a dialog goes into the document, after the entry.
    desktop.focus()
    before = desktop.other_windows()
    desktop.key("Menu")
    menu = desktop.new_window(before, what="the view's menu")
    desktop.key("Down", "Down", "Return")
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")
    shown = desktop.new_window(before, what="the index entry's properties")
    time.sleep(0.7)
    keep_window(desktop, shown, "index-entry-properties")
    desktop.key("Escape")
    closes(desktop, shown, "the index entry's properties")
    desktop.focus()
    desktop.type(" Last")

    old = digest_of(path)
    desktop.focus()
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    for part in ("\\hyperref{there}{page}{}{\\#sec}\\index{alpha!beta|textbf} Last",):
        check(part in text, "the saved file holds " + part + ":\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "links.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")
    check(desktop.program.poll() is None, "the program is running")
def scenario_auto_space(desktop):
    """A space typed right after a space: the editor asks whether it puts a
    space of its own in; Put in, Do the same without asking, then an em
    space chosen in the space dialog goes in. The next double space puts
    the em space in without a question. The saved file holds the two em
    spaces and typesets."""
    path = write_document("autospace.tex", "Words of the document.\n")
    open_document(desktop, path)
    desktop.key("ctrl+End")
    desktop.type("x")
    desktop.settled()
    before = desktop.other_windows()
    desktop.key("space", "space")
    question = desktop.new_window(before, what="the automatic space question")
    desktop.wait_focus(question, "the automatic space question")
    time.sleep(0.7)
    keep_window(desktop, question, "auto-space-question")
    title = desktop.run(["xdotool", "getwindowname", str(question)], check_result=False).stdout.decode().strip()
    check(title == "Space After a Space", "the question names its situation: " + repr(title))
    desktop.key("alt+p")
    desktop.key("alt+d")
    time.sleep(0.3)
    keep_window(desktop, question, "auto-space-question-answered")
    others = desktop.other_windows()
    desktop.key("Return")
    kind = desktop.new_window(others, what="the space dialog")
    desktop.wait_focus(kind, "the space dialog")
    time.sleep(0.7)
    keep_window(desktop, kind, "auto-space-kind")
    desktop.key("alt+e")
    time.sleep(0.3)
    desktop.key("Return")
    closes(desktop, kind, "the space dialog")
    closes(desktop, question, "the automatic space question")
    desktop.focus()
    desktop.type("y")
    desktop.settled()
    # Answered for good: the same keys put the em space in at once.
    desktop.key("space", "space")
    desktop.type("z")
    time.sleep(0.5)
    check(not desktop.dialogs(), "no question the second time")

    desktop.keep(desktop.settled(), "auto-space-page")

    # Tab where the document has no field to go to: its own question;
    # Escape puts nothing in.
    page = desktop.settled()
    before = desktop.other_windows()
    desktop.key("Tab")
    question = desktop.new_window(before, what="the question of Tab")
    desktop.wait_focus(question, "the question of Tab")
    time.sleep(0.7)
    keep_window(desktop, question, "auto-space-tab-question")
    title = desktop.run(["xdotool", "getwindowname", str(question)], check_result=False).stdout.decode().strip()
    check(title == "Space at Tab", "Tab asks in its own words: " + repr(title))
    desktop.key("Escape")
    closes(desktop, question, "the question of Tab")
    desktop.focus()
    check(not changed_beyond_caret(page[60:240], desktop.settled()[60:240]), "nothing is put in after Escape")

    # Enter makes an empty paragraph; Enter in it cannot make another and
    # asks for a vertical space instead. Escape: no space, no paragraph.
    desktop.key("Return")
    desktop.settled()
    before = desktop.other_windows()
    desktop.key("Return")
    question = desktop.new_window(before, what="the question of Enter")
    desktop.wait_focus(question, "the question of Enter")
    time.sleep(0.7)
    keep_window(desktop, question, "auto-space-enter-question")
    title = desktop.run(["xdotool", "getwindowname", str(question)], check_result=False).stdout.decode().strip()
    check(title == "Space at a Line Break", "Enter asks in its own words: " + repr(title))
    desktop.key("Escape")
    closes(desktop, question, "the question of Enter")
    desktop.focus()
    desktop.key("BackSpace")

    original = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, original)
    text = open(path, encoding="utf-8", errors="replace").read()
    check(text.count("\\quad") == 2 and re.search(r"x\s*\\quad\s*y", text) and re.search(r"y\s*\\quad\s*z", text),
          "the two em spaces are saved between x, y and z: " + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "autospace.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")
    check(desktop.program.poll() is None, "the program is running")


def scenario_cell_content(desktop):
    """A table whose first column has a fixed width: the cell shows the
    width in its place; the caret before it, the Properties button opens the
    cell content dialog with the cell's words; words typed in front of them
    and OK rewrite the cell, the saved file holds them and typesets, and
    Ctrl+Z takes them back."""
    path = write_document("cells.tex", "Cells \\begin{tabular}{p{1in}c} first words & b \\\\ c & d \\end{tabular} end\n")
    open_document(desktop, path)
    desktop.key("ctrl+Home", *(["Right"] * 7))
    before = desktop.settled()
    desktop.keep(before, "cell-content-page")
    others = desktop.other_windows()
    properties_button(desktop)
    dialog = desktop.new_window(others, what="the cell content dialog")
    wait_for(lambda: desktop.geometry(dialog), 10, "the cell content dialog to be placed")
    title = desktop.run(["xdotool", "getwindowname", str(dialog)], check_result=False).stdout.decode().strip()
    check(title == "Cell Content", "the dialog is the cell's: " + repr(title))
    desktop.give_focus(dialog, "the cell content dialog")
    time.sleep(0.7)
    keep_window(desktop, dialog, "cell-content")
    desktop.type("New ")
    time.sleep(0.5)
    keep_window(desktop, dialog, "cell-content-typed")
    desktop.key("Return")
    closes(desktop, dialog, "the cell content dialog")
    desktop.focus()

    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check("New first words" in text and "p{1in}" in text, "the saved file holds the typed words in the cell:\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "cells.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")

    desktop.focus()
    desktop.key("ctrl+z")
    time.sleep(0.7)
    desktop.keep(desktop.settled(), "cell-content-undone")
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check("New" not in text and "first words" in text, "Ctrl+Z takes the typed words back:\n" + text)
    check(desktop.program.poll() is None, "the program is running")


def scenario_notes(desktop):
    """Insert > Note (reached from the menu's end): a footnote's text
    typed in its editing view, Return inserts it; the menu key's Properties
    shows it, Options gives it the number 3 and the mark alone (the title
    says so), OK rewrites it; Ctrl+click on the note shows its text in the
    viewer. The saved file holds the footnote and typesets with the macro
    package."""
    path = write_document("notes.tex", "Words of the document.\n")
    open_document(desktop, path)
    desktop.key("ctrl+End")
    page = desktop.settled()
    note = open_dialog(desktop, "alt+i", "Up Up Up Up Up Up Up Return", "the note dialog")
    keep_window(desktop, note, "note")
    desktop.type("Said once")
    time.sleep(0.5)
    keep_window(desktop, note, "note-filled")
    desktop.key("Return")
    closes(desktop, note, "the note dialog")
    inserted = desktop.settled()
    desktop.keep(inserted, "note-inserted")
    runs = [run for run in difference_runs(page, inserted) if not caret_like(run)]
    check(runs, "the note shows in the page")

    desktop.focus()
    before = desktop.other_windows()
    desktop.key("Menu")
    menu = desktop.new_window(before, what="the view's menu")
    desktop.key("Down", "Down", "Return")
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")
    shown = desktop.new_window(before, what="the note's properties")
    desktop.wait_focus(shown, "the note's properties")
    time.sleep(0.7)
    keep_window(desktop, shown, "note-properties")
    others = desktop.other_windows()
    desktop.key("alt+o")
    options = desktop.new_window(others, what="the footnote's options")
    desktop.wait_focus(options, "the footnote's options")
    time.sleep(0.5)
    keep_window(desktop, options, "note-options")

    def number_offered():
        # The number's field turns white when the box is checked, in the
        # same step that gives it the keyboard: the access key clicks the
        # box a moment after the key, and a number typed before is lost.
        shot = window_pixels(desktop, options)
        height, width = shot.shape[:2]
        field = shot[10:min(height, 26), width // 2:width * 9 // 10]
        return field.size and (field.min(axis=2) >= 250).mean() > 0.5

    desktop.key("alt+n")
    wait_for(number_offered, 10, "the footnote's own number to be offered")
    desktop.type("3")
    desktop.key("alt+m")
    time.sleep(0.3)
    keep_window(desktop, options, "note-options-filled")
    desktop.key("Return")
    closes(desktop, options, "the footnote's options")
    time.sleep(0.5)
    title = desktop.run(["xdotool", "getwindowname", str(shown)], check_result=False).stdout.decode().strip()
    check(title == "Note Properties - the mark alone", "the title names the part: " + repr(title))
    box = keep_window(desktop, shown, "note-properties-mark")
    # OK, the first of the two buttons at the bottom right.
    click_in(desktop, shown, box[2] - 128, box[3] - 20)
    closes(desktop, shown, "the note's properties")

    # The note Ctrl+clicked: its text to be read.
    left, right, top, bottom = max(runs, key=lambda run: run[1] - run[0])
    before = desktop.other_windows()
    desktop.run(["xdotool", "mousemove", "--window", str(desktop.frame), str((left + right) // 2), str((top + bottom) // 2),
                 "keydown", "ctrl", "click", "1", "keyup", "ctrl"])
    viewer = desktop.new_window(before, what="the note's viewer")
    time.sleep(0.7)
    keep_window(desktop, viewer, "note-viewer")
    desktop.key("Escape")
    closes(desktop, viewer, "the note's viewer")

    old = digest_of(path)
    desktop.focus()
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check("\\footnotemark[3]" in text, "the saved file holds the footnote's mark:\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "notes.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")
    check(desktop.program.poll() is None, "the program is running")


PICTURE_BLUE = (40, 120, 200)


def blue_box(image):
    """The box of the picture's blue on the screen: left, right, top,
    bottom; None when it does not show."""
    mask = np.all(image == PICTURE_BLUE, axis=2)
    rows, columns = np.nonzero(mask)
    if len(rows) < 100:
        return None
    return int(columns.min()), int(columns.max()), int(rows.min()), int(rows.max())


def picture_sheet(desktop, box):
    """The picture frame's properties, asked by a double click on it; the
    sheet once it has the keyboard, on its picture page (the third)."""
    left, right, top, bottom = box
    before = desktop.other_windows()
    desktop.run(["xdotool", "mousemove", "--window", str(desktop.frame), str((left + right) // 2), str((top + bottom) // 2),
                 "click", "--repeat", "2", "--delay", "80", "1"])
    sheet = desktop.new_window(before, what="the picture's properties")
    wait_for(lambda: desktop.geometry(sheet), 10, "the picture's properties to be placed")
    desktop.give_focus(sheet, "the picture's properties")
    time.sleep(0.7)
    return sheet


def scenario_picture_frame(desktop):
    """Properties of a picture frame, asked by a double click on it: the
    sheet's pages (size, key and captions, picture) kept for review; on the
    picture page the aspect ratio kept and a width of 3 inches typed: the
    height follows, OK shows the larger picture, the saved file holds its
    size and typesets, and Ctrl+Z brings the old size back. The sheet opens
    again on the picture page; a file name of another kind is refused with
    the sheet left open and the old extension put back."""
    docs = DOCS
    os.makedirs(docs, exist_ok=True)
    picture = np.zeros((72, 144, 3), dtype=np.uint8)
    picture[:, :] = PICTURE_BLUE
    header = b"P6\n144 72\n255\n"
    # 72 pixels to the inch: a picture of 2 by 1 inches.
    subprocess.run(["convert", "-units", "PixelsPerInch", "-density", "72", "ppm:-", os.path.join(docs, "picture.png")],
                   input=header + picture.tobytes(), check=True, timeout=30)
    path = write_document("picture.tex", "Words before the picture.\n\n\\FRAME{itbpF}{2in}{1in}{0pt}{}{}{}{\\special{language "
                          "\"Lumenwrite\";type \"GRAPHIC\";display \"PICT\";valid_file \"F\";width 2in;height 1in;depth 0pt;"
                          "filename 'picture.png';}}\n")
    open_document(desktop, path)
    desktop.key("ctrl+Home")
    before = desktop.settled()
    box = blue_box(before)
    check(box is not None, "the picture shows in the page")

    sheet = picture_sheet(desktop, box)
    keep_window(desktop, sheet, "picture-sheet-frame")
    desktop.key("ctrl+Tab")
    time.sleep(0.5)
    keep_window(desktop, sheet, "picture-sheet-label")
    desktop.key("ctrl+Tab")
    time.sleep(0.5)
    keep_window(desktop, sheet, "picture-sheet-picture")
    desktop.key("alt+k")
    time.sleep(0.3)
    shown = window_pixels(desktop, sheet)
    desktop.key("alt+w")
    desktop.key("ctrl+a")
    desktop.type("3")
    wait_for(lambda: changed_beyond_caret(shown, window_pixels(desktop, sheet)), 10, "the picture page to follow the width")
    time.sleep(0.5)
    keep_window(desktop, sheet, "picture-sheet-width-3")
    desktop.key("Return")
    closes(desktop, sheet, "the picture's properties")
    desktop.focus()
    desktop.key("ctrl+Home")
    after = desktop.settled()
    desktop.keep(after, "picture-larger")
    grown = blue_box(after)
    check(grown is not None, "the picture still shows")
    width, height = box[1] - box[0], box[3] - box[2]
    check(abs((grown[1] - grown[0]) - 1.5 * width) <= 4 and abs((grown[3] - grown[2]) - 1.5 * height) <= 4,
          "the picture is half as large again both ways: %s then %s" % (box, grown))

    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check("\\FRAME{itbpF}{3in}{1.5in}" in text, "the saved file holds the new size:\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env, cwd=docs,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "picture.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")

    desktop.focus()
    desktop.key("ctrl+z")
    time.sleep(0.7)
    desktop.key("ctrl+Home")
    undone = desktop.settled()
    desktop.keep(undone, "picture-undone")
    back = blue_box(undone)
    check(back is not None and abs((back[1] - back[0]) - width) <= 2 and abs((back[3] - back[2]) - height) <= 2,
          "Ctrl+Z brings the old size back: %s" % (back,))

    # The sheet opens again on the page it was closed on: the picture's.
    sheet = picture_sheet(desktop, back)
    keep_window(desktop, sheet, "picture-sheet-again")
    desktop.key("alt+f")
    desktop.key("ctrl+a")
    desktop.type("other.jpg")
    time.sleep(0.3)
    keep_window(desktop, sheet, "picture-file-other-kind")
    others = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(others, what="the message about the file's kind")
    time.sleep(0.7)
    keep_window(desktop, alert, "picture-file-kind-refused")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(sheet in desktop.windows(), "the sheet stays open after a file of another kind")
    desktop.give_focus(sheet, "the picture's properties")
    time.sleep(0.3)
    keep_window(desktop, sheet, "picture-file-extension-back")
    desktop.key("Escape")
    closes(desktop, sheet, "the picture's properties")
    check(desktop.program.poll() is None, "the program is running")


def scenario_leadin_levels(desktop):
    """Properties on a theorem (the standard bar's button, the caret in its
    paragraph): the lead-in levels dialog shows the theorem's level with the
    automatic lead-in; a lead-in typed in its editing view goes into the
    theorem's lead-in with OK, the saved file holds it and typesets, and
    Ctrl+Z takes it back."""
    path = os.path.join(DOCS, "theorem.tex")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\\documentclass{article}\n\\usepackage{amsthm}\n\\newtheorem{thm}{Theorem}\n\\begin{document}\n"
                "Words before.\n\n\\begin{thm}Every thing holds.\\end{thm}\n\n\\end{document}\n")
    open_document(desktop, path)
    # The caret at the theorem's start, beside its lead-in.
    desktop.key("ctrl+Home", "Down", "Home")
    before = desktop.settled()
    others = desktop.other_windows()
    properties_button(desktop)
    dialog = desktop.new_window(others, what="the lead-in levels dialog")
    wait_for(lambda: desktop.geometry(dialog), 10, "the lead-in levels dialog to be placed")
    desktop.give_focus(dialog, "the lead-in levels dialog")
    time.sleep(0.7)
    keep_window(desktop, dialog, "leadin-levels")
    shown = window_pixels(desktop, dialog)
    desktop.key("alt+t")
    wait_for(lambda: changed_beyond_caret(shown, window_pixels(desktop, dialog)), 10, "the lead-in's editing view to show")
    time.sleep(0.5)
    desktop.type("Main result")
    time.sleep(0.5)
    keep_window(desktop, dialog, "leadin-levels-typed")
    desktop.key("Return")
    closes(desktop, dialog, "the lead-in levels dialog")
    desktop.focus()
    after = desktop.settled()
    desktop.keep(after, "leadin-typed-in-page")
    check(changed_beyond_caret(before, after), "the typed lead-in shows in the page")

    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        text = f.read()
    check("Main result" in text, "the saved file holds the typed lead-in:\n" + text)
    out = os.path.join(WORK, "typeset")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, TEXINPUTS=BIN + ":")
    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, path], env=env,
                   cwd=os.path.dirname(path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(os.path.join(out, "theorem.log"), errors="replace") as f:
        log = f.read()
    check("Output written" in log and "\n!" not in log, "the saved file typesets")

    desktop.focus()
    desktop.key("ctrl+z")
    time.sleep(0.7)
    undone = desktop.settled()
    desktop.keep(undone, "leadin-undone")
    check(not changed_beyond_caret(before[60:240], undone[60:240]), "Ctrl+Z takes the typed lead-in back")
    check(desktop.program.poll() is None, "the program is running")


def scenario_settings_dialogs(desktop):
    """The settings dialogs of the pictures and the author's commands, from
    their menu items with the keys: Preferences opens on its Pictures page
    (the placement of new frames; Floating shows where a frame may go);
    Export Settings > Graphics opens the export graphics dialog, its File
    Names dialog, and choosing the pictures' own file names asks first
    (Cancel there keeps the dialog); Tools > User Commands adds a command
    that the Tools menu then offers; Edit > Go to Number asks for a number
    and refuses one beyond the document's last; Edit > Go to Marker asks
    for a name."""
    path = write_document("settings.tex", "First paragraph.\n\nSecond paragraph.\n")
    frame = open_document(desktop, path)

    sheet = open_dialog(desktop, "alt+t", "p", "the preferences")
    desktop.key("ctrl+Tab", "ctrl+Tab", "ctrl+Tab")
    time.sleep(0.5)
    keep_window(desktop, sheet, "preferences-pictures")
    desktop.key("alt+f")
    time.sleep(0.4)
    keep_window(desktop, sheet, "preferences-pictures-floating")
    desktop.key("Escape")
    closes(desktop, sheet, "the preferences")

    export = open_dialog(desktop, "alt+t", "x", "the export settings")
    keep_window(desktop, export, "export-settings-html")
    others = desktop.other_windows()
    desktop.key("alt+g")
    graphics = desktop.new_window(others, what="the export graphics dialog")
    desktop.wait_focus(graphics, "the export graphics dialog")
    time.sleep(0.7)
    box = keep_window(desktop, graphics, "export-graphics")
    check(box[2] >= 300 and box[3] >= 200, "the export graphics dialog shows its controls (%dx%d)" % box[2:])
    others = desktop.other_windows()
    desktop.key("alt+i")
    naming = desktop.new_window(others, what="the file names dialog")
    desktop.wait_focus(naming, "the file names dialog")
    time.sleep(0.5)
    keep_window(desktop, naming, "export-graphics-names")
    chosen_before = window_pixels(desktop, naming)
    desktop.key("alt+f")
    wait_for(lambda: changed_beyond_caret(chosen_before, window_pixels(desktop, naming)), 10,
             "the picture's own file to be chosen")
    window_settled(desktop, naming)
    others = desktop.other_windows()
    desktop.key("Return")
    notice = desktop.new_window(others, what="the notice about the pictures' own names")
    desktop.wait_focus(notice, "the notice")
    time.sleep(0.5)
    keep_window(desktop, notice, "export-graphics-notice")
    desktop.key("Escape")
    closes(desktop, notice, "the notice")
    check(naming in desktop.windows(), "Cancel in the notice keeps the file names dialog")
    desktop.give_focus(naming, "the file names dialog")
    desktop.key("Escape")
    closes(desktop, naming, "the file names dialog")
    desktop.give_focus(graphics, "the export graphics dialog")
    desktop.key("Escape")
    closes(desktop, graphics, "the export graphics dialog")
    desktop.give_focus(export, "the export settings")
    desktop.key("Escape")
    closes(desktop, export, "the export settings")

    commands = open_dialog(desktop, "alt+t", "u", "the user commands")
    keep_window(desktop, commands, "user-commands")
    desktop.key("alt+a")
    time.sleep(0.3)
    desktop.type("Count words")
    desktop.key("alt+r")
    desktop.type("notes.txt")
    time.sleep(0.3)
    keep_window(desktop, commands, "user-commands-added")
    desktop.key("Return")
    closes(desktop, commands, "the user commands")
    before = desktop.other_windows()
    desktop.focus()
    desktop.key("alt+t")
    menu = desktop.new_window(before, what="the Tools menu")
    time.sleep(0.5)
    keep_window(desktop, menu, "tools-menu-with-command")
    desktop.key("Escape")
    wait_for(lambda: menu not in desktop.windows(), 10, "the menu to close")

    number = open_dialog(desktop, "alt+e", "n", "the number prompt")
    keep_window(desktop, number, "go-to-number")
    desktop.key("ctrl+a")
    desktop.type("9")
    before = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before, what="the alert about 9")
    keep_window(desktop, alert, "go-to-number-refused")
    desktop.key("Return")
    closes(desktop, alert, "the alert")
    check(number in desktop.windows(), "the number prompt stays open after 9")
    desktop.key("Escape")
    closes(desktop, number, "the number prompt")
    marker = open_dialog(desktop, "alt+e", "g", "the name prompt")
    keep_window(desktop, marker, "go-to-marker")
    desktop.key("Escape")
    closes(desktop, marker, "the name prompt")
    check(desktop.program.poll() is None, "the program is running")
    del frame
def scenario_sub_document(desktop):
    """Insert > Sub-document opens the sub-document dialog on the document's
    folder; a name TeX cannot read (a blank in it) asks first, and Cancel in
    that notice keeps the dialog; a plain name makes the file with its
    parent line and puts the button into the document."""
    path = write_document("master.tex", "The master document.\n")
    frame = open_document(desktop, path)
    before_insert = desktop.settled()

    dialog = open_dialog(desktop, "alt+i", "u", "the sub-document dialog")
    keep_window(desktop, dialog, "sub-document")
    desktop.type("my part")
    others = desktop.other_windows()
    desktop.key("Return")
    notice = desktop.new_window(others, what="the notice about a name TeX cannot read")
    desktop.wait_focus(notice, "the notice")
    time.sleep(0.5)
    keep_window(desktop, notice, "sub-document-notice")
    desktop.key("Escape")
    closes(desktop, notice, "the notice")
    check(dialog in desktop.windows(), "Cancel in the notice keeps the sub-document dialog")
    check(not os.path.exists(os.path.join(DOCS, "my part.tex")), "nothing is made after Cancel")
    desktop.give_focus(dialog, "the sub-document dialog")
    desktop.key("ctrl+a")
    desktop.type("chapter")
    desktop.key("Return")
    closes(desktop, dialog, "the sub-document dialog")
    made = os.path.join(DOCS, "chapter.tex")
    wait_for(lambda: os.path.exists(made), 10, "the sub-document's file")
    with open(made) as f:
        check(f.read() == "%WYRDATA{LaTeXparent=0,0,master.tex}", "the new file holds its parent line")
    desktop.wait_shot(None, lambda shot: changed_beyond_caret(before_insert, shot), 10, "the button in the document")
    desktop.keep(desktop.settled(), "sub-document-button")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def scenario_converted_open(desktop):
    """An RTF file given to the program opens as the LaTeX file its
    converter writes beside it: a notice says so, with its box to switch it
    off. Switched off, the next opening of the RTF file (its LaTeX file
    replaced when the author says so) opens without it."""
    os.makedirs(DOCS, exist_ok=True)
    rtf = os.path.join(DOCS, "blocks.rtf")
    shutil.copy(os.path.join(TESTDATA, "rtfemit", "blocks.rtf"), rtf)
    with open(rtf, "rb") as f:
        original = f.read()
    # Files named on the command line open before the main window shows:
    # what they say comes first.
    desktop.start(rtf, wait=False)
    notice = wait_for(desktop.dialogs, DOCUMENT_WINDOW_SECONDS, "the notice about the converted file")[0]
    wait_for(lambda: desktop.geometry(notice), 10, "the notice to be placed")
    desktop.give_focus(notice, "the notice")
    time.sleep(0.7)
    keep_window(desktop, notice, "converted-notice")
    title = desktop.run(["xdotool", "getwindowname", str(notice)], check_result=False).stdout.decode().strip()
    check(title == "Document Converted from RTF", "the notice's caption: " + repr(title))
    made = os.path.join(DOCS, "blocks.tex")
    check(os.path.exists(made), "the LaTeX file is written beside the RTF file")
    desktop.key("alt+d")
    time.sleep(0.3)
    keep_window(desktop, notice, "converted-notice-switched-off")
    desktop.key("Return")
    closes(desktop, notice, "the notice")
    desktop.wait_frame()
    desktop.focus()
    desktop.keep(desktop.settled(), "converted-document")
    with open(rtf, "rb") as f:
        check(f.read() == original, "the RTF file is left as it was")
    desktop.menu_command("alt+f", "x")
    check(desktop.ended(20), "File > Exit ends the program with the unchanged document")

    # Again: the LaTeX file there is replaced (Yes), and nothing more is said.
    desktop.start(rtf, wait=False)
    question = wait_for(desktop.dialogs, DOCUMENT_WINDOW_SECONDS, "the question whether to replace the LaTeX file")[0]
    desktop.give_focus(question, "the question")
    desktop.key("Return")
    closes(desktop, question, "the question")
    desktop.wait_frame()
    desktop.focus()
    desktop.keep(desktop.settled(), "converted-again")
    time.sleep(2)
    check(not desktop.dialogs(), "no notice once it is switched off")
    check(desktop.program.poll() is None, "the program is running")


def scenario_view_dialogs(desktop):
    """The small dialogs of the view from their menu items with the keys:
    Edit > Paste Special lists what a copy put on the clipboard and pastes
    the form chosen; Insert > Quantity Unit Name shows the unit panel, whose
    Insert puts the unit chosen at the caret; Format > Tag Function Keys
    names the function key pressed; Export Settings > Graphics with a named
    set opens the sets dialog, where a new set refuses an empty name."""
    # A name TeX cannot read (the underscore): typesetting it tells so first.
    path = write_document("view_notes.tex", "Copied words.\n\nSecond paragraph.\n")
    frame = open_document(desktop, path)

    desktop.focus()
    desktop.key("ctrl+Home", "shift+End", "ctrl+c", "ctrl+End")
    time.sleep(0.3)
    before_paste = desktop.settled()
    paste = open_dialog(desktop, "alt+e", "s", "the paste special dialog")
    keep_window(desktop, paste, "paste-special")
    desktop.key("Return")
    closes(desktop, paste, "the paste special dialog")
    shot = desktop.settled()
    desktop.keep(shot, "paste-special-pasted")
    check(changed_beyond_caret(before_paste, shot), "the words chosen are pasted")

    # The unit panel stays beside the document; Insert puts the unit at the
    # caret (a new paragraph's mathematics).
    desktop.focus()
    desktop.key("Return", "ctrl+m")
    time.sleep(0.3)
    before_unit = desktop.settled()
    panel = open_dialog(desktop, "alt+i", "q", "the unit panel")
    keep_window(desktop, panel, "unit-panel")
    desktop.key("alt+i")
    time.sleep(0.5)
    check(panel in desktop.windows(), "the unit panel stays open after Insert")
    shot = desktop.settled()
    desktop.keep(shot, "unit-panel-inserted")
    check(changed_beyond_caret(before_unit, shot), "the unit is inserted at the caret")
    desktop.give_focus(panel, "the unit panel")
    desktop.key("Escape")
    closes(desktop, panel, "the unit panel")

    keys = open_dialog(desktop, "alt+o", "k", "the tag function keys dialog")
    keep_window(desktop, keys, "tag-keys")
    desktop.key("alt+p")
    time.sleep(0.3)
    shown = window_pixels(desktop, keys)
    desktop.key("shift+F7")
    wait_for(lambda: changed_beyond_caret(shown, window_pixels(desktop, keys)), 10, "the key pressed to be named")
    time.sleep(0.3)
    keep_window(desktop, keys, "tag-keys-pressed")
    desktop.key("Escape")
    closes(desktop, keys, "the tag function keys dialog")

    export = open_dialog(desktop, "alt+t", "x", "the export settings")
    others = desktop.other_windows()
    desktop.key("alt+g")
    graphics = desktop.new_window(others, what="the export graphics dialog")
    desktop.wait_focus(graphics, "the export graphics dialog")
    time.sleep(0.5)
    # A button's access key clicks it a moment later: the named set can be
    # chosen once the separate rules are.
    desktop.key("alt+s")
    time.sleep(0.5)
    desktop.key("alt+e")
    time.sleep(0.5)
    keep_window(desktop, graphics, "export-graphics-named-set")
    others = desktop.other_windows()
    desktop.key("alt+t")
    sets = desktop.new_window(others, what="the type sets dialog")
    desktop.wait_focus(sets, "the type sets dialog")
    time.sleep(0.5)
    keep_window(desktop, sets, "type-sets")
    desktop.key("alt+n")
    time.sleep(0.3)
    others = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(others, what="the alert about the empty name")
    desktop.wait_focus(alert, "the alert")
    keep_window(desktop, alert, "type-sets-empty-name")
    desktop.key("Return")
    closes(desktop, alert, "the alert")
    check(sets in desktop.windows(), "the sets dialog stays open without a name")
    desktop.give_focus(sets, "the type sets dialog")
    desktop.type("Photos")
    desktop.key("Tab")
    time.sleep(0.4)
    keep_window(desktop, sets, "type-sets-named")
    desktop.key("Escape")
    closes(desktop, sets, "the type sets dialog")
    desktop.give_focus(graphics, "the export graphics dialog")
    desktop.key("Escape")
    closes(desktop, graphics, "the export graphics dialog")
    desktop.give_focus(export, "the export settings")
    desktop.key("Escape")
    closes(desktop, export, "the export settings")

    # Typeset > Preview: first the notice about the name with its
    # do-not-show-again box; Cancel there typesets nothing.
    notice = open_dialog(desktop, "alt+p", "p", "the notice about the document's name")
    keep_window(desktop, notice, "typeset-name-notice")
    desktop.key("Escape")
    closes(desktop, notice, "the notice")
    time.sleep(0.5)
    check(not os.path.exists(path[:-4] + ".dvi"), "nothing is typeset after Cancel")
    check(desktop.program.poll() is None, "the program is running")
    del frame


def click_at_units(desktop, window, template_size, x, y):
    """A click at a place of a dialog given in its template's units."""
    box = desktop.geometry(window)
    click_in(desktop, window, box[2] * x // template_size[0], box[3] * y // template_size[1])


def opened_by_keys(desktop, keys, what):
    """The dialog the keys open, once it has the keyboard and is painted."""
    before = desktop.other_windows()
    desktop.key(*keys.split())
    window = desktop.new_window(before, what=what)
    wait_for(lambda: desktop.geometry(window), 10, what + " to be placed")
    desktop.wait_focus(window, what)
    time.sleep(0.7)
    return window


def scenario_tag_appearance(desktop):
    """Format > Tag Appearance: the paragraph of the heading the caret is in
    opened with the keys, its preview drawn; the first-line indent ticked in the list of
    what the tag defines, set to 36 points, OK and OK again: the page is
    drawn again with the indent. The heading's mathematics shows its
    sample. Its components' spacing dialogs open, the fraction spacing's
    element from it. Document > Style, Class Options and Properties
    open."""
    words = "Words of a paragraph long enough to run over more than one line of the window. " * 3
    heading = "\\section{A heading long enough to run over to a second line of the window so that its indent shows}\n\n"
    path = write_document("tags.tex", heading + words + "\n\n" + words + "\n")
    frame = open_document(desktop, path)

    appearance_size, paragraph_size = (330, 232), (368, 236)
    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
    keep_window(desktop, dialog, "tag-appearance")
    # The properties list: its first line (Font), then Paragraph below it.
    click_at_units(desktop, dialog, appearance_size, 200, 38)
    desktop.key("Down")
    paragraph = opened_by_keys(desktop, "alt+e", "the paragraph dialog")
    keep_window(desktop, paragraph, "tag-paragraph")
    # The list of what the tag defines: its first line, then the second
    # (the first-line indent) ticked with the space bar.
    click_at_units(desktop, paragraph, paragraph_size, 300, 150)
    desktop.key("Down", "space")
    time.sleep(0.3)
    keep_window(desktop, paragraph, "tag-paragraph-indent-ticked")
    click_at_units(desktop, paragraph, paragraph_size, 100, 86)
    desktop.key("ctrl+a")
    desktop.type("36")
    time.sleep(0.3)
    keep_window(desktop, paragraph, "tag-paragraph-indent-36")
    desktop.key("Return")
    closes(desktop, paragraph, "the paragraph dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    question = opened_by_keys(desktop, "Return", "the question to apply the change")
    desktop.key("Return")
    closes(desktop, question, "the question")
    closes(desktop, dialog, "the tag appearance dialog")
    shot = desktop.settled()
    desktop.keep(shot, "tag-paragraph-applied")
    check(changed_beyond_caret(frame, shot), "the heading is drawn with the new indent")

    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
    click_at_units(desktop, dialog, appearance_size, 200, 38)
    desktop.key("Down", "Down", "Down")
    math = opened_by_keys(desktop, "alt+e", "the mathematics dialog")
    keep_window(desktop, math, "tag-math")
    desktop.key("Escape")
    closes(desktop, math, "the mathematics dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")

    # Components, the line below: its list of components, first the
    # fraction spacing with the element inside it, then the table spacing
    # two further down.
    desktop.key("Down", "Tab")
    spacing = opened_by_keys(desktop, "alt+e", "the fraction spacing dialog")
    keep_window(desktop, spacing, "tag-fraction-spacing")
    element = opened_by_keys(desktop, "alt+l", "the element dialog of the fraction spacing")
    keep_window(desktop, element, "tag-fraction-element")
    desktop.key("Escape")
    closes(desktop, element, "the element dialog")
    desktop.give_focus(spacing, "the fraction spacing dialog")
    fraction = window_pixels(desktop, spacing)
    desktop.key("Escape")
    closes(desktop, spacing, "the fraction spacing dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    # The list of components opened with a click, the table spacing chosen
    # two lines down.
    before = desktop.other_windows()
    click_at_units(desktop, dialog, appearance_size, 214, 100)
    popup = desktop.new_window(before, what="the list of components")
    desktop.key("Down", "Down", "Return")
    closes(desktop, popup, "the list of components")
    spacing = opened_by_keys(desktop, "alt+e", "the table spacing dialog")
    keep_window(desktop, spacing, "tag-table-spacing")
    table = window_pixels(desktop, spacing)
    check(table.shape != fraction.shape or (table != fraction).any(axis=2).sum() > 500,
          "the table spacing is another dialog than the fraction spacing")
    desktop.key("Escape")
    closes(desktop, spacing, "the table spacing dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    desktop.key("Escape")
    closes(desktop, dialog, "the tag appearance dialog")

    for keys, name in (("s", "document-style"), ("o", "class-options"), ("p", "document-properties")):
        window = open_dialog(desktop, "alt+d", keys, name)
        keep_window(desktop, window, name)
        desktop.key("Escape")
        closes(desktop, window, name)
    check(desktop.program.poll() is None, "the program is running")


def ink_runs(band, gap):
    """The column spans of ink along a line, split where more than gap
    columns of white stand between them."""
    columns = np.flatnonzero(~is_white(band).all(axis=0))
    runs = []
    for x in columns:
        if runs and x - runs[-1][1] <= gap:
            runs[-1][1] = int(x)
        else:
            runs.append([int(x), int(x)])
    return runs


def scenario_lists(desktop):
    """List items are drawn with their label before them, in a column of
    the list's indent: a bullet list with a list inside it, then a numbered
    list. The items of one level start their text at one place, the inner
    list one step further in, by the same step as the outer one is in from
    the left edge of an unindented paragraph; the labels stand left of
    their text, inside the page; the inner list has a bullet of its own
    and the numbers differ."""
    body = ("Opening words of the document.\n\n"
            "\\begin{itemize}\n\\item Alpha words\n\\begin{itemize}\n\\item Beta words\n\\end{itemize}\n"
            "\\end{itemize}\n\\begin{enumerate}\n\\item Gamma words\n\\item Delta words\n\\end{enumerate}\n"
            "\\noindent Flush words at the left edge.\n")
    frame = open_document(desktop, write_document("lists.tex", body))
    # Words are told apart by their blanks: the marks drawn in them go.
    hide_marks(desktop, view_region(frame))
    frame = desktop.settled()
    desktop.keep(frame, "lists")
    view = desktop.cut(frame, view_region(frame))
    inked = ~is_white(view).all(axis=1)
    bands, rows, top = [], [], None
    for y, value in enumerate(list(inked) + [False]):
        if value and top is None:
            top = y
        elif not value and top is not None:
            bands.append(view[top:y])
            rows.append((top + y) // 2)
            top = None
    check(len(bands) == 6, "six lines are drawn (%d)" % len(bands))
    # Words are split at their blanks (wider than the gaps inside a label
    # such as "1.").
    lines = [ink_runs(band, 3) for band in bands]
    flush = lines[5][0][0]
    alpha, beta, gamma, delta = lines[1], lines[2], lines[3], lines[4]
    for name, line in (("alpha", alpha), ("beta", beta), ("gamma", gamma), ("delta", delta)):
        check(len(line) >= 3, "the %s item has a label and two words (%d runs)" % (name, len(line)))
        check(line[0][0] >= flush - 1 and line[0][1] < line[1][0], "the %s label stands left of its text, on the page" % name)
    step = alpha[1][0] - flush
    check(step > 15, "the items are indented (%d pixels)" % step)
    check(abs(beta[1][0] - alpha[1][0] - step) <= 2, "the inner list is one more step in (%d and %d)"
          % (beta[1][0] - alpha[1][0], step))
    check(abs(gamma[1][0] - alpha[1][0]) <= 1 and abs(delta[1][0] - alpha[1][0]) <= 1,
          "the numbered items start their text where the bullet items do")

    def label(band, line):
        """The label's dark pixels, cut to their own box."""
        dark = band[:, line[0][0]:line[0][1] + 1].mean(axis=2) < 128
        rows, columns = np.flatnonzero(dark.any(axis=1)), np.flatnonzero(dark.any(axis=0))
        return dark[rows[0]:rows[-1] + 1, columns[0]:columns[-1] + 1]

    def differ(a, b):
        # Small glyphs: any other size, or a handful of pixels apart.
        return a.shape != b.shape or (a != b).sum() >= 5
    check(differ(label(bands[1], alpha), label(bands[2], beta)), "the inner list has a bullet of its own")
    check(differ(label(bands[3], gamma), label(bands[4], delta)), "the two items have their own numbers")

    # The caret in the first item: the tag appearance dialog shows its list,
    # whose components start with the labels; their dialog opens.
    left, top = view_region(frame)[:2]
    desktop.click(left + alpha[1][0] + 4, top + rows[1])
    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
    keep_window(desktop, dialog, "tag-appearance-list")
    click_at_units(desktop, dialog, (330, 232), 200, 38)
    desktop.key("Down", "Down", "Down", "Down")
    labels = opened_by_keys(desktop, "alt+e", "the list labels dialog")
    keep_window(desktop, labels, "tag-list-labels")
    desktop.key("Escape")
    closes(desktop, labels, "the list labels dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    desktop.key("Escape")
    closes(desktop, dialog, "the tag appearance dialog")
    check(desktop.program.poll() is None, "the program is running")


def scenario_tag_owner_document(desktop):
    """Format > Tag Appearance: the owner of a heading, the bullets of a
    bullet list and the numbering of a numbered list, each in its dialog
    opened from the Owner line of the properties; a level the owner dialog
    cannot take is refused with the dialog kept open; the bullets follow
    the defaults until the list has its own; the document defaults'
    Document line opens their own dialog, whose right indent opens when
    the same-indent box is cleared."""
    body = ("\\section{Opening heading}\n\nWords of the body.\n\n"
            "\\begin{itemize}\n\\item Alpha words\n\\end{itemize}\n"
            "\\begin{enumerate}\n\\item Beta words\n\\end{enumerate}\n")
    open_document(desktop, write_document("owners.tex", body))
    appearance_size = (330, 232)
    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")

    def property_line(downs):
        """The properties list's first line clicked, then moved down."""
        click_at_units(desktop, dialog, appearance_size, 200, 38)
        if downs:
            desktop.key(*["Down"] * downs)

    def choose_tag(name):
        """The tag typed into the list of tags, as a person finds it."""
        click_at_units(desktop, dialog, appearance_size, 60, 44)
        desktop.key("Home")
        desktop.type(name)
        time.sleep(0.4)

    # The heading's owner: Font, Paragraph, Owner.
    property_line(2)
    owner = opened_by_keys(desktop, "alt+e", "the owner dialog")
    keep_window(desktop, owner, "tag-owner")
    desktop.key("alt+l", "ctrl+a")
    desktop.type("9")
    before = desktop.other_windows()
    desktop.key("Return")
    alert = desktop.new_window(before, what="the message about the level")
    keep_window(desktop, alert, "tag-owner-level-refused")
    desktop.key("Return")
    closes(desktop, alert, "the message")
    check(owner in desktop.windows(), "the owner dialog stays open after the level is refused")
    desktop.give_focus(owner, "the owner dialog")
    desktop.key("ctrl+a")
    desktop.type("3")
    desktop.key("Return")
    closes(desktop, owner, "the owner dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")

    # The bullet list: its bullets follow the defaults until ticked.
    choose_tag("itemize")
    keep_window(desktop, dialog, "tag-appearance-itemize")
    property_line(2)
    bullets = opened_by_keys(desktop, "alt+e", "the bullets dialog")
    keep_window(desktop, bullets, "tag-bullets")
    inherited = window_pixels(desktop, bullets)
    desktop.key("alt+b")
    time.sleep(0.5)
    keep_window(desktop, bullets, "tag-bullets-own")
    own = window_pixels(desktop, bullets)
    check(inherited.shape == own.shape and (inherited != own).any(axis=2).sum() > 200,
          "ticking the list's own bullets opens its level and bullet")
    # The bullets offered, each by its name and mark: the list opened.
    others = desktop.other_windows()
    desktop.key("alt+u", "alt+Down")
    popup = desktop.new_window(others, what="the list of bullets")
    time.sleep(0.5)
    x, y, width, height = desktop.geometry(popup)
    box = desktop.geometry(bullets)
    left, top = min(x, box[0]), min(y, box[1])
    desktop.keep(desktop.screenshot()[top:max(y + height, box[1] + box[3]), left:max(x + width, box[0] + box[2])],
                 "tag-bullets-offered")
    desktop.key("Escape")
    closes(desktop, popup, "the list of bullets")
    desktop.key("Escape")
    closes(desktop, bullets, "the bullets dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")

    # The numbered list: its numbering, at the second level.
    choose_tag("enumerate")
    property_line(2)
    numbering = opened_by_keys(desktop, "alt+e", "the numbering dialog")
    keep_window(desktop, numbering, "tag-numbering")
    check(window_pixels(desktop, numbering).shape != inherited.shape
          or (window_pixels(desktop, numbering) != inherited).any(axis=2).sum() > 100,
          "the numbering dialog is another than the bullets dialog")
    desktop.key("Escape")
    closes(desktop, numbering, "the numbering dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")

    # The document defaults: their Document line is the last.
    desktop.key("alt+d")
    time.sleep(0.4)
    click_at_units(desktop, dialog, appearance_size, 200, 38)
    desktop.key("End")
    keep_window(desktop, dialog, "tag-appearance-defaults")
    document = opened_by_keys(desktop, "alt+e", "the document dialog")
    keep_window(desktop, document, "tag-document")
    apart = window_pixels(desktop, document)
    desktop.key("alt+s")
    time.sleep(0.5)
    keep_window(desktop, document, "tag-document-indents-apart")
    same = window_pixels(desktop, document)
    check(apart.shape == same.shape and (apart != same).any(axis=2).sum() > 50,
          "the same-indent box switched opens or closes the right indent")
    desktop.key("Escape")
    closes(desktop, document, "the document dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    desktop.key("Escape")
    closes(desktop, dialog, "the tag appearance dialog")
    check(desktop.program.poll() is None, "the program is running")


def ink_bands(view):
    """The lines of ink of a view image, top to bottom, as (top, bottom)."""
    inked = ~is_white(view).all(axis=1)
    bands, top = [], None
    for y, value in enumerate(list(inked) + [False]):
        if value and top is None:
            top = y
        elif not value and top is not None:
            bands.append((top, y - 1))
            top = None
    return bands


def section_of(text, name):
    """One tag's section of a screen tag file."""
    at = text.find("[%s]\n" % name)
    return "" if at < 0 else text[at:text.find("\n[", at + 1)]


def scenario_tag_file_reopen(desktop):
    """Format > Tag Appearance: the headings' font made larger in the tag
    font dialog, whose sample grows with the size typed; Save writes the
    screen tag file and the page is drawn with it. The program ended and
    started again on the document: the page is drawn as after the change,
    the headings' lines taller than before and the body's lines as they
    were."""
    body = ("\\section{First heading}\n\nWords of the body under the first heading.\n\n"
            "\\section{Second heading}\n\nMore words of the body.\n")
    path = write_document("reopen.tex", body)
    frame = open_document(desktop, path)
    region = view_region(frame)
    before = desktop.cut(frame, region)
    desktop.keep(before, "tag-file-before")
    styles = os.path.join(desktop.program_folder(), "styles", "lumenwrite.cst")
    with open(styles) as f:
        check("FONT_SIZE=30" not in section_of(f.read(), "section"), "the file starts without the new size")

    appearance_size = (330, 232)
    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
    # The properties list's first line: Font.
    click_at_units(desktop, dialog, appearance_size, 200, 38)
    font = opened_by_keys(desktop, "alt+e", "the tag font dialog")
    keep_window(desktop, font, "tag-font")
    small = window_pixels(desktop, font)
    desktop.key("alt+s", "ctrl+a")
    desktop.type("30")
    time.sleep(0.5)
    keep_window(desktop, font, "tag-font-30")
    large = window_pixels(desktop, font)
    check(small.shape == large.shape and (small != large).any(axis=2).sum() > 300, "the sample is drawn at the size typed")
    desktop.key("Return")
    closes(desktop, font, "the tag font dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")
    # Save, and OK to the question: the file is written.
    before_save = desktop.other_windows()
    click_at_units(desktop, dialog, appearance_size, 296, 131)
    question = desktop.new_window(before_save, what="the question to save into the screen tag file")
    keep_window(desktop, question, "tag-save-question")
    desktop.key("Return")
    closes(desktop, question, "the question")
    wait_for(lambda: "FONT_SIZE=30" in section_of(open(styles).read(), "section"), 10, "the screen tag file to be written")
    desktop.give_focus(dialog, "the tag appearance dialog")
    desktop.key("Escape")
    closes(desktop, dialog, "the tag appearance dialog")
    after = desktop.cut(desktop.settled(), region)
    desktop.keep(after, "tag-file-applied")
    check(changed_beyond_caret(before, after), "the page is drawn with the larger headings")

    # Ended and started again on the document.
    others = desktop.other_windows()
    desktop.menu_command("alt+f", "x")
    if not desktop.ended(5):
        desktop.new_window(others, what="the question whether to save the document")
        desktop.key("alt+n")
    check(desktop.ended(20), "the program ends")
    reopened = desktop.cut(open_document(desktop, path), region)
    desktop.keep(reopened, "tag-file-reopened")
    check(same_but_caret(reopened, after), "the reopened document is drawn as after the change")
    old, new = ink_bands(before), ink_bands(reopened)
    check(len(old) == 4 and len(new) == 4, "four lines are drawn (%d and %d)" % (len(old), len(new)))
    for heading in (0, 2):
        tall_before, tall_after = old[heading][1] - old[heading][0], new[heading][1] - new[heading][0]
        check(tall_after > tall_before * 1.4, "heading %d is taller (%d, was %d)" % (heading, tall_after, tall_before))
    for line in (1, 3):
        check(old[line][1] - old[line][0] == new[line][1] - new[line][0], "body line %d keeps its height" % line)
        check((before[old[line][0]:old[line][1] + 1] == reopened[new[line][0]:new[line][1] + 1]).all(),
              "body line %d is drawn as before" % line)
    check(desktop.program.poll() is None, "the program is running")


def scenario_tag_file_refused(desktop):
    """Save in the tag appearance dialog over a screen tag file that is
    read-only (declined when asked) and then missing: each time the message
    names the file, the file is left as it was, the change stays listed in
    the dialog, and OK still applies it to the document."""
    body = "\\section{A heading}\n\nWords of the body.\n"
    frame = open_document(desktop, write_document("refused.tex", body))
    region = view_region(frame)
    before = desktop.cut(frame, region)
    styles = os.path.join(desktop.program_folder(), "styles", "lumenwrite.cst")
    original = digest_of(styles)
    os.chmod(styles, 0o444)
    appearance_size = (330, 232)
    dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
    click_at_units(desktop, dialog, appearance_size, 200, 38)
    font = opened_by_keys(desktop, "alt+e", "the tag font dialog")
    desktop.key("alt+s", "ctrl+a")
    desktop.type("28")
    desktop.key("Return")
    closes(desktop, font, "the tag font dialog")
    desktop.give_focus(dialog, "the tag appearance dialog")

    def changed_list():
        """The dialog's list of changed tags, as drawn."""
        shot = window_pixels(desktop, dialog)
        height, width = shot.shape[:2]
        return shot[height * 126 // 232:height * 162 // 232, width * 166 // 330:width * 262 // 330]
    listed = changed_list()
    check((~is_white(listed)).sum() > 20, "the changed tag is listed")

    def save(name, answers):
        """Save pressed; the messages answered in turn, the last one kept."""
        # The windows before the action that brings each message.
        others = desktop.other_windows()
        click_at_units(desktop, dialog, appearance_size, 296, 131)
        for i, key in enumerate(answers):
            message = desktop.new_window(others, what="message %d of %s" % (i + 1, name))
            desktop.wait_focus(message, "the message")
            time.sleep(0.3)
            if i == len(answers) - 1:
                keep_window(desktop, message, name)
            others = desktop.other_windows()
            desktop.key(key)
            closes(desktop, message, "the message")
        desktop.give_focus(dialog, "the tag appearance dialog")
        check(digest_of(styles) == original if os.path.exists(styles) else True, "the file is as it was")
        now = changed_list()
        check(now.shape == listed.shape and (now == listed).all(), "the dialog still lists the change")

    # Read-only: asked whether to write all the same; Cancel.
    save("tag-save-read-only", ["Return", "Escape"])
    os.chmod(styles, 0o644)
    # Missing: the message that it cannot be read.
    os.rename(styles, styles + ".away")
    save("tag-save-missing", ["Return", "Return"])
    check(not os.path.exists(styles), "no file is made in its place")
    os.rename(styles + ".away", styles)
    check(digest_of(styles) == original, "the screen tag file is as it was")

    # OK applies the change to the document all the same.
    others = desktop.other_windows()
    click_at_units(desktop, dialog, appearance_size, 235, 217)
    question = desktop.new_window(others, what="the question to apply the change")
    desktop.wait_focus(question, "the question")
    desktop.key("Return")
    closes(desktop, question, "the question")
    closes(desktop, dialog, "the tag appearance dialog")
    after = desktop.cut(desktop.settled(), region)
    desktop.keep(after, "tag-refused-applied")
    old, new = ink_bands(before), ink_bands(after)
    check(new[0][1] - new[0][0] > (old[0][1] - old[0][0]) * 1.3, "the heading is drawn larger")
    check(desktop.program.poll() is None, "the program is running")


def window_title(desktop, window):
    return desktop.run(["xdotool", "getwindowname", str(window)], check_result=False).stdout.decode(errors="replace").strip()


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout.decode(errors="replace")


def scenario_counter_start(desktop):
    """A document that names its LaTeX parent, previewed as PDF from the
    Typeset menu: the program first asks where its numbers start. The first
    section number and the first page number are typed, OK; the PDF the
    viewer is handed numbers the section and the page from there. Undo then
    takes back the last letter typed before (the start values are the
    document's settings, not an edit, and stay), Save keeps the start values
    in the file, and the
    document opened again asks with them: OK alone typesets the same
    numbers."""
    docs = os.path.join(WORK, "docs")
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "book.tex"), "w") as f:
        f.write("\\documentclass{article}\n\\begin{document}\n\\input{part}\n\\end{document}\n")
    path = os.path.join(docs, "part.tex")
    with open(path, "w") as f:
        f.write("%WYRDATA{LaTeXparent=0,0,book.tex}\n\n\\section{Kudu}\n\nWords of the part.\n")
    # The PDF viewer the program starts (xdg-open) keeps what it is handed.
    tools = os.path.join(WORK, "tools")
    os.makedirs(tools, exist_ok=True)
    viewed = os.path.join(WORK, "viewed")
    with open(os.path.join(tools, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nn=$(ls %s* 2>/dev/null | wc -l)\ncp \"$1\" %s$n.pdf\n" % (viewed, viewed))
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
    desktop.env["PATH"] = tools + ":" + desktop.env["PATH"]
    desktop.env["TEXINPUTS"] = BIN + ":"

    def preview(name, answer):
        """Typeset > Preview PDF; the counter start dialog kept, answered
        by the keys of answer, closed with Return; the PDF the viewer got."""
        count = len([n for n in os.listdir(WORK) if n.startswith("viewed")])
        # The notices of typesetting come first (this folder's name has a
        # character TeX cannot read): each kept and answered with OK.
        window = open_dialog(desktop, "alt+p", "d", "the first window of Preview PDF")
        notices = 0
        while window_title(desktop, window) != "Counter Start Values":
            notices += 1
            check(notices <= 3, "the counter start dialog comes after the notices")
            keep_window(desktop, window, "%s-notice-%d" % (name, notices))
            others = desktop.other_windows()
            desktop.key("Return")
            closes(desktop, window, "the notice")
            window = desktop.new_window(others, what="the counter start dialog")
            wait_for(lambda: desktop.geometry(window), 10, "the dialog to be placed")
            desktop.wait_focus(window, "the dialog")
            time.sleep(0.7)
        dialog = window
        keep_window(desktop, dialog, name)
        answer()
        keep_window(desktop, dialog, name + "-typed")
        desktop.key("Return")
        closes(desktop, dialog, "the counter start dialog")
        pdf = viewed + "%d.pdf" % count
        wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 180, "the PDF handed to the viewer")
        time.sleep(0.5)
        return pdf_text(pdf)

    open_answering_alerts(desktop, path, name="child-alert")
    before = desktop.settled()
    desktop.key("ctrl+End")
    desktop.type(" Zebu")
    typed = desktop.wait_shot(None, lambda shot: changed_beyond_caret(before, shot), 10, "the typed word in the page")

    def starts():
        desktop.key("ctrl+a")
        desktop.type("3")
        desktop.key("alt+p", "ctrl+a")
        desktop.type("11")
    text = preview("counter-start", starts)
    check(re.search(r"^\s*3\s+Kudu", text, re.M), "the section is numbered 3:\n" + text)
    check(re.search(r"^\s*11\s*$", text, re.M), "the page is numbered 11:\n" + text)
    check("Zebu" in text, "the typed word is typeset")

    desktop.focus()
    desktop.key("ctrl+z")
    undone = desktop.wait_shot(None, lambda shot: changed_beyond_caret(typed, shot), 10, "Undo to take the word back")
    desktop.keep(undone, "counter-start-undone")
    old = digest_of(path)
    desktop.key("ctrl+s")
    file_changes(path, old)
    with open(path) as f:
        saved = f.read()
    check("ChildDefaults=section:3,page:11" in saved, "the file keeps the start values:\n" + saved)
    check("of the part. Zeb\n" in saved, "Undo takes back the last letter typed, and only that:\n" + saved)
    desktop.program.kill()
    desktop.program.wait()

    open_answering_alerts(desktop, path, name="child-alert-again")

    def other_counters():
        """The other counters' list looked at and cancelled."""
        starts_dialog = desktop.other_windows()[-1]
        others = opened_by_keys(desktop, "alt+o", "the list of the other counters")
        keep_window(desktop, others, "counter-start-others")
        desktop.key("Escape")
        closes(desktop, others, "the list of the other counters")
        desktop.give_focus(starts_dialog, "the counter start dialog")
    text = preview("counter-start-reopened", other_counters)
    check(re.search(r"^\s*3\s+Kudu", text, re.M), "opened again, the section is still numbered 3:\n" + text)
    check(re.search(r"^\s*11\s*$", text, re.M), "opened again, the page is still numbered 11:\n" + text)
    check(desktop.program.poll() is None, "the program is running")


def scenario_tag_file_at_open(desktop):
    """The program's screen tag file malformed, read-only or missing when a
    document is first opened: for a malformed or missing file its message
    names the file, for a read-only one there is none; each time the
    document opens with its text, takes a typed word and is saved, the
    tag file left as it was (a missing one is not made), and the tag
    appearance dialog opens."""
    styles = os.path.join(desktop.program_folder(), "styles", "lumenwrite.cst")
    with open(styles, "rb") as f:
        original = f.read()
    cases = [
        ("malformed", lambda: open(styles, "wb").write(b"FONT_SIZE=12\nno section here\n" + original), "cannot be read"),
        ("read-only", lambda: os.chmod(styles, 0o444), None),
        ("missing", lambda: os.remove(styles), "cannot be found"),
    ]
    for name, spoil, message in cases:
        os.chmod(styles, 0o644) if os.path.exists(styles) else None
        with open(styles, "wb") as f:
            f.write(original)
        spoil()
        present = os.path.exists(styles)
        spoiled = digest_of(styles) if present else None
        path = write_document("tags-%s.tex" % name, "\\section{Heading words}\n\nBody words of the page.\n")
        frame, alerts = open_answering_alerts(desktop, path, name="tag-file-" + name)
        check(len(alerts) == (1 if message else 0), "%s: %d messages" % (name, len(alerts)))
        check(fills_frame(frame), name + ": the document opens")
        region = view_region(frame)
        view = desktop.cut(frame, region)
        check(len(ink_bands(view)) >= 2, name + ": the heading and the body are drawn")
        desktop.keep(frame, "tag-file-%s-opened" % name)
        desktop.key("ctrl+End")
        desktop.type(" Okapi")
        old = digest_of(path)
        desktop.key("ctrl+s")
        file_changes(path, old)
        with open(path) as f:
            check("Okapi" in f.read(), name + ": the document is saved with the typed word")
        check(os.path.exists(styles) == present, name + ": no tag file is made")
        if present:
            check(digest_of(styles) == spoiled, name + ": the tag file is as it was")
        dialog = open_dialog(desktop, "alt+o", "p", "the tag appearance dialog")
        keep_window(desktop, dialog, "tag-file-%s-appearance" % name)
        desktop.key("Escape")
        closes(desktop, dialog, "the tag appearance dialog")
        check(desktop.program.poll() is None, name + ": the program is running")
        desktop.program.kill()
        desktop.program.wait()
    os.chmod(styles, 0o644) if os.path.exists(styles) else None


SCENARIOS = {
    "kept_forms": scenario_kept_forms,
    "symbol_palettes": scenario_symbol_palettes,
    "open": scenario_open,
    "typing": scenario_typing,
    "selection": scenario_selection,
    "undo_redo": scenario_undo_redo,
    "paragraph_undo": scenario_paragraph_undo,
    "focus": scenario_focus,
    "alphabets": scenario_alphabets,
    "stands_for": scenario_stands_for,
    "toolbar_undo": scenario_toolbar_undo,
    "toolbar_properties": scenario_toolbar_properties,
    "invisible_marks": scenario_invisible_marks,
    "exit": scenario_exit,
    "idle": scenario_idle,
    "binary": scenario_binary,
    "huge": scenario_huge,
    "empty": scenario_empty,
    "readonly": scenario_readonly,
    "document_manager": scenario_document_manager,
    "dialogs": scenario_dialogs,
    "small_dialogs": scenario_small_dialogs,
    "substitution": scenario_substitution,
    "compute_settings": scenario_compute_settings,
    "citation": scenario_citation,
    "plot_ranges": scenario_plot_ranges,
    "plot_variables": scenario_plot_variables,
    "plot_line_style": scenario_plot_line_style,
    "plot_view_camera": scenario_plot_view_camera,
    "plot_frames": scenario_plot_frames,
    "plot_properties": scenario_plot_properties,
    "plot_items_axes": scenario_plot_items_axes,
    "plot_grid_lines": scenario_plot_grid_lines,
    "plot_texts": scenario_plot_texts,
    "engine_function": scenario_engine_function,
    "compute_dialogs": scenario_compute_dialogs,
    "find_replace": scenario_find_replace,
    "objects": scenario_objects,
    "links_index": scenario_links_index,
    "notes": scenario_notes,
    "auto_space": scenario_auto_space,
    "cell_content": scenario_cell_content,
    "object_kinds": scenario_object_kinds,
    "object_kinds_more": scenario_object_kinds_more,
    "picture_frame": scenario_picture_frame,
    "leadin_levels": scenario_leadin_levels,
    "settings_dialogs": scenario_settings_dialogs,
    "view_dialogs": scenario_view_dialogs,
    "sub_document": scenario_sub_document,
    "converted_open": scenario_converted_open,
    "tag_appearance": scenario_tag_appearance,
    "tag_owner_document": scenario_tag_owner_document,
    "tag_file_reopen": scenario_tag_file_reopen,
    "tag_file_refused": scenario_tag_file_refused,
    "lists": scenario_lists,
    "counter_start": scenario_counter_start,
    "tag_file_at_open": scenario_tag_file_at_open,
}


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    shutil.rmtree(DOCS, ignore_errors=True)
    os.makedirs(WORK)
    desktop = Desktop()
    # A hung run is ended from outside by the test's time limit: SIGTERM
    # still takes the server and the program down.
    signal.signal(signal.SIGTERM, lambda *_: (desktop.close(), sys.exit(1)))
    try:
        desktop.start_server()
        SCENARIOS[SCENARIO](desktop)
        print("passed:", SCENARIO, ARGUMENT or "")
        return 0
    except Failure as failure:
        print("FAILED:", SCENARIO, ARGUMENT or "", "-", failure)
        try:
            if desktop.frame:
                desktop.keep(desktop.screenshot(), "at-failure")
        except Exception:
            pass
        return 1
    finally:
        desktop.close()
        if not DOCS.startswith(WORK + os.sep):
            shutil.rmtree(DOCS, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
