#!/usr/bin/env python3
"""Writes keys of section "boot" into the per-user settings store of Quarnel,
the INI file "Quarnel 4.0.conf" below $XDG_CONFIG_HOME (default ~/.config),
keeping every other line. Usage: einstellung.py key=value [key=value ...]"""
import os
import sys


def zitiert(wert: str) -> str:
    return '"' + wert.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main() -> int:
    basis = os.environ.get('XDG_CONFIG_HOME') or os.path.join(os.path.expanduser('~'), '.config')
    os.makedirs(basis, exist_ok=True)
    datei = os.path.join(basis, 'Quarnel 4.0.conf')
    neu = dict(arg.split('=', 1) for arg in sys.argv[1:])
    zeilen = []
    if os.path.exists(datei):
        with open(datei, encoding='utf-8') as f:
            zeilen = f.read().splitlines()
    ergebnis, gruppe, in_boot, boot_gesehen = [], None, False, False
    for zeile in zeilen:
        s = zeile.strip()
        if s.startswith('[') and s.endswith(']'):
            if in_boot:
                ergebnis += [f'{k}={zitiert(v)}' for k, v in neu.items()]
                neu = {}
            gruppe = s[1:-1]
            in_boot = gruppe == 'boot'
            boot_gesehen |= in_boot
        elif in_boot and '=' in s and s.split('=', 1)[0].strip() in neu:
            continue
        ergebnis.append(zeile)
    if neu:
        if not boot_gesehen:
            ergebnis.append('[boot]')
        ergebnis += [f'{k}={zitiert(v)}' for k, v in neu.items()]
    with open(datei + '.neu', 'w', encoding='utf-8') as f:
        f.write('\n'.join(ergebnis) + '\n')
    os.replace(datei + '.neu', datei)
    return 0


if __name__ == '__main__':
    sys.exit(main())
