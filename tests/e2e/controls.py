#!/usr/bin/python3
"""What a user's assistive technology reads of the program: its shown windows and the controls in them,
with their boxes on the screen, over AT-SPI (the program runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on
the session bus). The end-to-end scripts aim real pointer and key events at these boxes; nothing here
acts on the program.

  controls.py serve   reads commands on standard input, one a line, and answers each with lines and
                      then a line holding ".":
                        app PID           follow the program of that process id
                        targets           "window ROLE X Y W H NAME" for each shown window (its pop-ups
                                          among them, which the application does not list), each
                                          followed by "control KIND X Y W H NAME" for the controls it
                                          shows
                      A walk that takes long (every call to the program costs a round trip, slow on a
                      busy machine) says "~" on a line of its own every few seconds while it goes on.
  controls.py watch PIDFILE STALLFILE SECONDS
                      pings the program whose process id PIDFILE holds (none while it holds 0), one
                      ping a second; when an answer takes SECONDS or more, writes "PID SECONDS RAN"
                      to STALLFILE (RAN: the seconds of processor time its main thread used meanwhile)
                      and ends; unless the main thread was found waiting in its event loop at every
                      look meanwhile (the call was slow on the bus, not in the window)
A ping asks the program for a property of its accessible root: its main thread answers, so an answer
late is a window that does not answer.
"""
import os
import re
import subprocess
import sys
import threading
import time
import traceback

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# A call the program does not answer within this many milliseconds ends a walk; the watch tells
# whether the program stalled.
CALL_TIMEOUT_MS = 4000
# How often a walk that goes on says so.
PROGRESS_SECONDS = 5

CONTROL_KINDS = {
    Atspi.Role.PUSH_BUTTON: "button",
    Atspi.Role.PUSH_BUTTON_MENU: "button",
    Atspi.Role.TOGGLE_BUTTON: "toggle",
    Atspi.Role.CHECK_BOX: "check",
    Atspi.Role.RADIO_BUTTON: "radio",
    Atspi.Role.COMBO_BOX: "combo",
    Atspi.Role.TEXT: "field",
    Atspi.Role.ENTRY: "field",
    Atspi.Role.PASSWORD_TEXT: "field",
    Atspi.Role.SPIN_BUTTON: "field",
    Atspi.Role.MENU_ITEM: "menuitem",
    Atspi.Role.CHECK_MENU_ITEM: "menuitem",
    Atspi.Role.RADIO_MENU_ITEM: "menuitem",
    Atspi.Role.MENU: "menuitem",
    Atspi.Role.PAGE_TAB: "tab",
    Atspi.Role.LINK: "link",
    Atspi.Role.SLIDER: "slider",
    Atspi.Role.SCROLL_BAR: "scroll",
    Atspi.Role.LIST_ITEM: "row",
    Atspi.Role.TABLE_CELL: "row",
    Atspi.Role.TREE_ITEM: "row",
    Atspi.Role.ICON: "button",
    Atspi.Role.IMAGE: "image",
}
# Views whose items may be thousands: read where they are shown, point by point, never child by child.
ITEM_VIEWS = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.LIST, Atspi.Role.LIST_BOX}
# What a window of its own may be, among the things that say they are shown.
WINDOW_ROLES = {Atspi.Role.POPUP_MENU, Atspi.Role.MENU, Atspi.Role.WINDOW, Atspi.Role.DIALOG, Atspi.Role.FILLER,
                Atspi.Role.FRAME, Atspi.Role.PANEL, Atspi.Role.ALERT}


class Progress:
    """Says "~" when a walk, still answered call after call, has said nothing for a while: the script
    waits for an answer as long as the walk goes on, and tells a helper that stopped from one that is
    slow only because every round trip to the program is."""

    said = time.monotonic()

    @classmethod
    def step(cls):
        now = time.monotonic()
        if now - cls.said >= PROGRESS_SECONDS:
            print("~", flush=True)
            cls.said = now

    @classmethod
    def begin(cls):
        cls.said = time.monotonic()


def words(text, most=120):
    """A name on one line; a long one (a row naming all its links) cut, as the scripts need its start."""
    return " ".join((text or "").split())[:most]


def shown(accessible, states=None):
    Progress.step()
    if states is None:
        states = accessible.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def box(accessible):
    extents = accessible.get_extents(Atspi.CoordType.SCREEN)
    return extents.x, extents.y, extents.width, extents.height


class Program:
    def __init__(self):
        self.pid = 0
        self.app = None
        # Things the program said were shown, with when: its pop-ups among them. One that is not a
        # window of its own a moment after it said so never becomes one.
        self.shown = {}
        # Whether each of them is a window of its own, once known.
        self.windowness = {}

    def follow(self, pid):
        self.pid = pid
        self.app = None
        self.shown = {}
        self.windowness = {}

    def application(self):
        if self.app is not None:
            return self.app
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    self.app = app
                    return app
            except GLib.Error:
                continue
        return None


def item_rows(view, out):
    """The items a view shows: the one under each point down its middle, an item's height apart."""
    x, y, w, h = box(view)
    at = y + 2
    while at < y + h:
        Progress.step()
        item = view.get_accessible_at_point(x + w // 2, at, Atspi.CoordType.SCREEN)
        step = 12
        if item is not None:
            ix, iy, iw, ih = box(item)
            if ih > 0 and iy + ih > at:
                top, bottom = max(iy, y), min(iy + ih, y + h)
                left, right = max(ix, x), min(ix + iw, x + w)
                # A row partly shown is a box to aim into, its parts laid out beyond it.
                if (left, top, right, bottom) == (ix, iy, ix + iw, iy + ih):
                    out.append(("row", ix, iy, iw, ih, item.get_name()))
                elif bottom - top >= 8 and right - left >= 8:
                    out.append(("row-part", left, top, right - left, bottom - top, item.get_name()))
                step = iy + ih - at + 1
        at += step


def controls(accessible, out, depth=0):
    if depth > 40:
        return
    states = accessible.get_state_set()
    if not shown(accessible, states):
        return
    role = accessible.get_role()
    if role in ITEM_VIEWS:
        item_rows(accessible, out)
        return
    kind = CONTROL_KINDS.get(role)
    if kind is not None:
        x, y, w, h = box(accessible)
        if w > 0 and h > 0:
            enabled = states.contains(Atspi.StateType.ENABLED)
            out.append((kind if enabled else "disabled-" + kind, x, y, w, h, accessible.get_name()))
        # A submenu's items are its own window's.
        return
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            controls(child, out, depth + 1)


def describe(window, lines):
    x, y, w, h = box(window)
    lines.append("window %s %d %d %d %d %s" % (window.get_role_name().replace(" ", "-"), x, y, w, h,
                                               words(window.get_name())))
    out = []
    for i in range(window.get_child_count()):
        child = window.get_child_at_index(i)
        if child is not None:
            controls(child, out)
    lines += ["control %s %d %d %d %d %s" % (k, x, y, w, h, words(n)) for k, x, y, w, h, n in out]


def targets(program):
    app = program.application()
    if app is None:
        return ["error: no such program"]
    # What the program said until now.
    while GLib.MainContext.default().iteration(False):
        Progress.step()
    app.clear_cache()
    windows = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and shown(window):
            windows.append(window)
    # A pop-up is not among the application's windows, nor among its parent's children: the parent
    # knows no index for it. Nor do a few parts of windows (a field for renaming in a list, the bars
    # of a scrolled view): a pop-up is also a window on the display, of its box.
    still = {}
    now = time.monotonic()
    displayed = None
    for thing, since in program.shown.items():
        try:
            thing.clear_cache()
            if not shown(thing):
                continue
            verdict = program.windowness.get(thing)
            if verdict is None and thing.get_index_in_parent() >= 0:
                verdict = False
            if verdict is None and thing.get_role() == Atspi.Role.POPUP_MENU:
                verdict = True
            if verdict is None:
                if displayed is None:
                    displayed = display_boxes()
                if box(thing) in displayed:
                    verdict = True
                elif now - since > 1:
                    verdict = False
            if verdict is not None:
                program.windowness[thing] = verdict
            if verdict and thing not in windows:
                windows.append(thing)
            if verdict or now - since < 3:
                still[thing] = since
        except GLib.Error:
            continue
    program.shown = still
    program.windowness = {thing: verdict for thing, verdict in program.windowness.items() if thing in still}
    lines = []
    for window in windows:
        describe(window, lines)
    return lines


def display_boxes():
    """The boxes of the windows on the X display."""
    boxes = set()
    try:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.SubprocessError):
        return boxes
    for line in tree.splitlines():
        match = re.search(r" (\d+)x(\d+)[-+]+\d+[-+]+\d+ +([-+]+\d+)([-+]+\d+)$", line)
        if match:
            w, h = int(match.group(1)), int(match.group(2))
            x, y = (int(v.replace("+", "")) for v in (match.group(3), match.group(4)))
            boxes.add((x, y, w, h))
    return boxes


BUS = []


def a11y_bus():
    """The accessibility bus, whose address the session bus tells (and starts it when it is not up)."""
    if not BUS:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                     GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 30000, None).unpack()[0]
        BUS.append(Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None))
    return BUS[0]


def bus_name_of(pid):
    """The program's connection to the accessibility bus, by its process id; None while it has none."""
    bus = a11y_bus()
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None, GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, 30000, None).unpack()[0]
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                                  GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 30000, None).unpack()[0]
        except GLib.Error:
            continue
        if owner == pid:
            return name
    return None


def ping(name, timeout_ms):
    """A round trip through the program's main thread, which answers every accessibility call."""
    a11y_bus().call_sync(name, "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "ChildCount")), None,
                         Gio.DBusCallFlags.NO_AUTO_START, timeout_ms, None)


def serve():
    Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    program = Program()
    loop = GLib.MainLoop()

    def said_shown(event):
        try:
            if event.detail1 and event.source.get_role() in WINDOW_ROLES:
                program.shown.setdefault(event.source, time.monotonic())
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(said_shown)
    listener.register("object:state-changed:showing")

    def command(_channel, _condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        asked = line.split()
        answer = []
        try:
            if asked[:1] == ["app"] and len(asked) == 2:
                program.follow(int(asked[1]))
            elif asked == ["targets"]:
                Progress.begin()
                answer = targets(program)
            else:
                answer = ["error: unknown command"]
        except GLib.Error as error:
            program.app = None
            answer = ["error: " + words(error.message)]
        except Exception as error:  # noqa: BLE001 - told, and the helper goes on answering
            traceback.print_exc()
            program.app = None
            answer = ["error: " + words(repr(error))]
        print("\n".join(answer + ["."]), flush=True)
        return True

    # The bus is up before the program starts, so that it joins it at once.
    a11y_bus()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
    print("ready", flush=True)
    loop.run()


def main_thread_seconds(pid):
    """The processor time the process's main thread has used."""
    try:
        with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


class MainThreadWaits:
    """Where the main thread is, looked at every 50 ms while a ping is on its way."""

    def __init__(self, pid):
        self.path = "/proc/%d/task/%d/" % (pid, pid)
        self.seen = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.look, daemon=True)
        self.thread.start()

    def look(self):
        while not self.done.wait(0.05):
            try:
                with open(self.path + "stat") as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
                with open(self.path + "wchan") as f:
                    wchan = f.read().strip()
            except (OSError, IndexError):
                continue
            self.seen.append((state, wchan))

    def stop(self):
        self.done.set()
        self.thread.join()

    def always_in_event_loop(self):
        """Every look found the thread asleep in poll: its event loop waiting, with nothing to do."""
        return bool(self.seen) and all(state == "S" and "poll" in wchan for state, wchan in self.seen)


def watch(pid_file, stall_file, seconds):
    """Pings until an answer is late; a program that is gone, or not yet on the bus, is no stall."""
    pid, name = 0, None
    while True:
        try:
            with open(pid_file) as f:
                now = int(f.read().strip() or 0)
        except (OSError, ValueError):
            now = 0
        if now != pid:
            pid, name = now, None
        if pid and name is None:
            try:
                name = bus_name_of(pid)
            except GLib.Error:
                name = None
        if name is not None:
            started = time.monotonic()
            ran = main_thread_seconds(pid)
            waits = MainThreadWaits(pid)
            try:
                ping(name, int(seconds * 1000))
            except GLib.Error:
                # Gone from the bus (ended, restarted), or late: found again by its next process id.
                name = None
            took = time.monotonic() - started
            waits.stop()
            if took >= seconds and waits.always_in_event_loop():
                # The window waited for its next event all along: the call was slow on its way (the bus, or
                # the program's bus thread, on a loaded machine), and the window answered its input.
                print("a ping took %.1f s with the main thread waiting in its event loop throughout" % took,
                      file=sys.stderr, flush=True)
            elif took >= seconds and os.path.exists("/proc/%d" % pid):
                # How much of the wait the main thread ran, to tell work from a machine too busy.
                with open(stall_file, "w") as f:
                    f.write("%d %.1f %.1f\n" % (pid, took, main_thread_seconds(pid) - ran))
                return
        time.sleep(1)


if __name__ == "__main__":
    if sys.argv[1:2] == ["serve"]:
        serve()
    elif sys.argv[1:2] == ["watch"] and len(sys.argv) == 5:
        watch(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    else:
        sys.exit(__doc__)
