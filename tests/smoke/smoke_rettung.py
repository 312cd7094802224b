#!/usr/bin/env python3
"""The installed archive manager in a real X server opens a cut-off archive
(a download that broke off inside its last entry): through the real
"Archiv öffnen" dialog, the question whether to show the entries found is
answered "Ja" with Enter; the caption marks the archive as damaged, the list
shows every entry found, and Archiv > Dateien entpacken... writes the whole
entries as they were and names the cut one in the component's message."""

import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, ordner_inhalt, taste, warten)

INHALT = {
    "brief.txt": b"Sehr geehrte Damen und Herren,\n" * 80,
    "bilder/foto.jpg": b"\xff\xd8" + bytes(range(256)) * 30,
    "tabelle.csv": b"1;2;3\n" * 300,
}
LETZTER = "bericht.txt"


def meldung(u, anfang):
    return warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "").startswith(anfang)),
                  "Meldung " + anfang)[0].name


def innen(u):
    ganz = os.path.join(u.tmp, "ganz.zip")
    with zipfile.ZipFile(ganz, "w", zipfile.ZIP_DEFLATED) as z:
        for name, daten in INHALT.items():
            z.writestr(name, daten)
        z.writestr(LETZTER, ("Zeile %d des Berichts\n" * 400 % tuple(range(400))).encode())
        anfang = z.getinfo(LETZTER).header_offset
    # Cut 200 bytes into the last entry's data.
    archiv = os.path.join(u.tmp, "Post.zip")
    with open(ganz, "rb") as f, open(archiv, "wb") as g:
        g.write(f.read()[:anfang + 30 + len(LETZTER) + 200])

    u.einstellungen(showopen="0", showexplorer="0")
    u.starten()
    hauptfenster = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]

    u.pfad_waehlen(hauptfenster, archiv)
    frage = meldung(u, "Das Inhaltsverzeichnis des Archivs")
    erwartet = ("Das Inhaltsverzeichnis des Archivs „Post.zip“ fehlt oder ist beschädigt. Es wurden 4 "
                "Einträge gefunden. Sollen sie angezeigt werden?")
    if frage != erwartet:
        fehler("falsche Frage: %r" % frage)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_rettung_frage.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster der Frage")[0])
    taste("Return")  # "Ja" is the default button
    hauptfenster = warten(lambda: fenster("Post.zip \\(beschädigt\\) - Quarnel 4.0"),
                          "Titel Post.zip (beschädigt)")[0]
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Liste", frist=20)
    if sorted(zeilen) != sorted([*INHALT, LETZTER]):
        fehler("falsche Zeilen: %r" % zeilen)
    print("Zeilen:", zeilen)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_rettung_liste.png"))

    # Archiv > Dateien entpacken..., then Enter on the proposed target.
    fokus(hauptfenster)
    taste("alt+a")
    time.sleep(0.3)
    taste("d")
    entpacken = warten(lambda: fenster("Dateien entpacken"), "Dialog Dateien entpacken")[0]
    fokus(entpacken)
    taste("Return")
    text = meldung(u, "Beim Entpacken aus")
    print("Meldung:", text)
    if LETZTER not in text or "abgeschnitten oder beschädigt" not in text:
        fehler("der abgeschnittene Eintrag ist nicht genannt: %r" % text)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_rettung_meldung.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster der Meldung")[0])
    taste("Return")

    ziel = os.path.join(os.environ["HOME"], "Quarnel", "Post")
    gefunden = warten(lambda: (lambda g: g if g == INHALT else None)(ordner_inhalt(ziel)),
                      "die ganzen Einträge im Ziel", frist=20)
    print("Entpackt:", sorted(gefunden))
    if u.prozess.poll() is not None:
        fehler("quarnel32 hat sich beendet")


ausfuehren(innen)
