#pragma once

// LZMA data as the ZIP method stores it, for tests that write archives
// byte by byte: version, length of the properties, the five property
// bytes, then a raw stream with its end marker.

#include "rohzip.h"

#include <QByteArray>

#include <cstdint>
#include <lzma.h>

namespace rohzip {

// `inhalt` encoded at `stufe` (liblzma's preset); the properties declare
// `woerterbuch`, or the dictionary the encoder used when it is 0.
inline QByteArray LzmaImZip(const QByteArray& inhalt, std::uint32_t stufe,
                            std::uint32_t woerterbuch = 0) {
    lzma_options_lzma o{};
    lzma_lzma_preset(&o, stufe);
    const lzma_filter filter[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filter) != LZMA_OK)
        return {};
    QByteArray aus(inhalt.size() + inhalt.size() / 16 + 65536, Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(inhalt.constData());
    s.avail_in = std::size_t(inhalt.size());
    s.next_out = reinterpret_cast<uint8_t*>(aus.data());
    s.avail_out = std::size_t(aus.size());
    const lzma_ret r = lzma_code(&s, LZMA_FINISH);
    aus.truncate(aus.size() - qsizetype(s.avail_out));
    lzma_end(&s);
    if (r != LZMA_STREAM_END)
        return {};
    QByteArray kopf;
    kopf.append(char(9)).append(char(20));
    L16(kopf, 5);
    kopf.append(char((o.pb * 5 + o.lp) * 9 + o.lc));
    L32(kopf, woerterbuch ? woerterbuch : o.dict_size);
    return kopf + aus;
}

} // namespace rohzip
