/*
 * Finds where an entry's stored bytes begin. GanzLesen reads exact byte counts with pread.
 * DatenLageLesen first checks that the fixed header fits inside the file, reads it, and passes it
 * to DatenLageDeuten. DatenLageDeuten takes the name and extra lengths from the local header
 * itself and checks the data against the file size and the next entry's boundary.
 */
#include "zip/komponente/lesen/lokalerkopf.h"

#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"

#include <cerrno>
#include <unistd.h>

bool GanzLesen(int fd, std::uint64_t position, std::size_t n, unsigned char* ziel) {
    while (n > 0) {
        // pread may return fewer bytes than asked for, so the loop moves position and target
        // forward until all n bytes have arrived.
        const ssize_t k = ::pread(fd, ziel, n, off_t(position));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            if (k == 0)
                errno = EIO; // the file ends before
            return false;
        }
        ziel += k;
        n -= std::size_t(k);
        position += std::uint64_t(k);
    }
    return true;
}

bool DatenLageDeuten(const unsigned char* kopf, std::size_t n, const ZentralEintrag& e,
                     std::uint64_t dateigroesse, std::uint64_t grenze, DatenLage& lage,
                     QString* grund) {
    if (n < LokalerKopfLaenge || L32(kopf) != Signatur::Lokal) {
        if (grund)
            *grund = Gruende::KopfBeschaedigt();
        return false;
    }
    // The header's own lengths are used because they may differ from the directory's. For example,
    // a header at 1000 with a 12-byte name and 20-byte extra field puts the data at 1000 +
    // LokalerKopfLaenge + 32.
    const std::uint64_t anfang =
        e.lokalerKopf + LokalerKopfLaenge + L16(kopf + 26) + L16(kopf + 28);
    // Comparing by subtraction after bounding anfang means anfang + komprimiert is never computed,
    // so it cannot overflow.
    if (anfang > dateigroesse || dateigroesse - anfang < e.komprimiert) {
        if (grund)
            *grund = Gruende::HinterDemEnde();
        return false;
    }
    if (anfang > grenze || grenze - anfang < e.komprimiert) {
        if (grund)
            *grund = Gruende::Ueberlappt();
        return false;
    }
    lage.anfang = anfang;
    lage.laenge = e.komprimiert;
    return true;
}

bool DatenLageLesen(int fd, std::uint64_t dateigroesse, std::uint64_t grenze,
                    const ZentralEintrag& e, DatenLage& lage, QString* grund) {
    unsigned char kopf[LokalerKopfLaenge];
    // Checked before reading, in the same subtraction form, so that e.lokalerKopf near the top of
    // the range cannot wrap around.
    if (e.lokalerKopf > dateigroesse || dateigroesse - e.lokalerKopf < LokalerKopfLaenge) {
        if (grund)
            *grund = Gruende::HinterDemEnde();
        return false;
    }
    if (!GanzLesen(fd, e.lokalerKopf, LokalerKopfLaenge, kopf)) {
        if (grund)
            *grund = SystemGrund(errno ? errno : EIO);
        return false;
    }
    return DatenLageDeuten(kopf, LokalerKopfLaenge, e, dateigroesse, grenze, lage, grund);
}
