#include "zip/komponente/system/sicherschreiben.h"

#include "zip/komponente/gruende.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray Kodiert(const QString& name) {
    return QFile::encodeName(name);
}

QByteArray TempName() {
    return ".quarnel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

bool Fehler(QString* grund, int nummer) {
    if (grund)
        *grund = SystemGrund(nummer);
    return false;
}

timespec Zeiten(Zeitpunkt zeit) {
    return timespec{std::time_t(zeit.sekunden), long(zeit.nanosekunden)};
}

} // namespace

ZielOrdner::~ZielOrdner() {
    CacheLeeren();
    if (wurzel_ >= 0)
        ::close(wurzel_);
}

void ZielOrdner::CacheLeeren() {
    for (int fd : std::as_const(offen_))
        ::close(fd);
    offen_.clear();
}

bool ZielOrdner::Oeffnen(const QString& pfad, QString* grund) {
    if (!QDir().mkpath(pfad)) {
        if (grund)
            *grund = QStringLiteral("Der Zielordner „%1“ kann nicht angelegt werden.").arg(pfad);
        return false;
    }
    wurzel_ = ::open(Kodiert(pfad).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (wurzel_ < 0)
        return Fehler(grund, errno);
    umaske_ = NeueDatei::Umaske();
    return true;
}

bool ZielOrdner::OeffnenWie(const ZielOrdner& anderer, QString* grund) {
    wurzel_ = ::fcntl(anderer.wurzel_, F_DUPFD_CLOEXEC, 0);
    if (wurzel_ < 0)
        return Fehler(grund, errno);
    umaske_ = anderer.umaske_;
    return true;
}

namespace {

// How many folder handles one ZielOrdner keeps open: the caller and each
// worker have one, and together they stay well below the process's limit
// on open files, whatever the depth of the folders written.
qsizetype OrdnerGrenze() {
    static const qsizetype grenze = [] {
        rlimit r{};
        const rlim_t offen =
            ::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? r.rlim_cur : 1024;
        const rlim_t teilhaber =
            2 * (rlim_t(std::max(1u, std::thread::hardware_concurrency())) + 1);
        return qsizetype(std::clamp<rlim_t>(offen / teilhaber, 8, 256));
    }();
    return grenze;
}

} // namespace

void ZielOrdner::Merken(const QString& schluessel, int fd) {
    if (grenze_ == 0)
        grenze_ = OrdnerGrenze();
    if (offen_.size() >= grenze_)
        CacheLeeren();
    offen_.insert(schluessel, fd);
}

int ZielOrdner::Ordner(const QStringList& teile, qsizetype anzahl, QString* grund, bool* neu) {
    if (neu)
        *neu = false;
    if (anzahl == 0)
        return wurzel_;
    const auto schluesselBis = [&](qsizetype k) { return QStringList(teile.mid(0, k)).join(u'/'); };
    const QString schluessel = schluesselBis(anzahl);
    if (neu)
        *neu = angelegt_.contains(schluessel);
    if (auto it = offen_.constFind(schluessel); it != offen_.constEnd())
        return *it;
    // From the deepest level already open down to the one asked for, each
    // opened relative to its parent. A level is kept in the cache as soon
    // as it is open; emptying a full cache then closes only handles that
    // are no longer needed for this walk.
    qsizetype k = anzahl - 1;
    int eltern = wurzel_;
    for (; k > 0; --k) {
        if (auto it = offen_.constFind(schluesselBis(k)); it != offen_.constEnd()) {
            eltern = *it;
            break;
        }
    }
    for (; k < anzahl; ++k) {
        const QString stufe = schluesselBis(k + 1);
        const QByteArray name = Kodiert(teile[k]);
        int fd =
            ::openat(eltern, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(eltern, name.constData(), 0755) == 0) {
                angelegt_.insert(stufe);
                if (neu && k + 1 == anzahl)
                    *neu = true;
            } else if (errno != EEXIST) {
                Fehler(grund, errno);
                return -1;
            }
            fd =
                ::openat(eltern, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            const int nummer = errno;
            if (grund) {
                if (nummer == ELOOP || nummer == ENOTDIR)
                    *grund = QStringLiteral(
                                 "„%1“ im Zielordner ist kein Ordner, sondern eine Datei oder "
                                 "symbolische Verknüpfung; es wird nicht hindurchgeschrieben.")
                                 .arg(stufe);
                else
                    *grund = SystemGrund(nummer);
            }
            return -1;
        }
        Merken(stufe, fd);
        eltern = fd;
    }
    return eltern;
}

ZielOrdner::Art ZielOrdner::Vorhanden(int ordner, const QString& name, QString* grund) const {
    struct stat st;
    if (::fstatat(ordner, Kodiert(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Art::Fehlt;
        Fehler(grund, errno);
        return Art::Fehler;
    }
    if (S_ISLNK(st.st_mode))
        return Art::Link;
    if (S_ISDIR(st.st_mode))
        return Art::OrdnerArt;
    if (S_ISREG(st.st_mode))
        return Art::Datei;
    return Art::Anderes;
}

void ZielOrdner::OrdnerVormerken(const QStringList& teile, std::uint32_t modus, Zeitpunkt zeit) {
    // A folder that was there before keeps the mode and time it has: only
    // what this run made takes them from the archive.
    if (angelegt_.contains(teile.join(u'/')))
        vorgemerkt_.append({teile, modus, zeit});
}

void ZielOrdner::OrdnerAbschliessen() {
    // Deepest first, so a parent's time is not changed again by its children.
    std::sort(vorgemerkt_.begin(), vorgemerkt_.end(), [](const Vorgemerkt& a, const Vorgemerkt& b) {
        return a.teile.size() > b.teile.size();
    });
    for (const Vorgemerkt& v : std::as_const(vorgemerkt_)) {
        const int fd = Ordner(v.teile, v.teile.size(), nullptr);
        if (fd < 0)
            continue;
        if (v.modus)
            ::fchmod(fd, ((v.modus & 0777) | 0700) & ~umaske_);
        if (v.zeit.bekannt()) {
            const timespec t[2] = {Zeiten(v.zeit), Zeiten(v.zeit)};
            ::futimens(fd, t);
        }
    }
    vorgemerkt_.clear();
    CacheLeeren();
}

std::uint32_t NeueDatei::Umaske() {
    // umask() can only be read by setting it, which would race with other
    // threads creating files; the kernel shows it in /proc.
    std::uint32_t m = 0777;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char zeile[256];
        while (std::fgets(zeile, sizeof zeile, f)) {
            unsigned wert = 0;
            if (std::sscanf(zeile, "Umask: %o", &wert) == 1) {
                m = wert & 0777;
                break;
            }
        }
        std::fclose(f);
    }
    return m;
}

bool NeueDatei::Anlegen(int ordner, QString* grund, std::uint32_t modus, std::uint32_t umaske) {
    Verwerfen();
    modus &= 0777;
    // Made with the final mode only when the mask leaves it whole and the
    // owner can read and write: the temporary file is then never more open
    // than the finished one will be.
    const bool gleich = (modus & umaske) == 0 && (modus & 0600) == 0600;
    const std::uint32_t anfang = gleich ? modus : 0600;
    angelegtMit_ = gleich ? modus : 0xFFFFFFFFu;
    // An unnamed file costs no temporary name and no rename, and leaves no
    // trace when the program dies; where that cannot be, it gets a
    // temporary name.
    fd_ = UnbenannteDateiAnlegen(ordner, O_RDWR, anfang);
    if (fd_ >= 0) {
        ordner_ = ordner;
        unbenannt_ = true;
        return true;
    }
    for (int versuch = 0; versuch < 8; ++versuch) {
        tempName_ = TempName();
        fd_ = ::openat(ordner, tempName_.constData(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, anfang);
        if (fd_ >= 0) {
            ordner_ = ordner;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    tempName_.clear();
    return Fehler(grund, errno);
}

bool NeueDatei::Schreiben(const char* daten, std::size_t n, QString* grund) {
    // The page cache sizes its folios by the size of each write. Large
    // folios come from the free blocks of highest order, which a virtual
    // machine's kernel hands back to the host when idle; filling those
    // costs a host fault per page and, for a GiB, seconds. Pieces of
    // 256 KiB take smaller blocks and cost nothing measurable otherwise.
    constexpr std::size_t Stueck = std::size_t(256) << 10;
    while (n > 0) {
        const ssize_t k = ::write(fd_, daten, std::min(n, Stueck));
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return Fehler(grund, errno);
        }
        daten += k;
        n -= std::size_t(k);
    }
    return true;
}

bool NeueDatei::Abschliessen(const QString& name, std::uint32_t modus, Zeitpunkt zeit,
                             QString* grund) {
    if ((modus & 0777) != angelegtMit_ && ::fchmod(fd_, modus & 0777) != 0)
        return Fehler(grund, errno);
    if (zeit.bekannt()) {
        const timespec t[2] = {Zeiten(zeit), Zeiten(zeit)};
        ::futimens(fd_, t);
    }
    // An unnamed file is linked while still open (linking needs the
    // handle); all its data is written by then. The file systems that make
    // unnamed files report no write errors at close.
    if (unbenannt_ && !Benennen(name, grund))
        return false;
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fehler(grund, errno);
    }
    fd_ = -1;
    if (unbenannt_) {
        unbenannt_ = false;
        if (tempName_.isEmpty()) {
            ordner_ = -1;
            return true; // linked under its name at once
        }
    }
    if (::renameat(ordner_, tempName_.constData(), ordner_, Kodiert(name).constData()) != 0)
        return Fehler(grund, errno);
    tempName_.clear();
    ordner_ = -1;
    return true;
}

int UnbenannteDateiAnlegen(int ordner, int flags, std::uint32_t modus) {
    // Named later through /proc (linkat with an empty path needs a
    // privilege): without /proc there is no unnamed file.
    static const bool procDa = ::access("/proc/self/fd", X_OK) == 0;
    if (!procDa) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(ordner, ".", flags | O_TMPFILE | O_CLOEXEC, mode_t(modus));
}

bool UnbenannteDateiBenennen(int fd, int ordner, const QByteArray& name) {
    char pfad[32];
    std::snprintf(pfad, sizeof pfad, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, pfad, ordner, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool NeueDatei::Benennen(const QString& name, QString* grund) {
    if (UnbenannteDateiBenennen(fd_, ordner_, Kodiert(name)))
        return true;
    if (errno != EEXIST)
        return Fehler(grund, errno);
    // The name is taken (the user chose to replace it, or it is a link):
    // a temporary name first, renamed over it by Abschliessen.
    for (int versuch = 0; versuch < 8; ++versuch) {
        tempName_ = TempName();
        if (UnbenannteDateiBenennen(fd_, ordner_, tempName_))
            return true;
        if (errno != EEXIST)
            break;
    }
    const int nummer = errno;
    tempName_.clear();
    return Fehler(grund, nummer);
}

void NeueDatei::Verwerfen() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    unbenannt_ = false;
    if (!tempName_.isEmpty() && ordner_ >= 0)
        ::unlinkat(ordner_, tempName_.constData(), 0);
    tempName_.clear();
    ordner_ = -1;
    angelegtMit_ = 0;
}

bool LinkAnlegen(int ordner, const QString& name, const QByteArray& ziel, QString* grund,
                 Zeitpunkt zeit) {
    QByteArray temp;
    for (int versuch = 0; versuch < 8; ++versuch) {
        temp = TempName();
        if (::symlinkat(ziel.constData(), ordner, temp.constData()) == 0)
            break;
        if (errno != EEXIST)
            return Fehler(grund, errno);
        temp.clear();
    }
    if (temp.isEmpty())
        return Fehler(grund, EEXIST);
    if (zeit.bekannt()) {
        const timespec t[2] = {Zeiten(zeit), Zeiten(zeit)};
        ::utimensat(ordner, temp.constData(), t, AT_SYMLINK_NOFOLLOW);
    }
    if (::renameat(ordner, temp.constData(), ordner, Kodiert(name).constData()) != 0) {
        const int nummer = errno;
        ::unlinkat(ordner, temp.constData(), 0);
        return Fehler(grund, nummer);
    }
    return true;
}
