#pragma once

#include <string>
#include <vector>

// The uninstaller's work: it reads the installation log that scripts/install
// wrote and removes what the log names, nothing else. The log is outside
// input (anyone who can write the installation folder can edit it), so every
// line is checked against the places an installation may touch, and no path
// is ever followed through a symbolic link.
//
// Log format (UTF-8 or any bytes, one entry a line, LF line ends):
//   first line   "# Quarnel-Installationsprotokoll 1"
//   "#" lines    comments; empty lines are skipped
//   Datei<TAB>/absolute/path     a file that was installed
//   Ordner<TAB>/absolute/path    a folder that the installation made
//   Starter<TAB>/absolute/path   the desktop launcher
//   Symbol<TAB>/absolute/path    the program symbol in the user's icon theme
//   Zuordnung<TAB>type/subtype   a file type whose default the installation
//                                set to the launcher (mimeapps.list)
//   Typencache<TAB>/absolute/path
//                                the launcher folder's mimeinfo.cache, which
//                                names the launcher under its file types
//   Menüeintrag<TAB>/absolute/path
//                                an entry of the file managers' context menus
//                                in the user's data folder: a KDE service menu
//                                kio/servicemenus/quarnel-*.desktop, a Nemo
//                                action nemo/actions/quarnel-*.nemo_action, a
//                                GNOME Files script nautilus/scripts/Quarnel/*
// The path is the rest of the line after the first TAB, taken byte for byte.

namespace abbau {

inline constexpr const char* Kennung = "# Quarnel-Installationsprotokoll 1";

enum class Art { Datei, Ordner, Starter, Symbol, Zuordnung, Typencache, Menueeintrag };

struct Eintrag {
    Art art = Art::Datei;
    std::string pfad;
    int zeile = 0;
};

struct Protokoll {
    bool erkannt = false; // the first line is the log's header
    std::vector<Eintrag> eintraege;
    std::vector<std::string> fehler; // lines that were skipped, with the reason
};

Protokoll ProtokollLesen(const std::string& inhalt);

// The places the uninstaller may touch, as canonical absolute paths without a
// trailing separator.
struct Grenzen {
    std::string installation; // the folder that holds the log: files and folders inside, itself
    std::string setup;        // the folder that holds the uninstaller: only itself
    std::string programm;     // the uninstaller's own file
    std::string starter;      // the desktop launcher's file
    // The icon folder of the user's data folder (DATA/icons): the program
    // symbol's pictures hicolor/SIZE/apps/quarnel.png, and the theme folders
    // the installation made there (only while empty).
    std::string symbole;
    // The user's mimeapps.list (absolute), where the installation set the
    // launcher as default for the types the log lists.
    std::string mimeapps;
    // The user's data folder: the context-menu entries at their places, and
    // the folders of those places that the installation made (only while
    // empty).
    std::string daten;
};

struct Ergebnis {
    std::vector<std::string> entfernt;  // removed paths
    std::vector<std::string> geblieben; // folders that stay because they are not empty
    std::vector<std::string> abgelehnt; // "path: reason", refused or failed
};

// Removes the listed files, the launcher and the program symbol, then the
// listed folders that are empty afterwards, deepest first; then takes the
// launcher out of the user's defaults for the listed types and out of the
// launcher folder's type cache. A listed path that no longer exists is
// passed over quietly. A path that is a symbolic link is removed as the link.
Ergebnis Abbauen(const Protokoll& protokoll, const Grenzen& grenzen);

// `inhalt`, a list in the desktop's key file form (mimeapps.list,
// mimeinfo.cache: "[Gruppe]" lines, then "type/subtype=a.desktop;b.desktop;"),
// with `eintrag` taken out of the values of the keys `typen` (every key
// when `typen` is empty) in the groups `gruppen`. A key left without a value
// goes; every other line stays as it was, byte for byte.
std::string AusListeStreichen(const std::string& inhalt, const std::vector<std::string>& gruppen,
                              const std::vector<std::string>& typen, const std::string& eintrag);

// Whether such a list still holds a key (any line but groups, comments and
// blank lines); one without keys says nothing and can go.
bool HatSchluessel(const std::string& inhalt);

// Canonical form of an existing folder (realpath); empty when it cannot be
// resolved.
std::string Kanonisch(const std::string& pfad);

} // namespace abbau
