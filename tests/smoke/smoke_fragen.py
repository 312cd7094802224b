#!/usr/bin/env python3
"""Every question that can come up during work, answered as a person who
reads first answers it: the test waits six seconds with the question open
and then answers with the keyboard alone, without giving any window the
focus itself. The answer must take effect (files on disk, exit status).

The questions: replacing a file when extracting in the windowed and in the
full-screen presentation and through "--hier-entpacken", the password in
the window and through "--entpacken-nach", the question about a damaged
archive, and the closing message of an extraction that could not write
everything. A screenshot of each question is kept, taken after the wait."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, tippen, warten)

# How long a person reads before answering.
LESEZEIT = 6


def lesen(u, name):
    """Waits with the question open, as a person reading it, then keeps a
    screenshot of what the person sees."""
    time.sleep(LESEZEIT)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_fragen_%s.png" % name))
    if u.prozess.poll() is not None:
        fehler("quarnel32 endete, während die Frage offen war")


def frage(u, anfang, was):
    """The question whose text begins with `anfang`, on the screen."""
    return warten(lambda: knoten(u.anwendung(), lambda k: (k.name or "").startswith(anfang)),
                  was, frist=30)[0]


def befehlszeile(u, *argumente):
    u.beenden()
    u.fenstermanager_starten()
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), *argumente], cwd=u.tmp)


def fenster_mit_archiv(u, archiv, vollbild):
    """The archive manager with `archiv` open, windowed or full screen."""
    u.beenden()
    u.fenstermanager_starten()
    u.einstellungen(showopen="0", showexplorer="0", fullscreen="1" if vollbild else "0")
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), archiv], cwd=u.tmp)
    warten(lambda: u.zeilen(), "Zeilen der Liste", frist=30)
    titel = "Quarnel 4.0" if not vollbild else ""
    if titel:
        return warten(lambda: fenster(os.path.basename(archiv) + " - " + titel), "Hauptfenster")[0]
    return None


def entpacken_ueber_dialog(u, hauptfenster, vollbild):
    """Archiv > Dateien entpacken..., Enter on the proposed target."""
    if hauptfenster:
        fokus(hauptfenster)
    time.sleep(0.5)
    taste("alt+a")
    time.sleep(0.5)
    taste("e" if vollbild else "d")
    dialog = warten(lambda: fenster("Dateien entpacken"), "Dialog Dateien entpacken")[0]
    fokus(dialog)
    taste("Return")


def beenden_abwarten(u, was, frist=30):
    ende = time.monotonic() + frist
    while time.monotonic() < ende:
        code = u.prozess.poll()
        if code is not None:
            return code
        time.sleep(0.2)
    fehler("quarnel32 endete nicht nach " + was)


def ersetzen_im_fenster(u, vollbild):
    name = "vollbild" if vollbild else "fenster"
    archiv = os.path.join(u.tmp, "Bericht-%s.zip" % name)
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", b"neu a\n")
        z.writestr("b.txt", b"neu b\n")
    ziel = os.path.join(os.environ["HOME"], "Quarnel", "Bericht-%s" % name)
    os.makedirs(ziel, exist_ok=True)
    for datei in ("a.txt", "b.txt"):
        with open(os.path.join(ziel, datei), "wb") as f:
            f.write(b"alt\n")
    hauptfenster = fenster_mit_archiv(u, archiv, vollbild)
    entpacken_ueber_dialog(u, hauptfenster, vollbild)
    frage(u, "Die Datei „a.txt“ ist schon vorhanden.", "Frage Ersetzen (%s)" % name)
    lesen(u, "ersetzen_" + name)
    taste("alt+a")  # "&Alle ersetzen"
    warten(lambda: all(open(os.path.join(ziel, d), "rb").read() == b"neu " + d[0].encode() + b"\n"
                       for d in ("a.txt", "b.txt")), "beide Dateien ersetzt (%s)" % name)
    print("ersetzt im Fenster:", name)


def ersetzen_hier_entpacken(u):
    ordner = os.path.join(u.tmp, "hier")
    os.makedirs(ordner)
    archiv = os.path.join(ordner, "Post.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("brief.txt", b"aus dem Archiv\n")
    with open(os.path.join(ordner, "brief.txt"), "wb") as f:
        f.write(b"schon da\n")
    befehlszeile(u, "--hier-entpacken", "--", archiv)
    frage(u, "Die Datei „brief.txt“ ist schon vorhanden.", "Frage Ersetzen (--hier-entpacken)")
    lesen(u, "ersetzen_hier_entpacken")
    taste("alt+e")  # "&Ersetzen"
    code = beenden_abwarten(u, "der Antwort Ersetzen")
    if code != 0:
        fehler("Rückgabewert %d nach Ersetzen" % code)
    if open(os.path.join(ordner, "brief.txt"), "rb").read() != b"aus dem Archiv\n":
        fehler("brief.txt wurde nicht ersetzt")
    print("ersetzt mit --hier-entpacken")


def aes_archiv(u, name):
    quelle = os.path.join(u.tmp, "quelle-" + name)
    os.makedirs(quelle)
    with open(os.path.join(quelle, "geheim.txt"), "wb") as f:
        f.write(b"streng geheim\n" * 50)
    archiv = os.path.join(u.tmp, name + ".zip")
    subprocess.run(["7zz", "a", "-tzip", "-mem=AES256", "-pKennwort1", archiv, "geheim.txt"],
                   cwd=quelle, check=True, stdout=subprocess.DEVNULL)
    return archiv


def kennwort_befehlszeile(u):
    archiv = aes_archiv(u, "Tresor")
    ziel = os.path.join(u.tmp, "ausgepackt")
    befehlszeile(u, "--entpacken-nach", ziel, archiv)
    frage(u, "Kennwort für „geheim.txt“", "Frage Kennwort (--entpacken-nach)")
    lesen(u, "kennwort_befehlszeile")
    tippen("Kennwort1")
    taste("Return")
    code = beenden_abwarten(u, "dem Kennwort")
    if code != 0:
        fehler("Rückgabewert %d nach dem Kennwort" % code)
    if open(os.path.join(ziel, "geheim.txt"), "rb").read() != b"streng geheim\n" * 50:
        fehler("geheim.txt falsch entpackt")
    print("Kennwort mit --entpacken-nach")


def kennwort_im_fenster(u):
    archiv = aes_archiv(u, "Tresor2")
    hauptfenster = fenster_mit_archiv(u, archiv, False)
    entpacken_ueber_dialog(u, hauptfenster, False)
    frage(u, "Kennwort für „geheim.txt“", "Frage Kennwort im Fenster")
    lesen(u, "kennwort_fenster")
    tippen("Kennwort1")
    taste("Return")
    ziel = os.path.join(os.environ["HOME"], "Quarnel", "Tresor2", "geheim.txt")
    warten(lambda: os.path.exists(ziel) and open(ziel, "rb").read() == b"streng geheim\n" * 50,
           "geheim.txt entpackt")
    print("Kennwort im Fenster")


def beschaedigt(u):
    archiv = os.path.join(u.tmp, "Kaputt.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(3):
            z.writestr("teil%d.txt" % i, b"Inhalt %d\n" % i * 30)
    with open(archiv, "rb") as f:
        verzeichnis = f.read().index(b"PK\x01\x02")
    with open(archiv, "r+b") as f:
        f.truncate(verzeichnis)
    u.beenden()
    u.fenstermanager_starten()
    u.einstellungen(showopen="0", showexplorer="0", fullscreen="0")
    u.prozess = subprocess.Popen([os.path.join(u.ziel, "quarnel32"), archiv], cwd=u.tmp)
    frage(u, "Das Inhaltsverzeichnis des Archivs „Kaputt.zip“", "Frage zum beschädigten Archiv")
    lesen(u, "beschaedigt")
    taste("Return")  # "&Ja"
    warten(lambda: fenster("Kaputt.zip \\(beschädigt\\) - Quarnel 4.0"), "Titel (beschädigt)")
    zeilen = warten(lambda: u.zeilen(), "Zeilen der Liste")
    if sorted(zeilen) != ["teil0.txt", "teil1.txt", "teil2.txt"]:
        fehler("falsche Zeilen: %r" % zeilen)
    print("beschädigtes Archiv angezeigt")


def schlussmeldung(u):
    archiv = os.path.join(u.tmp, "Boese.zip")
    with zipfile.ZipFile(archiv, "w") as z:
        z.writestr("gut.txt", b"gut\n")
        z.writestr("../boese.txt", b"boese\n")
    ziel = os.path.join(u.tmp, "boese-ziel")
    befehlszeile(u, "--entpacken-nach", ziel, archiv)
    frage(u, "Beim Entpacken aus", "Schlussmeldung")
    lesen(u, "schlussmeldung")
    taste("Return")
    code = beenden_abwarten(u, "der Schlussmeldung")
    if code != 1:
        fehler("Rückgabewert %d nach der Schlussmeldung, 1 erwartet" % code)
    if not os.path.exists(os.path.join(ziel, "gut.txt")):
        fehler("gut.txt fehlt")
    if os.path.exists(os.path.join(u.tmp, "boese.txt")):
        fehler("boese.txt wurde außerhalb geschrieben")
    print("Schlussmeldung bestätigt")


def innen(u):
    u.einstellungen(showopen="0", showexplorer="0")
    ersetzen_hier_entpacken(u)
    kennwort_befehlszeile(u)
    schlussmeldung(u)
    ersetzen_im_fenster(u, False)
    ersetzen_im_fenster(u, True)
    kennwort_im_fenster(u)
    beschaedigt(u)
    u.beenden()


ausfuehren(innen)
