#!/usr/bin/python3
"""Drives the editor only through its automation interface on a private
session bus: open a document, type through a View command member, save,
read a property back, close; and the calls that must answer bus errors.

Usage: client.py PROGRAM WORKFOLDER (run under dbus-run-session)."""
import os
import shutil
import subprocess
import sys
import time

import dbus

SERVICE = "org.lumenwrite.Lumenwrite"
IFACE = "org.lumenwrite.Automation.Dispatch"
ENUM_IFACE = "org.lumenwrite.Automation.Enumerator"
GET, METHOD, PUT = 2, 1, 4
NEWENUM = -4

program, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
for sub in ("cfg", "run", "tmp", "docs", "data"):
    os.makedirs(os.path.join(work, sub), mode=0o700)
document = os.path.join(work, "docs", "one.tex")
with open(document, "w") as f:
    f.write("\\documentclass{article}\n\\begin{document}\nHello world.\n\\end{document}\n")
# The editor opens its style file for writing when it reads a document: it
# gets a copy of the program's style folder, named in the user's settings, so
# that it shares no file with the other tests of the program.
styles = os.path.join(work, "styles")
shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(program)), "styles"), styles)
os.makedirs(os.path.join(work, "cfg", "lumenwrite"), mode=0o700)
with open(os.path.join(work, "cfg", "lumenwrite", "user.reg"), "w") as f:
    f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50\\Styles]\n"
            '"StyleFolder"="%s/"\n' % styles)
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "cfg"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
           XDG_DATA_HOME=os.path.join(work, "data"), TMPDIR=os.path.join(work, "tmp"), QT_QPA_PLATFORM="offscreen")
editor = subprocess.Popen([program, "/Q"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
bus = dbus.SessionBus()
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def obj(path):
    return dbus.Interface(bus.get_object(SERVICE, path), IFACE)


def enumerator(path):
    return dbus.Interface(bus.get_object(SERVICE, path), ENUM_IFACE)


def new_enum(collection):
    vt, path = collection.Invoke(NEWENUM, dbus.UInt16(GET), dbus.Array([], signature="v"))
    check("_NewEnum answers an Unknown", int(vt) == 13)
    return path


def next_items(e, count):
    status, items = e.Next(dbus.UInt32(count))
    return int(status), [str(i) for i in items]


def call(o, name, flags, *args):
    vt, value = o.InvokeByName(name, dbus.UInt16(flags), dbus.Array(args, signature="v"))
    return int(vt), value


def error_of(fn):
    try:
        fn()
    except dbus.DBusException as e:
        return e.get_dbus_name()
    return None


try:
    for _ in range(300):
        if editor.poll() is not None:
            sys.exit("the editor ended before it served its objects")
        if bus.name_has_owner(SERVICE):
            break
        time.sleep(0.1)
    app = obj("/org/lumenwrite/Automation/Application")
    check("Name", call(app, "Name", GET) == (8, "Lumenplex"))

    # A fresh installation starts its computation engine with the program:
    # the engine host, found beside the program, runs as its child.
    def engine_host_running():
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().split()
            except OSError:
                continue
            if fields[1] == "(lwenginehost)" and int(fields[3]) == editor.pid:
                return True
        return False
    for _ in range(100):
        if engine_host_running():
            break
        time.sleep(0.1)
    check("the engine started with the program", engine_host_running())
    check("StopComputation answers FALSE with nothing running", call(app, "StopComputation", METHOD) == (11, False))
    check("id of Name is its position", app.GetIDsOfNames("name") == 11)

    _, docs_path = call(app, "Documents", GET)
    docs = obj(docs_path)
    _, doc_path = call(docs, "Open", METHOD, document, "")
    check("Open gives a document", doc_path != "/")
    doc = obj(doc_path)
    check("Document Name", call(doc, "Name", GET)[1] == "one.tex")
    check("Documents Count", call(docs, "Count", GET) == (3, 1))
    _, views_path = call(doc, "Views", GET)
    _, view_path = call(obj(views_path), "Item", METHOD, dbus.Int32(1))
    view = obj(view_path)
    check("View Index", call(view, "Index", GET) == (2, 0))

    for ch in "Zq":
        call(view, "InsertChar", METHOD, ch)
    check("typing marks the document changed", not call(doc, "Saved", GET)[1])
    call(doc, "FileSave", METHOD)
    check("saved", bool(call(doc, "Saved", GET)[1]))
    with open(document) as f:
        check("the typed text is in the file", "Zq" in f.read())
    call(doc, "Title", PUT, "Renamed")
    check("Title read back", call(doc, "Title", GET)[1] == "Renamed")
    check("Item by title", call(docs, "Item", METHOD, "Renamed")[1] == doc_path)
    check("Item by other case is null", call(docs, "Item", METHOD, "renamed")[1] == "/")

    # The collections' enumerators: each its own object, walking the list it
    # takes afresh at every call.
    docs_enum_path = new_enum(docs)
    docs_enum = enumerator(docs_enum_path)
    check("Next gives the document", next_items(docs_enum, 1) == (0, [doc_path]))
    check("Next at the end", next_items(docs_enum, 1) == (1, []))
    check("Next of none at the end", next_items(docs_enum, 0) == (0, []))
    check("Reset", int(docs_enum.Reset()) == 0)
    check("Skip one", int(docs_enum.Skip(dbus.UInt32(1))) == 0)
    check("Skip past the end", int(docs_enum.Skip(dbus.UInt32(1))) == 1)
    docs_enum.Reset()
    clone_path = docs_enum.Clone()
    check("a clone is another object", clone_path != docs_enum_path)
    check("Next of two ends first", next_items(enumerator(clone_path), 2) == (1, [doc_path]))
    check("the clone walks apart", next_items(docs_enum, 1) == (0, [doc_path]))
    check("Enumerate all at once", [str(p) for p in docs.Enumerate()] == [doc_path])

    # Views: Add opens a view with its caption; Hide and Show.
    views = obj(views_path)
    _, second = call(views, "Add", METHOD, "Second")
    _, third = call(views, "Add", METHOD, "Third")
    check("Add gives views", "/" not in (second, third) and len({view_path, second, third}) == 3)
    check("Views Count", call(views, "Count", GET) == (3, 3))
    check("Add sets the caption", call(obj(second), "Caption", GET)[1] == "Second")
    views_enum = enumerator(new_enum(views))
    check("Skip one leaves Next the second view", int(views_enum.Skip(dbus.UInt32(1))) == 0 and
          next_items(views_enum, 1) == (0, [second]))
    check("Next the rest, ending first", next_items(views_enum, 3) == (1, [third]))
    check("Enumerate the views", [str(p) for p in views.Enumerate()] == [view_path, second, third])
    _, active = call(app, "ActiveView", GET)
    check("ActiveView is one of the document's View objects", active in (view_path, second, third))
    check("ActiveView read twice is one object", call(app, "ActiveView", GET)[1] == active)
    call(obj(third), "Hide", METHOD)
    check("Hide", call(obj(third), "Visible", GET) == (11, False))
    call(obj(third), "Show", METHOD, False)
    check("Show", call(obj(third), "Visible", GET) == (11, True))
    call(obj(third), "Close", METHOD, False, "")
    check("Close takes the view away", call(views, "Count", GET) == (3, 2))

    # The magnification takes 50 to 400 and keeps its value otherwise.
    for put, expected in ((200, 200), (49, 200), (401, 200), (50, 50), (400, 400), (-3, 400)):
        call(view, "WorkingMagnification", PUT, dbus.Int16(put))
        check("WorkingMagnification after %d" % put, call(view, "WorkingMagnification", GET) == (2, expected))

    # Errors: each a bus error, and the editor still answers after them.
    cases = [
        ("unknown member", lambda: call(app, "NoSuchMember", GET), "UnknownName"),
        ("unknown id", lambda: app.Invoke(999, dbus.UInt16(GET), dbus.Array([], signature="v")), "MemberNotFound"),
        ("wrong argument type", lambda: call(view, "InsertMatrix", METHOD, "a", "b", "c", "d"), "TypeMismatch"),
        ("argument out of range", lambda: call(view, "Rewrite", METHOD, dbus.Int32(70000)), "Overflow"),
        ("missing argument", lambda: call(app, "FileOpen", METHOD), "BadParamCount"),
        ("read-only property", lambda: call(app, "Name", PUT, "x"), "ReadOnlyProperty"),
        ("malformed call", lambda: bus.call_blocking(SERVICE, "/org/lumenwrite/Automation/Application", IFACE, "Invoke",
                                                     "sqav", ["x", GET, []]), "InvalidArgs"),
        ("no such object", lambda: call(obj("/org/lumenwrite/Automation/o999"), "Name", GET), "UnknownObject"),
        ("unsupported value", lambda: call(app, "FileOpen", METHOD, dbus.Array([1], signature="i")), "TypeMismatch"),
        ("text for a number", lambda: call(view, "WorkingMagnification", PUT, "big"), "TypeMismatch"),
        ("number for a text", lambda: call(view, "InsertChar", METHOD, dbus.Int32(65)), "TypeMismatch"),
        ("magnification out of range of a short", lambda: call(view, "WorkingMagnification", PUT, dbus.Int32(40000)),
         "Overflow"),
        ("list member short of arguments", lambda: call(view, "ApproxInt", METHOD, dbus.Int16(1)), "BadParamCount"),
        ("unknown View member", lambda: call(view, "NoSuchCommand", METHOD), "UnknownName"),
        ("unknown bus method", lambda: bus.call_blocking(SERVICE, "/org/lumenwrite/Automation/Application", IFACE,
                                                         "Frobnicate", "", []), "UnknownMethod"),
        ("enumerator call on a non-enumerator", lambda: enumerator(doc_path).Reset(), "NoInterface"),
        ("Next without a count", lambda: bus.call_blocking(SERVICE, docs_enum_path, ENUM_IFACE, "Next", "s", ["x"]),
         "InvalidArgs"),
        ("_NewEnum of a non-collection", lambda: app.Invoke(NEWENUM, dbus.UInt16(GET), dbus.Array([], signature="v")),
         "MemberNotFound"),
    ]
    for what, fn, expected in cases:
        name = error_of(fn)
        check(what + ": " + str(name), name is not None and name.endswith(expected))

    call(doc, "FileCloseNoPrompt", METHOD)
    check("a closed document's views enumerate as none", next_items(enumerator(new_enum(views)), 1) == (1, []))
    check("its Views collection counts none", call(views, "Count", GET) == (3, 0))
    check("the documents' enumerator has ended", next_items(docs_enum, 1) == (1, []))
    name = error_of(lambda: call(doc, "FileSaveAs", METHOD, document, False))
    check("saving a closed document as: " + str(name), name is not None and name.endswith("ObjectNotConnected"))
    for member in ("Evaluate", "Simplify"):
        call(view, member, METHOD, True)  # a closed document's view does nothing, and answers
    check("closed document reads as deleted", call(doc, "Name", GET)[1] == "__Document Deleted")
    name = error_of(lambda: call(doc, "FileSave", METHOD))
    check("saving a closed document: " + str(name), name is not None and name.endswith("ObjectNotConnected"))
    check("its view does nothing", call(view, "Index", GET) == (2, -1))
    call(view, "InsertChar", METHOD, "x")
    check("Count after close", call(docs, "Count", GET) == (3, 0))
    check("still answering", call(app, "Name", GET)[1] == "Lumenplex")
    check("the editor still runs", editor.poll() is None)
finally:
    editor.terminate()
    try:
        editor.wait(30)
    except subprocess.TimeoutExpired:
        editor.kill()

sys.exit(1 if failures else 0)
