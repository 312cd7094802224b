#include "zip/komponente/format/codeseiten.h"

#include <QSysInfo>

#include <iconv.h>
#include <string>

namespace {
const iconv_t Kein = reinterpret_cast<iconv_t>(-1);
}

CodeseitenWandler::CodeseitenWandler(int codeseite) {
    // glibc's names of the Windows code pages: CP932 reads 0x5C and 0x7E as
    // "\" and "~" like Windows does (SHIFT_JIS would give yen and overline).
    const std::string name = "CP" + std::to_string(codeseite);
    griff_ = iconv_open(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE",
                        name.c_str());
}

CodeseitenWandler::~CodeseitenWandler() {
    if (griff_ != Kein)
        iconv_close(static_cast<iconv_t>(griff_));
}

bool CodeseitenWandler::bereit() const {
    return griff_ != Kein;
}

bool CodeseitenWandler::Wandeln(const unsigned char* p, std::size_t n, QString& aus) {
    if (griff_ == Kein)
        return false;
    const auto h = static_cast<iconv_t>(griff_);
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    // Every code page here gives at most one UTF-16 unit per byte; twice
    // that leaves room for any surrogate pair.
    aus.resize(qsizetype(2 * n));
    char* ein = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    std::size_t einRest = n;
    char* ziel = reinterpret_cast<char*>(aus.data());
    std::size_t zielRest = 4 * n;
    if (iconv(h, &ein, &einRest, &ziel, &zielRest) == std::size_t(-1) ||
        iconv(h, nullptr, nullptr, &ziel, &zielRest) == std::size_t(-1)) {
        aus.clear();
        return false;
    }
    aus.resize(qsizetype((4 * n - zielRest) / 2));
    return true;
}
