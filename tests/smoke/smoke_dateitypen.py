#!/usr/bin/env python3
"""The launcher and its file types in a real X server: scripts/install
installs the build into the test's own HOME and registers the launcher for
the ZIP types; `xdg-open Post.zip` then starts the installed quarnel32 with
the archive, whose caption and rows appear, and the window's class is the
one the launcher names."""

import os
import shutil
import signal
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import ausfuehren, bildschirmfoto, fehler, fenster, warten  # noqa: E402

QUELLE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def ausgabe(*befehl, umgebung):
    return subprocess.run(befehl, env=umgebung, capture_output=True, text=True).stdout.strip()


def innen(u):
    for programm in ("xdg-open", "xdg-mime", "update-desktop-database"):
        if not shutil.which(programm):
            fehler(programm + " fehlt (scripts/pakete.txt)")
    heim = os.environ["HOME"]
    daten = os.path.join(heim, ".local", "share")
    umgebung = dict(os.environ, XDG_DATA_HOME=daten)
    umgebung.pop("XDG_CURRENT_DESKTOP", None)
    subprocess.run([os.path.join(QUELLE, "scripts", "install"), os.environ["QUARNEL_BAU"]],
                   env=umgebung, check=True)
    programm = os.path.join(daten, "quarnel", "quarnel32")
    starter = os.path.join(daten, "applications", "quarnel.desktop")
    with open(starter, encoding="utf-8") as f:
        inhalt = f.read()
    print("Installierter Starter %s:\n%s" % (starter, inhalt))
    shutil.copy(starter, os.path.join(u.ausgabe, "quarnel.desktop"))

    # What "Öffnen mit" and xdg-open go by.
    for typ in ("application/zip", "application/x-zip-compressed"):
        standard = ausgabe("xdg-mime", "query", "default", typ, umgebung=umgebung)
        print("Standardprogramm für %s: %s" % (typ, standard))
        if standard != "quarnel.desktop":
            fehler("kein Standard für " + typ)
    if shutil.which("gio"):
        print(ausgabe("gio", "mime", "application/zip", umgebung=umgebung))

    archiv = os.path.join(u.tmp, "Post.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("brief.txt", "Hallo\n" * 20)
        z.writestr("karte.txt", "Gruß")
    if ausgabe("xdg-mime", "query", "filetype", archiv, umgebung=umgebung) != "application/zip":
        fehler("Post.zip ist nicht application/zip")

    # xdg-open waits for the program it starts; it and its child are one
    # process group of their own, ended at the close.
    oeffner = subprocess.Popen(["xdg-open", archiv], env=umgebung, cwd=u.tmp,
                               start_new_session=True)
    try:
        fenster_id = warten(lambda: fenster("Post.zip - Quarnel 4.0"), "Titel Post.zip")[0]
        zeilen = warten(u.zeilen, "Zeilen der Liste", frist=20)
        print("Zeilen:", zeilen)
        if zeilen != ["karte.txt", "brief.txt"]:
            fehler("falsche Zeilen: %r" % zeilen)
        pid = subprocess.run(["xdotool", "getwindowpid", fenster_id], capture_output=True,
                             text=True).stdout.strip()
        gestartet = os.path.realpath("/proc/%s/exe" % pid)
        print("gestartet:", gestartet)
        if gestartet != os.path.realpath(programm):
            fehler("nicht das installierte Programm: " + gestartet)
        # On X11 a task bar finds the window's launcher by its class, the
        # one the launcher's StartupWMClass names.
        klasse = subprocess.run(["xprop", "-id", fenster_id, "WM_CLASS"], capture_output=True,
                                text=True).stdout.strip()
        print(klasse)
        if not klasse.endswith('"quarnel32", "quarnel32"') or \
                "StartupWMClass=quarnel32\n" not in inhalt:
            fehler("WM_CLASS passt nicht zu StartupWMClass des Starters")
        bildschirmfoto(os.path.join(u.ausgabe, "smoke_dateitypen.png"))
    finally:
        try:
            os.killpg(oeffner.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        oeffner.wait()


if __name__ == "__main__":
    if len(sys.argv) == 3:
        os.environ["QUARNEL_BAU"] = os.path.abspath(sys.argv[1])
    ausfuehren(innen)
