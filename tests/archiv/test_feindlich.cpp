// Hostile and awkward archives written byte by byte at test time: streams
// whose end must be found by decoding, decoders fed in pieces, the bounds
// on the scan's memory and work, and the messages each fault gives.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <lzma.h>

namespace {

void Anhaengen16(QByteArray& b, std::uint16_t v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void Anhaengen32(QByteArray& b, std::uint32_t v) {
    Anhaengen16(b, std::uint16_t(v & 0xFFFF));
    Anhaengen16(b, std::uint16_t(v >> 16));
}

QByteArray Kopf(const QByteArray& name, std::uint16_t methode, std::uint16_t flags,
                std::uint32_t crc, std::uint32_t komp, std::uint32_t unkomp) {
    QByteArray k;
    Anhaengen32(k, 0x04034b50);
    Anhaengen16(k, 20);
    Anhaengen16(k, flags);
    Anhaengen16(k, methode);
    Anhaengen16(k, 0x6826);
    Anhaengen16(k, 0x5022);
    Anhaengen32(k, crc);
    Anhaengen32(k, komp);
    Anhaengen32(k, unkomp);
    Anhaengen16(k, std::uint16_t(name.size()));
    Anhaengen16(k, 0);
    return k + name;
}

std::uint32_t Crc(const QByteArray& d) {
    return Crc32(reinterpret_cast<const unsigned char*>(d.constData()), std::size_t(d.size()));
}

// An entry written as a streaming writer does: sizes and CRC zero in the
// header, a signed data descriptor behind the data.
QByteArray Gestreamt(const QByteArray& name, std::uint16_t methode, std::uint16_t flags,
                     const QByteArray& daten, const QByteArray& inhalt) {
    QByteArray b = Kopf(name, methode, flags | 8, 0, 0, 0) + daten;
    Anhaengen32(b, 0x08074b50);
    Anhaengen32(b, Crc(inhalt));
    Anhaengen32(b, std::uint32_t(daten.size()));
    Anhaengen32(b, std::uint32_t(inhalt.size()));
    return b;
}

QByteArray Gespeichert(const QByteArray& name, const QByteArray& inhalt) {
    return Kopf(name, 0, 0, Crc(inhalt), std::uint32_t(inhalt.size()),
                std::uint32_t(inhalt.size())) +
           inhalt;
}

// Content whose repeats lie far apart: a block of random bytes several
// times over, so a decoder with a dictionary smaller than the block breaks.
QByteArray FernWiederholt() {
    const QByteArray block = Zufallsdaten(40000);
    return block.repeated(4) + "Ende.";
}

// LZMA as the ZIP method stores it: version, length of the properties,
// the five property bytes, then a raw stream with its end marker.
QByteArray LzmaStrom(const QByteArray& inhalt) {
    lzma_options_lzma o{};
    lzma_lzma_preset(&o, 6);
    const lzma_filter filter[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filter) != LZMA_OK)
        return {};
    QByteArray aus(inhalt.size() + 4096, Qt::Uninitialized);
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
    Anhaengen16(kopf, 5);
    kopf.append(char((o.pb * 5 + o.lp) * 9 + o.lc));
    Anhaengen32(kopf, o.dict_size);
    return kopf + aus;
}

QByteArray XzStrom(const QByteArray& inhalt) {
    QByteArray aus(inhalt.size() + 4096, Qt::Uninitialized);
    std::size_t n = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const uint8_t*>(inhalt.constData()),
                                std::size_t(inhalt.size()), reinterpret_cast<uint8_t*>(aus.data()),
                                &n, std::size_t(aus.size())) != LZMA_OK)
        return {};
    return aus.left(qsizetype(n));
}

} // namespace

class TestFeindlich : public QObject {
    Q_OBJECT
private slots:
    void gestreamtGerettet_data();
    void gestreamtGerettet();
};

void TestFeindlich::gestreamtGerettet_data() {
    QTest::addColumn<quint16>("methode");
    QTest::addColumn<quint16>("flags");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QByteArray>("daten");
    const QByteArray fern = FernWiederholt();
    const QByteArray text = QByteArray("kurzer Text, ").repeated(50);
    // Bit 1: the LZMA stream ends with its end marker.
    QTest::newRow("LZMA, Wiederholung jenseits 4 KiB")
        << quint16(14) << quint16(2) << fern << LzmaStrom(fern);
    QTest::newRow("LZMA, kurz") << quint16(14) << quint16(2) << text << LzmaStrom(text);
    QTest::newRow("XZ, Wiederholung jenseits 4 KiB")
        << quint16(95) << quint16(0) << fern << XzStrom(fern);
    QTest::newRow("XZ, kurz") << quint16(95) << quint16(0) << text << XzStrom(text);
}

// A streamed LZMA or XZ entry in an archive without its directory: the
// scan finds its end by decoding, takes it whole, finds the entry behind
// it, and extraction gives the content byte for byte.
void TestFeindlich::gestreamtGerettet() {
    QFETCH(quint16, methode);
    QFETCH(quint16, flags);
    QFETCH(QByteArray, inhalt);
    QFETCH(QByteArray, daten);
    QVERIFY(!daten.isEmpty());
    const QByteArray danach("danach, gespeichert");
    const QByteArray archiv =
        Gestreamt("strom.bin", methode, flags, daten, inhalt) + Gespeichert("danach.txt", danach);

    QStringList heil, kaputt;
    const SuchErgebnis ergebnis =
        LokaleKoepfeLesen(SpeicherQuelle(archiv), [&](const ZentralEintrag& e) {
            (e.beschaedigt ? kaputt : heil).append(e.name);
        });
    QCOMPARE(kaputt, QStringList());
    QCOMPARE(heil, (QStringList{"strom.bin", "danach.txt"}));
    QVERIFY(ergebnis.vollstaendig);

    QTemporaryDir tmp;
    const QString pfad = tmp.filePath(QStringLiteral("ohne_verzeichnis.zip"));
    Schreiben(pfad, archiv);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipReadDirectory(pfad));
    QCOMPARE(zip.EintraegeSuchen(pfad), qint64(2));
    zip.GefundeneNehmen(pfad);
    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    QVERIFY2(zip.ZipExtract(pfad, QStringLiteral("*.*"), ziel, QString()),
             MeldungsTexte(fragen).constData());
    const QMap<QString, QByteArray> erwartet{{QStringLiteral("strom.bin"), inhalt},
                                             {QStringLiteral("danach.txt"), danach}};
    QCOMPARE(Baum(ziel), erwartet);
}

QTEST_GUILESS_MAIN(TestFeindlich)
#include "test_feindlich.moc"
