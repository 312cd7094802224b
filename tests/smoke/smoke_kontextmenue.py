#!/usr/bin/env python3
"""The file managers' right-click entries, run as the file managers run
them: the Exec lines of the installed KDE service menus and Nemo actions,
split by the desktop's own rules with the selection put in for %F, and the
scripts for GNOME Files with the selection as arguments (and, to be passed
over, one a line in NAUTILUS_SCRIPT_SELECTED_FILE_PATHS). What each wrote is compared with
`unzip -l`: extracting with the archive's listing, packing with the files
that went in. An archive that is not one gets its German message in a box
and exit status 1; nothing appears beside it."""

import os
import re
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, fehler, fenster, fokus,  # noqa: E402
                           knoten, taste, warten)

QUELLE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def gruppen(pfad):
    """The groups of a key file: name → {key: raw value}."""
    ergebnis, gruppe = {}, None
    with open(pfad, encoding="utf-8") as f:
        for zeile in f.read().splitlines():
            if zeile.startswith("["):
                gruppe = ergebnis.setdefault(zeile.strip("[]"), {})
            elif "=" in zeile and gruppe is not None:
                schluessel, wert = zeile.split("=", 1)
                gruppe[schluessel] = wert
    return ergebnis


def exec_argumente(wert, pfade):
    """An Exec value as a launcher reads it: the escapes of a string value
    undone, split at blanks outside double quotes, %F replaced by the paths
    (one argument each), %% by %."""
    wert = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r",
                                       "\\": "\\"}.get(m.group(1), "\\" + m.group(1)), wert)
    argumente, aktuell, i = [], None, 0
    while i < len(wert):
        z = wert[i]
        if z == '"':
            aktuell = aktuell or ""
            i += 1
            while wert[i] != '"':
                if wert[i] == "\\" and wert[i + 1] in '"`$\\':
                    i += 1
                aktuell += wert[i]
                i += 1
        elif z == " ":
            if aktuell is not None:
                argumente.append(aktuell)
            aktuell = None
        else:
            aktuell = (aktuell or "") + z
        i += 1
    if aktuell is not None:
        argumente.append(aktuell)
    ergebnis = []
    for a in argumente:
        ergebnis += pfade if a == "%F" else [a.replace("%%", "%")]
    return ergebnis


def unzip_namen(archiv):
    """The entry names `unzip -l` lists, folders without their "/", and the
    folders their names lead through."""
    ausgabe = subprocess.run(["unzip", "-l", archiv], capture_output=True, text=True, check=True,
                             env=dict(os.environ, LC_ALL="C.UTF-8")).stdout.splitlines()
    striche = [i for i, z in enumerate(ausgabe) if z.startswith("---------")]
    namen = set()
    for zeile in ausgabe[striche[0] + 1:striche[1]]:
        teile = zeile.split(None, 3)[3].rstrip("/").split("/")
        for i in range(1, len(teile) + 1):
            namen.add("/".join(teile[:i]))
    return namen


def auf_platte(wurzel, nur=None):
    """Files and folders below `wurzel`, relative; `nur`: these top names."""
    gefunden = set()
    for ordner, unter, dateien in os.walk(wurzel):
        for name in unter + dateien:
            relativ = os.path.relpath(os.path.join(ordner, name), wurzel)
            if nur is None or relativ.split(os.sep)[0] in nur:
                gefunden.add(relativ)
    return gefunden


def laufen(argumente, umgebung=None, cwd=None):
    print("Aufruf:", argumente, flush=True)
    return subprocess.run(argumente, env=dict(os.environ, **(umgebung or {})), cwd=cwd,
                          timeout=120).returncode


def innen(u):
    daten = os.path.join(u.tmp, "daten")
    os.makedirs(daten)
    gemacht = os.path.join(u.tmp, "gemacht")
    eintraege = subprocess.run([sys.executable, os.path.join(QUELLE, "scripts", "kontextmenue.py"),
                                daten, u.ziel, gemacht], capture_output=True, text=True,
                               check=True).stdout.splitlines()
    print("installiert:", *eintraege, sep="\n  ")
    dienste = os.path.join(daten, "kio", "servicemenus")
    aktionen = os.path.join(daten, "nemo", "actions")
    skripte = os.path.join(daten, "nautilus", "scripts", "Quarnel")
    kde = {}
    for datei in ("quarnel-entpacken.desktop", "quarnel-komprimieren.desktop"):
        g = gruppen(os.path.join(dienste, datei))
        for gruppe, werte in g.items():
            if gruppe.startswith("Desktop Action "):
                kde[werte["Name"]] = werte["Exec"]
    nemo = {}
    for datei in sorted(os.listdir(aktionen)):
        werte = gruppen(os.path.join(aktionen, datei))["Nemo Action"]
        nemo[werte["Name"]] = werte["Exec"]
    namen = ["Hier entpacken", "Entpacken nach „Archivname/“", "Als ZIP-Archiv komprimieren"]
    if sorted(kde) != sorted(namen) or sorted(nemo) != sorted(namen):
        fehler("Einträge: KDE %r, Nemo %r" % (sorted(kde), sorted(nemo)))

    def nautilus(name, pfade):
        # As GNOME Files starts a script: in the selection's folder, with the
        # names relative to it as arguments, and the paths once more in the
        # variable, one a line.
        skript = os.path.join(skripte, name.replace("/", "\u2215"))
        ordner = os.path.dirname(pfade[0])
        return laufen([skript, *(os.path.relpath(p, ordner) for p in pfade)],
                      {"NAUTILUS_SCRIPT_SELECTED_FILE_PATHS": "".join(p + "\n" for p in pfade)},
                      cwd=ordner)

    ablage = os.path.join(u.tmp, "Ablage mit Blank")
    os.makedirs(os.path.join(ablage, "Bilder"))
    post = os.path.join(ablage, "Post für Jörg.zip")
    with zipfile.ZipFile(post, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", "eins\n" * 100)
        z.writestr("bilder/foto.jpg", b"\xff\xd8" + bytes(300))
        z.writestr("c doc.txt", "drei")
    einzel = os.path.join(ablage, "-einzel.zip")
    with zipfile.ZipFile(einzel, "w") as z:
        z.writestr("Dokumente/", "")
        z.writestr("Dokumente/brief.txt", "Brief")
    bericht = os.path.join(ablage, "Bericht ü.pdf")
    with open(bericht, "wb") as f:
        f.write(b"%PDF" + bytes(1000))
    with open(os.path.join(ablage, "Bilder", "x.jpg"), "wb") as f:
        f.write(bytes(500))
    post_namen = unzip_namen(post)

    # Extracting: several items at the top get a folder, one goes beside;
    # a folder of that name there already gives the next free one.
    status = laufen(exec_argumente(kde["Hier entpacken"], [post, einzel]))
    if status != 0:
        fehler("KDE Hier entpacken: Status %d" % status)
    if auf_platte(os.path.join(ablage, "Post für Jörg")) != post_namen:
        fehler("Post für Jörg/: %r" % auf_platte(os.path.join(ablage, "Post für Jörg")))
    if auf_platte(ablage, {"Dokumente"}) != unzip_namen(einzel):
        fehler("neben -einzel.zip: %r" % auf_platte(ablage, {"Dokumente"}))
    status = laufen(exec_argumente(nemo["Entpacken nach „Archivname/“"], [post]))
    if status != 0 or auf_platte(os.path.join(ablage, "Post für Jörg (2)")) != post_namen:
        fehler("Nemo Entpacken nach: Status %d" % status)
    if nautilus("Hier entpacken", [post]) != 0 or \
            auf_platte(os.path.join(ablage, "Post für Jörg (3)")) != post_namen:
        fehler("GNOME Files Hier entpacken")

    # A newline in the archive's name: one argument, one archive, not two
    # paths cut from the variable.
    zeile = os.path.join(ablage, "Neue\nZeile.zip")
    with zipfile.ZipFile(zeile, "w") as z:
        z.writestr("a.txt", "eins")
        z.writestr("b.txt", "zwei")
    if nautilus("Hier entpacken", [zeile]) != 0 or \
            auf_platte(os.path.join(ablage, "Neue\nZeile")) != {"a.txt", "b.txt"}:
        fehler("GNOME Files Hier entpacken mit Zeilenumbruch im Namen")

    # Packing: one file gives its name, several their folder's; an archive
    # that is there already stays.
    packen = "Als ZIP-Archiv komprimieren"
    if laufen(exec_argumente(kde[packen], [bericht])) != 0 or \
            unzip_namen(os.path.join(ablage, "Bericht ü.zip")) != {"Bericht ü.pdf"}:
        fehler("KDE komprimieren")
    if laufen(exec_argumente(nemo[packen], [bericht, os.path.join(ablage, "Bilder")])) != 0:
        fehler("Nemo komprimieren")
    gepackt = unzip_namen(os.path.join(ablage, "Ablage mit Blank.zip"))
    if gepackt != auf_platte(ablage, {"Bericht ü.pdf", "Bilder"}):
        fehler("Ablage mit Blank.zip: %r" % gepackt)
    vorher = open(os.path.join(ablage, "Bericht ü.zip"), "rb").read()
    if nautilus(packen, [bericht]) != 0 or \
            unzip_namen(os.path.join(ablage, "Bericht ü (2).zip")) != {"Bericht ü.pdf"}:
        fehler("GNOME Files komprimieren")
    if open(os.path.join(ablage, "Bericht ü.zip"), "rb").read() != vorher:
        fehler("vorhandenes Archiv verändert")

    # Not an archive: the message in a box, status 1 once it is closed.
    kaputt = os.path.join(ablage, "kaputt.zip")
    with open(kaputt, "w") as f:
        f.write("kein Archiv\n")
    vorher = sorted(os.listdir(ablage))
    argumente = exec_argumente(kde["Hier entpacken"], [kaputt])
    prozess = subprocess.Popen(argumente)
    u.prozess = prozess
    anfang = "„kaputt.zip“ ist kein ZIP-Archiv und kann nicht entpackt werden."
    meldung = warten(lambda: knoten(u.anwendung(pid=prozess.pid),
                                    lambda k: (k.name or "").startswith(anfang)),
                     "Meldung " + anfang)
    print("Meldung:", meldung[0].name)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_kontextmenue_meldung.png"))
    # The message box alone: no main window.
    if len(fenster("Quarnel 4.0")) != 1:
        fehler("statt nur der Meldung: %r" % fenster("Quarnel 4.0"))
    fokus(fenster("Quarnel 4.0")[0])
    taste("Return")
    if prozess.wait(timeout=30) != 1:
        fehler("Status %d statt 1" % prozess.returncode)
    if sorted(os.listdir(ablage)) != vorher:
        fehler("neben dem kaputten Archiv: %r" % sorted(os.listdir(ablage)))


ausfuehren(innen)
