#!/usr/bin/env python3
"""`quarnel32 ARCHIV` in a real X server: a relative path with blanks and
umlauts, a file:// URL with percent-escapes and a name with a leading dash
after "--" each open with the archive's caption and rows, without the open
dialog that "showopen" would offer; a path that does not exist gets its
German message and the program runs on with no archive."""

import os
import shutil
import subprocess
import sys
import time
import urllib.parse
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, knoten,  # noqa: E402
                           warten)

ZEILEN = ["c.doc", "bilder/foto.jpg", "a.txt"]


def starten(u, argumente, arbeitsordner):
    u.beenden()
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), *argumente],
                                 cwd=arbeitsordner)


def geoeffnet(u, argumente, arbeitsordner, titel, bild=None):
    starten(u, argumente, arbeitsordner)
    warten(lambda: fenster(titel), "Titel " + titel)
    zeilen = warten(u.zeilen, "Zeilen der Liste", frist=20)
    print(argumente, "->", titel, zeilen)
    if zeilen != ZEILEN:
        fehler("falsche Zeilen: %r" % zeilen)
    status = warten(u.statustext, "Statustext")
    if not status.startswith(" 3 Datei(en), Größe komprimiert:"):
        fehler("falscher Statustext: %r" % status)
    # "showopen" is 1, yet the argument takes the place of the open dialog.
    time.sleep(1.5)
    if fenster("Archiv öffnen"):
        fehler("der Dialog Archiv öffnen erschien trotz Argument")
    if bild:
        bildschirmfoto(os.path.join(u.ausgabe, bild))


def innen(u):
    ordner = os.path.join(u.tmp, "Ablage mit Blank")
    os.makedirs(ordner)
    archiv = os.path.join(ordner, "Post für Jörg.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", "eins\n" * 100)
        z.writestr("bilder/foto.jpg", b"\xff\xd8" + bytes(300))
        z.writestr("c.doc", "drei")
    shutil.copy(archiv, os.path.join(u.tmp, "-x.zip"))
    vorher = open(archiv, "rb").read()
    u.einstellungen(showopen="1")

    geoeffnet(u, ["Post für Jörg.zip"], ordner, "Post für Jörg.zip - Quarnel 4.0",
              "smoke_befehlszeile.png")
    geoeffnet(u, ["file://" + urllib.parse.quote(archiv)], u.tmp,
              "Post für Jörg.zip - Quarnel 4.0")
    geoeffnet(u, ["--", "-x.zip"], u.tmp, "-x.zip - Quarnel 4.0")

    # A path that does not exist: the message, then the empty main window.
    starten(u, ["fehlt.zip"], u.tmp)
    text = "Die Datei „%s“ gibt es nicht." % os.path.join(u.tmp, "fehlt.zip")
    meldung = warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "") == text),
                     "Meldung " + text)
    print("Meldung:", meldung[0].name)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_befehlszeile_fehlt.png"))
    if len(fenster("Quarnel 4.0")) < 2:
        fehler("Hauptfenster und Meldung erwartet, Fenster: %r" % fenster("Quarnel 4.0"))
    if u.zeilen():
        fehler("Zeilen ohne Archiv")
    if open(archiv, "rb").read() != vorher:
        fehler("das Archiv wurde verändert")


ausfuehren(innen)
