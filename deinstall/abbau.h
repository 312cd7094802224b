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
// The path is the rest of the line after the first TAB, taken byte for byte.

namespace abbau {

inline constexpr const char* Kennung = "# Quarnel-Installationsprotokoll 1";

enum class Art { Datei, Ordner, Starter };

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
};

struct Ergebnis {
    std::vector<std::string> entfernt;  // removed paths
    std::vector<std::string> geblieben; // folders that stay because they are not empty
    std::vector<std::string> abgelehnt; // "path: reason", refused or failed
};

// Removes the listed files and the launcher, then the listed folders that are
// empty afterwards, deepest first. A listed path that no longer exists is
// passed over quietly. A path that is a symbolic link is removed as the link.
Ergebnis Abbauen(const Protokoll& protokoll, const Grenzen& grenzen);

// Canonical form of an existing folder (realpath); empty when it cannot be
// resolved.
std::string Kanonisch(const std::string& pfad);

} // namespace abbau
