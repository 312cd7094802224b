#!/usr/bin/env python3
"""The archive manager's windows as a person sees them on a desktop: the open
dialog speaks German, the four views show every name whole in the windowed
and the full-screen presentation, the full-screen list fills its window (under
openbox and on a bare X server), and Esc on the exit notice neither closes it
nor keeps the process alive. One screenshot per window and presentation goes
into the output folder."""

import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import (ausfuehren, bildschirmfoto, bildschirmgroesse, fehler,  # noqa: E402
                           fenster, fokus, geometrie, knoten, taste, tippen, warten, xdotool)

# Short and long names, with blanks and folders, in the archive's order.
NAMEN = [
    "a.txt",
    "brief an die Großmutter zum Geburtstag.txt",
    "Bilder/Urlaub 2002/Strand am Meer bei Nacht.jpg",
    "WWWWWWWWWWWWWWWWWWWW.doc",
    "x.doc",
    "einsehrlangernameohnejedeslückezwischendenwörtern.dat",
]
KURZ = "a.txt"
# The key after Alt+N for each view; "&Große Symbole" shares its G with
# "&Ganzer Bildschirm", so it is taken as the menu's first item.
ANSICHTEN = [("Return", "gross"), ("k", "klein"), ("l", "liste"), ("d", "details")]


def sichtbar(k):
    import pyatspi
    try:
        return k.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def rahmen(k):
    import pyatspi
    e = k.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def liste(app):
    """The entry list shown now (details table or list of icons)."""
    import pyatspi
    rollen = (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE)
    gefunden = knoten(app, lambda k: k.getRole() in rollen and sichtbar(k))
    return gefunden[0] if gefunden else None


def symbole(app):
    """Name and screen rectangle of each item of the list of icons shown."""
    import pyatspi
    l = liste(app)
    if l is None or l.getRole() != pyatspi.ROLE_LIST:
        return None
    # One accessible cell per row and column of the model: the first
    # column's cell is the item the view shows.
    t = l.queryTable()
    return [(k.name, rahmen(k)) for k in (t.getAccessibleAt(r, 0) for r in range(t.nRows))]


def ansicht_pruefen(u, app, taste_, art, praesentation, hauptfenster):
    import pyatspi
    fokus(hauptfenster)
    taste("alt+n")
    time.sleep(0.3)
    taste(taste_)
    bild = os.path.join(u.ausgabe, "smoke_fenster_%s_%s.png" % (praesentation, art))
    if art == "details":
        warten(lambda: liste(app) is not None and liste(app).getRole() != pyatspi.ROLE_LIST,
               "Details")
        zeilen = warten(u.zeilen, "Zeilen der Details")
        if zeilen != list(reversed(NAMEN)):
            fehler("Details zeigen %r" % zeilen)
        time.sleep(0.5)
        bildschirmfoto(bild)
        return
    eintraege = warten(lambda: symbole(app), "Symbolansicht " + art, frist=20)
    time.sleep(0.5)
    bildschirmfoto(bild)
    # The items' texts are the entries' names, each once, in list order.
    if [n for n, _ in eintraege] != list(reversed(NAMEN)):
        fehler("%s/%s: Einträge %r" % (praesentation, art, [n for n, _ in eintraege]))
    groesse = {n: r for n, r in eintraege}
    _, _, b_kurz, h_kurz = groesse[KURZ]
    for name, (_, _, b, h) in eintraege:
        if art == "gross":
            # Wrapped under the icon: a long name takes more lines.
            if len(name) > 30 and h < h_kurz + 2 * 10:
                fehler("%s: %r nicht umbrochen (%dx%d, kurz %dx%d)" % (praesentation, name, b, h,
                                                                      b_kurz, h_kurz))
        elif b < 16 + 4 * len(name):
            # Beside the icon: at least four pixels a letter.
            fehler("%s/%s: %r nur %d Pixel breit" % (praesentation, art, name, b))
    print("%s/%s: %s" % (praesentation, art, ", ".join("%s %dx%d" % (n[:12], r[2], r[3])
                                                    for n, r in eintraege)), flush=True)


def vollbild_pruefen(u, wie):
    """Form2 covers the screen and its list fills it between strip and status bar."""
    breite, hoehe = bildschirmgroesse()

    def form2():
        ids = xdotool("search", "--onlyvisible", "--pid", str(u.prozess.pid))
        for i in ids:
            if geometrie(i)[2] >= breite - 2:
                return i
        return None

    f2 = warten(form2, "Form2 so breit wie der Bildschirm (%s)" % wie)
    x, y, b, h = geometrie(f2)
    print("Form2 %s: %d,%d %dx%d" % (wie, x, y, b, h), flush=True)
    if (x, y, b, h) != (0, 0, breite, hoehe):
        fehler("Form2 deckt den Bildschirm nicht (%s): %d,%d %dx%d" % (wie, x, y, b, h))

    def gefuellt():
        l = liste(u.anwendung(pid=u.prozess.pid))
        if l is None:
            return None
        lx, ly, lb, lh = rahmen(l)
        # Menu bar and strip above, the status bar (17 pixels) below.
        return (lx, ly, lb, lh) if lx == 0 and lb == breite and ly + lh >= hoehe - 17 - 4 and \
            ly < 100 else None

    lx, ly, lb, lh = warten(gefuellt, "Liste füllt Form2 (%s)" % wie, frist=20)
    print("Liste in Form2 %s: %d,%d %dx%d" % (wie, lx, ly, lb, lh), flush=True)
    return f2


def innen(u):
    archiv = os.path.join(u.tmp, "namen.zip")
    with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
        for n in NAMEN:
            z.writestr(zipfile.ZipInfo(n, (2024, 12, 28, 23, 59, 58)), "Inhalt von " + n)
    u.einstellungen(showopen="0", fullscreen="0")
    u.starten()
    fenster1 = warten(lambda: fenster("Quarnel 4.0"), "Fenster Quarnel 4.0")[0]
    app = u.anwendung(pid=u.prozess.pid)

    # The open dialog in German: labels, filters and buttons.
    fokus(fenster1)
    taste("ctrl+o")
    dialog = warten(lambda: fenster("Archiv öffnen"), "Dialog Archiv öffnen")[0]
    fokus(dialog)

    def texte():
        import pyatspi
        rahmen_ = knoten(app, lambda k: k.name == "Archiv öffnen" and
                         k.getRole() == pyatspi.ROLE_DIALOG)
        if not rahmen_:
            return None
        namen = {k.name for k in knoten(rahmen_[0], lambda k: bool(k.name))}
        return namen if "Suchen in:" in namen else None

    namen = warten(texte, "deutsche Beschriftungen im Dialog")
    for soll in ("Suchen in:", "Dateiname:", "Dateien des Typs:", "ZIP-Archive (*.zip)",
                 "Abbrechen"):
        if soll not in namen:
            fehler("im Dialog fehlt %r; gefunden: %r" % (soll, sorted(namen)))
    for englisch in ("Look in:", "File name:", "Cancel", "Open"):
        if englisch in namen:
            fehler("englisch im Dialog: %r" % englisch)
    time.sleep(0.3)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_fenster_oeffnen.png"))
    tippen(archiv)
    taste("Return")
    fenster1 = warten(lambda: fenster("namen.zip - Quarnel 4.0"), "Titel namen.zip")[0]
    warten(lambda: u.zeilen() == list(reversed(NAMEN)), "Zeilen der Liste")

    # The windowed presentation in its four views.
    for taste_, art in ANSICHTEN:
        ansicht_pruefen(u, app, taste_, art, "form1", fenster1)

    # Full screen under the window manager, in its four views.
    fokus(fenster1)
    taste("ctrl+g")
    warten(lambda: not fenster("namen.zip - Quarnel 4.0"), "Form1 versteckt")
    f2 = vollbild_pruefen(u, "mit openbox")
    for taste_, art in ANSICHTEN:
        ansicht_pruefen(u, app, taste_, art, "form2", f2)

    # Exit from full screen: Esc at the notice changes nothing, the process
    # ends on its own and leaves nothing of the run in the temporary folder
    # (what the user put there stays).
    temp = os.path.join(u.ziel, "temp")
    with open(os.path.join(temp, "rest.txt"), "w") as f:
        f.write("vom Nutzer")
    fokus(f2)
    taste("alt+a")
    time.sleep(0.3)
    taste("b")
    warten(lambda: fenster("Beenden"), "Hinweis Beenden", frist=5)
    taste("Escape")  # the notice has the focus
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_fenster_beenden.png"))
    try:
        u.prozess.wait(timeout=10)
    except Exception:
        fehler("nach Esc im Hinweis läuft quarnel32 weiter")
    if u.prozess.returncode != 0:
        fehler("Rückgabe %d" % u.prozess.returncode)
    if sorted(os.listdir(temp)) != ["rest.txt"]:
        fehler("in temp liegt nach Beenden %r" % sorted(os.listdir(temp)))

    # A bare X server: nothing maximises the full-screen window, it takes the
    # screen itself.
    u.fenstermanager_beenden()
    u.einstellungen(showopen="0", fullscreen="1")
    u.starten()
    vollbild_pruefen(u, "ohne Fenstermanager")
    time.sleep(0.5)
    bildschirmfoto(os.path.join(u.ausgabe, "smoke_fenster_form2_ohne_fenstermanager.png"))


ausfuehren(innen)
