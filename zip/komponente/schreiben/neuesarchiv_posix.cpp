#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/system/sicherschreiben.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Ordnerteil(const QByteArray& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf('/');
    if (schnitt < 0)
        return ".";
    return schnitt == 0 ? QByteArray("/") : pfad.left(schnitt);
}

QByteArray Namensteil(const QByteArray& pfad) {
    return pfad.mid(pfad.lastIndexOf('/') + 1);
}

QByteArray Vorsilbe(const QByteArray& name) {
    return name + ".quarnel-";
}

// The check part of a temporary name: a hash of the archive's name and the
// random part, so that a file of the user's whose name merely begins like
// ours ("Bericht.zip.quarnel-notizen") is never taken for one.
QByteArray Pruefteil(const QByteArray& name, const QByteArray& zufall) {
    return QCryptographicHash::hash(name + '\0' + zufall, QCryptographicHash::Sha256)
        .toHex()
        .left(12);
}

// "<archive>.quarnel-<16 hex digits of chance><12 of the check>".
QByteArray TempName(const QByteArray& name) {
    const QByteArray zufall =
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    return Vorsilbe(name) + zufall + Pruefteil(name, zufall);
}

bool IstTempName(const QByteArray& datei, const QByteArray& name) {
    const QByteArray vorsilbe = Vorsilbe(name);
    if (!datei.startsWith(vorsilbe) || datei.size() != vorsilbe.size() + 28)
        return false;
    const QByteArray rest = datei.mid(vorsilbe.size());
    return Pruefteil(name, rest.left(16)) == rest.mid(16);
}

} // namespace

bool NeuesArchiv::Anlegen(const QByteArray& archiv, std::uint32_t modus, bool unbenannt) {
    Verwerfen();
    name_ = Namensteil(archiv);
    ordner_ = ::open(Ordnerteil(archiv).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordner_ < 0)
        return false;
    fd_ = unbenannt ? UnbenannteDateiAnlegen(ordner_, O_RDWR, 0600) : -1;
    unbenannt_ = fd_ >= 0;
    for (int versuch = 0; fd_ < 0 && versuch < 100; ++versuch) {
        tempName_ = TempName(name_);
        fd_ = ::openat(ordner_, tempName_.constData(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            tempName_.clear();
            if (errno != EEXIST)
                break;
        }
    }
    if (fd_ < 0) {
        const int nummer = errno;
        Verwerfen();
        errno = nummer;
        return false;
    }
    // The lock marks the file as in use until it is in place or removed.
    halter_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (halter_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 ||
        ::fchmod(fd_, mode_t(modus & 07777)) != 0) {
        const int nummer = errno;
        Verwerfen();
        errno = nummer;
        return false;
    }
    return true;
}

bool NeuesArchiv::Einsetzen(bool ersetzen) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const auto scheitern = [this] {
        const int nummer = errno;
        Verwerfen();
        errno = nummer;
        return false;
    };
    bool amPlatz = false;
    if (unbenannt_) {
        // A new archive is linked under its name at once; an existing one
        // is replaced by a rename from a temporary name (linking never
        // replaces).
        amPlatz = UnbenannteDateiBenennen(fd_, ordner_, name_);
        if (!amPlatz && (errno != EEXIST || !ersetzen))
            return scheitern();
        for (int versuch = 0; !amPlatz && tempName_.isEmpty() && versuch < 100; ++versuch) {
            const QByteArray name = TempName(name_);
            if (UnbenannteDateiBenennen(fd_, ordner_, name))
                tempName_ = name;
            else if (errno != EEXIST)
                return scheitern();
        }
        if (!amPlatz && tempName_.isEmpty())
            return scheitern();
    }
    // Closing reports the write errors some file systems keep until then;
    // the lock stays with `halter_` until the file is in place.
    const int zu = ::close(fd_);
    fd_ = -1;
    if (zu != 0)
        return scheitern();
    if (!amPlatz && !ersetzen) {
        // Linked under the name only where none is taken yet.
        if (::linkat(ordner_, tempName_.constData(), ordner_, name_.constData(), 0) != 0)
            return scheitern();
        ::unlinkat(ordner_, tempName_.constData(), 0);
        amPlatz = true;
    }
    if (!amPlatz && ::renameat(ordner_, tempName_.constData(), ordner_, name_.constData()) != 0)
        return scheitern();
    tempName_.clear();
    Schliessen();
    return true;
}

void NeuesArchiv::Schliessen() {
    if (fd_ >= 0)
        ::close(fd_);
    if (halter_ >= 0)
        ::close(halter_);
    if (ordner_ >= 0)
        ::close(ordner_);
    fd_ = halter_ = ordner_ = -1;
    unbenannt_ = false;
}

void NeuesArchiv::Verwerfen() {
    if (!tempName_.isEmpty() && ordner_ >= 0)
        ::unlinkat(ordner_, tempName_.constData(), 0);
    tempName_.clear();
    Schliessen();
}

void VerwaisteEntfernen(const QByteArray& archiv) {
    const QByteArray archivName = Namensteil(archiv);
    DIR* ordner = ::opendir(Ordnerteil(archiv).constData());
    if (!ordner)
        return;
    const int ordnerFd = ::dirfd(ordner);
    while (const dirent* e = ::readdir(ordner)) {
        const QByteArray name(e->d_name);
        if (!IstTempName(name, archivName))
            continue;
        const int fd =
            ::openat(ordnerFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Only a plain file of this user that no add holds locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(ordnerFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(ordner);
}

QByteArray ArchivZiel(const QByteArray& pfad) {
    QByteArray ziel = pfad;
    // As many steps as the kernel follows before it gives up (ELOOP).
    for (int schritt = 0; schritt < 40; ++schritt) {
        struct stat st;
        if (::lstat(ziel.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return ziel;
        QByteArray inhalt(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(ziel.constData(), inhalt.data(), std::size_t(inhalt.size()));
        if (n <= 0 || n >= inhalt.size())
            return ziel;
        inhalt.truncate(qsizetype(n));
        ziel = inhalt.startsWith('/') ? inhalt : Ordnerteil(ziel) + '/' + inhalt;
    }
    return ziel;
}
