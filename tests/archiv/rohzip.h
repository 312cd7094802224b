#pragma once

// Writes ZIP archives byte by byte for tests: names exactly as given (no
// encoding rules applied), empty stored entries, optionally zip64 end
// records. Used for names in every byte value and for entry counts beyond
// 65,535 that no committed fixture should carry. Also takes a plain archive
// apart into its records, for tests that compare archives record by record.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>

namespace rohzip {

inline void L16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
inline void L32(QByteArray& b, quint32 v) {
    L16(b, quint16(v & 0xFFFF));
    L16(b, quint16(v >> 16));
}
inline void L64(QByteArray& b, quint64 v) {
    L32(b, quint32(v & 0xFFFFFFFF));
    L32(b, quint32(v >> 32));
}

// Whole entries (local header with sizes, and data) put together with
// their directory, whose records repeat what each local header says, and
// the end record.
inline QByteArray MitVerzeichnis(const QList<QByteArray>& eintraege) {
    QByteArray a, cd;
    for (const QByteArray& e : eintraege) {
        const quint32 offset = quint32(a.size());
        a += e;
        L32(cd, 0x02014b50);
        L16(cd, 0x031E);
        cd += e.mid(4, 26);
        L16(cd, 0);
        L16(cd, 0);
        L16(cd, 0);
        L32(cd, 0100644u << 16);
        L32(cd, offset);
        cd += e.mid(30, qsizetype(quint8(e[26]) | quint8(e[27]) << 8));
    }
    const quint32 anfang = quint32(a.size());
    a += cd;
    L32(a, 0x06054b50);
    L16(a, 0);
    L16(a, 0);
    L16(a, quint16(eintraege.size()));
    L16(a, quint16(eintraege.size()));
    L32(a, quint32(cd.size()));
    L32(a, anfang);
    L16(a, 0);
    return a;
}

inline quint32 Roh16(const QByteArray& a, qsizetype i) {
    return quint32(uchar(a[i])) | quint32(uchar(a[i + 1])) << 8;
}
inline quint32 Roh32(const QByteArray& a, qsizetype i) {
    return Roh16(a, i) | Roh16(a, i + 2) << 16;
}

// A plain archive taken apart: for each name its central record and its
// local bytes (header through data), the directory's start, the comment.
struct Zerlegt {
    QMap<QByteArray, QByteArray> zentral;
    QMap<QByteArray, QByteArray> lokal;
    QList<QByteArray> reihenfolge;
    quint32 verzeichnisAnfang = 0;
    QByteArray kommentar;
};

inline Zerlegt Zerlegen(const QByteArray& a) {
    Zerlegt z;
    const qsizetype e = a.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (e < 0 || e + 22 > a.size())
        return z;
    z.kommentar = a.mid(e + 22);
    z.verzeichnisAnfang = Roh32(a, e + 16);
    qsizetype pos = z.verzeichnisAnfang;
    const qsizetype ende = pos + Roh32(a, e + 12);
    while (pos + 46 <= ende && Roh32(a, pos) == 0x02014b50) {
        const qsizetype n = Roh16(a, pos + 28),
                        satz = 46 + n + Roh16(a, pos + 30) + Roh16(a, pos + 32);
        const QByteArray name = a.mid(pos + 46, n);
        const qsizetype kopf = Roh32(a, pos + 42);
        z.zentral[name] = a.mid(pos, satz);
        z.lokal[name] =
            a.mid(kopf, 30 + Roh16(a, kopf + 26) + Roh16(a, kopf + 28) + Roh32(a, pos + 20));
        z.reihenfolge.append(name);
        pos += satz;
    }
    return z;
}

inline bool Schreiben(const QString& pfad, const QList<QByteArray>& namen, bool zip64,
                      quint16 flags = 0) {
    QByteArray daten, cd;
    daten.reserve(namen.size() * 60);
    cd.reserve(namen.size() * 80);
    for (const QByteArray& n : namen) {
        const quint32 offset = quint32(daten.size());
        L32(daten, 0x04034b50);
        L16(daten, 20);
        L16(daten, flags);
        L16(daten, 0);
        L16(daten, 0x6826);
        L16(daten, 0x5022);
        L32(daten, 0);
        L32(daten, 0);
        L32(daten, 0);
        L16(daten, quint16(n.size()));
        L16(daten, 0);
        daten.append(n);
        L32(cd, 0x02014b50);
        L16(cd, 0x031E);
        L16(cd, 20);
        L16(cd, flags);
        L16(cd, 0);
        L16(cd, 0x6826);
        L16(cd, 0x5022);
        L32(cd, 0);
        L32(cd, 0);
        L32(cd, 0);
        L16(cd, quint16(n.size()));
        L16(cd, 0);
        L16(cd, 0);
        L16(cd, 0);
        L16(cd, 0);
        L32(cd, 0100644u << 16);
        L32(cd, offset);
        cd.append(n);
    }
    const quint64 cdOffset = quint64(daten.size());
    const quint64 anzahl = quint64(namen.size());
    QByteArray ende = cd;
    if (zip64) {
        const quint64 z64 = cdOffset + quint64(cd.size());
        L32(ende, 0x06064b50);
        L64(ende, 44);
        L16(ende, 45);
        L16(ende, 45);
        L32(ende, 0);
        L32(ende, 0);
        L64(ende, anzahl);
        L64(ende, anzahl);
        L64(ende, quint64(cd.size()));
        L64(ende, cdOffset);
        L32(ende, 0x07064b50);
        L32(ende, 0);
        L64(ende, z64);
        L32(ende, 1);
    }
    L32(ende, 0x06054b50);
    L16(ende, 0);
    L16(ende, 0);
    const quint16 a16 = zip64 && anzahl >= 0xFFFF ? 0xFFFF : quint16(anzahl);
    L16(ende, a16);
    L16(ende, a16);
    L32(ende, quint32(cd.size()));
    L32(ende, quint32(cdOffset));
    L16(ende, 0);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(daten) == daten.size() && f.write(ende) == ende.size();
}

} // namespace rohzip
