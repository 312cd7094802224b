/*
 * Small writes collect in `puffer_` up to 1 MiB, while larger ones go straight to the descriptor.
 * `position` counts every byte handed over, whether flushed or not. Kopieren and Nachtragen flush
 * first, because the kernel copy writes at the descriptor's own file position and pwrite patches
 * bytes that must already be in the file. Once `fehler` is set, Leeren refuses, so every later
 * step that flushes first fails too.
 */
#include "zip/komponente/schreiben/ausgabe.h"

#include "zip/komponente/lesen/lokalerkopf.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool Ausgabe::Schreiben(const void* daten, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(daten);
    // Flushing first keeps the order: a write of 1 MiB or more that bypasses the buffer must land
    // behind the bytes already buffered.
    if (puffer_.size() + n > Groesse && !Leeren())
        return false;
    if (n >= Groesse) {
        if (!Roh(p, n))
            return false;
        position += n;
        return true;
    }
    puffer_.insert(puffer_.end(), p, p + n);
    position += n;
    return true;
}

bool Ausgabe::Leeren() {
    if (fehler)
        return false;
    const bool ok = Roh(puffer_.data(), puffer_.size());
    puffer_.clear();
    return ok;
}

bool Ausgabe::Kopieren(int quelle, std::uint64_t von, std::uint64_t n, const Rahmen& rahmen) {
    if (!Leeren())
        return false;
    loff_t lesen = loff_t(von);
    std::uint64_t rest = n;
    bool kernel = true;
    while (rest > 0) {
        if (rahmen.abgebrochen()) {
            fehler = ECANCELED;
            return false;
        }
        // At most 64 MiB per call, so a stop request is seen between pieces.
        std::size_t stueck = std::size_t(std::min<std::uint64_t>(rest, std::uint64_t(64) << 20));
        // Where both offsets lie alike within their blocks, the bytes up to
        // the next boundary go alone, so that the rest begins on one; the
        // kernel would copy the whole piece otherwise.
        const std::uint64_t imBlock = std::uint64_t(lesen) % KlonBlock;
        // Example: reading from 5000 while `position` is 9096 gives 904 in both. The piece is cut
        // to 3192 bytes, after which both offsets are multiples of 4096.
        if (kernel && imBlock != 0 && imBlock == position % KlonBlock)
            stueck = std::size_t(std::min<std::uint64_t>(stueck, KlonBlock - imBlock));
        if (kernel) {
            // The kernel advances `lesen`. With a null output offset it writes at the descriptor's
            // file position and advances it, and Leeren has left that position just behind the
            // buffered bytes.
            const ssize_t k = ::copy_file_range(quelle, &lesen, fd_, nullptr, stueck, 0);
            if (k > 0) {
                rest -= std::uint64_t(k);
                position += std::uint64_t(k);
                continue;
            }
            if (k < 0 && errno == EINTR)
                continue;
            // These errors mean the kernel cannot copy between these two files. The same piece is
            // then retried by reading and writing.
            if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = false; // read and write below
                continue;
            }
            // A result of 0 before `rest` is used up means the source ended early, so it is
            // reported as EIO.
            fehler = k == 0 ? EIO : errno;
            return false;
        }
        // The fallback uses the buffer, which is empty after Leeren, for one piece of at most 1
        // MiB at a time.
        puffer_.resize(std::min<std::size_t>(stueck, Groesse));
        if (!GanzLesen(quelle, std::uint64_t(lesen), puffer_.size(), puffer_.data())) {
            fehler = errno;
            puffer_.clear();
            return false;
        }
        lesen += loff_t(puffer_.size());
        rest -= puffer_.size();
        position += puffer_.size();
        if (!Leeren())
            return false;
    }
    return true;
}

bool Ausgabe::Nachtragen(std::uint64_t stelle, const void* daten, std::size_t n) {
    return Leeren() && Roh(static_cast<const unsigned char*>(daten), n, std::int64_t(stelle));
}

bool Ausgabe::Roh(const unsigned char* p, std::size_t n, std::int64_t stelle) {
    while (n > 0) {
        // A short write goes on with the rest. A write of 0 bytes would repeat forever, so it
        // counts as EIO.
        const ssize_t k = stelle < 0 ? ::write(fd_, p, n) : ::pwrite(fd_, p, n, off_t(stelle));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            fehler = k == 0 ? EIO : errno;
            return false;
        }
        p += k;
        n -= std::size_t(k);
        if (stelle >= 0)
            stelle += k;
    }
    return true;
}
