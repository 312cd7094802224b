#!/usr/bin/env python3
"""Drag and drop with another program in a real X server (XDND). The helper
quarnel_ziehhelfer drags files and a folder onto the archive manager's
window: they are added under their own names (checked with unzip -t and
zipfile). Entries dragged out of the list onto the helper's window, which
copies what it is given as a file manager's folder does, arrive there; a
target that refuses leaves only the temporary copy, which "Beenden"
removes; entries dragged onto the archive manager's own window are not
added."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, warten, xdotool)


def mitte(fenster_id):
    werte = dict(z.split("=", 1) for z in xdotool("getwindowgeometry", "--shell", fenster_id)
                 if "=" in z)
    return (int(werte["X"]) + int(werte["WIDTH"]) // 2,
            int(werte["Y"]) + int(werte["HEIGHT"]) // 2)


def maus(*argumente):
    subprocess.run(["xdotool", *[str(a) for a in argumente]], check=True)


def ziehen(von, nach):
    """Press at `von`, move in small steps to `nach` and let go there, so that
    the drag loop of the program under the pointer runs as with a hand."""
    maus("mousemove", *von)
    time.sleep(0.3)
    maus("mousedown", 1)
    time.sleep(0.3)
    for i in range(1, 6):
        maus("mousemove", von[0] + 4 * i, von[1] + 3 * i)
        time.sleep(0.1)
    time.sleep(1.0)  # the archive manager extracts before its drag begins
    schritte = 20
    for i in range(1, schritte + 1):
        maus("mousemove", von[0] + (nach[0] - von[0]) * i // schritte,
             von[1] + (nach[1] - von[1]) * i // schritte)
        time.sleep(0.05)
    time.sleep(0.5)
    maus("mousemove", nach[0] + 2, nach[1] + 2)
    time.sleep(0.5)
    maus("mouseup", 1)


def zeile_mitte(u, name):
    """The screen position of the list row `name` in the details view, from
    the accessibility bus (the hidden icon view's items are left aside)."""
    import pyatspi

    for zelle in knoten(u.anwendung(), lambda k: k.name == name and
                        k.getRole() == pyatspi.ROLE_TABLE_CELL and
                        k.getState().contains(pyatspi.STATE_SHOWING)):
        ausdehnung = zelle.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if ausdehnung.width > 0:
            return (ausdehnung.x + min(ausdehnung.width // 2, 40),
                    ausdehnung.y + ausdehnung.height // 2)
    return None


def zeile_ziehen(u, hauptfenster, name, nach):
    """Selects the list row `name` with a click and drags it to `nach`."""
    zeile = warten(lambda: zeile_mitte(u, name), "Zeile " + name)
    fokus(hauptfenster)
    maus("mousemove", *zeile)
    maus("click", 1)
    time.sleep(0.5)
    ziehen(zeile, nach)


def helfer(*argumente):
    return subprocess.Popen([os.environ["QUARNEL_ZIEHHELFER"], *argumente],
                            stdout=subprocess.PIPE, text=True)


def ausgabe_von(prozess, was):
    try:
        text, _ = prozess.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        prozess.kill()
        prozess.wait()
        fehler("der Helfer endete nicht: " + was)
    print(was + ":", text.strip().replace("\n", "; "))
    return text


def innen(u):
    archiv = os.path.join(u.tmp, "ziel.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", "eins\n" * 50)
        z.writestr("bilder/foto.jpg", b"\xff\xd8" + bytes(200))
    quelle = os.path.join(u.tmp, "quelle")
    os.makedirs(os.path.join(quelle, "Bilder", "Urlaub"))
    dateien = {"notiz.txt": b"Notiz\n", "mit Blank \u00fc.txt": b"Umlaut\n",
               "Bilder/see.jpg": b"SEE" * 100, "Bilder/Urlaub/strand.jpg": b"STRAND" * 50}
    for name, inhalt in dateien.items():
        with open(os.path.join(quelle, name), "wb") as f:
            f.write(inhalt)

    u.einstellungen(showopen="0")
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), archiv], cwd=u.tmp)
    hauptfenster = warten(lambda: fenster("ziel.zip - Quarnel 4.0"), "Titel ziel.zip")[0]
    warten(lambda: u.zeilen() == ["bilder/foto.jpg", "a.txt"], "Zeilen von ziel.zip")

    # 1. Files and a folder dragged from another program onto the window.
    quelle_prozess = helfer("ziehen", *[os.path.join(quelle, n)
                                        for n in ("notiz.txt", "mit Blank \u00fc.txt", "Bilder")])
    quellfenster = warten(lambda: fenster("Ziehhelfer"), "Fenster Ziehhelfer")[0]
    time.sleep(0.5)
    ziehen(mitte(quellfenster), mitte(hauptfenster))
    if "ergebnis: kopiert" not in ausgabe_von(quelle_prozess, "Ziehhelfer"):
        fehler("das Hauptfenster hat die Ablage nicht angenommen")
    erwartet = ["Bilder/", "Bilder/Urlaub/", "Bilder/Urlaub/strand.jpg", "Bilder/see.jpg",
                "a.txt", "bilder/foto.jpg", "mit Blank \u00fc.txt", "notiz.txt"]
    warten(lambda: sorted(u.zeilen()) == erwartet, "Zeilen nach der Ablage", frist=20)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_ziehen_abgelegt.png"))
    pruefung = subprocess.run(["unzip", "-t", archiv], capture_output=True, text=True)
    print(pruefung.stdout.strip())
    if pruefung.returncode != 0 or "No errors detected" not in pruefung.stdout:
        fehler("unzip -t meldet Fehler")
    with zipfile.ZipFile(archiv) as z:
        if sorted(z.namelist()) != erwartet:
            fehler("Einträge: %r" % sorted(z.namelist()))
        for name, inhalt in dateien.items():
            if z.read(name) != inhalt:
                fehler("falscher Inhalt: " + name)

    # 2. Entries dragged out of the list onto the helper, which copies them.
    temp = os.path.join(u.ziel, "temp")
    vorher = set(os.listdir(temp))
    zielordner = os.path.join(u.tmp, "zielordner")
    os.makedirs(zielordner)
    ziel_prozess = helfer("ablegen", zielordner)
    zielfenster = warten(lambda: fenster("Ablageziel"), "Fenster Ablageziel")[0]
    zeile_ziehen(u, hauptfenster, "Bilder/Urlaub/strand.jpg", mitte(zielfenster))
    text = ausgabe_von(ziel_prozess, "Ablageziel")
    if "abgelegt: Bilder" not in text:
        fehler("nichts abgelegt")
    angekommen = []
    for wurzel, _, namen in os.walk(zielordner):
        angekommen += [os.path.relpath(os.path.join(wurzel, n), zielordner) for n in namen]
    print("im Zielordner:", angekommen)
    if angekommen != ["Bilder/Urlaub/strand.jpg"]:
        fehler("im Zielordner: %r" % angekommen)
    with open(os.path.join(zielordner, "Bilder", "Urlaub", "strand.jpg"), "rb") as f:
        if f.read() != dateien["Bilder/Urlaub/strand.jpg"]:
            fehler("falscher Inhalt im Zielordner")

    # 3. A target that refuses: nothing arrives anywhere; the temporary copy
    # stays until "Beenden", which removes it.
    ablehner = helfer("ablehnen")
    ablehnfenster = warten(lambda: fenster("Ablageziel"), "Fenster Ablageziel (ablehnend)")[0]
    zeile_ziehen(u, hauptfenster, "notiz.txt", mitte(ablehnfenster))
    time.sleep(1.0)
    ablehner.kill()
    ablehner.wait()
    neu = set(os.listdir(temp)) - vorher
    print("temporäre Kopien:", sorted(neu))
    kopien = sorted(os.path.relpath(os.path.join(w, n), temp)
                    for o in neu for w, _, namen in os.walk(os.path.join(temp, o)) for n in namen)
    print("darin:", kopien)
    if len(neu) != 2 or len(kopien) != 2 or \
            not any(k.endswith("/Bilder/Urlaub/strand.jpg") for k in kopien) or \
            not any(k.endswith("/notiz.txt") for k in kopien):
        fehler("je ein Ordner der beiden Ziehvorgänge erwartet")
    if os.listdir(zielordner) != ["Bilder"]:
        fehler("der ablehnende Ablageort hat etwas hinterlassen")

    # 4. Entries dragged from the list onto the archive manager's own
    # window are not taken: the archive stays as it is.
    with open(archiv, "rb") as f:
        archiv_vorher = f.read()
    x, y = mitte(hauptfenster)
    zeile_ziehen(u, hauptfenster, "a.txt", (x + 150, y + 100))
    time.sleep(1.5)
    with open(archiv, "rb") as f:
        if f.read() != archiv_vorher:
            fehler("ins eigene Fenster gezogene Einträge wurden hinzugefügt")
    if len(u.zeilen()) != len(erwartet):
        fehler("Zeilen nach dem Ziehen ins eigene Fenster: %r" % u.zeilen())

    fokus(hauptfenster)
    taste("alt+a")
    time.sleep(0.3)
    taste("b")
    try:
        u.prozess.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fehler("Beenden hat den Prozess nicht beendet")
    rest = sorted(set(os.listdir(temp)) - vorher)
    if rest:
        fehler("nach Beenden bleibt in temp: %r" % rest)


if __name__ == "__main__":
    if len(sys.argv) == 3:
        os.environ["QUARNEL_ZIEHHELFER"] = os.path.join(os.path.abspath(sys.argv[1]), "tests",
                                                        "smoke", "quarnel_ziehhelfer")
    ausfuehren(innen)
