#!/usr/bin/env python3
"""Writes the installation log ST5UNST.LOG into the installation folder: what
scripts/install put on disk, for the uninstaller ST5UNST.EXE to remove.

Usage: protokoll.py ZIEL WINDIR STARTER GEMACHT MANIFEST [MANIFEST ...]
  ZIEL, WINDIR  installation folder and setup folder (canonical paths)
  STARTER       the desktop launcher file
  GEMACHT       folders this installation made, one a line (a file; may be empty)
  MANIFEST      install_manifest files of cmake --install (one path a line)

A log of an earlier installation into the same folder is carried over: its
folders, and its files that still exist, stay listed."""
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
# Pfade sind absolut; alles nach dem ersten Tabulator gehört zum Pfad.
# Zeilen mit "#" am Anfang sind Anmerkungen.
'''


def lesen(datei):
    with open(datei, encoding='utf-8', errors='surrogateescape') as f:
        return f.read().split('\n')


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    ziel, windir, starter, gemacht_datei, *manifeste = argv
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
                if art == 'Ordner' or (art == 'Datei' and os.path.lexists(pfad)):
                    dazu(art, pfad)

    gemacht = [z for z in lesen(gemacht_datei) if z]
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
    # folder (emptied of files at every exit) and the help viewer's scratch file.
    dazu('Ordner', os.path.join(ziel, 'temp'))
    dazu('Datei', os.path.join(ziel, '~suhelp.tmp'))
    dazu('Starter', starter)
    dazu('Datei', log)

    text = KOPF.format(kennung=KENNUNG, datum=datetime.datetime.now().isoformat(timespec='seconds'))
    text += ''.join(f'{art}\t{pfad}\n' for art, pfad in eintraege)
    with open(log + '.neu', 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write(text)
    os.replace(log + '.neu', log)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
