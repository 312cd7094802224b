#!/usr/bin/env python3
"""Writes the desktop launcher of an installation.

Usage: starter.py STARTER ZIEL
  STARTER  the launcher file to write (…/applications/quarnel.desktop)
  ZIEL     the installation folder that holds quarnel32

The launcher opens ZIP archives: file managers offer it under "Öffnen mit"
for the types in MimeType and hand it the file as its one argument (%f).
Its icon is named by icon name; scripts/install puts the pictures into the
user's icon theme."""
import os
import sys

TYPEN = ['application/zip', 'application/x-zip-compressed']

# Characters that make an argument of Exec need double quotes.
RESERVIERT = set(' \t\n"\'\\><~|&;$*?#()`')


def argument(text):
    """One argument of Exec, quoted where it must be."""
    text = text.replace('%', '%%')
    if any(z in RESERVIERT for z in text):
        text = '"' + ''.join('\\' + z if z in '"`$\\' else z for z in text) + '"'
    return text


def zeichenkette(text):
    """A value of the string type: backslashes and control characters escaped.
    For Exec this comes on top of the quoting, as readers undo it first."""
    return (text.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')
            .replace('\r', '\\r'))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    starter, ziel = argv
    if not os.path.isabs(ziel) or any(z in ziel for z in '\n\r'):
        raise SystemExit(f'Installationsordner ungeeignet für den Starter: {ziel!r}')
    programm = os.path.join(ziel, 'quarnel32')
    zeilen = [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Quarnel 4.0',
        'GenericName=ZIP-Archivverwaltung',
        'Comment=ZIP-Archive öffnen, erstellen und entpacken',
        'Keywords=ZIP;Archiv;entpacken;packen;',
        'Exec=' + zeichenkette(argument(programm) + ' %f'),
        'Path=' + zeichenkette(ziel),
        'Icon=quarnel',
        'Terminal=false',
        'StartupNotify=true',
        'StartupWMClass=quarnel32',
        'Categories=Utility;Archiving;Compression;',
        'MimeType=' + ''.join(t + ';' for t in TYPEN),
    ]
    with open(starter + '.neu', 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write('\n'.join(zeilen) + '\n')
    os.replace(starter + '.neu', starter)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
