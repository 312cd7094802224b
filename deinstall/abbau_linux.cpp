#include "abbau.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace abbau {

namespace {

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& anderer) noexcept : fd_(anderer.fd_) { anderer.fd_ = -1; }
    Fd& operator=(Fd&& anderer) noexcept {
        std::swap(fd_, anderer.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool gueltig() const { return fd_ >= 0; }

private:
    int fd_;
};

std::vector<std::string> Teile(const std::string& pfad) {
    std::vector<std::string> teile;
    std::size_t start = 0;
    while (start <= pfad.size()) {
        const std::size_t ende = pfad.find('/', start);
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
    if (pfad.size() < 2 || pfad.front() != '/' || pfad.find('\0') != std::string::npos)
        return false;
    const std::vector<std::string> teile = Teile(pfad.substr(1));
    return std::none_of(teile.begin(), teile.end(), [](const std::string& teil) {
        return teil.empty() || teil == "." || teil == "..";
    });
}

// The part of `pfad` below `wurzel` ("" for the root itself), or nothing
// when `pfad` does not lie there.
std::optional<std::string> Darunter(const std::string& pfad, const std::string& wurzel) {
    if (wurzel.empty())
        return std::nullopt;
    if (pfad == wurzel)
        return std::string();
    if (pfad.size() > wurzel.size() + 1 && pfad.compare(0, wurzel.size(), wurzel) == 0 &&
        pfad[wurzel.size()] == '/')
        return pfad.substr(wurzel.size() + 1);
    return std::nullopt;
}

std::string Elternordner(const std::string& pfad) {
    const std::size_t letzter = pfad.rfind('/');
    return letzter == 0 ? std::string("/") : pfad.substr(0, letzter);
}

std::string Name(const std::string& pfad) {
    return pfad.substr(pfad.rfind('/') + 1);
}

// The folder that holds the entry `relativ` below `wurzel`, opened by walking
// from the root one part at a time without following any link, so that a
// link planted inside the installation cannot lead out of it. For the root
// itself (an empty `relativ`), its own parent folder.
struct Ort {
    Fd ordner;
    std::string name;
    int fehler = 0;    // errno when it could not be reached
    std::string grund; // why it could not be reached
};

Ort Erreichen(const std::string& wurzel, const std::string& relativ) {
    Ort ort;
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
    for (std::size_t i = 0; i + 1 < teile.size(); ++i) {
        Fd naechster(::openat(aktuell.get(), teile[i].c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!naechster.gueltig()) {
            const int fehler = errno;
            ort.fehler = fehler;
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

enum class Ausgang { Entfernt, Fehlt, NichtLeer, Fehler };

struct Versuch {
    Ausgang ausgang;
    std::string grund;
};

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
        if (fehler == ENOTEMPTY || fehler == EEXIST)
            return {Ausgang::NichtLeer, {}};
        return {Ausgang::Fehler, std::strerror(fehler)};
    }
    return {Ausgang::Entfernt, {}};
}

std::size_t Tiefe(const std::string& pfad) {
    return static_cast<std::size_t>(std::count(pfad.begin(), pfad.end(), '/'));
}

} // namespace

Protokoll ProtokollLesen(const std::string& inhalt) {
    Protokoll protokoll;
    std::size_t start = 0;
    int nummer = 0;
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
        const std::string art = zeile.substr(0, tab);
        Eintrag eintrag;
        eintrag.zeile = nummer;
        if (art == "Datei")
            eintrag.art = Art::Datei;
        else if (art == "Ordner")
            eintrag.art = Art::Ordner;
        else if (art == "Starter")
            eintrag.art = Art::Starter;
        else {
            protokoll.fehler.push_back("Zeile " + std::to_string(nummer) + ": unbekannte Art");
            continue;
        }
        if (tab == std::string::npos) {
            protokoll.fehler.push_back("Zeile " + std::to_string(nummer) + ": kein Pfad");
            continue;
        }
        eintrag.pfad = zeile.substr(tab + 1);
        protokoll.eintraege.push_back(std::move(eintrag));
    }
    return protokoll;
}

std::string Kanonisch(const std::string& pfad) {
    char puffer[PATH_MAX];
    if (pfad.empty() || ::realpath(pfad.c_str(), puffer) == nullptr)
        return {};
    return puffer;
}

Ergebnis Abbauen(const Protokoll& protokoll, const Grenzen& grenzen) {
    Ergebnis ergebnis;
    auto ablehnen = [&](const std::string& pfad, const std::string& grund) {
        ergebnis.abgelehnt.push_back(pfad + ": " + grund);
    };
    // An installation "folder" that is the file system's root would put
    // every path within reach.
    if (!protokoll.erkannt || grenzen.installation.size() < 2 ||
        grenzen.installation.front() != '/')
        return ergebnis;

    struct Auftrag {
        std::string pfad;
        std::string wurzel;
        std::string relativ;
    };
    std::vector<Auftrag> dateien;
    std::vector<Auftrag> ordner;

    for (const Eintrag& eintrag : protokoll.eintraege) {
        std::string pfad = eintrag.pfad;
        if (eintrag.art == Art::Ordner && pfad.size() > 1 && pfad.back() == '/')
            pfad.pop_back();
        if (!Sauber(pfad)) {
            ablehnen(eintrag.pfad, "kein sauberer absoluter Pfad");
            continue;
        }
        switch (eintrag.art) {
        case Art::Datei:
            if (const auto relativ = Darunter(pfad, grenzen.installation);
                relativ && !relativ->empty())
                dateien.push_back({pfad, grenzen.installation, *relativ});
            else if (!grenzen.programm.empty() && pfad == grenzen.programm)
                dateien.push_back({pfad, Elternordner(pfad), Name(pfad)});
            else
                ablehnen(pfad, "liegt nicht im Installationsordner");
            break;
        case Art::Ordner:
            if (const auto relativ = Darunter(pfad, grenzen.installation))
                ordner.push_back({pfad, grenzen.installation, *relativ});
            else if (!grenzen.setup.empty() && pfad == grenzen.setup)
                ordner.push_back({pfad, pfad, {}});
            else
                ablehnen(pfad, "liegt nicht im Installationsordner");
            break;
        case Art::Starter:
            if (!grenzen.starter.empty() && pfad == grenzen.starter)
                dateien.push_back({pfad, Elternordner(pfad), Name(pfad)});
            else
                ablehnen(pfad, "ist nicht der Starter dieser Installation");
            break;
        }
    }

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
    return ergebnis;
}

} // namespace abbau
