#!/usr/bin/env python3
"""The installed archive manager in a real X server opens a file that keeps
the search for entries busy for long: three entries, then 8 GiB without a
header where the directory was (a hole in the file, no room on the disk).
The progress window "Einträge werden gesucht …" comes up with "Abbrechen"
while the main window is still drawn; pressing the button ends the search,
a message says that it was stopped and how many entries were found, and the
archive opens with them, marked as damaged."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, warten)

INHALT = {
    "eins.txt": b"erste Datei\n",
    "zwei.txt": b"zweite Datei\n" * 20,
    "drei.txt": b"dritte Datei\n" * 40,
}
TITEL = "Einträge werden gesucht …"
MELDUNG = ("Die Suche nach Einträgen in „Bombe.zip“ wurde abgebrochen. Bis dahin wurden 3 "
           "Einträge gefunden.")


def innen(u):
    archiv = os.path.join(u.tmp, "Bombe.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        for name, daten in INHALT.items():
            z.writestr(name, daten)
    with open(archiv, "rb") as f:
        verzeichnis = f.read().index(b"PK\x01\x02")
    with open(archiv, "r+b") as f:
        f.truncate(verzeichnis)
        f.truncate(8 << 30)

    u.einstellungen(showopen="0", showexplorer="0")
    u.starten()
    hauptfenster = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]
    u.pfad_waehlen(hauptfenster, archiv)

    import pyatspi
    warten(lambda: fenster(TITEL), "Fortschrittsfenster " + TITEL)
    knopf = warten(lambda: knoten(u.anwendung(), lambda k: k.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                  and k.name == "Abbrechen"), "Knopf Abbrechen")[0]
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_suche_fortschritt.png"))
    if u.prozess.poll() is not None:
        fehler("quarnel32 hat sich beendet")
    if not fenster(TITEL):
        fehler("die Suche endete vor dem Abbrechen")
    knopf.queryAction().doAction(0)

    meldung = warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "").startswith(
        "Die Suche nach Einträgen")), "Meldung des Abbruchs", frist=30)[0].name
    print("Meldung:", meldung)
    if meldung != MELDUNG:
        fehler("falsche Meldung: %r" % meldung)
    if fenster(TITEL):
        fehler("das Fortschrittsfenster ist noch offen")
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_suche_meldung.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster der Meldung")[0])
    taste("Return")

    warten(lambda: fenster("Bombe.zip \\(beschädigt\\) - Quarnel 4.0"),
           "Titel Bombe.zip (beschädigt)")
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Liste", frist=20)
    print("Zeilen:", zeilen)
    if sorted(zeilen) != sorted(INHALT):
        fehler("falsche Zeilen: %r" % zeilen)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_suche_liste.png"))
    if u.prozess.poll() is not None:
        fehler("quarnel32 hat sich beendet")

    # Once more, and this time the main window is closed through the window
    # manager (Alt+F4) while the search runs: the search stops and the
    # program ends.
    u.beenden()
    u.fenstermanager_starten()
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), archiv], cwd=u.tmp)
    warten(lambda: fenster(TITEL), "Fortschrittsfenster " + TITEL + " (zweiter Lauf)")
    hauptfenster = warten(lambda: fenster("Bombe.zip - Quarnel 4.0"), "Hauptfenster")[0]
    fokus(hauptfenster)
    taste("alt+F4")
    ende = time.monotonic() + 60
    while u.prozess.poll() is None and time.monotonic() < ende:
        # The message that the search was stopped may come first.
        if fenster("Quarnel 4.0"):
            for f in fenster("Quarnel 4.0"):
                fokus(f)
            taste("Return")
        time.sleep(0.5)
    if u.prozess.poll() is None:
        fehler("quarnel32 endete nicht nach dem Schließen während der Suche")
    print("beendet während der Suche, Rückgabewert", u.prozess.returncode)


ausfuehren(innen)
