#!/usr/bin/python3
"""A client starts the editor through the session bus: a registering run
(/REGSERVER) writes the service file into the user's data folder, and the
first call to the service makes the bus start the editor, hidden, with no
document; the client opens a document through it and ends it.

Usage: activation.py PROGRAM WORKFOLDER (run under dbus-run-session)."""
import os
import shutil
import subprocess
import sys
import time

import dbus

SERVICE = "org.lumenwrite.Lumenwrite"
IFACE = "org.lumenwrite.Automation.Dispatch"
GET, METHOD = 2, 1

program, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
for sub in ("cfg", "run", "tmp", "docs", "data"):
    os.makedirs(os.path.join(work, sub), mode=0o700)
document = os.path.join(work, "docs", "one.tex")
with open(document, "w") as f:
    f.write("\\documentclass{article}\n\\begin{document}\nHello world.\n\\end{document}\n")
styles = os.path.join(work, "styles")
shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(program)), "styles"), styles)
os.makedirs(os.path.join(work, "cfg", "lumenwrite"), mode=0o700)
with open(os.path.join(work, "cfg", "lumenwrite", "user.reg"), "w") as f:
    f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane Software\\Lumenwrite\\5.50\\Styles]\n"
            '"StyleFolder"="%s/"\n' % styles)
env = {"XDG_CONFIG_HOME": os.path.join(work, "cfg"), "XDG_RUNTIME_DIR": os.path.join(work, "run"),
       "XDG_DATA_HOME": os.path.join(work, "data"), "TMPDIR": os.path.join(work, "tmp"),
       "QT_QPA_PLATFORM": "offscreen"}
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def call(o, name, flags, *args):
    vt, value = o.InvokeByName(name, dbus.UInt16(flags), dbus.Array(args, signature="v"))
    return int(vt), value


bus = dbus.SessionBus()
# The bus starts programs with its own environment: the test's folders and
# the offscreen display are handed to it first.
dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
               "org.freedesktop.DBus").UpdateActivationEnvironment(env)

registering = subprocess.run([program, "/REGSERVER"], env=dict(os.environ, **env), timeout=60,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
check("the registering run ends", registering.returncode is not None)
service_file = os.path.join(work, "data", "dbus-1", "services", SERVICE + ".service")
text = open(service_file).read() if os.path.exists(service_file) else ""
check("the service file names the program: " + text, ('Exec="%s" "/Automation"' % program) in text)
check("nothing owns the service before a call", not bus.name_has_owner(SERVICE))
dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
               "org.freedesktop.DBus").ReloadConfig()

try:
    app = dbus.Interface(bus.get_object(SERVICE, "/org/lumenwrite/Automation/Application"), IFACE)
    check("the started editor answers", call(app, "Name", GET)[1] == "Lumenplex")
    check("started for a client, it shows no window", call(app, "Visible", GET) == (11, False))
    _, docs_path = call(app, "Documents", GET)
    docs = dbus.Interface(bus.get_object(SERVICE, docs_path), IFACE)
    check("no document of its own", call(docs, "Count", GET) == (3, 0))
    _, doc_path = call(docs, "Open", METHOD, document, "")
    check("a client opens a document", doc_path != "/" and call(docs, "Count", GET) == (3, 1))
    call(app, "Quit", METHOD)
    for _ in range(100):
        if not bus.name_has_owner(SERVICE):
            break
        time.sleep(0.1)
    check("Quit ends it", not bus.name_has_owner(SERVICE))
except dbus.DBusException as e:
    failures.append(str(e))
    print("FAILED:", e)

sys.exit(1 if failures else 0)
