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
GET, METHOD, PUT = 2, 1, 4

program, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
for sub in ("cfg", "run", "tmp", "docs"):
    os.makedirs(os.path.join(work, sub), mode=0o700)
document = os.path.join(work, "docs", "one.tex")
with open(document, "w") as f:
    f.write("\\documentclass{article}\n\\begin{document}\nHello world.\n\\end{document}\n")
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "cfg"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
           TMPDIR=os.path.join(work, "tmp"), QT_QPA_PLATFORM="offscreen")
editor = subprocess.Popen([program, "/Q"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
bus = dbus.SessionBus()
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def obj(path):
    return dbus.Interface(bus.get_object(SERVICE, path), IFACE)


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
    ]
    for what, fn, expected in cases:
        name = error_of(fn)
        check(what + ": " + str(name), name is not None and name.endswith(expected))

    call(doc, "FileCloseNoPrompt", METHOD)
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
