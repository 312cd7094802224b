#!/usr/bin/env python3
"""The archive manager on a Wayland desktop: weston's headless backend as the
compositor (its desktop shell places the windows, as KDE's and GNOME's do),
Qt drawing through its Wayland plugin. The start, the archive named on the
command line, the full-screen presentation and extracting from the command
line run as in the X11 tests, read through the accessibility bus; weston's
screenshooter keeps a picture of each in build-test/tests/smoke/wayland_*.png.
Skipped (77) where weston or Qt's Wayland plugin is missing."""

import glob
import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_smoke import ausfuehren, fehler, knoten, warten  # noqa: E402

BREITE, HOEHE = 1024, 768
ZEILEN = ["c.doc", "bilder/foto.jpg", "a.txt"]


def wayland_plugin_da():
    return bool(glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"))


if "--innen" not in sys.argv and (not shutil.which("weston") or not wayland_plugin_da()):
    print("weston oder qt6-wayland fehlt, Test übersprungen")
    sys.exit(77)


class Weston:
    def __init__(self, u):
        self.u = u
        self.laufzeit = os.path.join(u.tmp, "laufzeit")
        os.makedirs(self.laufzeit, mode=0o700)
        self.umgebung = dict(os.environ, XDG_RUNTIME_DIR=self.laufzeit,
                             WAYLAND_DISPLAY="quarnel-test", QT_QPA_PLATFORM="wayland")
        self.umgebung.pop("DISPLAY", None)
        self.prozess = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=quarnel-test",
             "--debug", "--idle-time=0", "--width=%d" % BREITE, "--height=%d" % HOEHE],
            env=self.umgebung, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        warten(lambda: os.path.exists(os.path.join(self.laufzeit, "quarnel-test")),
               "weston", frist=30)

    def starten(self, argumente, arbeitsordner):
        self.u.beenden_quarnel()
        self.u.prozess = subprocess.Popen([os.path.join(self.u.ziel, "quarnel32"), *argumente],
                                          cwd=arbeitsordner, env=self.umgebung)
        return self.u.prozess

    def foto(self, name):
        """The screen as weston's screenshooter takes it (it writes into the
        working folder under a name of its own)."""
        ordner = os.path.join(self.u.tmp, "fotos")
        os.makedirs(ordner, exist_ok=True)
        for alt in os.listdir(ordner):
            os.remove(os.path.join(ordner, alt))
        time.sleep(0.5)  # the last frame drawn
        subprocess.run(["weston-screenshooter"], cwd=ordner, env=self.umgebung, check=False)
        bilder = os.listdir(ordner)
        if len(bilder) != 1:
            fehler("kein Bildschirmfoto von weston: %r" % bilder)
        ziel = os.path.join(self.u.ausgabe, name)
        shutil.move(os.path.join(ordner, bilder[0]), ziel)
        print("Bildschirmfoto:", ziel, flush=True)

    def beenden(self):
        self.prozess.terminate()
        self.prozess.wait(timeout=10)


def rahmen(u, titel):
    """The accessible window (frame or dialog) of quarnel32 named `titel`."""
    import pyatspi

    def suchen():
        app = u.anwendung(pid=u.prozess.pid)
        return knoten(app, lambda k: k.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG) and
                      k.name == titel)

    return warten(suchen, "Fenster " + titel)[0]


def groesse(k):
    import pyatspi
    e = k.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return e.width, e.height


def innen(u):
    u.fenstermanager_beenden()  # Xvfb stays for nothing; weston is the desktop
    u.beenden_quarnel = lambda: (u.prozess.kill(), u.prozess.wait()) \
        if u.prozess is not None and u.prozess.poll() is None else None
    w = Weston(u)
    try:
        ablage = os.path.join(u.tmp, "Ablage mit Blank")
        os.makedirs(ablage)
        archiv = os.path.join(ablage, "Post für Jörg.zip")
        with zipfile.ZipFile(archiv, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("a.txt", "eins\n" * 100)
            z.writestr("bilder/foto.jpg", b"\xff\xd8" + bytes(300))
            z.writestr("c.doc", "drei")

        # The start: the main window, placed by the compositor.
        u.einstellungen(showopen="0", fullscreen="0")
        w.starten([], u.tmp)
        fenster = rahmen(u, "Quarnel 4.0")
        print("Start:", groesse(fenster))
        w.foto("wayland_start.png")

        # The archive named on the command line: caption and rows.
        w.starten(["Post für Jörg.zip"], ablage)
        rahmen(u, "Post für Jörg.zip - Quarnel 4.0")
        zeilen = warten(u.zeilen, "Zeilen der Liste", frist=20)
        if zeilen != ZEILEN:
            fehler("falsche Zeilen: %r" % zeilen)
        w.foto("wayland_argument.png")

        # The extract dialog, chosen from the menu through the accessibility
        # bus: a window of its own, placed over its main window.
        import pyatspi

        def menuepunkt():
            app = u.anwendung(pid=u.prozess.pid)
            return knoten(app, lambda k: k.getRole() == pyatspi.ROLE_MENU_ITEM and
                          (k.name or "").replace("&", "").startswith("Dateien entpacken"))

        punkt = warten(menuepunkt, "Menüpunkt Dateien entpacken")[0]
        from gi.repository import GLib
        try:
            punkt.queryAction().doAction(0)
        except GLib.GError:
            pass  # the modal dialog runs inside the action: no reply until it closes
        dialog = rahmen(u, "Dateien entpacken")
        print("Dialog Dateien entpacken:", groesse(dialog))
        w.foto("wayland_entpacken.png")

        # The full-screen presentation: as wide as the screen, as high as
        # what weston's panel leaves free at least.
        u.einstellungen(showopen="0", fullscreen="1")
        w.starten(["Post für Jörg.zip"], ablage)
        import pyatspi

        def vollbild():
            app = u.anwendung(pid=u.prozess.pid)
            for k in knoten(app, lambda k: k.getRole() == pyatspi.ROLE_FRAME):
                if groesse(k)[0] >= BREITE:
                    return k
            return None

        breite, hoehe = groesse(warten(vollbild, "Vollbild in voller Breite", frist=20))
        print("Vollbild:", breite, hoehe)
        if hoehe < HOEHE * 3 // 4:
            fehler("Vollbild nur %dx%d" % (breite, hoehe))
        w.foto("wayland_vollbild.png")

        # Extracting from the command line: the files beside the archive,
        # and a broken archive's message box on its own.
        u.einstellungen(showopen="0", fullscreen="0")
        if w.starten(["--hier-entpacken", "Post für Jörg.zip"], ablage).wait(timeout=60) != 0:
            fehler("--hier-entpacken: Status %d" % u.prozess.returncode)
        ziel = os.path.join(ablage, "Post für Jörg")
        if sorted(os.listdir(ziel)) != ["a.txt", "bilder", "c.doc"]:
            fehler("entpackt: %r" % sorted(os.listdir(ziel)))
        with open(os.path.join(ablage, "kaputt.zip"), "w") as f:
            f.write("kein Archiv\n")
        w.starten(["--hier-entpacken", "kaputt.zip"], ablage)
        text = "„kaputt.zip“ ist kein ZIP-Archiv und kann nicht entpackt werden."
        warten(lambda: knoten(u.anwendung(pid=u.prozess.pid), lambda k: (k.name or "") == text),
               "Meldung " + text)
        w.foto("wayland_meldung.png")
    finally:
        u.beenden_quarnel()
        w.beenden()


ausfuehren(innen)
