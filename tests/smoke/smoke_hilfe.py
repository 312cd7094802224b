#!/usr/bin/env python3
"""Smoke test of the installed help viewer in a real X server.

Starts "quarnelhelp 01" from a folder without help file (so the viewer must go
by setting "dir"), and reads through at-spi what the window shows: its title,
the topic list and the topic text. Then it picks another topic with the mouse
and Enter, takes a screenshot, and closes the viewer with Esc.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, knoten, warten,  # noqa: E402
                           xdotool)

TITEL = "Hilfethemen zu Quarnel"


def innen(u):
    import pyatspi

    ziel, tmp = u.ziel, u.tmp
    bild = os.path.join(u.ausgabe, "smoke_hilfe.png")

    # Start from a folder without help file: the viewer must go by "dir".
    arbeitsordner = os.path.join(tmp, "anderswo")
    os.makedirs(arbeitsordner)
    viewer = subprocess.Popen([os.path.join(ziel, "quarnelhelp"), "01"], cwd=arbeitsordner)
    try:
        fenster = warten(lambda: xdotool("search", "--name", TITEL), "Fenster " + TITEL)[0]

        app = u.anwendung("quarnelhelp")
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
        bildschirmfoto(bild)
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


ausfuehren(innen)
