#!/usr/bin/env python3
"""Writes the entries of the file managers' context menus for an installation.

Usage: kontextmenue.py DATEN ZIEL GEMACHT
  DATEN    the user's data folder (~/.local/share)
  ZIEL     the installation folder that holds quarnel32
  GEMACHT  a file to which the folders made here are added, one a line

Prints the entries written, one path a line, for the installation log.

  KDE (Dolphin)    kio/servicemenus/quarnel-entpacken.desktop (ZIP archives)
                   kio/servicemenus/quarnel-komprimieren.desktop (everything)
  Nemo             nemo/actions/quarnel-*.nemo_action
  GNOME Files      nautilus/scripts/Quarnel/<Name> (submenu "Skripte" → "Quarnel")

Each entry starts quarnel32 itself with the selected paths as arguments of
their own: the service menus and actions through the file manager's own
argument splitting of Exec, the scripts for GNOME Files through a small
Python program that hands its arguments over unchanged. No shell ever reads a path.

Thunar's custom actions live in one file of the user's own (uca.xml), which
Thunar rewrites as it pleases; nothing is added there (see the README)."""
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from starter import argument, zeichenkette  # noqa: E402

ZIP_TYPEN = ['application/zip', 'application/x-zip-compressed']

# (key, label, mode, what it is offered for)
EINTRAEGE = [
    ('hier-entpacken', 'Hier entpacken', '--hier-entpacken', 'zip'),
    ('ordner-entpacken', 'Entpacken nach „Archivname/“', '--ordner-entpacken', 'zip'),
    ('komprimieren', 'Als ZIP-Archiv komprimieren', '--komprimieren', 'alles'),
]
HINWEISE = {
    'hier-entpacken': 'Entpackt das Archiv neben sich; mit mehreren Einträgen oben in einen '
                      'Ordner mit seinem Namen',
    'ordner-entpacken': 'Entpackt das Archiv in einen neuen Ordner mit seinem Namen',
    'komprimieren': 'Packt die gewählten Dateien und Ordner in ein neues ZIP-Archiv daneben',
}


def ordner_anlegen(pfad, gemacht):
    """Makes `pfad` with its parents; the ones made here are noted."""
    neu = []
    while not os.path.isdir(pfad):
        neu.append(pfad)
        pfad = os.path.dirname(pfad)
    for ordner in reversed(neu):
        os.mkdir(ordner)
        gemacht.append(os.path.realpath(ordner))


def schreiben(pfad, text, ausfuehrbar=False):
    neu = pfad + '.neu'
    with open(neu, 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write(text)
    if ausfuehrbar:
        os.chmod(neu, os.stat(neu).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    os.replace(neu, pfad)


def exec_zeile(programm, modus):
    # "--" first: a selected name that begins with a dash stays a name.
    return 'Exec=' + zeichenkette(argument(programm) + ' ' + modus + ' -- %F')


def kde(programm, ordner):
    """Two service menus: extracting for ZIP archives, packing for all files
    and folders. Dolphin runs only executable ones from the user's folder."""
    dateien = []
    for name, art, typen in (('entpacken', 'zip', ZIP_TYPEN), ('komprimieren', 'alles', ['all/all'])):
        eigene = [e for e in EINTRAEGE if e[3] == art]
        zeilen = [
            '[Desktop Entry]',
            'Type=Service',
            'X-KDE-ServiceTypes=KonqPopupMenu/Plugin',
            'MimeType=' + ''.join(t + ';' for t in typen),
            'Actions=' + ''.join(e[0] + ';' for e in eigene),
            'Icon=quarnel',
        ]
        for schluessel, label, modus, _ in eigene:
            zeilen += ['', '[Desktop Action %s]' % schluessel, 'Name=' + label,
                       'Icon=quarnel', exec_zeile(programm, modus)]
        pfad = os.path.join(ordner, 'quarnel-%s.desktop' % name)
        schreiben(pfad, '\n'.join(zeilen) + '\n', ausfuehrbar=True)
        dateien.append(pfad)
    return dateien


def nemo(programm, ordner):
    dateien = []
    for schluessel, label, modus, art in EINTRAEGE:
        zeilen = [
            '[Nemo Action]',
            'Name=' + label,
            'Comment=' + HINWEISE[schluessel],
            exec_zeile(programm, modus),
            'Icon-Name=quarnel',
            'Selection=notnone',
        ]
        if art == 'zip':
            zeilen.append('Mimetypes=' + ''.join(t + ';' for t in ZIP_TYPEN))
        else:
            zeilen.append('Extensions=any;')
        pfad = os.path.join(ordner, 'quarnel-%s.nemo_action' % schluessel)
        schreiben(pfad, '\n'.join(zeilen) + '\n')
        dateien.append(pfad)
    return dateien


SKRIPT = '''#!/usr/bin/python3
# Quarnel: "{label}" in GNOME Files (Skripte → Quarnel).
# Files passes the selection as arguments, one per file, relative to the
# folder it starts the script in. The variable NAUTILUS_SCRIPT_SELECTED_FILE_PATHS
# is not read: it separates the paths by newlines, which a name may hold.
# quarnel32 gets each path as an argument of its own; no shell reads them.
import os
import sys

PROGRAMM = {programm!r}
os.execv(PROGRAMM, [PROGRAMM, {modus!r}, '--', *sys.argv[1:]])
'''


def nautilus(programm, ordner):
    dateien = []
    for _, label, modus, _ in EINTRAEGE:
        # A file name cannot hold "/": the label shows the division slash.
        pfad = os.path.join(ordner, label.replace('/', '\u2215'))
        schreiben(pfad, SKRIPT.format(label=label, programm=programm, modus=modus),
                  ausfuehrbar=True)
        dateien.append(pfad)
    return dateien


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    daten, ziel, gemacht_datei = argv
    if not os.path.isabs(ziel) or any(z in ziel for z in '\n\r'):
        raise SystemExit(f'Installationsordner ungeeignet für die Menüeinträge: {ziel!r}')
    daten = os.path.realpath(daten)
    programm = os.path.join(ziel, 'quarnel32')
    gemacht = []
    dateien = []
    for teile, schreiber in ((('kio', 'servicemenus'), kde), (('nemo', 'actions'), nemo),
                             (('nautilus', 'scripts', 'Quarnel'), nautilus)):
        ordner = os.path.join(daten, *teile)
        ordner_anlegen(ordner, gemacht)
        dateien += schreiber(programm, ordner)
    with open(gemacht_datei, 'a', encoding='utf-8', errors='surrogateescape') as f:
        f.write(''.join(o + '\n' for o in gemacht))
    sys.stdout.write(''.join(d + '\n' for d in dateien))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
