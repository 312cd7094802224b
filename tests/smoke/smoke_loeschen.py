#!/usr/bin/env python3
"""The list's context menu in a real X server under openbox: a right click
on an entry opens it, "Löschen" asks the question, "Ja" deletes the entry
and the list no longer shows it; "Archiv prüfen" reports the rest in order.
In the full-screen presentation End selects the last entry, the Menu key
opens the menu and Entf deletes the entry selected there. Screenshots of the menus, the questions and the
result go into the output folder."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, tippen, warten, xdotool)

KENNWORT = "Wz7-Rauchtest-Kennwort"
INHALT = {
    "brief.txt": b"Sehr geehrte Damen und Herren,\n" * 80,
    "karte.txt": "Viele Grüße von der See\n".encode() * 5,
    "bilder/foto.jpg": b"\xff\xd8" + bytes(range(256)) * 30,
    "tabelle.csv": b"1;2;3\n" * 300,
}


def meldung(u, anfang):
    return warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "").startswith(anfang)),
                  "Meldung " + anfang)[0].name


def zelle(u, name):
    """The screen rectangle of the list's cell that shows `name`."""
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


def archiv_namen(pfad):
    with zipfile.ZipFile(pfad) as z:
        if z.testzip() is not None:
            fehler("das Archiv ist beschädigt")
        return sorted(z.namelist())


def innen(u):
    archiv = os.path.join(u.tmp, "Post.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        for name, daten in INHALT.items():
            z.writestr(name, daten)

    u.einstellungen(showopen="0", showexplorer="0")
    u.starten()
    hauptfenster = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]
    hauptfenster = u.archiv_oeffnen(hauptfenster, archiv)
    warten(lambda: sorted(u.zeilen()) == sorted(INHALT), "alle Zeilen")

    # Right click on "karte.txt": the menu, then "Löschen" and "Ja".
    fokus(hauptfenster)
    x, y, b, h = warten(lambda: zelle(u, "karte.txt"), "Zelle karte.txt")
    xdotool("mousemove", str(x + b // 2), str(y + h // 2))
    xdotool("click", "3")
    time.sleep(1)  # the popup is not on the accessibility bus: the question shows it worked
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_fenster_kontextmenue.png"))
    taste("l")  # "&Löschen"
    frage = meldung(u, "Soll der ausgewählte Eintrag")
    erwartet = "Soll der ausgewählte Eintrag „karte.txt“ aus „Post.zip“ gelöscht werden?"
    if frage != erwartet:
        fehler("falsche Frage: %r" % frage)
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_fenster_frage.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster der Frage")[0])
    taste("Return")  # "Ja" is the default button
    rest = sorted(n for n in INHALT if n != "karte.txt")
    warten(lambda: sorted(u.zeilen()) == rest, "die Liste ohne karte.txt", frist=20)
    if archiv_namen(archiv) != rest:
        fehler("das Archiv enthält %r" % archiv_namen(archiv))

    # "Archiv prüfen" from the menu, opened by Shift+F10 this time.
    fokus(hauptfenster)
    taste("shift+F10")
    time.sleep(1)
    taste("p")  # "Archiv &prüfen"
    text = meldung(u, "Alle 3 Einträge")
    if text != "Alle 3 Einträge von „Post.zip“ sind in Ordnung.":
        fehler("falsches Ergebnis: %r" % text)
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_fenster_pruefung.png"))
    fokus(warten(lambda: fenster("Quarnel 4.0"), "Fenster des Ergebnisses")[0])
    taste("Return")

    # "Kennwort festlegen...": asked twice, hidden; the caption says so.
    fokus(hauptfenster)
    taste("shift+F10")
    time.sleep(1)
    taste("k")  # "&Kennwort festlegen..."
    eingabe = warten(lambda: fenster("Kennwort festlegen"), "Eingabe Kennwort festlegen")[0]
    fokus(eingabe)
    tippen(KENNWORT)
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_fenster_kennwort.png"))
    taste("Return")
    time.sleep(1)  # the second box takes the first one's place
    warten(lambda: fenster("Kennwort festlegen"), "zweite Eingabe")
    fokus(fenster("Kennwort festlegen")[0])
    tippen(KENNWORT)
    taste("Return")
    hauptfenster = warten(lambda: fenster("Post.zip \\(mit Kennwort\\) - Quarnel 4.0"),
                          "Titel mit Kennwort")[0]

    # Full screen: the Menu key opens the menu there, Entf deletes.
    fokus(hauptfenster)
    taste("ctrl+g")
    time.sleep(1.5)
    voll = warten(lambda: xdotool("search", "--onlyvisible", "--classname", "quarnel32"),
                  "Vollbild")[-1]
    fokus(voll)
    # The keyboard only: End selects the last row, "brief.txt".
    taste("End")
    time.sleep(0.3)
    taste("Menu")
    time.sleep(1)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_vollbild_kontextmenue.png"))
    taste("Escape")
    time.sleep(0.3)
    taste("Delete")
    frage = meldung(u, "Soll der ausgewählte Eintrag")
    if "„brief.txt“" not in frage:
        fehler("falsche Frage im Vollbild: %r" % frage)
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_vollbild_frage.png"))
    taste("Return")
    rest.remove("brief.txt")
    warten(lambda: sorted(u.zeilen()) == rest, "die Liste ohne brief.txt", frist=20)
    if archiv_namen(archiv) != rest:
        fehler("das Archiv enthält %r" % archiv_namen(archiv))
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_loeschen_vollbild_liste.png"))
    if u.prozess.poll() is not None:
        fehler("quarnel32 hat sich beendet")
    # The password lives in memory only: no file of the run holds it.
    for wurzel in (os.environ["HOME"], os.path.dirname(u.konfig), u.tmp):
        r = subprocess.run(["grep", "-rlaF", KENNWORT, wurzel], capture_output=True, text=True)
        treffer = [z for z in r.stdout.splitlines() if "smoke_loeschen" not in z]
        if treffer:
            fehler("das Kennwort steht in %r" % treffer)


ausfuehren(innen)
