"""Shared pieces of the smoke tests that drive the installed archive manager
in a real X server.

A smoke script calls `ausfuehren(innen)`. Started by CTest with the build
folder and an output folder, it installs the build into a temporary folder,
writes a settings store whose "dir" names that folder, and runs itself again
under Xvfb and a private D-Bus session (for the accessibility bus). There a
window manager (openbox) starts first, as every desktop has one: it frames,
places, focuses and maximises the windows. Then `innen(umgebung)` runs with
an `Umgebung` that knows the installation, the settings file and the output
folder; `umgebung.fenstermanager_beenden()` leaves a bare X server for what
must also work without one.

Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb).
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

UEBERSPRUNGEN = 77
SYSTEM_PYTHON = "/usr/bin/python3"


def fehler(text):
    print("FEHLER:", text, flush=True)
    sys.exit(1)


def warten(bedingung, was, frist=60):
    ende = time.monotonic() + frist
    while time.monotonic() < ende:
        wert = bedingung()
        if wert:
            return wert
        time.sleep(0.2)
    fehler("nicht erschienen: " + was)


def xdotool(*argumente):
    return subprocess.run(["xdotool", *argumente], capture_output=True, text=True).stdout.split()


def fenster(name):
    """X windows whose title is exactly `name`."""
    return xdotool("search", "--onlyvisible", "--name", "^%s$" % name.replace(".", "\\."))


# Whether a window manager runs (set by Umgebung).
_FENSTERMANAGER = [False]


def fokus(fenster_id):
    """Gives the window the keyboard focus: asked of the window manager where
    one runs, set directly on a bare X server."""
    if _FENSTERMANAGER[0]:
        subprocess.run(["xdotool", "windowactivate", "--sync", fenster_id], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "windowfocus", "--sync", fenster_id], check=False)
    time.sleep(0.2)


def geometrie(fenster_id):
    """(x, y, width, height) of an X window on the screen."""
    werte = {}
    for zeile in subprocess.run(["xdotool", "getwindowgeometry", "--shell", fenster_id],
                                capture_output=True, text=True).stdout.splitlines():
        if "=" in zeile:
            k, v = zeile.split("=", 1)
            werte[k] = int(v)
    return werte["X"], werte["Y"], werte["WIDTH"], werte["HEIGHT"]


def bildschirmgroesse():
    breite, hoehe = xdotool("getdisplaygeometry")
    return int(breite), int(hoehe)


def tippen(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def taste(*tasten):
    subprocess.run(["xdotool", "key", "--delay", "80", *tasten], check=True)


def bildschirmfoto(pfad):
    """The whole screen as a picture for people to look at (ImageMagick)."""
    if not shutil.which("import"):
        fehler("import (ImageMagick) fehlt für die Bildschirmfotos")
    subprocess.run(["import", "-window", "root", pfad], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("Bildschirmfoto:", pfad, flush=True)


class Umgebung:
    def __init__(self, ziel, tmp, ausgabe):
        self.ziel = ziel
        self.tmp = tmp
        self.ausgabe = ausgabe
        self.konfig = os.path.join(os.environ["XDG_CONFIG_HOME"], "Quarnel 4.0.conf")
        self.prozess = None
        self.fenstermanager = None

    def fenstermanager_starten(self):
        """openbox with its default configuration; returns once it manages
        the screen."""
        def verwaltet():
            ausgabe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                     capture_output=True, text=True).stdout
            return "window id" in ausgabe

        # openbox now and then fails to open a display that has just come
        # up ("Failed to open the display") and ends at once: started again
        # then, a few times.
        for _ in range(5):
            self.fenstermanager = subprocess.Popen(["openbox", "--sm-disable"],
                                                   stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL)
            ende = time.monotonic() + 30
            while time.monotonic() < ende and self.fenstermanager.poll() is None:
                if verwaltet():
                    _FENSTERMANAGER[0] = True
                    return
                time.sleep(0.2)
            if self.fenstermanager.poll() is None:
                break
            time.sleep(0.5)
        fehler("nicht erschienen: openbox verwaltet den Bildschirm")

    def fenstermanager_beenden(self):
        if self.fenstermanager is not None and self.fenstermanager.poll() is None:
            self.fenstermanager.terminate()
            self.fenstermanager.wait(timeout=30)
        self.fenstermanager = None
        _FENSTERMANAGER[0] = False

    # The settings store, an INI file with a [boot] group.
    def einstellungen(self, **werte):
        zeilen = ["[boot]", 'dir="%s/"' % self.ziel]
        zeilen += ['%s="%s"' % (k, v) for k, v in werte.items()]
        with open(self.konfig, "w", encoding="utf-8") as f:
            f.write("\n".join(zeilen) + "\n")

    def einstellung(self, schluessel):
        if not os.path.exists(self.konfig):
            return None
        with open(self.konfig, encoding="utf-8") as f:
            for zeile in f:
                if zeile.startswith(schluessel + "="):
                    return zeile.split("=", 1)[1].strip().strip('"')
        return None

    def starten(self, arbeitsordner=None):
        self.prozess = subprocess.Popen([os.path.join(self.ziel, "quarnel32")],
                                        cwd=arbeitsordner or self.tmp)
        return self.prozess

    def anwendung(self, programm="quarnel32", pid=None):
        """The program on the accessibility bus (the process `pid`, where
        given: one that has ended may still be listed for a moment)."""
        import pyatspi

        def suchen():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is None or app.name != programm:
                        continue
                    if pid is None or app.get_process_id() == pid:
                        return app
                except Exception:
                    continue
            return None

        return warten(suchen, programm + " auf dem Accessibility-Bus")

    def pfad_waehlen(self, hauptfenster, pfad):
        """Ctrl+O in the main window, the path typed into the real dialog."""
        fokus(hauptfenster)
        taste("ctrl+o")
        dialog = warten(lambda: fenster("Archiv öffnen"), "Dialog Archiv öffnen")[0]
        fokus(dialog)
        time.sleep(0.5)
        tippen(pfad)
        taste("Return")

    def archiv_oeffnen(self, hauptfenster, pfad):
        """Opens through the real dialog; the main window with its new title."""
        self.pfad_waehlen(hauptfenster, pfad)
        name = os.path.basename(pfad)
        return warten(lambda: fenster(name + " - Quarnel 4.0"), "Titel " + name)[0]

    def zeilen(self):
        """The entry names shown in the visible list, top to bottom."""
        import pyatspi

        app = self.anwendung()
        namen = []
        for tabelle in knoten(app, lambda k: k.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
                                                             pyatspi.ROLE_TREE_TABLE)):
            try:
                if not tabelle.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                t = tabelle.queryTable()
                for zeile in range(t.nRows):
                    zelle = t.getAccessibleAt(zeile, 0)
                    if zelle is not None:
                        namen.append(zelle.name)
            except Exception:
                continue
        return namen

    def statustext(self):
        import pyatspi

        app = self.anwendung()
        for k in knoten(app, lambda k: "Datei(en)" in (k.name or "")):
            return k.name
        for leiste in knoten(app, lambda k: k.getRole() == pyatspi.ROLE_STATUS_BAR):
            baum_ausgeben(leiste)
        return None

    def beenden(self):
        if self.prozess is not None and self.prozess.poll() is None:
            self.prozess.kill()
            self.prozess.wait()
        self.fenstermanager_beenden()


def ordner_inhalt(wurzel):
    """Every file below `wurzel`: relative path → contents."""
    gefunden = {}
    for ordner, _, dateien in os.walk(wurzel):
        for name in dateien:
            pfad = os.path.join(ordner, name)
            with open(pfad, "rb") as f:
                gefunden[os.path.relpath(pfad, wurzel)] = f.read()
    return gefunden


def baum_ausgeben(wurzel, tiefe=0):
    """Prints the accessible objects below `wurzel` (for failure reports)."""
    if wurzel is None or tiefe > 14:
        return
    try:
        print("  " * tiefe, wurzel.getRoleName(), repr(wurzel.name), wurzel.childCount)
        for i in range(min(wurzel.childCount, 8)):
            baum_ausgeben(wurzel.getChildAtIndex(i), tiefe + 1)
    except Exception as e:
        print("  " * tiefe, "?", e)


def knoten(wurzel, passt, tiefe=0):
    """All accessible objects below `wurzel` for which `passt` holds."""
    gefunden = []
    if wurzel is None or tiefe > 30:
        return gefunden
    try:
        if passt(wurzel):
            gefunden.append(wurzel)
        kinder = [wurzel.getChildAtIndex(i) for i in range(wurzel.childCount)]
    except Exception:
        return gefunden
    for kind in kinder:
        gefunden += knoten(kind, passt, tiefe + 1)
    return gefunden


def _aussen(skript, bau, ausgabe):
    if not shutil.which("Xvfb"):
        print("Xvfb fehlt, Test übersprungen")
        sys.exit(UEBERSPRUNGEN)
    for programm in ("dbus-run-session", "xdotool", "xprop", "openbox"):
        if not shutil.which(programm):
            fehler(programm + " fehlt")
    os.makedirs(ausgabe, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="quarnel-smoke-") as tmp:
        ziel = os.path.join(tmp, "installiert")
        subprocess.run(["cmake", "--install", bau, "--prefix", ziel], check=True,
                       stdout=subprocess.DEVNULL)
        for programm in ("quarnel32", "quarnelhelp", "quarnel.hlp"):
            if not os.path.isfile(os.path.join(ziel, programm)):
                fehler(programm + " wurde nicht installiert")
        konfig = os.path.join(tmp, "konfig")
        os.makedirs(konfig)
        # Where an installation stores its folder; scripts may add keys.
        with open(os.path.join(konfig, "Quarnel 4.0.conf"), "w", encoding="utf-8") as f:
            f.write('[boot]\ndir="%s/"\nshowopen="0"\n' % ziel)
        umgebung = dict(os.environ,
                        XDG_CONFIG_HOME=konfig,
                        HOME=os.path.join(tmp, "heim"),
                        QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1",
                        NO_AT_BRIDGE="0",
                        ASAN_OPTIONS="detect_leaks=0")
        os.makedirs(umgebung["HOME"])
        with _x_server() as anzeige:
            umgebung["DISPLAY"] = anzeige
            befehl = ["dbus-run-session", "--",
                      SYSTEM_PYTHON, skript, "--innen", ziel, tmp, ausgabe]
            ergebnis = subprocess.run(befehl, env=umgebung, timeout=280)
        sys.exit(ergebnis.returncode)


@contextlib.contextmanager
def _x_server():
    """A private Xvfb; yields its display name. The server picks a free
    display number itself and reports it (-displayfd): smoke tests started
    side by side never pick the same one, as two `xvfb-run -a` may, which
    then share one server and end each other's window manager."""
    lesen, schreiben = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(schreiben), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(schreiben,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(schreiben)
    try:
        with os.fdopen(lesen, "rb") as f:
            nummer = f.readline().strip().decode()
        if not nummer.isdigit():
            fehler("Xvfb ist nicht gestartet")
        yield ":" + nummer
    finally:
        server.terminate()
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def ausfuehren(innen):
    skript = os.path.abspath(sys.argv[0])
    if len(sys.argv) == 5 and sys.argv[1] == "--innen":
        umgebung = Umgebung(sys.argv[2], sys.argv[3], sys.argv[4])
        try:
            umgebung.fenstermanager_starten()
            innen(umgebung)
        finally:
            umgebung.beenden()
        print("bestanden")
        sys.exit(0)
    elif len(sys.argv) == 3:
        _aussen(skript, sys.argv[1], sys.argv[2])
    else:
        print("Aufruf: %s BAUORDNER AUSGABEORDNER" % sys.argv[0])
        sys.exit(2)
