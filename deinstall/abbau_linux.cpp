/*
 * Reads the installation log, checks each entry against the allowed places and removes what
 * passes, working on Linux through file descriptors. ProtokollLesen turns the log text into typed
 * entries; Abbauen tests each one with Sauber, Darunter and the place tests and queues files and
 * folders as a root plus a relative part. It then removes the files, then the folders deepest
 * first, and finally rewrites mimeapps.list and mimeinfo.cache through ListeBereinigen. Every
 * removal reaches its target through Erreichen, which opens each intermediate folder with
 * O_NOFOLLOW, and ends in unlinkat on the last name. All outcomes collect in one Ergebnis.
 */
#include "abbau.h"

#include "common/dateideskriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace abbau {

namespace {

// Splits at every separator and keeps empty parts: "a//b" gives "a", "", "b"; "/x" gives "", "x";
// an empty string gives one empty part. The callers' size and emptiness checks rely on this.
std::vector<std::string> Teile(const std::string& pfad, char trenner = '/') {
    std::vector<std::string> teile;
    std::size_t start = 0;
    // After a trailing separator, start equals the size, so a final empty part is still added.
    while (start <= pfad.size()) {
        const std::size_t ende = pfad.find(trenner, start);
        const std::size_t bis = ende == std::string::npos ? pfad.size() : ende;
        teile.push_back(pfad.substr(start, bis - start));
        if (ende == std::string::npos)
            break;
        start = ende + 1;
    }
    return teile;
}

// An absolute path without empty, "." or ".." parts and without NUL bytes.
bool Sauber(const std::string& pfad) {
    // Under two bytes rules out "" and a lone "/"; an embedded NUL would end the path early once
    // c_str reaches a system call.
    if (pfad.size() < 2 || pfad.front() != '/' || pfad.find('\0') != std::string::npos)
        return false;
    // Splitting after the leading slash makes "//x" or "/x/" show empty parts, and so fail.
    const std::vector<std::string> teile = Teile(pfad.substr(1));
    return std::none_of(teile.begin(), teile.end(), [](const std::string& teil) {
        return teil.empty() || teil == "." || teil == "..";
    });
}

// The part of `pfad` below `wurzel` ("" for the root itself), or nothing
// when `pfad` does not lie there.
std::optional<std::string> Darunter(const std::string& pfad, const std::string& wurzel) {
    // Without this, an empty root would pass the prefix test below for every absolute path.
    if (wurzel.empty())
        return std::nullopt;
    if (pfad == wurzel)
        return std::string();
    // The byte after the prefix must be a slash: for root "/opt/q", "/opt/q/x" gives "x" while
    // "/opt/q2/x" is refused. The size test ensures something follows that slash.
    if (pfad.size() > wurzel.size() + 1 && pfad.compare(0, wurzel.size(), wurzel) == 0 &&
        pfad[wurzel.size()] == '/')
        return pfad.substr(wurzel.size() + 1);
    return std::nullopt;
}

// Cuts at the last slash; for "/a" that slash is at 0 and the parent is "/". Expects an absolute
// path.
std::string Elternordner(const std::string& pfad) {
    const std::size_t letzter = pfad.rfind('/');
    return letzter == 0 ? std::string("/") : pfad.substr(0, letzter);
}

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is returned.
std::string Name(const std::string& pfad) {
    return pfad.substr(pfad.rfind('/') + 1);
}

// The folder that holds the entry `relativ` below `wurzel`, opened by walking
// from the root one part at a time without following any link, so that a
// link planted inside the installation cannot lead out of it. For the root
// itself (an empty `relativ`), its own parent folder.
struct Ort {
    // The opened parent folder; it is invalid when the walk failed, and fehler then tells why.
    Fd ordner;
    // The last part, used relative to ordner by the *at calls.
    std::string name;
    int fehler = 0;    // errno when it could not be reached
    std::string grund; // why it could not be reached
};

// The root is opened by its full path; only the parts below it are guarded with O_NOFOLLOW. The
// last part is left to the caller, which inspects and unlinks it without following it.
Ort Erreichen(const std::string& wurzel, const std::string& relativ) {
    Ort ort;
    // The root itself is removed by name from its parent, as for the setup folder, which is queued
    // with an empty relative part.
    if (relativ.empty()) {
        ort.ordner = Fd(::open(Elternordner(wurzel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ort.name = Name(wurzel);
        if (!ort.ordner.gueltig()) {
            ort.fehler = errno;
            ort.grund = std::strerror(ort.fehler);
        }
        return ort;
    }
    Fd aktuell(::open(wurzel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!aktuell.gueltig()) {
        ort.fehler = errno;
        ort.grund = std::strerror(ort.fehler);
        return ort;
    }
    const std::vector<std::string> teile = Teile(relativ);
    // The loop stops before the last part: for "a/b/c" only "a" and "b" are opened, and name
    // becomes "c".
    for (std::size_t i = 0; i + 1 < teile.size(); ++i) {
        Fd naechster(::openat(aktuell.get(), teile[i].c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!naechster.gueltig()) {
            const int fehler = errno;
            ort.fehler = fehler;
            // With O_NOFOLLOW, a link gives ELOOP, and a part that is no folder gives ENOTDIR;
            // both get one reason.
            ort.grund = fehler == ELOOP || fehler == ENOTDIR
                            ? "der Weg führt über einen Verweis oder eine Datei"
                            : std::strerror(fehler);
            return ort;
        }
        aktuell = std::move(naechster);
    }
    ort.ordner = std::move(aktuell);
    ort.name = teile.back();
    return ort;
}

// Abbauen records nothing for Fehlt, lists NichtLeer folders as left over, and lists Fehler with
// its reason as refused.
enum class Ausgang { Entfernt, Fehlt, NichtLeer, Fehler };

struct Versuch {
    Ausgang ausgang;
    std::string grund;
};

// Reaches the parent, inspects the last name with fstatat without following it, then unlinks it
// through that same folder descriptor. A missing parent or entry at either step gives Fehlt, so a
// path that is already gone is passed over quietly.
Versuch Entfernen(const std::string& wurzel, const std::string& relativ, bool ordner) {
    const Ort ort = Erreichen(wurzel, relativ);
    if (!ort.ordner.gueltig())
        return {ort.fehler == ENOENT ? Ausgang::Fehlt : Ausgang::Fehler, ort.grund};
    struct stat info {};
    if (::fstatat(ort.ordner.get(), ort.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int fehler = errno;
        return {fehler == ENOENT ? Ausgang::Fehlt : Ausgang::Fehler, std::strerror(fehler)};
    }
    int art = 0;
    // A folder listed as a file is refused. A listed folder needs AT_REMOVEDIR, which removes it
    // only when it is empty.
    if (S_ISDIR(info.st_mode)) {
        if (!ordner)
            return {Ausgang::Fehler, "als Datei verzeichnet, ist aber ein Ordner"};
        art = AT_REMOVEDIR;
    }
    // Anything else, a link included, goes as the entry itself: unlinkat never
    // follows a link.
    if (::unlinkat(ort.ordner.get(), ort.name.c_str(), art) != 0) {
        const int fehler = errno;
        if (fehler == ENOENT)
            return {Ausgang::Fehlt, {}};
        // Removing a non-empty folder reports ENOTEMPTY or EEXIST, depending on the system; both
        // mean it stays.
        if (fehler == ENOTEMPTY || fehler == EEXIST)
            return {Ausgang::NichtLeer, {}};
        return {Ausgang::Fehler, std::strerror(fehler)};
    }
    return {Ausgang::Entfernt, {}};
}

// A file type as the desktop writes it: "application/zip".
bool IstTyp(const std::string& typ) {
    // Exactly one slash, with text on both sides: "application/zip" passes; "/zip", "text/" and
    // "a/b/c" fail.
    const std::size_t strich = typ.find('/');
    if (strich == std::string::npos || strich == 0 || strich + 1 == typ.size() ||
        typ.find('/', strich + 1) != std::string::npos)
        return false;
    // Only letters, digits, '.', '+', '-' and '_' besides the slash, so a type cannot carry '=',
    // ';', '[' or a line break into the list it is matched in.
    return std::all_of(typ.begin(), typ.end(), [](char z) {
        return std::isalnum(static_cast<unsigned char>(z)) || z == '/' || z == '.' || z == '+' ||
               z == '-' || z == '_';
    });
}

// The program symbol's place in the icon folder: hicolor/SIZE/apps/NAME.png
// (or .svg), NAME the launcher's name without ".desktop".
bool IstSymbolOrt(const std::string& relativ, const std::string& starter) {
    // The launcher's name must end in ".desktop" with something before it. "quarnel.desktop" gives
    // "quarnel"; an empty launcher name accepts no place.
    std::string name = Name(starter);
    const std::string endung = ".desktop";
    if (name.size() <= endung.size() ||
        name.compare(name.size() - endung.size(), endung.size(), endung) != 0)
        return false;
    name.resize(name.size() - endung.size());
    const std::vector<std::string> teile = Teile(relativ);
    // The size part is not checked beyond being one part: for "q.desktop",
    // "hicolor/48x48/apps/q.png" passes, while "hicolor/apps/q.png" has three parts and fails.
    return teile.size() == 4 && teile[0] == "hicolor" && teile[2] == "apps" &&
           (teile[3] == name + ".png" || teile[3] == name + ".svg");
}

// The text must be strictly longer than prefix plus suffix, so "quarnel-.desktop", with nothing
// between them, is refused.
bool BeginntEndet(const std::string& text, const std::string& anfang, const std::string& ende) {
    return text.size() > anfang.size() + ende.size() &&
           text.compare(0, anfang.size(), anfang) == 0 &&
           text.compare(text.size() - ende.size(), ende.size(), ende) == 0;
}

// The places of the context-menu entries below the data folder, and the
// folders that lead to them.
bool IstMenueOrt(const std::string& relativ) {
    // Any file directly inside nautilus/scripts/Quarnel is accepted; only the other two places
    // check the file name.
    const std::vector<std::string> teile = Teile(relativ);
    if (teile.size() == 3 && teile[0] == "kio" && teile[1] == "servicemenus")
        return BeginntEndet(teile[2], "quarnel-", ".desktop");
    if (teile.size() == 3 && teile[0] == "nemo" && teile[1] == "actions")
        return BeginntEndet(teile[2], "quarnel-", ".nemo_action");
    return teile.size() == 4 && teile[0] == "nautilus" && teile[1] == "scripts" &&
           teile[2] == "Quarnel";
}

bool IstMenueOrdner(const std::string& relativ) {
    // Only these exact folders below the data folder may go, and only while empty; "kio" is
    // removed only once nothing else is in it.
    static const std::vector<std::string> ordner = {"kio",
                                                    "kio/servicemenus",
                                                    "nemo",
                                                    "nemo/actions",
                                                    "nautilus",
                                                    "nautilus/scripts",
                                                    "nautilus/scripts/Quarnel"};
    return std::find(ordner.begin(), ordner.end(), relativ) != ordner.end();
}

// Strips blanks, tabs and CRs at both ends, so CRLF endings and indentation do not alter keys,
// values or group names. A text of blanks only gives "".
std::string Gestutzt(const std::string& text) {
    const std::size_t anfang = text.find_first_not_of(" \t\r");
    if (anfang == std::string::npos)
        return {};
    return text.substr(anfang, text.find_last_not_of(" \t\r") - anfang + 1);
}

// Reads `pfad` (never through a link), takes `eintrag` out of it, and writes
// it back in one step (a new file renamed over it), or removes it when no
// key is left. Nothing happens when it does not name `eintrag`.
void ListeBereinigen(const std::string& pfad, const std::vector<std::string>& gruppen,
                     const std::vector<std::string>& typen, const std::string& eintrag,
                     Ergebnis& ergebnis) {
    // A link makes open fail with ELOOP. A missing list is no error, since there is nothing to
    // clean.
    Fd alt(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!alt.gueltig()) {
        if (errno != ENOENT)
            ergebnis.abgelehnt.push_back(pfad + ": " +
                                         (errno == ELOOP ? std::string("ist ein Verweis")
                                                         : std::string(std::strerror(errno))));
        return;
    }
    struct stat info {};
    // Anything other than a regular file, or larger than 16 MiB (1 << 24 bytes), is refused before
    // reading; this bounds what inhalt holds.
    if (::fstat(alt.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (1 << 24)) {
        ergebnis.abgelehnt.push_back(pfad + ": keine gewöhnliche Datei");
        return;
    }
    std::string inhalt;
    char puffer[65536];
    // Reads until read returns 0; a short read just sends the loop round again.
    for (;;) {
        const ssize_t n = ::read(alt.get(), puffer, sizeof puffer);
        if (n < 0) {
            ergebnis.abgelehnt.push_back(pfad + ": " + std::strerror(errno));
            return;
        }
        if (n == 0)
            break;
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
    const std::string neu = AusListeStreichen(inhalt, gruppen, typen, eintrag);
    // Unchanged text means eintrag was not named, so the file is left untouched.
    if (neu == inhalt)
        return;
    // When only groups, comments and blank lines are left, the file is removed instead of being
    // rewritten.
    if (!HatSchluessel(neu)) {
        if (::unlink(pfad.c_str()) != 0)
            ergebnis.abgelehnt.push_back(pfad + ": " + std::strerror(errno));
        else
            ergebnis.entfernt.push_back(pfad);
        return;
    }
    // The temporary file sits beside the list, so rename stays within one file system and replaces
    // the list atomically. Any file already under that name is unlinked first, because O_EXCL
    // would fail on it.
    const std::string temp = pfad + ".quarnel-neu";
    ::unlink(temp.c_str());
    // The new file takes the old file's permission bits, further reduced by the umask.
    Fd aus(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  info.st_mode & 0777));
    int fehler = aus.gueltig() ? 0 : errno;
    // Loops over partial writes; a write of 0 bytes becomes EIO, so the loop cannot spin.
    for (std::size_t geschrieben = 0; fehler == 0 && geschrieben < neu.size();) {
        const ssize_t n = ::write(aus.get(), neu.data() + geschrieben, neu.size() - geschrieben);
        if (n <= 0)
            fehler = n < 0 ? errno : EIO;
        else
            geschrieben += static_cast<std::size_t>(n);
    }
    // close is checked, because a write error can still show up there.
    if (fehler == 0 && ::close(aus.Freigeben()) != 0)
        fehler = errno;
    if (fehler == 0 && ::rename(temp.c_str(), pfad.c_str()) != 0)
        fehler = errno;
    // On any failure the list stays as it was, and the temporary file is removed.
    if (fehler != 0) {
        ergebnis.abgelehnt.push_back(pfad + ": " + std::strerror(fehler));
        ::unlink(temp.c_str());
        return;
    }
    ergebnis.entfernt.push_back(pfad + " (" + eintrag + " ausgetragen)");
}

// Depth is the number of slashes ("/a/b" counts 2); it only orders the folders.
std::size_t Tiefe(const std::string& pfad) {
    return static_cast<std::size_t>(std::count(pfad.begin(), pfad.end(), '/'));
}

} // namespace

Protokoll ProtokollLesen(const std::string& inhalt) {
    Protokoll protokoll;
    std::size_t start = 0;
    int nummer = 0;
    // A final LF yields no extra empty line, and an empty log is not recognised.
    while (start < inhalt.size()) {
        std::size_t ende = inhalt.find('\n', start);
        if (ende == std::string::npos)
            ende = inhalt.size();
        const std::string zeile = inhalt.substr(start, ende - start);
        start = ende + 1;
        ++nummer;
        if (nummer == 1) {
            protokoll.erkannt = zeile == Kennung;
            if (!protokoll.erkannt)
                return protokoll;
            continue;
        }
        if (zeile.empty() || zeile.front() == '#')
            continue;
        const std::size_t tab = zeile.find('\t');
        // With no TAB, the whole line is taken as the kind, so a bare "Datei" is known but has no
        // path. An unknown kind is reported before a missing path.
        const std::string art = zeile.substr(0, tab);
        Eintrag eintrag;
        eintrag.zeile = nummer;
        if (art == "Datei")
            eintrag.art = Art::Datei;
        else if (art == "Ordner")
            eintrag.art = Art::Ordner;
        else if (art == "Starter")
            eintrag.art = Art::Starter;
        else if (art == "Symbol")
            eintrag.art = Art::Symbol;
        else if (art == "Zuordnung")
            eintrag.art = Art::Zuordnung;
        else if (art == "Typencache")
            eintrag.art = Art::Typencache;
        else if (art == "Menüeintrag")
            eintrag.art = Art::Menueeintrag;
        else {
            protokoll.fehler.push_back("Zeile " + std::to_string(nummer) + ": unbekannte Art");
            continue;
        }
        if (tab == std::string::npos) {
            protokoll.fehler.push_back("Zeile " + std::to_string(nummer) + ": kein Pfad");
            continue;
        }
        // Kept byte for byte, trailing blanks and CR included; Abbauen does the checking.
        eintrag.pfad = zeile.substr(tab + 1);
        protokoll.eintraege.push_back(std::move(eintrag));
    }
    return protokoll;
}

// realpath resolves links, "." and "..", and fails when the path does not exist; it needs a buffer
// of PATH_MAX.
std::string Kanonisch(const std::string& pfad) {
    char puffer[PATH_MAX];
    if (pfad.empty() || ::realpath(pfad.c_str(), puffer) == nullptr)
        return {};
    return puffer;
}

Ergebnis Abbauen(const Protokoll& protokoll, const Grenzen& grenzen) {
    Ergebnis ergebnis;
    // Each refusal is stored as "path: reason", and the run goes on with the next entry.
    auto ablehnen = [&](const std::string& pfad, const std::string& grund) {
        ergebnis.abgelehnt.push_back(pfad + ": " + grund);
    };
    // An installation "folder" that is the file system's root would put
    // every path within reach.
    if (!protokoll.erkannt || grenzen.installation.size() < 2 ||
        grenzen.installation.front() != '/')
        return ergebnis;

    // The path as listed, for the report, plus the root and relative part that Entfernen walks
    // from; an empty relativ removes the root itself.
    struct Auftrag {
        std::string pfad;
        std::string wurzel;
        std::string relativ;
    };
    std::vector<Auftrag> dateien;
    std::vector<Auftrag> ordner;
    std::vector<std::string> typen;
    // Set only when the log names exactly the cache beside the launcher; it is cleaned after all
    // removals.
    bool typencache = false;
    // "/x/applications/quarnel.desktop" gives "/x/applications/mimeinfo.cache". Without a launcher
    // it stays empty, so no log line can match it.
    const std::string cachePfad =
        grenzen.starter.empty() ? std::string() : Elternordner(grenzen.starter) + "/mimeinfo.cache";

    for (const Eintrag& eintrag : protokoll.eintraege) {
        // Types are not paths: they skip the path check and are only validated as types.
        if (eintrag.art == Art::Zuordnung) {
            if (IstTyp(eintrag.pfad))
                typen.push_back(eintrag.pfad);
            else
                ablehnen(eintrag.pfad, "kein Dateityp");
            continue;
        }
        std::string pfad = eintrag.pfad;
        // A folder listed as "/opt/q/lib/" loses its slash; otherwise Sauber would see an empty
        // last part.
        if (eintrag.art == Art::Ordner && pfad.size() > 1 && pfad.back() == '/')
            pfad.pop_back();
        if (!Sauber(pfad)) {
            ablehnen(eintrag.pfad, "kein sauberer absoluter Pfad");
            continue;
        }
        switch (eintrag.art) {
        case Art::Datei:
            // A file must lie strictly below the installation folder. The uninstaller's own file
            // is the one exception and is removed by name from its parent.
            if (const auto relativ = Darunter(pfad, grenzen.installation);
                relativ && !relativ->empty())
                dateien.push_back({pfad, grenzen.installation, *relativ});
            else if (!grenzen.programm.empty() && pfad == grenzen.programm)
                dateien.push_back({pfad, Elternordner(pfad), Name(pfad)});
            else
                ablehnen(pfad, "liegt nicht im Installationsordner");
            break;
        case Art::Ordner:
            // Accepted folders are the installation folder or any folder in it, the setup folder
            // as a whole, the icon folder or any folder in it, and the fixed menu folders.
            // Entfernen removes each only while empty.
            if (const auto relativ = Darunter(pfad, grenzen.installation))
                ordner.push_back({pfad, grenzen.installation, *relativ});
            else if (!grenzen.setup.empty() && pfad == grenzen.setup)
                ordner.push_back({pfad, pfad, {}});
            else if (const auto imSymbol = Darunter(pfad, grenzen.symbole))
                ordner.push_back({pfad, grenzen.symbole, *imSymbol});
            else if (const auto imMenue = Darunter(pfad, grenzen.daten);
                     imMenue && IstMenueOrdner(*imMenue))
                ordner.push_back({pfad, grenzen.daten, *imMenue});
            else
                ablehnen(pfad, "liegt nicht im Installationsordner");
            break;
        case Art::Symbol:
            // Without a launcher, IstSymbolOrt fails, so no symbol is accepted.
            if (const auto relativ = Darunter(pfad, grenzen.symbole);
                relativ && IstSymbolOrt(*relativ, grenzen.starter))
                dateien.push_back({pfad, grenzen.symbole, *relativ});
            else
                ablehnen(pfad, "ist nicht das Programmsymbol im Symbolordner");
            break;
        case Art::Typencache:
            if (!cachePfad.empty() && pfad == cachePfad)
                typencache = true;
            else
                ablehnen(pfad, "ist nicht der Typencache des Starters");
            break;
        case Art::Menueeintrag:
            if (const auto relativ = Darunter(pfad, grenzen.daten);
                relativ && IstMenueOrt(*relativ))
                dateien.push_back({pfad, grenzen.daten, *relativ});
            else
                ablehnen(pfad, "ist kein Menüeintrag von Quarnel im Datenordner");
            break;
        // Handled before the switch; listed so the switch covers every Art.
        case Art::Zuordnung:
            break;
        case Art::Starter:
            // Must be exactly the launcher in Grenzen; it is removed by name from its own folder.
            if (!grenzen.starter.empty() && pfad == grenzen.starter)
                dateien.push_back({pfad, Elternordner(pfad), Name(pfad)});
            else
                ablehnen(pfad, "ist nicht der Starter dieser Installation");
            break;
        }
    }

    // Files go first, so the folders holding them can be empty when their turn comes.
    for (const Auftrag& auftrag : dateien) {
        const Versuch versuch = Entfernen(auftrag.wurzel, auftrag.relativ, false);
        if (versuch.ausgang == Ausgang::Entfernt)
            ergebnis.entfernt.push_back(auftrag.pfad);
        else if (versuch.ausgang == Ausgang::Fehler)
            ablehnen(auftrag.pfad, versuch.grund);
    }

    // Deepest first, so a folder that held only listed folders is empty by
    // the time it comes up.
    std::stable_sort(ordner.begin(), ordner.end(), [](const Auftrag& a, const Auftrag& b) {
        // stable_sort keeps log order among equal depths; "/opt/q/lib/x" (4) comes before
        // "/opt/q/lib" (3) and "/opt/q" (2).
        return Tiefe(a.pfad) > Tiefe(b.pfad);
    });
    for (const Auftrag& auftrag : ordner) {
        const Versuch versuch = Entfernen(auftrag.wurzel, auftrag.relativ, true);
        if (versuch.ausgang == Ausgang::Entfernt)
            ergebnis.entfernt.push_back(auftrag.pfad);
        else if (versuch.ausgang == Ausgang::NichtLeer)
            ergebnis.geblieben.push_back(auftrag.pfad);
        else if (versuch.ausgang == Ausgang::Fehler)
            ablehnen(auftrag.pfad, versuch.grund);
    }

    // The launcher is gone: its name goes out of the user's defaults for
    // the types the installation set, and out of the type cache, which
    // otherwise still offers it under "Öffnen mit".
    const std::string starterName = grenzen.starter.empty() ? std::string() : Name(grenzen.starter);
    // An empty type list would make AusListeStreichen strike the launcher from every key, so the
    // defaults are cleaned only when types are listed and the mimeapps path is absolute.
    if (!typen.empty() && !starterName.empty() && !grenzen.mimeapps.empty() &&
        grenzen.mimeapps.front() == '/')
        ListeBereinigen(grenzen.mimeapps, {"Default Applications", "Added Associations"}, typen,
                        starterName, ergebnis);
    // The empty type list strikes the launcher from every key of the cache's "MIME Cache" group.
    if (typencache)
        ListeBereinigen(cachePfad, {"MIME Cache"}, {}, starterName, ergebnis);
    return ergebnis;
}

// Tracks whether the current group is listed. In "[Default Applications]", with eintrag
// "q.desktop", "application/zip=q.desktop;o.desktop;" becomes "application/zip=o.desktop;", and
// "text/x=q.desktop" is dropped.
std::string AusListeStreichen(const std::string& inhalt, const std::vector<std::string>& gruppen,
                              const std::vector<std::string>& typen, const std::string& eintrag) {
    std::string ergebnis;
    ergebnis.reserve(inhalt.size());
    bool inGruppe = false;
    std::size_t start = 0;
    while (start < inhalt.size()) {
        std::size_t ende = inhalt.find('\n', start);
        // A last line without LF is written back without one.
        const bool mitUmbruch = ende != std::string::npos;
        if (!mitUmbruch)
            ende = inhalt.size();
        const std::string zeile = inhalt.substr(start, ende - start);
        start = ende + 1;
        const std::string gestutzt = Gestutzt(zeile);
        std::string neu = zeile;
        if (!gestutzt.empty() && gestutzt.front() == '[') {
            // The text between the brackets; without a closing "]", "[MIME Cache" still counts as
            // that group.
            const std::string name = gestutzt.substr(
                1, gestutzt.size() >= 2 && gestutzt.back() == ']' ? gestutzt.size() - 2
                                                                  : std::string::npos);
            inGruppe = std::find(gruppen.begin(), gruppen.end(), name) != gruppen.end();
        } else if (const std::size_t gleich = zeile.find('=');
                   inGruppe && gleich != std::string::npos && gestutzt.front() != '#') {
            // Only lines with '=' inside a listed group that are not comments get here; gestutzt
            // cannot be empty, since such a line is never blank.
            const std::string schluessel = Gestutzt(zeile.substr(0, gleich));
            if (typen.empty() || std::find(typen.begin(), typen.end(), schluessel) != typen.end()) {
                std::string werte;
                bool gestrichen = false;
                // Values are trimmed, empty pieces (such as the one after a final ';') are
                // dropped, and each kept value is written back followed by ';'.
                for (const std::string& wert : Teile(zeile.substr(gleich + 1), ';')) {
                    const std::string w = Gestutzt(wert);
                    if (w == eintrag)
                        gestrichen = true;
                    else if (!w.empty())
                        werte += w + ";";
                }
                // A key that did not hold eintrag stays exactly as written; a rewritten key keeps
                // its text before '=' as it was.
                if (gestrichen) {
                    if (werte.empty())
                        continue; // the key goes with its last value
                    neu = zeile.substr(0, gleich + 1) + werte;
                }
            }
        }
        ergebnis += neu;
        if (mitUmbruch)
            ergebnis += '\n';
    }
    return ergebnis;
}

// Any trimmed line that does not start with '[' or '#' counts as a key, even without '='.
bool HatSchluessel(const std::string& inhalt) {
    std::size_t start = 0;
    while (start < inhalt.size()) {
        std::size_t ende = inhalt.find('\n', start);
        if (ende == std::string::npos)
            ende = inhalt.size();
        const std::string zeile = Gestutzt(inhalt.substr(start, ende - start));
        start = ende + 1;
        if (!zeile.empty() && zeile.front() != '[' && zeile.front() != '#')
            return true;
    }
    return false;
}

} // namespace abbau
