#!/usr/bin/env python3
"""A new archive in a real X server: Ctrl+N, a name typed without extension
into the real save dialog, then in "Dateien hinzufügen" (started in the
prepared folder, so the dialog lists it) "&Mit Unterverzeichnissen" and
"&Fertig". The archive must then pass `unzip -t` and hold exactly the folder's
files and sub-folders, and the main list must show them."""

import os
import subprocess
import sys
import time
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, tippen, warten)

DIALOG = "Dateien hinzufügen"


def ordner_anlegen(wurzel):
    dateien = {
        "brief.txt": b"Sehr geehrte Damen und Herren,\n" * 40,
        "Bilder/foto.jpg": b"\xff\xd8" + bytes(range(256)) * 20,
        "Bilder/Urlaub/strand.png": b"\x89PNG" + bytes(5000),
        "leer.dat": b"",
        ".versteckt": b"auch dabei",
    }
    for name, inhalt in dateien.items():
        pfad = os.path.join(wurzel, name)
        os.makedirs(os.path.dirname(pfad), exist_ok=True)
        with open(pfad, "wb") as f:
            f.write(inhalt)
    os.makedirs(os.path.join(wurzel, "Leerer Ordner"))


def erwartet(wurzel):
    """Entry name -> (size, CRC) for every file and folder below `wurzel`."""
    eintraege = {}
    for ort, ordner, dateien in os.walk(wurzel):
        rel = os.path.relpath(ort, wurzel)
        for o in ordner:
            eintraege[os.path.normpath(os.path.join(rel, o)) + "/"] = (0, 0)
        for d in dateien:
            with open(os.path.join(ort, d), "rb") as f:
                inhalt = f.read()
            eintraege[os.path.normpath(os.path.join(rel, d))] = (len(inhalt), zlib.crc32(inhalt))
    return eintraege


def listeneintraege(app):
    import pyatspi
    return [k.name for k in knoten(app, lambda k: k.getRole() == pyatspi.ROLE_LIST_ITEM)]


def innen(u):
    daten = os.path.join(u.tmp, "daten")
    ordner_anlegen(daten)
    ablage = os.path.join(u.tmp, "ablage")
    os.makedirs(ablage)
    archiv = os.path.join(ablage, "Sammlung.zip")
    u.einstellungen(showopen="0")
    u.starten(arbeitsordner=daten)
    fenster1 = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]

    # The real save dialog: the name typed without extension gets ".zip".
    fokus(fenster1)
    taste("ctrl+n")
    speichern = warten(lambda: fenster("Neues Archiv erstellen"), "Dialog Neues Archiv erstellen")[0]
    fokus(speichern)
    time.sleep(0.5)
    tippen(os.path.join(ablage, "Sammlung"))
    taste("Return")

    dialog = warten(lambda: fenster(DIALOG), "Dialog " + DIALOG)[0]
    warten(lambda: fenster("Sammlung.zip - Quarnel 4.0"), "Titel Sammlung.zip - Quarnel 4.0")
    if os.path.exists(archiv):
        fehler("das Archiv gibt es schon, bevor etwas hinzugefügt wurde")
    app = u.anwendung()
    liste = warten(lambda: listeneintraege(app), "Einträge der Dateiliste", frist=20)
    print("Dialogliste:", liste)
    for name in ("..", "Bilder", "Leerer Ordner", "brief.txt", "leer.dat"):
        if name not in liste:
            fehler("%r fehlt in der Liste des Dialogs" % name)
    if ".versteckt" in liste:
        fehler("versteckte Datei in der Liste des Dialogs")
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_neu_dialog.png"))

    fokus(dialog)
    taste("alt+m")
    warten(lambda: os.path.exists(archiv), "Archiv " + archiv)
    # The main list is read again once the add has ended.
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Hauptliste", frist=30)
    fokus(dialog)
    taste("alt+f")
    warten(lambda: not fenster(DIALOG), "Dialog geschlossen")
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_neu_archiv.png"))

    pruefung = subprocess.run(["unzip", "-t", archiv], capture_output=True, text=True)
    print(pruefung.stdout.strip().splitlines()[-1])
    if pruefung.returncode != 0:
        fehler("unzip -t: " + pruefung.stdout + pruefung.stderr)
    with zipfile.ZipFile(archiv) as z:
        inhalt = {i.filename: (i.file_size, i.CRC) for i in z.infolist()}
    soll = erwartet(daten)
    if inhalt != soll:
        fehler("Archiv %r, erwartet %r" % (sorted(inhalt), sorted(soll)))
    print("Hauptliste:", zeilen)
    if sorted(zeilen) != sorted(soll):
        fehler("Hauptliste %r" % zeilen)


ausfuehren(innen)
