/*
 * Converts between Windows-1252 bytes and UTF-16 text. Reading maps each byte alone through
 * Win1252Zeichen; writing passes ASCII and Latin-1 characters straight through and looks every
 * other character up in the same 32-entry table.
 */
#include "windows1252.h"

namespace {

// 0x80..0x9F; every other byte is the Latin-1 character of the same number.
constexpr char16_t Oben[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar Win1252Zeichen(unsigned char byte) {
    // Only this range differs from Latin-1; byte 0x85, for example, is read from Oben[5].
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(Oben[byte - 0x80]);
    return QChar(char16_t(byte));
}

QString Win1252Lesen(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.append(Win1252Zeichen(static_cast<unsigned char>(c)));
    return text;
}

std::optional<QByteArray> Win1252Schreiben(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Each UTF-16 unit is taken alone, so a character outside the BMP arrives as surrogates that
    // no table entry matches.
    for (QChar z : text) {
        const char16_t u = z.unicode();
        // 0x80..0x9F is left out so that such a character is written only when the table holds it.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        int gefunden = -1;
        for (int i = 0; i < 32; ++i) {
            if (Oben[i] == u) {
                gefunden = i;
                break;
            }
        }
        // One unmappable character discards the whole result; no partial bytes are returned.
        if (gefunden < 0)
            return std::nullopt;
        bytes.append(char(0x80 + gefunden));
    }
    return bytes;
}
