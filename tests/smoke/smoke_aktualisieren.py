#!/usr/bin/env python3
"""A viewed entry edited in another program, in a real X server under
openbox: "Datei betrachten" hands the copy to the desktop's opener (here a
stand-in for xdg-open that opens a window of its own, as an editor would, and
saves the file by writing a new one and renaming it over the copy). Back in
the main window the program asks whether to update the archive; "Ja" puts
the new bytes into the entry and every other entry stays as it was. At the
exit the copy is gone from the temporary folder. Screenshots of the question
and of the list afterwards go into the output folder."""

import os
import stat
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, warten, xdotool)

INHALT = {
    "Privat/Kontoauszug.txt": "Kontostand: 1.234,56 EUR\n".encode() * 40,
    "brief.txt": "Sehr geehrte Damen und Herren,\n".encode() * 80,
}
NEU = "Kontostand nach der Korrektur: 2.345,67 EUR\n".encode() * 30

# The opener: notes the path, opens an "editor" window and saves the file
# the way many editors do, into a new file renamed over the old one.
OEFFNER = """#!/bin/sh
printf '%s' "$1" > "$HOME/geoeffnet.txt"
xmessage -title Editor "Bearbeitet: $1" &
sleep 1
cp "$HOME/neu.txt" "$1.speichern" && mv "$1.speichern" "$1"
"""


def zelle(u, name):
    import pyatspi
    for k in knoten(u.anwendung(), lambda k: k.name == name and
                    k.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM)):
        try:
            if not k.getState().contains(pyatspi.STATE_SHOWING):
                continue
            e = k.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if e.width > 0 and e.height > 0:
                return e.x, e.y, e.width, e.height
        except Exception:
            continue
    return None


def innen(u):
    heim = os.environ["HOME"]
    programme = os.path.join(u.tmp, "programme")
    os.makedirs(programme)
    oeffner = os.path.join(programme, "xdg-open")
    with open(oeffner, "w") as f:
        f.write(OEFFNER)
    os.chmod(oeffner, stat.S_IRWXU)
    with open(os.path.join(heim, "neu.txt"), "wb") as f:
        f.write(NEU)
    os.environ["PATH"] = programme + os.pathsep + os.environ["PATH"]

    archiv = os.path.join(u.tmp, "Post.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        for name, daten in INHALT.items():
            z.writestr(name, daten)
    with open(archiv, "rb") as f:
        vorher = f.read()

    u.einstellungen(showopen="0", showexplorer="0")
    u.starten()
    hauptfenster = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]
    hauptfenster = u.archiv_oeffnen(hauptfenster, archiv)
    warten(lambda: sorted(u.zeilen()) == sorted(INHALT), "alle Zeilen")

    fokus(hauptfenster)
    x, y, b, h = warten(lambda: zelle(u, "Privat/Kontoauszug.txt"), "Zelle Kontoauszug")
    xdotool("mousemove", str(x + b // 2), str(y + h // 2))
    xdotool("click", "1")
    time.sleep(0.5)
    taste("alt+o")
    time.sleep(0.5)
    taste("d")  # "&Datei betrachten"

    kopie = os.path.join(u.ziel, "temp", "Privat", "Kontoauszug.txt")
    geoeffnet = os.path.join(heim, "geoeffnet.txt")
    warten(lambda: os.path.exists(geoeffnet), "der Aufruf des Öffners")
    with open(geoeffnet) as f:
        if f.read() != kopie:
            fehler("geöffnet wurde nicht %s" % kopie)
    editor = warten(lambda: fenster("Editor"), "Fenster des Editors")[0]
    fokus(editor)  # the user works in the editor

    def gespeichert():
        with open(kopie, "rb") as f:
            return f.read() == NEU
    warten(gespeichert, "die gespeicherte Kopie")
    time.sleep(1)  # the editor stays in front while the program has nothing to say
    if fenster("Quarnel 4.0"):
        fehler("die Frage kam, bevor das Programm wieder vorn war")
    # Back to the archive's window.
    fokus(hauptfenster)
    erwartet = "Die Datei „Kontoauszug.txt“ wurde geändert. Soll sie im Archiv „Post.zip“ " \
               "aktualisiert werden?"
    frage = warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "").startswith("Die Datei")),
                   "die Frage")[0].name
    if frage != erwartet:
        fehler("falsche Frage: %r" % frage)
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_aktualisieren_frage.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster der Frage")[0])
    taste("Return")  # "Ja"

    def aktualisiert():
        try:
            with zipfile.ZipFile(archiv) as z:
                return z.read("Privat/Kontoauszug.txt") == NEU
        except Exception:
            return False
    warten(aktualisiert, "das aktualisierte Archiv", frist=20)
    with zipfile.ZipFile(archiv) as z:
        if z.testzip() is not None:
            fehler("das Archiv ist beschädigt")
        if sorted(z.namelist()) != sorted(INHALT) or z.read("brief.txt") != INHALT["brief.txt"]:
            fehler("die anderen Einträge haben sich geändert")
        if z.getinfo("Privat/Kontoauszug.txt").compress_type != zipfile.ZIP_DEFLATED:
            fehler("die Methode des Eintrags hat sich geändert")
    with open(archiv, "rb") as f:
        if f.read() == vorher:
            fehler("das Archiv ist unverändert")
    warten(lambda: sorted(u.zeilen()) == sorted(INHALT), "die neu eingelesene Liste")
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_aktualisieren_liste.png"))

    # The exit removes the copy and the folder made for it.
    fokus(hauptfenster)
    taste("alt+a")
    time.sleep(0.5)
    taste("b")  # "&Archiv" → "&Beenden"
    warten(lambda: u.prozess.poll() is not None, "das Ende des Programms", frist=30)
    reste = [n for n in os.listdir(os.path.join(u.ziel, "temp"))]
    if reste:
        fehler("im temporären Ordner blieb %r" % reste)


ausfuehren(innen)
