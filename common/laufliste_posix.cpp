/*
 * Keeps each run's list on disk with POSIX calls. A Lauf appends one line per record or removal to
 * its own locked list file, and keeps the same records in memory so that Aufraeumen can remove
 * them newest first. Every removal walks directory descriptors opened with O_NOFOLLOW, part by
 * part, below the temporary folder, so no link is followed. Another run's list is read back with
 * its "-" lines applied, worked off and deleted only when its flock can be taken, which shows that
 * its run has ended. A list that has gone is made again before the next record.
 */
#include "laufliste.h"

#include "common/dateideskriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace laufliste {

namespace {

// The first line of every list; ListeLesen passes over it because it is neither a "+" nor a "- "
// line.
constexpr const char* Kopf = "# Quarnel-Laufliste 1\n";
constexpr const char* Endung = ".liste";
constexpr const char* Sperre = "direkt.sperre";
// O_NOFOLLOW makes openat fail when the last part is a symlink, which is what stops every walk at
// a link.
constexpr int OrdnerFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Splits at each '/' and keeps empty parts, so that Zulaessig can refuse them: "a//b/" gives "a",
// "", "b" and "". The result is never empty; "" gives one empty part.
std::vector<std::string> Teile(const std::string& pfad) {
    std::vector<std::string> teile;
    std::size_t start = 0;
    for (;;) {
        const std::size_t ende = pfad.find('/', start);
        teile.push_back(pfad.substr(start, ende == std::string::npos ? ende : ende - start));
        if (ende == std::string::npos)
            return teile;
        start = ende + 1;
    }
}

// '%' is escaped too, so that decoding is unambiguous: "a%0A" is written as "a%250A" and read back
// as "a%0A", not as a line break. An unescaped CR or LF would split one list line into two.
std::string Kodiert(const std::string& pfad) {
    std::string aus;
    for (const char c : pfad) {
        if (c == '%')
            aus += "%25";
        else if (c == '\n')
            aus += "%0A";
        else if (c == '\r')
            aus += "%0D";
        else
            aus += c;
    }
    return aus;
}

// Reverses Kodiert. A '%' that is not followed by one of the three upper-case codes stays as it
// is.
std::string Dekodiert(const std::string& text) {
    std::string aus;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (code == "25" || code == "0A" || code == "0D") {
                aus += code == "25" ? '%' : code == "0A" ? '\n' : '\r';
                i += 2;
                continue;
            }
        }
        aus += text[i];
    }
    return aus;
}

// The folder that holds the last part of `relativ`, walked below `temp`
// part by part without following a link; the last part's name in `name`.
Fd ElternOeffnen(int temp, const std::string& relativ, std::string* name) {
    // Each part except the last is opened with O_NOFOLLOW from the one before it, so a link or a
    // missing folder anywhere on the way gives an invalid Fd. For "a/b/c" the walk opens ".", then
    // "a", then "b", and hands back "c" in `name`.
    const std::vector<std::string> teile = Teile(relativ);
    Fd aktuell(::openat(temp, ".", OrdnerFlags));
    for (std::size_t i = 0; aktuell.gueltig() && i + 1 < teile.size(); ++i)
        aktuell = Fd(::openat(aktuell.get(), teile[i].c_str(), OrdnerFlags));
    *name = teile.back();
    return aktuell;
}

// Removes the folder `name` in `eltern` with everything in it; links go as
// links. Folders kept read-only are opened for the owner first.
bool BaumEntfernen(int eltern, const std::string& name) {
    // Because fstatat does not follow the link, a link to a folder is unlinked as a link and its
    // target is left alone. A name that is already gone counts as success.
    struct stat info {};
    if (::fstatat(eltern, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(eltern, name.c_str(), 0) == 0 || errno == ENOENT;
    // Without owner read, write and search bits the folder could be neither listed nor emptied.
    // The type bits are masked off before the owner's bits are added.
    if ((info.st_mode & 0700) != 0700)
        ::fchmodat(eltern, name.c_str(), (info.st_mode & 07777) | 0700, 0);
    Fd ordner(::openat(eltern, name.c_str(), OrdnerFlags));
    bool alles = ordner.gueltig();
    if (alles) {
        // fdopendir takes over its descriptor and closedir closes it, so it gets a duplicate. That
        // keeps `ordner` open for removing the entries by name below.
        Fd kopie(::dup(ordner.get()));
        DIR* liste = kopie.gueltig() ? ::fdopendir(kopie.get()) : nullptr;
        if (liste) {
            kopie.Freigeben(); // the DIR owns it now
            // The names are collected first, so the listing is not read while entries are being
            // taken out of it.
            std::vector<std::string> namen;
            while (const dirent* e = ::readdir(liste)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    namen.push_back(n);
            }
            ::closedir(liste);
            // Every entry is tried even after a failure; `alles` keeps the failure while the
            // recursion goes on.
            for (const std::string& n : namen)
                alles = BaumEntfernen(ordner.get(), n) && alles;
        } else {
            alles = false;
        }
    }
    // The folder goes only if it is empty by now. A failure inside it makes the whole tree count
    // as left behind.
    return ::unlinkat(eltern, name.c_str(), AT_REMOVEDIR) == 0 && alles;
}

// Fehlt means there is nothing to remove, or it cannot be reached without a link. Geblieben means
// the thing is there but was not removed; such paths are listed in Bericht::geblieben.
enum class Ausgang { Entfernt, Fehlt, Geblieben };

Ausgang Entfernen(int temp, Art art, const std::string& relativ) {
    // Paths read from another run's list are checked again here, so that no path can lead out of
    // the temporary folder.
    if (!Zulaessig(relativ))
        return Ausgang::Fehlt;
    std::string name;
    const Fd eltern = ElternOeffnen(temp, relativ, &name);
    if (!eltern.gueltig())
        return Ausgang::Fehlt; // gone, or the way leads over a link
    struct stat info {};
    if (::fstatat(eltern.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Ausgang::Fehlt;
    switch (art) {
    // A Datei that is now a folder, or an Ordner that is no folder, is left alone, because it is
    // not what was recorded. An Ordner is removed only while it is empty, since AT_REMOVEDIR
    // refuses otherwise.
    case Art::Datei:
        if (S_ISDIR(info.st_mode))
            return Ausgang::Geblieben; // not what was written
        return ::unlinkat(eltern.get(), name.c_str(), 0) == 0 ? Ausgang::Entfernt
                                                              : Ausgang::Geblieben;
    case Art::Ordner:
        if (!S_ISDIR(info.st_mode))
            return Ausgang::Geblieben;
        return ::unlinkat(eltern.get(), name.c_str(), AT_REMOVEDIR) == 0 ? Ausgang::Entfernt
                                                                         : Ausgang::Geblieben;
    case Art::Baum:
        return BaumEntfernen(eltern.get(), name) ? Ausgang::Entfernt : Ausgang::Geblieben;
    }
    return Ausgang::Geblieben;
}

// What a list holds once its "-" lines have taken their paths out.
std::vector<Vermerk> ListeLesen(int fd) {
    // The list was opened with O_APPEND, so seeking to 0 for reading does not move where later
    // lines are written.
    std::string inhalt;
    char puffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n <= 0)
            break;
        inhalt.append(puffer, std::size_t(n));
    }
    std::vector<Vermerk> vermerke;
    std::size_t start = 0;
    // Later lines win: a "-" line removes every earlier record of its path, and the path counts
    // again if it is recorded after that.
    while (start < inhalt.size()) {
        const std::size_t ende = inhalt.find('\n', start);
        if (ende == std::string::npos)
            break; // a line cut off by a kill while it was written
        const std::string zeile = inhalt.substr(start, ende - start);
        start = ende + 1;
        // A "+" line needs the kind letter, a space and at least one path character, as in "+D a".
        if (zeile.size() >= 4 && zeile[0] == '+' && zeile[2] == ' ' &&
            (zeile[1] == 'D' || zeile[1] == 'O' || zeile[1] == 'B')) {
            vermerke.push_back({Art(zeile[1]), Dekodiert(zeile.substr(3))});
        } else if (zeile.size() >= 3 && zeile[0] == '-' && zeile[1] == ' ') {
            const std::string weg = Dekodiert(zeile.substr(2));
            std::erase_if(vermerke, [&](const Vermerk& v) { return v.relativ == weg; });
        }
    }
    return vermerke;
}

// Newest first, so a file goes before the Ordner made for it, which is then empty and can be
// removed.
void Abarbeiten(int temp, const std::vector<Vermerk>& vermerke, Bericht& bericht) {
    for (auto it = vermerke.rbegin(); it != vermerke.rend(); ++it) {
        switch (Entfernen(temp, it->art, it->relativ)) {
        case Ausgang::Entfernt:
            bericht.entfernt.push_back(it->relativ);
            break;
        case Ausgang::Geblieben:
            bericht.geblieben.push_back(it->relativ);
            break;
        case Ausgang::Fehlt:
            break;
        }
    }
}

// Whether the locked `fd` is still the file `name` in `ordner` (not removed
// or replaced by whoever held the lock before).
bool NochDa(int ordner, const char* name, int fd) {
    struct stat offen {
    }, dort{};
    // st_nlink 0 means the locked file was unlinked. Matching device and inode mean that its name
    // was not given to another file after the open.
    return ::fstat(fd, &offen) == 0 && offen.st_nlink > 0 &&
           ::fstatat(ordner, name, &dort, AT_SYMLINK_NOFOLLOW) == 0 &&
           offen.st_dev == dort.st_dev && offen.st_ino == dort.st_ino;
}

// A failing mkdirat, for example because the folder already exists, is ignored; the openat that
// follows decides.
Fd ListenOrdnerOeffnen(int temp, bool anlegen) {
    if (anlegen)
        ::mkdirat(temp, ListenOrdner, 0700);
    return Fd(::openat(temp, ListenOrdner, OrdnerFlags));
}

// Takes the lock of direct use when nobody holds it: -1 when taken by
// another run or not to be had.
int DirektSperren(int listen) {
    // Another run may unlink the lock file between this open and the flock, leaving the locked
    // file nameless. The next try then opens the file that is under the name now; there are five
    // tries at most.
    for (int versuch = 0; versuch < 5; ++versuch) {
        Fd fd(::openat(listen, Sperre, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        // A lock held by someone else ends the attempt at once, without waiting.
        if (!fd.gueltig() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            return -1;
        if (NochDa(listen, Sperre, fd.get()))
            return fd.Freigeben();
    }
    return -1;
}

void AufraeumenIn(int temp, Bericht& bericht) {
    // Without the lists' folder there is nothing to finish and nothing to remove.
    const Fd listen = ListenOrdnerOeffnen(temp, false);
    if (!listen.gueltig())
        return;
    std::vector<std::string> namen;
    {
        Fd kopie(::dup(listen.get()));
        DIR* liste = kopie.gueltig() ? ::fdopendir(kopie.get()) : nullptr;
        if (!liste)
            return;
        kopie.Freigeben();
        while (const dirent* e = ::readdir(liste))
            namen.emplace_back(e->d_name);
        ::closedir(liste);
    }
    const std::string endung = Endung;
    for (const std::string& name : namen) {
        const bool liste =
            name.size() > endung.size() && name.ends_with(endung) && name.front() != '.';
        // A hidden ".neu" file is a list that ListeAnlegen locks before renaming it. One that can
        // be locked here belongs to a run that ended in between; its records are worked off, but
        // it is not counted in laeufe.
        const bool neu = name.front() == '.' && name.ends_with(".neu"); // a list being born
        if (!liste && !neu)
            continue;
        Fd fd(::openat(listen.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.gueltig())
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            // A lock that cannot be taken marks a live run. Only named lists are counted, with the
            // bool adding 0 or 1.
            bericht.laufend += liste;
            continue;
        }
        if (!NochDa(listen.get(), name.c_str(), fd.get()))
            continue; // finished by someone else meanwhile
        Abarbeiten(temp, ListeLesen(fd.get()), bericht);
        ::unlinkat(listen.get(), name.c_str(), 0);
        bericht.laeufe += liste;
    }
    // Nobody uses the lock of direct use: it goes, and the folder when empty.
    const Fd direkt(DirektSperren(listen.get()));
    // Taking the lock shows that no run holds it. The folder then goes only if it is empty, so the
    // lists of live runs keep it in place.
    if (direkt.gueltig())
        ::unlinkat(listen.get(), Sperre, 0);
    ::unlinkat(temp, ListenOrdner, AT_REMOVEDIR);
}

} // namespace

bool Zulaessig(const std::string& relativ) {
    // A NUL inside the string would cut the path short at the C calls, so it is refused.
    if (relativ.empty() || relativ.front() == '/' || relativ.find('\0') != std::string::npos)
        return false;
    for (const std::string& teil : Teile(relativ))
        if (teil.empty() || teil == "." || teil == "..")
            return false;
    return true;
}

// If the list cannot be made, liste_ stays -1 and records are refused until a later ListeSichern
// manages to make one.
Lauf::Lauf(std::string temp) : temp_(std::move(temp)) {
    ListeAnlegen();
}

bool Lauf::ListeAnlegen() {
    const Fd ordner(::open(temp_.c_str(), OrdnerFlags));
    if (!ordner.gueltig())
        return false;
    // Made under a hidden name, locked, then given its name: a list is never
    // seen unlocked while its run lives.
    for (int versuch = 0; versuch < 20 && liste_ < 0; ++versuch) {
        // The lists' folder is opened anew in each try, because another run's AufraeumenIn may
        // remove it whenever it is empty.
        const Fd listen = ListenOrdnerOeffnen(ordner.get(), true);
        if (!listen.gueltig())
            return false;
        timespec jetzt{};
        ::clock_gettime(CLOCK_REALTIME, &jetzt);
        char name[64];
        // The name is built from the process id, the seconds and nanoseconds, and the try number.
        // O_EXCL below turns a clash of names into a new try.
        std::snprintf(name, sizeof name, "%ld-%lx%x", long(::getpid()), long(jetzt.tv_sec),
                      unsigned(jetzt.tv_nsec) + unsigned(versuch));
        const std::string neu = std::string(".") + name + ".neu";
        const std::string fertig = std::string(name) + Endung;
        Fd fd(::openat(listen.get(), neu.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600));
        if (!fd.gueltig())
            continue; // a clash of names, or the folder was just removed
        // What was recorded before goes into a list made anew.
        std::string inhalt = Kopf;
        // After a list was lost, vermerke_ still holds everything this run recorded, and the new
        // list takes all of it over in one write.
        for (const Vermerk& v : vermerke_)
            inhalt += std::string("+") + char(v.art) + ' ' + Kodiert(v.relativ) + '\n';
        // The steps are lock, check, write, then rename without replacing. A finished name
        // therefore never appears unlocked or half written, and an existing list is never
        // overwritten. Any failure deletes the hidden file and tries a new name.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            !NochDa(listen.get(), neu.c_str(), fd.get()) ||
            ::write(fd.get(), inhalt.data(), inhalt.size()) != ssize_t(inhalt.size()) ||
            ::renameat2(listen.get(), neu.c_str(), listen.get(), fertig.c_str(),
                        RENAME_NOREPLACE) != 0) {
            ::unlinkat(listen.get(), neu.c_str(), 0);
            continue;
        }
        name_ = name;
        liste_ = fd.Freigeben();
    }
    return liste_ >= 0;
}

// Runs before each record and before direct use. If the file this run holds is no longer under its
// name, new records would not be seen by the next start, so a new list is made.
bool Lauf::ListeSichern() {
    if (liste_ >= 0) {
        const Fd ordner(::open(temp_.c_str(), OrdnerFlags));
        const Fd listen = ordner.gueltig() ? ListenOrdnerOeffnen(ordner.get(), false) : Fd();
        if (listen.gueltig() && NochDa(listen.get(), (name_ + Endung).c_str(), liste_))
            return true;
        // The list went with the temporary folder's contents (emptied by
        // hand): its lock, and that of direct use, guard nothing any more.
        ::close(std::exchange(liste_, -1));
        if (direkt_ >= 0)
            ::close(std::exchange(direkt_, -1));
    }
    return ListeAnlegen();
}

// Only the descriptors are closed, which frees both locks. The next start therefore finds the list
// unlocked and finishes it.
Lauf::~Lauf() {
    if (direkt_ >= 0)
        ::close(direkt_);
    if (liste_ >= 0)
        ::close(liste_);
}

void Lauf::Anhaengen(const std::string& zeile) {
    if (liste_ < 0)
        return;
    // One write with O_APPEND: a line is there whole or, after a kill in
    // its middle, cut off and passed over.
    const std::string ganz = zeile + '\n';
    // A failed or short write is ignored. The record still counts in memory and is removed by
    // Aufraeumen.
    [[maybe_unused]] const ssize_t n = ::write(liste_, ganz.data(), ganz.size());
}

bool Lauf::Vermerken(Art art, const std::string& relativ) {
    // A false result means the path was refused or no list could be had; in that case nothing is
    // recorded, in the file or in memory.
    if (!Zulaessig(relativ) || !ListeSichern())
        return false;
    Anhaengen(std::string("+") + char(art) + ' ' + Kodiert(relativ));
    vermerke_.push_back({art, relativ});
    return true;
}

void Lauf::Vergessen(const std::string& relativ) {
    const auto vorher = vermerke_.size();
    std::erase_if(vermerke_, [&](const Vermerk& v) { return v.relativ == relativ; });
    // A "-" line is written only if a record existed. ListeLesen then drops the same records,
    // since both remove every entry with that path.
    if (vermerke_.size() != vorher)
        Anhaengen("- " + Kodiert(relativ));
}

bool Lauf::Gehoert(const std::string& relativ) const {
    return std::any_of(vermerke_.begin(), vermerke_.end(),
                       [&](const Vermerk& v) { return v.relativ == relativ; });
}

bool Lauf::DirektNutzen() {
    // A lock of direct use whose list was lost was closed in ListeSichern, so it is taken again
    // below.
    if (!ListeSichern())
        return false;
    if (direkt_ >= 0)
        return true;
    const Fd ordner(::open(temp_.c_str(), OrdnerFlags));
    const Fd listen = ordner.gueltig() ? ListenOrdnerOeffnen(ordner.get(), false) : Fd();
    if (!listen.gueltig())
        return false;
    direkt_ = DirektSperren(listen.get());
    if (direkt_ < 0)
        return false;
    // The lock held here keeps its file and the folder.
    VerwaisteAufraeumen(temp_);
    return true;
}

Bericht Lauf::Aufraeumen() {
    Bericht bericht;
    const Fd ordner(::open(temp_.c_str(), OrdnerFlags));
    if (ordner.gueltig()) {
        // This run's own records go first. Its list and lock file are then unlinked, each only if
        // it is still the file this run holds. Closing frees both locks, so the final AufraeumenIn
        // sees this run as ended and may remove the lock file and the folder.
        Abarbeiten(ordner.get(), vermerke_, bericht);
        const Fd listen = ListenOrdnerOeffnen(ordner.get(), false);
        if (listen.gueltig() && liste_ >= 0) {
            const std::string name = name_ + Endung;
            if (NochDa(listen.get(), name.c_str(), liste_))
                ::unlinkat(listen.get(), name.c_str(), 0);
            if (direkt_ >= 0 && NochDa(listen.get(), Sperre, direkt_))
                ::unlinkat(listen.get(), Sperre, 0);
        }
    }
    vermerke_.clear();
    if (direkt_ >= 0)
        ::close(std::exchange(direkt_, -1));
    if (liste_ >= 0)
        ::close(std::exchange(liste_, -1));
    if (ordner.gueltig())
        AufraeumenIn(ordner.get(), bericht);
    return bericht;
}

Bericht VerwaisteAufraeumen(const std::string& temp) {
    Bericht bericht;
    // Lists of running programs are left as they are, because their locks cannot be taken.
    const Fd ordner(::open(temp.c_str(), OrdnerFlags));
    if (ordner.gueltig())
        AufraeumenIn(ordner.get(), bericht);
    return bericht;
}

} // namespace laufliste
