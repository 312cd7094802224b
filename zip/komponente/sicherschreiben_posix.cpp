/*
 * Writes files and symbolic links below a target folder that is held as a directory handle,
 * reaching each folder level from its parent with openat and O_NOFOLLOW and making the levels that
 * are missing. ZielOrdner keeps the root handle and a cache of opened folder handles keyed by
 * their path, and collects folder modes and times that OrdnerAbschliessen applies once all writing
 * is done. NeueDatei creates a file under a random temporary name in a folder handle, writes it,
 * sets its mode and time, and renames it over its final name. LinkAnlegen uses the same
 * temporary-name-then-rename step for links. Oeffnen or OeffnenWie must come before Ordner, and
 * Anlegen before Schreiben and Abschliessen.
 */
#include "sicherschreiben.h"

#include "zipfehler.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Kodiert(const QString& name) { return QFile::encodeName(name); }

// A leading dot keeps the name hidden in listings; a 64-bit random number in base 36 makes clashes
// rare, and callers retry on EEXIST.
QByteArray TempName() {
    return ".quarnel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

// Returns false so that callers can write `return Fehler(...)`; the reason is filled in only when
// one was asked for.
bool Fehler(QString* grund, int nummer) {
    if (grund)
        *grund = SystemGrund(nummer);
    return false;
}

// Whole seconds only; callers put the same value in both slots, so access time and modification
// time match.
timespec Zeiten(std::time_t zeit) { return timespec{zeit, 0}; }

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

// The target folder itself is opened without O_NOFOLLOW, so a target that is a link is followed;
// only the levels below it are not.
bool ZielOrdner::Oeffnen(const QString& pfad, QString* grund) {
    if (!QDir().mkpath(pfad)) {
        if (grund)
            *grund = QStringLiteral("Der Zielordner „%1“ kann nicht angelegt werden.").arg(pfad);
        return false;
    }
    wurzel_ = ::open(Kodiert(pfad).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (wurzel_ < 0)
        return Fehler(grund, errno);
    return true;
}

bool ZielOrdner::OeffnenWie(const ZielOrdner& anderer, QString* grund) {
    // Each object gets a descriptor of its own, so each can close it independently while both name
    // the same open folder.
    wurzel_ = ::fcntl(anderer.wurzel_, F_DUPFD_CLOEXEC, 0);
    if (wurzel_ < 0)
        return Fehler(grund, errno);
    return true;
}

// Builds the handle from the root one level at a time. For example, teile {"a","b","c"} with
// anzahl 2 uses the key "a/b", gets "a" by recursion, then opens "b" inside it.
int ZielOrdner::Ordner(const QStringList& teile, qsizetype anzahl, QString* grund) {
    if (anzahl == 0)
        return wurzel_;
    const QString schluessel = QStringList(teile.mid(0, anzahl)).join(u'/');
    if (auto it = offen_.constFind(schluessel); it != offen_.constEnd())
        return *it;
    // Emptying the cache closes every handle it holds, so a handle returned by an earlier call
    // must not be used after a later call to Ordner.
    if (offen_.size() > 256)
        CacheLeeren();
    int eltern = Ordner(teile, anzahl - 1, grund);
    if (eltern < 0)
        return -1;
    const QByteArray name = Kodiert(teile[anzahl - 1]);
    int fd = ::openat(eltern, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // EEXIST is accepted because the folder may be made by someone else in between; the second
    // open still refuses a link that was put there.
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(eltern, name.constData(), 0755) != 0 && errno != EEXIST) {
            Fehler(grund, errno);
            return -1;
        }
        fd = ::openat(eltern, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        const int nummer = errno;
        if (grund) {
            if (nummer == ELOOP || nummer == ENOTDIR)
                *grund = QStringLiteral("„%1“ im Zielordner ist kein Ordner, sondern eine Datei oder "
                                        "symbolische Verknüpfung; es wird nicht hindurchgeschrieben.")
                             .arg(schluessel);
            else
                *grund = SystemGrund(nummer);
        }
        return -1;
    }
    // Only opened levels are cached; the root is returned directly and never closed with the
    // cache.
    offen_.insert(schluessel, fd);
    return fd;
}

// The last part is not followed. Any lookup error other than ENOENT is reported as Anderes.
ZielOrdner::Art ZielOrdner::Vorhanden(int ordner, const QString& name) const {
    struct stat st;
    if (::fstatat(ordner, Kodiert(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Art::Fehlt : Art::Anderes;
    if (S_ISLNK(st.st_mode))
        return Art::Link;
    if (S_ISDIR(st.st_mode))
        return Art::OrdnerArt;
    if (S_ISREG(st.st_mode))
        return Art::Datei;
    return Art::Anderes;
}

void ZielOrdner::OrdnerVormerken(const QStringList& teile, std::uint32_t modus, std::time_t zeit) {
    vorgemerkt_.append({teile, modus, zeit});
}

// Runs only after everything is written, because a folder made read-only early would refuse its
// content. OR-ing 0700 keeps the owner's access; for example 0555 becomes 0755.
void ZielOrdner::OrdnerAbschliessen() {
    // Deepest first, so a parent's time is not changed again by its children.
    std::sort(vorgemerkt_.begin(), vorgemerkt_.end(),
              [](const Vorgemerkt& a, const Vorgemerkt& b) { return a.teile.size() > b.teile.size(); });
    for (const Vorgemerkt& v : std::as_const(vorgemerkt_)) {
        const int fd = Ordner(v.teile, v.teile.size(), nullptr);
        // A level that cannot be reached is skipped without a reason, since nullptr is passed for
        // it.
        if (fd < 0)
            continue;
        if (v.modus)
            ::fchmod(fd, (v.modus & 0777) | 0700);
        if (v.zeit > 0) {
            const timespec t[2] = {Zeiten(v.zeit), Zeiten(v.zeit)};
            ::futimens(fd, t);
        }
    }
    vorgemerkt_.clear();
    CacheLeeren();
}

// O_EXCL together with O_NOFOLLOW never opens an existing name or link. After eight EEXIST
// clashes, or at the first other error, the attempt fails with errno.
bool NeueDatei::Anlegen(int ordner, QString* grund) {
    Verwerfen();
    for (int versuch = 0; versuch < 8; ++versuch) {
        tempName_ = TempName();
        fd_ = ::openat(ordner, tempName_.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

// Loops because write may take only part of the data, and retries when a signal interrupts it.
bool NeueDatei::Schreiben(const char* daten, std::size_t n, QString* grund) {
    while (n > 0) {
        const ssize_t k = ::write(fd_, daten, n);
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

bool NeueDatei::Abschliessen(const QString& name, std::uint32_t modus, std::time_t zeit,
                             QString* grund) {
    // Masking with 0777 drops the setuid, setgid and sticky bits. The result of futimens is not
    // checked.
    if (::fchmod(fd_, modus & 0777) != 0)
        return Fehler(grund, errno);
    if (zeit > 0) {
        const timespec t[2] = {Zeiten(zeit), Zeiten(zeit)};
        ::futimens(fd_, t);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fehler(grund, errno);
    }
    fd_ = -1;
    // If renaming fails, tempName_ and ordner_ are kept, so Verwerfen can still remove the
    // temporary file.
    if (::renameat(ordner_, tempName_.constData(), ordner_, Kodiert(name).constData()) != 0)
        return Fehler(grund, errno);
    tempName_.clear();
    ordner_ = -1;
    return true;
}

// Safe to call repeatedly; after a successful Abschliessen the name is already cleared, so the
// finished file is not removed.
void NeueDatei::Verwerfen() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty() && ordner_ >= 0)
        ::unlinkat(ordner_, tempName_.constData(), 0);
    tempName_.clear();
    ordner_ = -1;
}

bool LinkAnlegen(int ordner, const QString& name, const QByteArray& ziel, QString* grund) {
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
    // Renaming replaces an existing name, even a link, without following it. errno is saved first
    // because unlinkat would overwrite it.
    if (::renameat(ordner, temp.constData(), ordner, Kodiert(name).constData()) != 0) {
        const int nummer = errno;
        ::unlinkat(ordner, temp.constData(), 0);
        return Fehler(grund, nummer);
    }
    return true;
}
