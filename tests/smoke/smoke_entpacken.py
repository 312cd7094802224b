#!/usr/bin/env python3
"""The installed archive manager in a real X server extracts an archive: it
opens through the real "Archiv öffnen" dialog, then Archiv > Dateien
entpacken... with Enter extracts every entry into the proposed target
$HOME/Quarnel/<name>/, whose contents must equal the archive's."""

import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           ordner_inhalt, taste, tippen, warten)

INHALT = {
    "a.txt": b"eins\n" * 200,
    "bilder/foto.jpg": b"\xff\xd8" + bytes(range(256)) * 40,
    "bilder/tief/notiz.txt": b"ganz unten",
    "leer.txt": b"",
}


def innen(u):
    archiv = os.path.join(u.tmp, "Daten.2002.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("leer/", b"")
        for name, daten in INHALT.items():
            z.writestr(name, daten)
    # No folder window afterwards: the test only looks at the files.
    u.einstellungen(showopen="0", showexplorer="0")
    u.starten()
    fenster1 = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]

    fenster1 = u.archiv_oeffnen(fenster1, archiv)
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Liste", frist=20)
    if sorted(zeilen) != sorted(["leer/", *INHALT]):
        fehler("falsche Zeilen: %r" % zeilen)

    # Archiv > Dateien entpacken..., then Enter on the proposed target.
    fokus(fenster1)
    taste("alt+a")
    time.sleep(0.3)
    taste("d")
    entpacken = warten(lambda: fenster("Dateien entpacken"), "Dialog Dateien entpacken")[0]
    fokus(entpacken)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_entpacken_dialog.png"))
    taste("Return")
    warten(lambda: not fenster("Dateien entpacken"), "Dialog geschlossen")

    ziel = os.path.join(os.environ["HOME"], "Quarnel", "Daten.2002")
    warten(lambda: os.path.isdir(ziel), "Zielordner " + ziel, frist=20)
    with zipfile.ZipFile(archiv) as z:
        erwartet = {n: z.read(n) for n in z.namelist() if not n.endswith("/")}
    gefunden = warten(lambda: (lambda g: g if g == erwartet else None)(ordner_inhalt(ziel)),
                      "Inhalt gleich dem Archiv", frist=20)
    print("Entpackt:", sorted(gefunden))
    if not os.path.isdir(os.path.join(ziel, "leer")):
        fehler("Ordner leer/ fehlt")
    # The program is still there and usable after the dialog.
    if u.prozess.poll() is not None:
        fehler("quarnel32 hat sich beendet")


ausfuehren(innen)
