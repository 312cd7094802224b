#!/usr/bin/env bash
# scripts/install and the installed uninstaller, end to end:
#   installation.sh BUILD_DIR SOURCE_DIR
# Installs the build into a HOME of its own (data folder with a blank in its
# name), adds a file of the user's own, runs the installed `uninstall`, and
# checks that exactly the installation is gone: programs, launcher, program
# symbol, the ZIP types' default entries and the type cache, the file
# managers' context-menu entries; the user's own default program, icon,
# launcher and service menu stay.
set -euo pipefail
bau=$1
quelle=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/heim"
export XDG_DATA_HOME="$tmp/daten mit blank"
export XDG_CONFIG_HOME="$tmp/konfig"
mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" \
    "$XDG_DATA_HOME/icons/hicolor/48x48/apps"
echo fremd > "$XDG_DATA_HOME/applications/anderes.desktop"
mkdir -p "$XDG_DATA_HOME/kio/servicemenus"
echo eigenes > "$XDG_DATA_HOME/kio/servicemenus/eigenes.desktop"
echo bild > "$XDG_DATA_HOME/icons/hicolor/48x48/apps/anderes.png"
# A default program of the user's own for one of the two ZIP types.
printf '[Default Applications]\napplication/x-zip-compressed=anderes.desktop;\ntext/plain=anderes.desktop;\n' \
    > "$XDG_CONFIG_HOME/mimeapps.list"

fehler() { echo "FEHLER: $*" >&2; find "$tmp" >&2; exit 1; }

"$quelle/scripts/install" "$bau" >/dev/null
ziel="$XDG_DATA_HOME/quarnel"
windir="$XDG_DATA_HOME/quarnel-setup"
starter="$XDG_DATA_HOME/applications/quarnel.desktop"
for pfad in "$ziel/uninstall" "$ziel/ST5UNST.LOG" "$windir/ST5UNST.EXE" "$starter"; do
    [ -e "$pfad" ] || fehler "nach der Installation fehlt $pfad"
done
[ ! -e "$ziel/ST5UNST.EXE" ] || fehler "das Deinstallationsprogramm liegt im Installationsordner"
grep -q "^dir=\"$ziel/\"" "$XDG_CONFIG_HOME/Quarnel 4.0.conf" || fehler "dir nicht gespeichert"

# Every installed file is listed in the log.
while IFS= read -r -d '' datei; do
    grep -qxF "Datei	$datei" "$ziel/ST5UNST.LOG" || fehler "nicht im Protokoll: $datei"
done < <(find "$ziel" "$windir" -type f -print0)

# The launcher opens ZIP archives handed to it, names its icon by icon name,
# and is valid by the desktop's own checker.
grep -qxF 'MimeType=application/zip;application/x-zip-compressed;' "$starter" ||
    fehler "Starter ohne ZIP-Typen"
grep -qxF "Exec=\"$ziel/quarnel32\" %f" "$starter" || fehler "Exec falsch: $(grep ^Exec "$starter")"
grep -qxF 'Icon=quarnel' "$starter" || fehler "Starter ohne Symbolnamen"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$starter" || fehler "Starter ungültig"
fi
for groesse in 16 32 48 256; do
    bild="$XDG_DATA_HOME/icons/hicolor/${groesse}x${groesse}/apps/quarnel.png"
    [ -s "$bild" ] || fehler "Programmsymbol fehlt: $bild"
    grep -qxF "Symbol	$bild" "$ziel/ST5UNST.LOG" || fehler "nicht im Protokoll: $bild"
done
# The launcher becomes the default only where the user had none; the type
# cache offers it under "Öffnen mit" for both types.
liste="$XDG_CONFIG_HOME/mimeapps.list"
grep -qxF 'application/zip=quarnel.desktop' "$liste" || fehler "kein Standard für application/zip"
grep -qxF 'application/x-zip-compressed=anderes.desktop;' "$liste" ||
    fehler "Standard des Benutzers überschrieben"
grep -qxF 'Zuordnung	application/zip' "$ziel/ST5UNST.LOG" || fehler "Zuordnung nicht im Protokoll"
! grep -q 'Zuordnung	application/x-zip-compressed' "$ziel/ST5UNST.LOG" ||
    fehler "fremde Zuordnung im Protokoll"
cache="$XDG_DATA_HOME/applications/mimeinfo.cache"
grep -qxF 'application/zip=quarnel.desktop;' "$cache" || fehler "Typencache ohne Starter"
grep -qxF 'application/x-zip-compressed=quarnel.desktop;' "$cache" || fehler "Typencache ohne Starter"

# The context-menu entries, listed in the log; KDE's service menus and the
# scripts for GNOME Files must be executable to be offered.
dienste="$XDG_DATA_HOME/kio/servicemenus"
skripte="$XDG_DATA_HOME/nautilus/scripts/Quarnel"
for eintrag in "$dienste/quarnel-entpacken.desktop" "$dienste/quarnel-komprimieren.desktop" \
    "$skripte/Hier entpacken" "$skripte/Entpacken nach „Archivname∕“" \
    "$skripte/Als ZIP-Archiv komprimieren"; do
    [ -x "$eintrag" ] || fehler "Menüeintrag fehlt oder ist nicht ausführbar: $eintrag"
    grep -qxF "Menüeintrag	$eintrag" "$ziel/ST5UNST.LOG" || fehler "nicht im Protokoll: $eintrag"
done
for name in hier-entpacken ordner-entpacken komprimieren; do
    aktion="$XDG_DATA_HOME/nemo/actions/quarnel-$name.nemo_action"
    grep -qxF "Exec=\"$ziel/quarnel32\" --$name -- %F" "$aktion" || fehler "Exec falsch: $aktion"
    grep -qxF "Menüeintrag	$aktion" "$ziel/ST5UNST.LOG" || fehler "nicht im Protokoll: $aktion"
done
grep -qxF "Exec=\"$ziel/quarnel32\" --hier-entpacken -- %F" "$dienste/quarnel-entpacken.desktop" ||
    fehler "Exec falsch: $(grep ^Exec "$dienste/quarnel-entpacken.desktop")"
for ordner in nemo nemo/actions nautilus nautilus/scripts nautilus/scripts/Quarnel; do
    grep -qxF "Ordner	$XDG_DATA_HOME/$ordner" "$ziel/ST5UNST.LOG" || fehler "Ordner nicht im Protokoll: $ordner"
done
! grep -q "Ordner	$dienste" "$ziel/ST5UNST.LOG" || fehler "fremder Ordner im Protokoll: $dienste"

echo "von mir" > "$ziel/meine Notiz.txt"
mkdir -p "$ziel/temp"   # what the archive manager makes while it runs
einstellungen=$(cat "$XDG_CONFIG_HOME/Quarnel 4.0.conf")

(cd "$tmp" && "$ziel/uninstall") || fehler "uninstall endete mit $?"

# The uninstaller runs detached: wait for it, at most 20 s.
for _ in $(seq 200); do
    [ -e "$windir" ] || break
    sleep 0.1
done
[ ! -e "$windir" ] || fehler "der Setup-Ordner ist noch da"
[ ! -e "$starter" ] || fehler "der Starter ist noch da"
[ -e "$XDG_DATA_HOME/applications/anderes.desktop" ] || fehler "fremder Starter entfernt"
# The program symbol is gone with the theme folders the installation made;
# the user's own picture keeps its folders.
rest=$(cd "$XDG_DATA_HOME/icons" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$rest" = "./hicolor ./hicolor/48x48 ./hicolor/48x48/apps ./hicolor/48x48/apps/anderes.png " ] ||
    fehler "im Symbolordner bleibt: $rest"
# Nothing names the launcher any more; the user's own defaults stay.
! grep -rq quarnel.desktop "$XDG_DATA_HOME" "$liste" || fehler "der Starter wird noch genannt"
[ ! -e "$cache" ] || fehler "leerer Typencache bleibt: $(cat "$cache")"
[ "$(cat "$liste")" = "$(printf '[Default Applications]\napplication/x-zip-compressed=anderes.desktop;\ntext/plain=anderes.desktop;')" ] ||
    fehler "Standardprogramme des Benutzers verändert: $(cat "$liste")"
# Of the context menus only the user's own service menu is left.
rest=$(cd "$XDG_DATA_HOME" && { find kio nemo nautilus 2>/dev/null || true; } | sort | tr '\n' ' ')
[ "$rest" = "kio kio/servicemenus kio/servicemenus/eigenes.desktop " ] ||
    fehler "von den Menüeinträgen bleibt: $rest"
rest=$(cd "$ziel" && find . -mindepth 1 | sort)
[ "$rest" = "./meine Notiz.txt" ] || fehler "im Installationsordner bleibt: $rest"
[ "$einstellungen" = "$(cat "$XDG_CONFIG_HOME/Quarnel 4.0.conf")" ] || fehler "Einstellungen verändert"

# The folder stays, as it was not empty. Installing twice over it, the
# second log takes over what the first one listed: the uninstaller removes
# the first round's files and the folder, which the log now names.
rm "$ziel/meine Notiz.txt"
rmdir "$ziel"
"$quelle/scripts/install" "$bau" >/dev/null
echo "alt" > "$ziel/aus alter Version"
printf 'Datei\t%s\n' "$ziel/aus alter Version" >> "$ziel/ST5UNST.LOG"
"$quelle/scripts/install" "$bau" >/dev/null
grep -qxF "Ordner	$ziel" "$ziel/ST5UNST.LOG" || fehler "Installationsordner nicht mehr im Protokoll"
grep -qxF "Datei	$ziel/aus alter Version" "$ziel/ST5UNST.LOG" || fehler "alte Datei nicht übernommen"
"$ziel/uninstall"
for _ in $(seq 200); do
    [ -e "$ziel" ] || break
    sleep 0.1
done
[ ! -e "$ziel" ] || fehler "der Installationsordner ist noch da"
[ ! -e "$windir" ] || fehler "der Setup-Ordner ist noch da"
echo "Installation und Deinstallation in Ordnung"
