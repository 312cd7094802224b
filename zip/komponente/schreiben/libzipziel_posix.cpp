/*
 * Implements ArchivZumSchreibenOeffnen with a libzip function source whose state lives in a
 * heap-allocated Quelle. libzip reads the old archive through STAT, OPEN, READ, SEEK and TELL,
 * which are served by pread on a descriptor opened in the constructor. When zip_close writes,
 * BEGIN_WRITE creates a NeuesArchiv, and WRITE and SEEK_WRITE go through a memory buffer that
 * Leeren flushes with pwrite. COMMIT_WRITE flushes the buffer and puts the file in place, and
 * ROLLBACK_WRITE discards it. Errors are kept in fehler_ for ZIP_SOURCE_ERROR, and the Quelle
 * deletes itself on ZIP_SOURCE_FREE.
 */
#include "zip/komponente/schreiben/libzipziel.h"

#include "zip/komponente/schreiben/neuesarchiv.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The state behind one source: the old archive for reading, the new one
// for writing, the error libzip asks for.
class Quelle {
public:
    Quelle(const QByteArray& archiv, std::uint32_t modus) : archiv_(archiv), modus_(modus) {
        zip_error_init(&fehler_);
        // A failed open is not reported here. Its errno is kept so that STAT and OPEN can answer
        // with it later.
        lesen_ = ::open(archiv.constData(), O_RDONLY | O_CLOEXEC);
        if (lesen_ < 0) {
            oeffnenFehler_ = errno;
        } else {
            struct stat st;
            if (::fstat(lesen_, &st) == 0) {
                groesse_ = std::uint64_t(st.st_size);
                zeit_ = st.st_mtime;
            }
        }
    }
    ~Quelle() {
        if (lesen_ >= 0)
            ::close(lesen_);
        zip_error_fini(&fehler_);
    }

    // This is the static entry that libzip calls. `daten` is the Quelle handed to
    // zip_source_function_create.
    static zip_int64_t Rueckruf(void* daten, void* ziel, zip_uint64_t laenge,
                                zip_source_cmd_t befehl) {
        return static_cast<Quelle*>(daten)->Befehl(ziel, laenge, befehl);
    }

private:
    zip_int64_t Befehl(void* ziel, zip_uint64_t laenge, zip_source_cmd_t befehl);
    // Records the error for ZIP_SOURCE_ERROR and returns -1, which libzip reads as failure, so
    // command handlers can return it directly.
    zip_int64_t Fehler(int code, int system) {
        zip_error_set(&fehler_, code, system);
        return -1;
    }
    bool Schreiben(const void* daten, std::size_t n);
    bool Roh(const unsigned char* p, std::size_t n, std::uint64_t position);
    bool Leeren();

    // libzip writes in small pieces (and seeks back to finish each local
    // header); they are gathered up to this many bytes per write.
    static constexpr std::size_t Puffergroesse = std::size_t(1) << 20;

    QByteArray archiv_;
    std::uint32_t modus_;
    int lesen_ = -1;
    int oeffnenFehler_ = 0;
    std::uint64_t groesse_ = 0;
    time_t zeit_ = 0;
    std::uint64_t position_ = 0;
    NeuesArchiv neu_;
    std::vector<unsigned char> puffer_;
    std::uint64_t pufferAb_ = 0;    // where puffer_[0] goes in the new file
    std::uint64_t schreibPos_ = 0;  // libzip's write position
    std::uint64_t schreibEnde_ = 0; // the new file's length so far
    zip_error_t fehler_;
};

// Writes until all n bytes are out, retrying EINTR. A zero-byte write counts as EIO so the loop
// cannot spin. schreibEnde_ tracks the highest byte written: 10 bytes at offset 95, with an end of
// 100, raise it to 105.
bool Quelle::Roh(const unsigned char* p, std::size_t n, std::uint64_t position) {
    while (n > 0) {
        const ssize_t k = ::pwrite(neu_.fd(), p, n, off_t(position));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            Fehler(ZIP_ER_WRITE, k == 0 ? EIO : errno);
            return false;
        }
        p += k;
        n -= std::size_t(k);
        position += std::uint64_t(k);
        schreibEnde_ = std::max(schreibEnde_, position);
    }
    return true;
}

bool Quelle::Leeren() {
    // The buffer holds the bytes that belong at pufferAb_ onward and ends at schreibPos_. After a
    // flush, the next byte goes at schreibPos_. The buffer is emptied even when the write failed.
    const bool ok = Roh(puffer_.data(), puffer_.size(), pufferAb_);
    puffer_.clear();
    pufferAb_ = schreibPos_;
    return ok;
}

bool Quelle::Schreiben(const void* daten, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(daten);
    // If the new bytes would overflow the buffer, it is flushed first. A piece of Puffergroesse or
    // more then goes straight to the file. For example, 900 KiB buffered plus 200 KiB flushes the
    // 900 and buffers the 200, while a 2 MiB piece is written directly.
    if (puffer_.size() + n > Puffergroesse && !Leeren())
        return false;
    if (n >= Puffergroesse) {
        if (!Roh(p, n, schreibPos_))
            return false;
        schreibPos_ += n;
        // The empty buffer must start where the next write goes.
        pufferAb_ = schreibPos_;
        return true;
    }
    puffer_.insert(puffer_.end(), p, p + n);
    schreibPos_ += n;
    return true;
}

zip_int64_t Quelle::Befehl(void* ziel, zip_uint64_t laenge, zip_source_cmd_t befehl) {
    switch (befehl) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
        // A missing archive is told as libzip's own file source tells it,
        // so that ZIP_CREATE makes a new one.
        if (lesen_ < 0)
            return Fehler(oeffnenFehler_ == ENOENT ? ZIP_ER_READ : ZIP_ER_OPEN, oeffnenFehler_);
        if (laenge < sizeof(zip_stat_t))
            return Fehler(ZIP_ER_INVAL, 0);
        auto* st = static_cast<zip_stat_t*>(ziel);
        zip_stat_init(st);
        // Only size and mtime are claimed valid.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = groesse_;
        st->mtime = zeit_;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (lesen_ < 0)
            return Fehler(ZIP_ER_OPEN, oeffnenFehler_);
        position_ = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        std::size_t gelesen = 0;
        auto* p = static_cast<unsigned char*>(ziel);
        // Reads until laenge bytes are in or the file ends, retrying EINTR. A short count happens
        // only at the end of the file, and 0 at or past it.
        while (gelesen < laenge) {
            const ssize_t k = ::pread(lesen_, p + gelesen, std::size_t(laenge - gelesen),
                                      off_t(position_ + gelesen));
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0)
                return Fehler(ZIP_ER_READ, errno);
            if (k == 0)
                break;
            gelesen += std::size_t(k);
        }
        position_ += gelesen;
        return zip_int64_t(gelesen);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        // The helper takes whence and offset from ziel, bounds the result by groesse_, and fills
        // fehler_ itself on a bad seek, so plain -1 is returned.
        const zip_int64_t neu =
            zip_source_seek_compute_offset(position_, groesse_, ziel, laenge, &fehler_);
        if (neu < 0)
            return -1;
        position_ = std::uint64_t(neu);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(position_);
    case ZIP_SOURCE_BEGIN_WRITE:
        if (!neu_.Anlegen(archiv_, modus_))
            return Fehler(ZIP_ER_TMPOPEN, errno);
        puffer_.clear();
        puffer_.reserve(Puffergroesse);
        // All write positions restart at 0 for the new file, and the descriptor for reading the
        // old archive stays open.
        pufferAb_ = schreibPos_ = schreibEnde_ = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        // A WRITE without a successful BEGIN_WRITE is refused.
        if (neu_.fd() < 0)
            return Fehler(ZIP_ER_INTERNAL, 0);
        return Schreiben(ziel, std::size_t(laenge)) ? zip_int64_t(laenge) : -1;
    case ZIP_SOURCE_SEEK_WRITE: {
        // Buffered bytes go out at their own offset before the position moves, so the buffer never
        // spans two positions. The seek is bounded by schreibEnde_.
        if (!Leeren())
            return -1;
        const zip_int64_t neu =
            zip_source_seek_compute_offset(schreibPos_, schreibEnde_, ziel, laenge, &fehler_);
        if (neu < 0)
            return -1;
        schreibPos_ = pufferAb_ = std::uint64_t(neu);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        // schreibPos_ already counts buffered bytes, so the answer holds before any flush.
        return zip_int64_t(schreibPos_);
    case ZIP_SOURCE_COMMIT_WRITE:
        // The last buffered bytes must reach the file before Einsetzen closes it. If Einsetzen
        // fails, the file is already gone.
        if (!Leeren())
            return -1;
        if (!neu_.Einsetzen())
            return Fehler(ZIP_ER_RENAME, errno);
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        neu_.Verwerfen();
        puffer_.clear();
        return 0;
    case ZIP_SOURCE_REMOVE:
        // libzip removes an archive left without entries.
        if (::unlink(archiv_.constData()) != 0 && errno != ENOENT)
            return Fehler(ZIP_ER_REMOVE, errno);
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&fehler_, ziel, laenge);
    case ZIP_SOURCE_FREE:
        // After FREE nothing may touch this object.
        delete this;
        return 0;
    default:
        return Fehler(ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

zip_t* ArchivZumSchreibenOeffnen(const QByteArray& archiv, int flags, std::uint32_t modus,
                                 ZipFehler* fehler) {
    zip_error_t e;
    zip_error_init(&e);
    // The Quelle is owned here until the source exists, and by the source from then on.
    auto* quelle = new Quelle(archiv, modus);
    zip_source_t* src = zip_source_function_create(&Quelle::Rueckruf, quelle, &e);
    if (!src) {
        // The source was never made, so FREE will never arrive and the Quelle must be deleted
        // here.
        delete quelle;
        *fehler = ZipFehler::Aus(&e);
        zip_error_fini(&e);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(src, flags, &e);
    if (!za) {
        zip_source_free(src); // frees `quelle` too
        *fehler = ZipFehler::Aus(&e);
    }
    zip_error_fini(&e);
    return za;
}
