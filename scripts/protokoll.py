#!/usr/bin/env python3
"""Writes the installation log ST5UNST.LOG into the installation folder: what
scripts/install put on disk, for the uninstaller ST5UNST.EXE to remove.

Usage: protokoll.py [--symbole MANIFEST] [--menue LISTE] [--zuordnung TYP ...] [--typencache DATEI]
                     ZIEL WINDIR STARTER GEMACHT MANIFEST [MANIFEST ...]
  ZIEL, WINDIR  installation folder and setup folder (canonical paths)
  STARTER       the desktop launcher file
  GEMACHT       folders this installation made, one a line (a file; may be empty)
  MANIFEST      install_manifest files of cmake --install (one path a line)
  --symbole     the manifest of the program symbol's pictures in the icon theme
  --menue       the entries of the file managers' context menus (kontextmenue.py)
  --zuordnung   a file type whose default program the installation set
  --typencache  the launcher folder's mimeinfo.cache, which names the launcher

A log of an earlier installation into the same folder is carried over: its
folders, and its files and symbols that still exist, stay listed."""
import argparse
import datetime
import os
import sys

KENNUNG = '# Quarnel-Installationsprotokoll 1'
KOPF = '''{kennung}
# Geschrieben von scripts/install am {datum}.
# Das Deinstallationsprogramm ST5UNST.EXE entfernt genau, was hier steht:
#   Datei<TAB>Pfad    eine installierte Datei
#   Ordner<TAB>Pfad   ein bei der Installation angelegter Ordner, nur wenn er danach leer ist
#   Starter<TAB>Pfad  der Starter im Anwendungsmenü
#   Symbol<TAB>Pfad   ein Bild des Programmsymbols im Symbolthema des Benutzers
#   Zuordnung<TAB>Typ ein Dateityp, für den der Starter Standardprogramm wurde
#   Typencache<TAB>Pfad  der Typencache des Anwendungsordners, der den Starter nennt
#   Menüeintrag<TAB>Pfad ein Eintrag im Kontextmenü eines Dateimanagers
# Pfade sind absolut; alles nach dem ersten Tabulator gehört zum Pfad.
# Zeilen mit "#" am Anfang sind Anmerkungen.
'''


def lesen(datei):
    with open(datei, encoding='utf-8', errors='surrogateescape') as f:
        return f.read().split('\n')


def main(argv):
    leser = argparse.ArgumentParser(usage=__doc__)
    leser.add_argument('--symbole', action='append', default=[])
    leser.add_argument('--menue', action='append', default=[])
    leser.add_argument('--zuordnung', action='append', default=[])
    leser.add_argument('--typencache')
    leser.add_argument('ziel')
    leser.add_argument('windir')
    leser.add_argument('starter')
    leser.add_argument('gemacht_datei')
    leser.add_argument('manifeste', nargs='+')
    a = leser.parse_args(argv)
    ziel, starter, manifeste = a.ziel, a.starter, a.manifeste
    log = os.path.join(ziel, 'ST5UNST.LOG')

    eintraege = []

    def dazu(art, pfad):
        if '\n' in pfad or not os.path.isabs(pfad):
            raise SystemExit(f'Pfad ungeeignet für das Protokoll: {pfad!r}')
        pfad = os.path.normpath(pfad)
        if (art, pfad) not in eintraege:
            eintraege.append((art, pfad))

    if os.path.isfile(log):
        alt = lesen(log)
        if alt and alt[0] == KENNUNG:
            for zeile in alt[1:]:
                art, _, pfad = zeile.partition('\t')
                if art == 'Ordner' or (art in ('Datei', 'Symbol', 'Menüeintrag') and
                                       os.path.lexists(pfad)):
                    dazu(art, pfad)

    gemacht = [z for z in lesen(a.gemacht_datei) if z]
    for ordner in gemacht:
        dazu('Ordner', ordner)

    for manifest in manifeste:
        for pfad in lesen(manifest):
            if not pfad:
                continue
            pfad = os.path.normpath(pfad)
            dazu('Datei', pfad)
            # Sub-folders of the installation folder that cmake --install made.
            ordner = os.path.dirname(pfad)
            while ordner.startswith(ziel + os.sep):
                dazu('Ordner', ordner)
                ordner = os.path.dirname(ordner)

    # What the programs make while they run: the archive manager's temporary
    # folder (each run removes what it put there; the uninstaller finishes what
    # killed runs left) and the help viewer's scratch file.
    dazu('Ordner', os.path.join(ziel, 'temp'))
    dazu('Datei', os.path.join(ziel, '~suhelp.tmp'))
    dazu('Starter', starter)
    for manifest in a.symbole:
        for pfad in lesen(manifest):
            if pfad:
                dazu('Symbol', pfad)
    for liste in a.menue:
        for pfad in lesen(liste):
            if pfad:
                dazu('Menüeintrag', pfad)
    if a.typencache:
        dazu('Typencache', a.typencache)
    for typ in a.zuordnung:
        if '\n' in typ or '\t' in typ or '/' not in typ:
            raise SystemExit(f'Dateityp ungeeignet für das Protokoll: {typ!r}')
        eintraege.append(('Zuordnung', typ))
    dazu('Datei', log)

    text = KOPF.format(kennung=KENNUNG, datum=datetime.datetime.now().isoformat(timespec='seconds'))
    text += ''.join(f'{art}\t{pfad}\n' for art, pfad in eintraege)
    with open(log + '.neu', 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write(text)
    os.replace(log + '.neu', log)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
