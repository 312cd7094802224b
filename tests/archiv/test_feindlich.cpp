// Hostile and awkward archives written byte by byte at test time: streams
// whose end must be found by decoding, decoders fed in pieces, the bounds
// on the scan's memory and work, and the messages each fault gives.

#include "archivtest.h"
#include "rohlzma.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/komponentenrahmen.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/methoden/fabrik.h"
#include "zip/komponente/methoden/speicherbudget.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <bzlib.h>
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
    return rohzip::LzmaImZip(inhalt, 6);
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

// An entry with its sizes in the header, as a seekable writer puts it.
QByteArray Eintrag(const QByteArray& name, std::uint16_t methode, const QByteArray& daten,
                   const QByteArray& inhalt) {
    return Kopf(name, methode, 0, Crc(inhalt), std::uint32_t(daten.size()),
                std::uint32_t(inhalt.size())) +
           daten;
}

// An XZ stream of `inhalt` whose block header names a dictionary of
// `code` (LZMA2's encoding: 37 is 1.5 GiB, 38 is 2 GiB). A larger
// dictionary than the encoder used decodes the same bytes.
QByteArray XzMitWoerterbuch(const QByteArray& inhalt, std::uint8_t code) {
    QByteArray x = XzStrom(inhalt);
    auto* b = reinterpret_cast<unsigned char*>(x.data());
    const std::size_t h = 12; // behind the stream header
    const std::size_t laenge = (std::size_t(b[h]) + 1) * 4;
    std::size_t p = h + 2;
    const auto zahlUeberspringen = [&] {
        while (b[p++] & 0x80) {
        }
    };
    if (b[h + 1] & 0x40)
        zahlUeberspringen();
    if (b[h + 1] & 0x80)
        zahlUeberspringen();
    if (b[p] != 0x21 || b[p + 1] != 1) // LZMA2 with one property byte
        return {};
    b[p + 2] = code;
    const std::uint32_t crc = lzma_crc32(b + h, laenge - 4, 0);
    for (int i = 0; i < 4; ++i)
        b[h + laenge - 4 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
    return x;
}

// A Zstandard frame by hand: magic, the header bytes after it, and
// `inhalt` as one raw last block.
QByteArray ZstdRahmen(const QByteArray& kopf, const QByteArray& inhalt) {
    QByteArray r;
    Anhaengen32(r, 0xFD2FB528u);
    r += kopf;
    const std::uint32_t block = 1u | (std::uint32_t(inhalt.size()) << 3);
    r.append(char(block & 0xFF)).append(char((block >> 8) & 0xFF)).append(char(block >> 16));
    return r + inhalt;
}

// A Zstandard frame with its window in the descriptor byte `fenster`
// (exponent << 3 | mantissa: 0xA0 is 1 GiB, 0xA1 1.125 GiB), no content size.
QByteArray ZstdMitFenster(std::uint8_t fenster, const QByteArray& inhalt) {
    return ZstdRahmen(QByteArray(1, '\0') + char(fenster), inhalt);
}

// A single-segment frame that states `groesse` as its content size.
QByteArray ZstdMitGroesse(std::uint8_t groesse, const QByteArray& inhalt) {
    return ZstdRahmen(QByteArray(1, '\x20') + char(groesse), inhalt);
}

// The traditional PKWARE encryption of a stored entry under `kennwort`.
QByteArray ZipCrypto(const QByteArray& kennwort, const QByteArray& inhalt) {
    std::uint32_t tabelle[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tabelle[i] = c;
    }
    std::uint32_t s0 = 0x12345678u, s1 = 0x23456789u, s2 = 0x34567890u;
    const auto crcByte = [&](std::uint32_t c, std::uint8_t b) {
        return tabelle[(c ^ b) & 0xFF] ^ (c >> 8);
    };
    const auto weiter = [&](std::uint8_t b) {
        s0 = crcByte(s0, b);
        s1 = (s1 + (s0 & 0xFF)) * 134775813u + 1;
        s2 = crcByte(s2, std::uint8_t(s1 >> 24));
    };
    for (char c : kennwort)
        weiter(std::uint8_t(c));
    QByteArray klar = QByteArray(11, '\x5c') + char(Crc(inhalt) >> 24) + inhalt;
    QByteArray aus;
    for (char c : klar) {
        const std::uint32_t t = (s2 | 2) & 0xFFFF;
        aus.append(char(std::uint8_t(c) ^ std::uint8_t((t * (t ^ 1)) >> 8)));
        weiter(std::uint8_t(c));
    }
    return aus;
}

using rohzip::MitVerzeichnis;

// Extracts all of `archiv` with the given password answers; the questions
// asked and the messages shown.
struct Entpackt {
    bool ok = false;
    QMap<QString, QByteArray> dateien;
    QStringList fragen, meldungen;
};

Entpackt Entpacken(const QByteArray& archiv, const QStringList& kennwoerter = {}) {
    QTemporaryDir tmp;
    const QString pfad = tmp.filePath(QStringLiteral("a.zip"));
    Schreiben(pfad, archiv);
    SkriptFragen fragen;
    for (const QString& k : kennwoerter)
        fragen.eingabeAntworten.enqueue(k);
    ZipKomponente zip;
    Entpackt e;
    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    e.ok = zip.ZipExtract(pfad, QStringLiteral("*.*"), ziel, QString());
    e.dateien = Baum(ziel);
    for (const GestellteFrage& g : fragen.gestellt)
        (g.art == GestellteFrage::Eingabe ? e.fragen : e.meldungen).append(g.text);
    return e;
}

QByteArray Bzip2Strom(const QByteArray& inhalt) {
    QByteArray aus(inhalt.size() + inhalt.size() / 100 + 600, Qt::Uninitialized);
    unsigned int n = unsigned(aus.size());
    if (BZ2_bzBuffToBuffCompress(aus.data(), &n, const_cast<char*>(inhalt.constData()),
                                 unsigned(inhalt.size()), 9, 0, 0) != BZ_OK)
        return {};
    return aus.left(qsizetype(n));
}

// `anzahl` streamed entries of the same stream one after the other.
QByteArray VieleGestreamt(int anzahl, std::uint16_t methode, const QByteArray& daten,
                          const QByteArray& inhalt) {
    QByteArray a;
    for (int i = 0; i < anzahl; ++i)
        a += Gestreamt("b" + QByteArray::number(i), methode, 0, daten, inhalt);
    return a;
}

// A stored entry written by a streaming writer, with its data descriptor
// as `beschreibung` gives it (signed or not, 4- or 8-byte sizes).
QByteArray GespeichertGestreamt(const QByteArray& name, const QByteArray& inhalt,
                                const QByteArray& beschreibung) {
    return Kopf(name, 0, 8, 0, 0, 0) + inhalt + beschreibung;
}

// A data descriptor: CRC, then both sizes in 4 bytes or (`breit`) 8 each.
QByteArray Beschreibung(bool signiert, bool breit, std::uint32_t crc, std::uint64_t groesse) {
    QByteArray b;
    if (signiert)
        Anhaengen32(b, 0x08074b50);
    Anhaengen32(b, crc);
    for (int i = 0; i < 2; ++i) {
        Anhaengen32(b, std::uint32_t(groesse));
        if (breit)
            Anhaengen32(b, std::uint32_t(groesse >> 32));
    }
    return b;
}

} // namespace

class TestFeindlich : public QObject {
    Q_OBJECT
private slots:
    void gestreamtGerettet_data();
    void gestreamtGerettet();
    void meldungen_data();
    void meldungen();
    void eigenesKennwort();
    void zstandardSchnitte_data();
    void zstandardSchnitte();
    void gefundeneBegrenzt_data();
    void gefundeneBegrenzt();
    void auspackBomben_data();
    void auspackBomben();
    void sucheAngehalten_data();
    void sucheAngehalten();
    void sucheGemeldet_data();
    void sucheGemeldet();
    void beschreibungOhneSignatur_data();
    void beschreibungOhneSignatur();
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
    // Streams joined as "cat a.xz b.xz" gives them, with stream padding
    // between them as xz allows.
    QTest::newRow("XZ, zwei Ströme aneinander")
        << quint16(95) << quint16(0) << text + fern << XzStrom(text) + XzStrom(fern);
    QTest::newRow("XZ, drei Ströme mit Auffüllung")
        << quint16(95) << quint16(0) << text + fern + text
        << XzStrom(text) + QByteArray(8, '\0') + XzStrom(fern) + QByteArray(4, '\0') +
               XzStrom(text);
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

void TestFeindlich::meldungen_data() {
    QTest::addColumn<QByteArray>("archiv");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QString>("meldung"); // empty: extracted whole
    QTest::addColumn<qint64>("braucht");  // MiB the decoder takes from the machine's budget
    const QByteArray text("ein kurzer Text\n");
    const auto zeile = [&](const char* name, std::uint16_t methode, const QByteArray& daten,
                           const char* meldung, qint64 braucht = 0) {
        QTest::newRow(name) << MitVerzeichnis({Eintrag("e.txt", methode, daten, text)}) << text
                            << QString::fromUtf8(meldung) << braucht;
    };
    // The dictionary at the limit is decoded; the message of one beyond
    // it names the dictionary, not liblzma's overhead on top.
    zeile("XZ, 1,5 GiB Wörterbuch", 95, XzMitWoerterbuch(text, 37), "", 1537);
    zeile("XZ, 2 GiB Wörterbuch", 95, XzMitWoerterbuch(text, 38),
          "Die XZ-Daten verlangen 2048 MiB Speicher zum Entpacken, erlaubt sind höchstens 1536 "
          "MiB; nicht entpackt.");
    // Zstandard's own limit on windows is 1 GiB, and its message says so.
    zeile("Zstandard, 1 GiB Fenster", 93, ZstdMitFenster(0xA0, text), "", 1025);
    zeile("Zstandard, 1,125 GiB Fenster", 93, ZstdMitFenster(0xA1, text),
          "Die Zstandard-Daten verlangen 1152 MiB Speicher zum Entpacken, erlaubt sind höchstens "
          "1024 MiB; nicht entpackt.");
    zeile("Zstandard, fremde Daten hinter dem Rahmen", 93,
          ZstdMitFenster(0x00, text) + "fremd, kein Rahmen",
          "Die Zstandard-Daten sind beschädigt: hinter dem Ende folgen fremde Daten.");
    zeile("Zstandard, keine Kennung", 93, "fremd, kein Rahmen" + ZstdMitFenster(0x00, text),
          "Die Zstandard-Daten sind beschädigt: keine Zstandard-Kennung am Anfang.");
}

// Each refusal names the limit that applies to its method, and the data
// at the limit are extracted.
void TestFeindlich::meldungen() {
    QFETCH(QByteArray, archiv);
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, meldung);
    QFETCH(qint64, braucht);
    // The decoders share a quarter of the machine's memory: on a small
    // machine the largest dictionaries are refused for that reason instead.
    if (std::uint64_t(braucht) << 20 > SpeicherBudget::Prozess().grenze())
        QSKIP("the decoder memory budget of this machine is below what the row needs");
    const Entpackt e = Entpacken(archiv);
    if (meldung.isEmpty()) {
        QVERIFY2(e.ok, qPrintable(e.meldungen.join(u'|')));
        QCOMPARE(e.dateien, (QMap<QString, QByteArray>{{QStringLiteral("e.txt"), inhalt}}));
    } else {
        QVERIFY(!e.ok);
        QCOMPARE(e.dateien, (QMap<QString, QByteArray>{}));
        QCOMPARE(e.meldungen.size(), 1);
        QVERIFY2(e.meldungen[0].contains(meldung), qPrintable(e.meldungen[0]));
    }
}

// Two entries with different passwords: reaching the second with the
// first's password is no typing error, and the question says the entry has
// its own; a wrong answer after that is called wrong.
void TestFeindlich::eigenesKennwort() {
    const QByteArray eins("erster Inhalt\n"), zwei("zweiter Inhalt\n");
    const auto verschluesselt = [](const QByteArray& name, const QByteArray& kennwort,
                                   const QByteArray& inhalt) {
        const QByteArray daten = ZipCrypto(kennwort, inhalt);
        return Kopf(name, 0, 1, Crc(inhalt), std::uint32_t(daten.size()),
                    std::uint32_t(inhalt.size())) +
               daten;
    };
    const QByteArray archiv = MitVerzeichnis(
        {verschluesselt("eins.txt", "alpha", eins), verschluesselt("zwei.txt", "beta", zwei)});
    const QMap<QString, QByteArray> beide{{QStringLiteral("eins.txt"), eins},
                                          {QStringLiteral("zwei.txt"), zwei}};

    const Entpackt direkt = Entpacken(archiv, {"alpha", "beta"});
    QVERIFY2(direkt.ok, qPrintable(direkt.meldungen.join(u'|')));
    QCOMPARE(direkt.dateien, beide);
    QCOMPARE(direkt.fragen.size(), 2);
    QVERIFY(direkt.fragen[1].contains(QStringLiteral("„zwei.txt“ hat ein eigenes Kennwort")));
    QVERIFY(!direkt.fragen[1].contains(QStringLiteral("falsch")));

    const Entpackt vertippt = Entpacken(archiv, {"alpha", "gamma", "beta"});
    QVERIFY(vertippt.ok);
    QCOMPARE(vertippt.dateien, beide);
    QCOMPARE(vertippt.fragen.size(), 3);
    QVERIFY(vertippt.fragen[1].contains(QStringLiteral("eigenes Kennwort")));
    QVERIFY(vertippt.fragen[2].startsWith(QStringLiteral("Das Kennwort war falsch.")));
}

void TestFeindlich::zstandardSchnitte_data() {
    QTest::addColumn<QByteArray>("daten");
    QTest::addColumn<QByteArray>("inhalt"); // empty: refused
    const QByteArray text("Zstandard in Stücken");
    QByteArray alt; // a frame of an early version: magic 0xFD2FB525
    Anhaengen32(alt, 0xFD2FB525u);
    alt += QByteArray("\x00\x00\x00\x08kurz", 8);
    QByteArray uebersprungen; // a skippable frame with 5 bytes of its own
    Anhaengen32(uebersprungen, 0x184D2A53u);
    Anhaengen32(uebersprungen, 5);
    uebersprungen += "nicht";
    QTest::newRow("aktueller Rahmen") << ZstdMitFenster(0x00, text) << text;
    QTest::newRow("überspringbarer Rahmen davor")
        << uebersprungen + ZstdMitFenster(0x00, text) << text;
    QTest::newRow("Größe stimmt") << ZstdMitGroesse(std::uint8_t(text.size()), text) << text;
    QTest::newRow("Größe zu klein")
        << ZstdMitGroesse(std::uint8_t(text.size() - 3), text) << QByteArray();
    QTest::newRow("Größe zu groß")
        << ZstdMitGroesse(std::uint8_t(text.size() + 3), text) << QByteArray();
    // The same with a window and a four-byte content size in the header.
    const auto mitFenster = [&](std::uint32_t groesse) {
        QByteArray kopf("\x80\x00", 2);
        Anhaengen32(kopf, groesse);
        return ZstdRahmen(kopf, text.repeated(3));
    };
    QTest::newRow("Größe stimmt, mit Fenster")
        << mitFenster(std::uint32_t(text.size() * 3)) << text.repeated(3);
    QTest::newRow("Größe zu klein, mit Fenster")
        << mitFenster(std::uint32_t(text.size() * 3 - 1)) << QByteArray();
    QTest::newRow("Größe zu groß, mit Fenster")
        << mitFenster(std::uint32_t(text.size() * 3 + 1)) << QByteArray();
    QTest::newRow("Rahmen einer frühen Version") << alt << QByteArray();
    QTest::newRow("Fenster zu groß") << ZstdMitFenster(0xA1, text) << QByteArray();
    // A single-segment frame's window is its content size: 2 GiB.
    QByteArray riesig("\xE0", 1);
    Anhaengen32(riesig, 0);
    Anhaengen32(riesig, 2);
    QTest::newRow("ein Segment, Inhalt zu groß") << ZstdRahmen(riesig, text) << QByteArray();
    QTest::newRow("Fenster zu groß im zweiten Rahmen")
        << ZstdMitFenster(0x00, text) + ZstdMitFenster(0xA1, text) << QByteArray();
    QTest::newRow("zweiter Rahmen abgeschnitten")
        << ZstdMitFenster(0x00, text) + ZstdMitFenster(0x00, text).left(7) << QByteArray();
    QTest::newRow("Rahmen abgeschnitten") << ZstdMitFenster(0x00, text).left(7) << QByteArray();
    QTest::newRow("fremde Daten hinter dem Rahmen")
        << ZstdMitFenster(0x00, text) + "fremd, kein Rahmen" << QByteArray();
    QTest::newRow("keine Kennung")
        << "fremd, kein Rahmen" + ZstdMitFenster(0x00, text) << QByteArray();
}

// A Zstandard stream gives the same verdict whole and in pieces of one,
// two and three bytes: early frame versions and frames whose content size
// is false are refused however they are cut, with the same reason.
void TestFeindlich::zstandardSchnitte() {
    QFETCH(QByteArray, daten);
    QFETCH(QByteArray, inhalt);
    const auto* ein = reinterpret_cast<const unsigned char*>(daten.constData());
    const std::size_t n = std::size_t(daten.size());
    QString ersterGrund; // of the whole stream
    for (const auto& [stueck, raumGroesse] : {std::pair{n, std::size_t(4096)},
                                              {std::size_t(1), std::size_t(4096)},
                                              {std::size_t(2), std::size_t(4096)},
                                              {std::size_t(3), std::size_t(4096)},
                                              {n, std::size_t(7)},
                                              {n, std::size_t(1)}}) {
        auto d = DekodiererFuer({93, 0, std::uint64_t(inhalt.size())});
        QVERIFY(d);
        QByteArray aus;
        std::size_t pos = 0;
        Dekodierer::Stand stand = Dekodierer::Stand::Weiter;
        unsigned char raum[4096];
        for (int runden = 0; stand == Dekodierer::Stand::Weiter && runden < 10000; ++runden) {
            const std::size_t k = std::min(stueck, n - pos);
            std::size_t v = 0, e = 0;
            stand = d->Dekodieren(ein + pos, k, v, raum, raumGroesse, e, pos + k == n);
            pos += v;
            aus.append(reinterpret_cast<const char*>(raum), qsizetype(e));
        }
        const QString wo =
            QStringLiteral("Stücke von %1 Bytes, Raum für %2").arg(stueck).arg(raumGroesse);
        if (inhalt.isEmpty()) {
            QVERIFY2(stand == Dekodierer::Stand::Fehler, qPrintable(wo));
            if (ersterGrund.isEmpty())
                ersterGrund = d->Grund();
            QVERIFY2(d->Grund() == ersterGrund, qPrintable(wo + u' ' + d->Grund()));
        } else {
            QVERIFY2(stand == Dekodierer::Stand::Ende, qPrintable(wo + u' ' + d->Grund()));
            QCOMPARE(aus, inhalt);
        }
    }
}

void TestFeindlich::gefundeneBegrenzt_data() {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("grenze");
    QTest::newRow("unter der Grenze") << 5 << 10;
    QTest::newRow("genau die Grenze") << 10 << 10;
    QTest::newRow("einer mehr") << 11 << 10;
    QTest::newRow("tausend kleinste Köpfe") << 1000 << 10;
}

// A file of more tiny headers than the scan keeps: it keeps the first ones,
// stops, and says that there were more; up to the bound nothing is lost.
void TestFeindlich::gefundeneBegrenzt() {
    QFETCH(int, anzahl);
    QFETCH(int, grenze);
    QByteArray archiv;
    QStringList erwartet;
    for (int i = 0; i < anzahl; ++i) {
        const QByteArray name = QByteArray::number(i);
        archiv += Gespeichert(name, QByteArray());
        if (i < grenze)
            erwartet.append(QString::fromLatin1(name));
    }
    QStringList namen;
    const SuchErgebnis ergebnis = LokaleKoepfeLesen(
        SpeicherQuelle(archiv), [&](const ZentralEintrag& e) { namen.append(e.name); },
        std::uint64_t(grenze));
    QCOMPARE(namen, erwartet);
    QCOMPARE(ergebnis.anzahl, std::uint64_t(erwartet.size()));
    QCOMPARE(ergebnis.zuViele, anzahl > grenze);
    QCOMPARE(ergebnis.status, VerzeichnisStatus::Gelesen);
}

void TestFeindlich::auspackBomben_data() {
    QTest::addColumn<QByteArray>("archiv");
    QTest::addColumn<qint64>("hoechstensAusgabe"); // bytes the scan may decode
    QTest::addColumn<bool>("ganz");                // every entry found whole, scan complete
    constexpr qint64 MiB = qint64(1) << 20;
    // 40 MB of zeros is one BZip2 block of some dozens of bytes.
    const QByteArray nullen(40 * MiB, '\0');
    const QByteArray bz = Bzip2Strom(nullen);
    QTest::newRow("BZip2, 40 Einträge zu 40 MB aus Nullen")
        << VieleGestreamt(40, 12, bz, nullen) << 160 * MiB << false;
    const QByteArray xz = XzStrom(nullen);
    QTest::newRow("XZ, 40 Einträge zu 40 MB aus Nullen")
        << VieleGestreamt(40, 95, xz, nullen) << 1100 * MiB << false;
    // Real text of a few MB is decoded whole.
    const QByteArray text = Gemischt(3 * MiB);
    QTest::newRow("BZip2, Text") << VieleGestreamt(2, 12, Bzip2Strom(text), text) << 7 * MiB
                                 << true;
}

// Streams that unpack far beyond the file's size: the scan decodes a
// bounded amount of them, far less than they hold, and says that it
// stopped; real data of these methods is found whole.
void TestFeindlich::auspackBomben() {
    QFETCH(QByteArray, archiv);
    QFETCH(qint64, hoechstensAusgabe);
    QFETCH(bool, ganz);
    QVERIFY(archiv.size() > 0);
    std::uint64_t heil = 0, kaputt = 0;
    const SuchErgebnis ergebnis =
        LokaleKoepfeLesen(SpeicherQuelle(archiv),
                          [&](const ZentralEintrag& e) { ++(e.beschaedigt ? kaputt : heil); });
    QVERIFY2(ergebnis.ausgabe <= std::uint64_t(hoechstensAusgabe),
             qPrintable(QString::number(ergebnis.ausgabe)));
    QCOMPARE(ergebnis.vollstaendig, ganz);
    if (ganz)
        QCOMPARE(kaputt, std::uint64_t(0));
    else
        QVERIFY(heil > 0); // the entries before the bound are kept
}

void TestFeindlich::sucheAngehalten_data() {
    QTest::addColumn<QByteArray>("archiv");
    QTest::addColumn<qint64>("halt"); // file position at which the stop is asked; -1: never
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<qint64>("hoechstensAusgabe"); // bytes decoded at most
    QTest::addColumn<qint64>("hoechstensArbeit");  // units of work at most
    constexpr qint64 MiB = qint64(1) << 20;

    // Fifty stored entries one after the other: the stop asked when the
    // walk stands at the 21st header keeps exactly the twenty before it.
    QByteArray reihe;
    qint64 einundzwanzigster = 0;
    QStringList zwanzig;
    for (int i = 0; i < 50; ++i) {
        if (i == 20)
            einundzwanzigster = reihe.size();
        const QByteArray name = "e" + QByteArray::number(i);
        if (i < 20)
            zwanzig.append(QString::fromLatin1(name));
        reihe += Gespeichert(name, QByteArray(1000, char('a' + i % 26)));
    }
    QTest::newRow("zwischen Köpfen")
        << reihe << einundzwanzigster << zwanzig << qint64(0) << qint64(1000);

    // A streamed BZip2 entry of 40 MB of zeros between stored ones: asked to
    // stop once its decoding has begun, the walk leaves it after one step.
    const QByteArray nullen(40 * MiB, '\0');
    const QByteArray vorn = Gespeichert("a.txt", "erste\n") + Gespeichert("b.txt", "zweite\n");
    const QByteArray bombe = vorn + Gestreamt("bombe.bin", 12, 0, Bzip2Strom(nullen), nullen) +
                             Gespeichert("c.txt", "dritte\n");
    const qint64 daten = vorn.size() + 30 + qint64(sizeof "bombe.bin") - 1;
    QTest::newRow("beim Dekodieren")
        << bombe << daten + 1 << QStringList{"a.txt", "b.txt"} << MiB << 2 * MiB;
    QTest::newRow("beim Dekodieren, ohne Halt")
        << bombe << qint64(-1) << QStringList{"a.txt", "b.txt", "bombe.bin", "c.txt"} << 40 * MiB
        << 64 * MiB;

    // Eight MB without a header between two entries: the search stops
    // within a piece of where it was asked to.
    const QByteArray luecke =
        Gespeichert("a.txt", "erste\n") + QByteArray(8 * MiB, 'x') + Gespeichert("z.txt", "z\n");
    QTest::newRow("in der Suche") << luecke << MiB << QStringList{"a.txt"} << qint64(0)
                                  << MiB + MiB / 4;
    QTest::newRow("in der Suche, ohne Halt")
        << luecke << qint64(-1) << QStringList{"a.txt", "z.txt"} << qint64(0) << 9 * MiB;
}

// The scan told to stop through its frame (as the progress window's
// Abbrechen does) ends within a bounded step, between headers, inside the
// decoding of an entry or inside a search, and delivers the entries found
// whole until then, marked as stopped; the entry it was working on is left
// out. It reports how far it has read, never going back or past the end.
void TestFeindlich::sucheAngehalten() {
    QFETCH(QByteArray, archiv);
    QFETCH(qint64, halt);
    QFETCH(QStringList, namen);
    QFETCH(qint64, hoechstensAusgabe);
    QFETCH(qint64, hoechstensArbeit);
    std::atomic<bool> abbrechen{false};
    qint64 zuletzt = 0;
    int meldungen = 0;
    bool rueckwaerts = false;
    Rahmen rahmen;
    rahmen.abbrechen = &abbrechen;
    rahmen.fortschritt = [&](qint64 erledigt, qint64 gesamt, const QString&) {
        ++meldungen;
        rueckwaerts =
            rueckwaerts || erledigt < zuletzt || erledigt > gesamt || gesamt != archiv.size();
        zuletzt = erledigt;
        if (halt >= 0 && erledigt >= halt)
            abbrechen = true;
    };
    QStringList gefunden;
    bool beschaedigt = false;
    const SuchErgebnis ergebnis = LokaleKoepfeLesen(
        SpeicherQuelle(archiv),
        [&](const ZentralEintrag& e) {
            gefunden.append(e.name);
            beschaedigt = beschaedigt || e.beschaedigt;
        },
        GefundeneHoechstens, &rahmen);
    QCOMPARE(gefunden, namen);
    QVERIFY(!beschaedigt);
    QCOMPARE(ergebnis.abgebrochen, halt >= 0);
    QVERIFY(ergebnis.vollstaendig); // not ended by the bound on the work
    QCOMPARE(ergebnis.status, VerzeichnisStatus::Gelesen);
    QVERIFY(meldungen > 0);
    QVERIFY(!rueckwaerts);
    QVERIFY2(ergebnis.ausgabe <= std::uint64_t(hoechstensAusgabe),
             qPrintable(QString::number(ergebnis.ausgabe)));
    QVERIFY2(ergebnis.arbeit <= std::uint64_t(hoechstensArbeit),
             qPrintable(QString::number(ergebnis.arbeit)));
}

void TestFeindlich::sucheGemeldet_data() {
    QTest::addColumn<QString>("art");
    QTest::newRow("ganz") << "ganz";
    QTest::newRow("an der Grenze der Arbeit") << "grenze";
    QTest::newRow("abgebrochen") << "abgebrochen";
}

// A scan through the component that ends before the file's end says so,
// with how many entries it found: stopped by the user, or at its bound on
// the work. One that reaches the end says nothing.
void TestFeindlich::sucheGemeldet() {
    QFETCH(QString, art);
    QTemporaryDir tmp;
    const QString pfad = tmp.filePath(QStringLiteral("x.zip"));
    const QByteArray vorn = Gespeichert("a.txt", "erste\n") + Gespeichert("b.txt", "zweite\n");
    if (art == QLatin1String("grenze")) {
        const QByteArray nullen(40 << 20, '\0');
        Schreiben(pfad, vorn + VieleGestreamt(40, 12, Bzip2Strom(nullen), nullen));
    } else {
        Schreiben(pfad, vorn);
        // Gigabytes without a header behind the two entries, a hole in the
        // file that takes no room on the disk.
        if (art == QLatin1String("abgebrochen")) {
            QFile datei(pfad);
            QVERIFY(datei.resize(qint64(4) << 30));
        }
    }
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.autoFortschritt = false;
    // Asked to stop at its first report, as the progress window's button does.
    if (art == QLatin1String("abgebrochen"))
        connect(&zip, &ZipKomponente::Fortschritt, &zip, &ZipKomponente::Abbrechen);
    QVERIFY(!zip.ZipReadDirectory(pfad));
    const qint64 anzahl = zip.EintraegeSuchen(pfad);
    QVERIFY(anzahl >= 2);
    QCOMPARE(zip.SucheAbgebrochen(), art == QLatin1String("abgebrochen"));
    const QList<GestellteFrage> m = Meldungen(fragen);
    if (art == QLatin1String("ganz")) {
        QCOMPARE(anzahl, qint64(2));
        QCOMPARE(MeldungsTexte(fragen), QByteArray());
        return;
    }
    QCOMPARE(m.size(), 1);
    if (art == QLatin1String("abgebrochen")) {
        QCOMPARE(anzahl, qint64(2));
        QCOMPARE(m[0].text, QStringLiteral("Die Suche nach Einträgen in „x.zip“ wurde abgebrochen. "
                                           "Bis dahin wurden 2 Einträge gefunden."));
        QCOMPARE(m[0].symbol, MeldungsSymbol::Information);
    } else {
        QVERIFY(anzahl < 42); // some of the 40 streamed entries are beyond the bound
        QCOMPARE(m[0].text,
                 QStringLiteral("Die Suche nach Einträgen in „x.zip“ wurde vor dem Ende der Datei "
                                "beendet: Die Datei verlangt zu viel Rechenarbeit (sehr stark "
                                "komprimierte oder beschädigte Daten). Bis dahin wurden %1 "
                                "Einträge gefunden. Weitere Einträge der Datei werden nicht "
                                "gezeigt.")
                     .arg(anzahl));
        QCOMPARE(m[0].symbol, MeldungsSymbol::Warnung);
    }
    // What was found is what the archive is read from once taken.
    QStringList namen;
    connect(&zip, &ZipKomponente::ZipFileInformation,
            [&namen](const ZipDateiInformation& i) { namen.append(i.Filename); });
    zip.GefundeneNehmen(pfad);
    QVERIFY(zip.ZipReadDirectory(pfad));
    QCOMPARE(qint64(namen.size()), anzahl);
    QCOMPARE(namen.mid(0, 2), (QStringList{"a.txt", "b.txt"}));
}

void TestFeindlich::beschreibungOhneSignatur_data() {
    QTest::addColumn<QByteArray>("archiv");
    QTest::addColumn<QStringList>("heil");
    QTest::addColumn<QStringList>("kaputt");
    const QByteArray inhalt = QByteArray("gespeichert und gestreamt, ").repeated(20);
    const QByteArray danach = Gespeichert("danach.txt", "danach, mit Größen im Kopf");
    const QStringList beide{"a.bin", "danach.txt"};
    const auto mit = [&](bool signiert, bool breit, std::uint32_t crc) {
        return GespeichertGestreamt(
            "a.bin", inhalt, Beschreibung(signiert, breit, crc, std::uint64_t(inhalt.size())));
    };
    const std::uint32_t crc = Crc(inhalt);
    QTest::newRow("mit Signatur") << mit(true, false, crc) + danach << beide << QStringList();
    QTest::newRow("ohne Signatur") << mit(false, false, crc) + danach << beide << QStringList();
    QTest::newRow("ohne Signatur, 8-Byte-Größen")
        << mit(false, true, crc) + danach << beide << QStringList();
    // The last entry: its descriptor stands in front of the directory.
    QTest::newRow("ohne Signatur, vor dem Verzeichnis")
        << mit(false, false, crc) + MitVerzeichnis({}).right(22) << QStringList{"a.bin"}
        << QStringList();
    // The data hold bytes that look like a descriptor without signature and
    // a local header behind it; only the CRC tells them from the real one.
    const QByteArray falsch = Beschreibung(false, false, Crc("falsch"), 40) + "PK\3\4";
    const QByteArray mitFalschem = inhalt + falsch + inhalt;
    QTest::newRow("falscher Kandidat in den Daten")
        << GespeichertGestreamt(
               "a.bin", mitFalschem,
               Beschreibung(false, false, Crc(mitFalschem), std::uint64_t(mitFalschem.size()))) +
               danach
        << beide << QStringList();
    // A descriptor whose CRC does not match is none: the entry runs on to
    // the file's end and is cut off there.
    QTest::newRow("ohne Signatur, CRC falsch")
        << mit(false, false, crc ^ 1) + danach << QStringList() << QStringList{"a.bin"};
}

// A stored streamed entry whose data descriptor lacks its signature ends
// where a descriptor of matching CRC and sizes stands in front of the next
// record, so the entries behind it are found.
void TestFeindlich::beschreibungOhneSignatur() {
    QFETCH(QByteArray, archiv);
    QFETCH(QStringList, heil);
    QFETCH(QStringList, kaputt);
    QStringList gut, schlecht;
    QList<ZentralEintrag> gefunden;
    LokaleKoepfeLesen(SpeicherQuelle(archiv), [&](const ZentralEintrag& e) {
        (e.beschaedigt ? schlecht : gut).append(e.name);
        gefunden.append(e);
    });
    QCOMPARE(gut, heil);
    QCOMPARE(schlecht, kaputt);
    for (const ZentralEintrag& e : std::as_const(gefunden)) {
        if (e.name != QStringLiteral("a.bin") || e.beschaedigt)
            continue;
        // Its sizes and CRC are those of the descriptor, and extracting the
        // found entry gives its content.
        QCOMPARE(e.komprimiert, e.unkomprimiert);
        QCOMPARE(e.crc, Crc(archiv.mid(30 + 5, qsizetype(e.komprimiert))));
    }
}

QTEST_GUILESS_MAIN(TestFeindlich)
#include "test_feindlich.moc"
