#include "zip/komponente/schreiben/aenderungssperre.h"

#include "zip/komponente/gruende.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

AenderungsSperre::~AenderungsSperre() {
    if (fd_ >= 0)
        ::close(fd_);
}

AenderungsSperre::Ergebnis AenderungsSperre::Nehmen(const QByteArray& pfad, Rahmen& rahmen) {
    // How long one wait for the other change lasts before the stop request
    // and the progress are looked at again.
    constexpr int WarteTakt = 100; // ms
    for (;;) {
        // What is not there or no file is refused by the change itself.
        struct stat st;
        if (::stat(pfad.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return Ergebnis::KeineDatei;
        const int fd = ::open(pfad.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? Ergebnis::KeineDatei : Ergebnis::Fehler;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                const int nummer = errno;
                ::close(fd);
                errno = nummer;
                return Ergebnis::Fehler;
            }
            if (rahmen.fortschritt)
                rahmen.fortschritt(0, 0, Gruende::WartetAufAenderung());
            if (rahmen.abgebrochen()) {
                ::close(fd);
                return Ergebnis::Abgebrochen;
            }
            ::poll(nullptr, 0, WarteTakt);
        }
        // The other change may have put its new file in place meanwhile:
        // then that one is locked now.
        struct stat gesperrt, jetzt;
        if (::fstat(fd, &gesperrt) == 0 && ::stat(pfad.constData(), &jetzt) == 0 &&
            gesperrt.st_dev == jetzt.st_dev && gesperrt.st_ino == jetzt.st_ino) {
            fd_ = fd;
            return Ergebnis::Gesperrt;
        }
        ::close(fd);
    }
}
