#!/usr/bin/env python3
"""Smoke test of the installed help viewer in a real X server.

Installs the build into a temporary folder, stores that folder as setting
"dir", starts "quarnelhelp 01" under Xvfb with the accessibility bus, and reads
through at-spi what the window shows: its title, the topic list and the topic
text. Then it picks another topic with the mouse and Enter, takes a screenshot,
and closes the viewer with Esc.

Usage: smoke_hilfe.py BAUORDNER BILDDATEI
Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

UEBERSPRUNGEN = 77
TITEL = "Hilfethemen zu Quarnel"
SYSTEM_PYTHON = "/usr/bin/python3"


def fehler(text):
    print("FEHLER:", text, flush=True)
    sys.exit(1)


def aussen(bau, bild):
    for programm in ("Xvfb", "xvfb-run"):
        if not shutil.which(programm):
            print("Xvfb fehlt, Test übersprungen")
            sys.exit(UEBERSPRUNGEN)
    for programm in ("dbus-run-session", "xdotool"):
        if not shutil.which(programm):
            fehler(programm + " fehlt")
    with tempfile.TemporaryDirectory(prefix="quarnelhilfe-") as tmp:
        ziel = os.path.join(tmp, "installiert")
        subprocess.run(["cmake", "--install", bau, "--prefix", ziel], check=True,
                       stdout=subprocess.DEVNULL)
        if not os.path.isfile(os.path.join(ziel, "quarnelhelp")):
            fehler("quarnelhelp wurde nicht installiert")
        if not os.path.isfile(os.path.join(ziel, "quarnel.hlp")):
            fehler("quarnel.hlp wurde nicht installiert")
        konfig = os.path.join(tmp, "konfig")
        os.makedirs(konfig)
        with open(os.path.join(konfig, "Quarnel 4.0.conf"), "w", encoding="utf-8") as f:
            f.write('[boot]\ndir="%s/"\n' % ziel)
        umgebung = dict(os.environ,
                        XDG_CONFIG_HOME=konfig,
                        QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1",
                        NO_AT_BRIDGE="0",
                        ASAN_OPTIONS="detect_leaks=0")
        umgebung.pop("DISPLAY", None)
        befehl = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                  "dbus-run-session", "--",
                  SYSTEM_PYTHON, os.path.abspath(__file__), "--innen", ziel, tmp, bild]
        ergebnis = subprocess.run(befehl, env=umgebung, timeout=240)
        sys.exit(ergebnis.returncode)


def warten(bedingung, was, frist=60):
    ende = time.monotonic() + frist
    while time.monotonic() < ende:
        wert = bedingung()
        if wert:
            return wert
        time.sleep(0.2)
    fehler("nicht erschienen: " + was)


def xdotool(*argumente):
    return subprocess.run(["xdotool", *argumente], capture_output=True, text=True).stdout.split()


def knoten(wurzel, passt, tiefe=0):
    """All accessible objects below `wurzel` for which `passt` holds."""
    gefunden = []
    if wurzel is None or tiefe > 30:
        return gefunden
    try:
        if passt(wurzel):
            gefunden.append(wurzel)
        kinder = [wurzel.getChildAtIndex(i) for i in range(wurzel.childCount)]
    except Exception:
        return gefunden
    for kind in kinder:
        gefunden += knoten(kind, passt, tiefe + 1)
    return gefunden


def innen(ziel, tmp, bild):
    import pyatspi

    # Start from a folder without help file: the viewer must go by "dir".
    arbeitsordner = os.path.join(tmp, "anderswo")
    os.makedirs(arbeitsordner)
    viewer = subprocess.Popen([os.path.join(ziel, "quarnelhelp"), "01"], cwd=arbeitsordner)
    try:
        fenster = warten(lambda: xdotool("search", "--name", TITEL), "Fenster " + TITEL)[0]

        def anwendung():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "quarnelhelp":
                    return app
            return None

        app = warten(anwendung, "quarnelhelp auf dem Accessibility-Bus")
        rahmen = warten(lambda: knoten(app, lambda k: k.name == TITEL), "Rahmen " + TITEL)
        print("Fenster:", rahmen[0].name, rahmen[0].getRoleName())

        def eintraege():
            return [k for k in knoten(app, lambda k: k.getRole() == pyatspi.ROLE_LIST_ITEM)]

        liste = warten(eintraege, "Einträge der Themenliste")
        namen = [k.name for k in liste]
        print("Themenliste:", namen)
        for erwartet in ("Überblick über Quarnel", "Dateien entpacken",
                         "Copyright-Informationen", "Tastenkürzel"):
            if erwartet not in namen:
                fehler("Themenliste ohne " + erwartet)

        def thementext():
            for k in knoten(app, lambda k: k.getRole() in (pyatspi.ROLE_TEXT,
                                                         pyatspi.ROLE_DOCUMENT_TEXT)):
                try:
                    text = k.queryText().getText(0, -1)
                except Exception:
                    continue
                if text:
                    return text
            return None

        text = warten(thementext, "Thementext")
        print("Thema:", text[:80].replace("\n", " | "))
        if not text.startswith("Überblick über Quarnel"):
            fehler("Thema 01 wird nicht gezeigt")

        # Pick "Ein Archiv öffnen" with the mouse, then Enter.
        eintrag = [k for k in liste if k.name == "Ein Archiv öffnen"][0]
        box = eintrag.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2))
        xdotool("click", "1")
        xdotool("key", "Return")
        warten(lambda: (thementext() or "").startswith("Ein Archiv öffnen"),
               "Thema \"Ein Archiv öffnen\" nach Klick und Enter")
        print("Nach Enter:", thementext()[:40])

        # Hover over "Kopieren" so the screenshot shows the active look.
        xdotool("mousemove", "--window", fenster, "30", "15")
        time.sleep(0.5)  # let the window repaint before the screenshot
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", bild], check=False)
        print("Bildschirmfoto:", bild)

        xdotool("key", "Escape")
        try:
            rc = viewer.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fehler("Esc hat den Viewer nicht beendet")
        if rc != 0:
            fehler("Viewer endete mit %d" % rc)
        print("Viewer mit Esc beendet")
    finally:
        if viewer.poll() is None:
            viewer.kill()
            viewer.wait()


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--innen":
        innen(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3:
        aussen(sys.argv[1], sys.argv[2])
    else:
        print(__doc__)
        sys.exit(2)
