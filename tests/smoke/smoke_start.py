#!/usr/bin/env python3
"""The installed archive manager in a real X server: the window appears with
its menus, Ctrl+G switches to full screen and back and stores the choice, an
archive opens through the real file dialog and lists its entries, and
"Beenden" ends the process soon and leaves nothing of the run in the
temporary folder, and what the user put there as it was."""

import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           taste, tippen, warten, xdotool)


def innen(u):
    archiv = os.path.join(u.tmp, "probe.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", "eins\n" * 100)
        z.writestr("bilder/foto.jpg", b"\xff\xd8" + bytes(300))
        z.writestr("c.doc", "drei")
    u.einstellungen(showopen="0")
    u.starten()
    fenster1 = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]
    temp = os.path.join(u.ziel, "temp")
    warten(lambda: os.path.isdir(temp), "temporärer Ordner")
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_start.png"))

    # Full screen and back; each switch is stored.
    fokus(fenster1)
    taste("ctrl+g")
    warten(lambda: u.einstellung("fullscreen") == "1", "fullscreen=1")
    warten(lambda: not fenster("Quarnel 4.0"), "Form1 versteckt")
    form2 = warten(lambda: xdotool("search", "--onlyvisible", "--pid", str(u.prozess.pid)),
                   "Form2 sichtbar")[0]
    fokus(form2)
    taste("ctrl+g")
    warten(lambda: u.einstellung("fullscreen") == "0", "fullscreen=0")
    fenster1 = warten(lambda: fenster("Quarnel 4.0"), "Form1 wieder sichtbar")[0]

    # Open the archive through the real dialog by typing its path.
    u.archiv_oeffnen(fenster1, archiv)
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Liste", frist=20)
    print("Zeilen:", zeilen)
    if zeilen != ["c.doc", "bilder/foto.jpg", "a.txt"]:
        fehler("falsche Zeilen: %r" % zeilen)
    status = warten(u.statustext, "Statustext")
    print("Status:", repr(status))
    if not status.startswith(" 3 Datei(en), Größe komprimiert:"):
        fehler("falscher Statustext")
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_start_archiv.png"))

    # Exit through the menu: the process ends; of "temp" only what the user
    # put there is left.
    with open(os.path.join(temp, "rest.txt"), "w") as f:
        f.write("vom Nutzer")
    os.makedirs(os.path.join(temp, "bleibt"), exist_ok=True)
    fokus(fenster1)
    taste("alt+a")
    time.sleep(0.3)
    start = time.monotonic()
    taste("b")
    try:
        u.prozess.wait(timeout=10)
    except Exception:
        fehler("Beenden hat den Prozess nicht beendet")
    dauer = time.monotonic() - start
    print("Beendet nach %.2f s, Rückgabe %d" % (dauer, u.prozess.returncode))
    if u.prozess.returncode != 0:
        fehler("Rückgabe nicht 0")
    if sorted(os.listdir(temp)) != ["bleibt", "rest.txt"]:
        fehler("in temp liegt nach Beenden %r" % sorted(os.listdir(temp)))


ausfuehren(innen)
