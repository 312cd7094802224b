// The decoders of the compression methods, on streams taken from real
// archives (7zz, Python, the zstd tool), on damaged streams, on Deflate64
// streams written here symbol by symbol, and on random damage.

#include "tests/dekodierer/dekodierlauf.h"
#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/methoden/dekodierer.h"
#include "zip/komponente/methoden/fabrik.h"
#include "zip/komponente/schreiben/deflatestuecke.h"

#include <libdeflate.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <vector>

namespace {

QString Fixture(const QString& name) {
    return QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/") + name;
}

// One entry's stored data with what its directory record says of it.
struct Strom {
    QString name;
    DekodierAngaben angaben;
    quint32 crc = 0;
    QByteArray daten;
    bool schnell = false; // Deflate through ISA-L's inflater, the path of large entries
};

QList<Strom> Stroeme(const QString& archiv) {
    QList<Strom> stroeme;
    QFile f(archiv);
    if (!f.open(QIODevice::ReadOnly))
        return stroeme;
    const QByteArray roh = f.readAll();
    const auto* b = reinterpret_cast<const unsigned char*>(roh.constData());
    ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag& e) {
        const std::uint64_t kopf = e.lokalerKopf;
        if (kopf + 30 > std::uint64_t(roh.size()))
            return;
        const std::uint64_t ab = kopf + 30 + L16(b + kopf + 26) + L16(b + kopf + 28);
        Strom s;
        s.name = e.name;
        s.angaben = {e.methode, e.flags, e.unkomprimiert};
        s.crc = e.crc;
        s.daten = roh.mid(qsizetype(ab), qsizetype(e.komprimiert));
        stroeme.append(s);
    });
    return stroeme;
}

Strom StromAus(const QString& archiv, const QString& name) {
    for (const Strom& s : Stroeme(Fixture(archiv)))
        if (s.name == name)
            return s;
    return {};
}

using Ergebnis = DekodierLauf;

// The decoder of `angaben` (or ISA-L's inflater, the path of large Deflate
// entries) over `strom`, checked call by call.
Ergebnis Dekodieren(const DekodierAngaben& angaben, const QByteArray& strom, std::size_t stueck,
                    std::size_t raum, qsizetype hoechstens = qsizetype(64) << 20,
                    bool schnell = false) {
    return DekodierenMit(schnell ? SchnellerDeflateDekodierer() : DekodiererFuer(angaben), strom,
                         stueck, raum, hoechstens);
}

QByteArray Wie7zz(const QString& archiv, const QString& name) {
    QProcess p;
    p.start(QStringLiteral("7zz"), {"e", "-so", "-bd", archiv, name});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

quint32 Crc(const QByteArray& d) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(d.constData()), uInt(d.size())));
}

const char* const MethodenArchive[] = {
    "methode_deflate.zip",       "methode_deflate64.zip", "methode_bzip2.zip",
    "methode_python_bzip2.zip",  "methode_lzma.zip",      "methode_lzma_endmarke.zip",
    "methode_python_lzma.zip",   "methode_7zz_xz.zip",    "methode_xz.zip",
    "methode_zstd.zip",          "methode_ppmd.zip",      "methode_ppmd_abschneiden.zip",
    "methode_ppmd_neustart.zip",
};

// The largest entry of each method (of two alike, the longer stream),
// where a method shows most of its states.
QList<Strom> GroessteStroeme() {
    QMap<std::uint16_t, Strom> je;
    const auto groesse = [](const Strom& s) {
        return std::pair(s.angaben.unkomprimiert, s.daten.size());
    };
    for (const char* a : MethodenArchive)
        for (const Strom& s : Stroeme(Fixture(QString::fromLatin1(a))))
            if (!je.contains(s.angaben.methode) ||
                groesse(s) > groesse(je.value(s.angaben.methode)))
                je[s.angaben.methode] = s;
    return je.values();
}

// Writes a Deflate64 stream bit by bit: fields from their low bit, Huffman
// codes from their top bit, as the format puts them.
class BitSchreiber {
public:
    void Feld(quint32 wert, int bits) {
        for (int i = 0; i < bits; ++i)
            Bit((wert >> i) & 1);
    }
    void Code(quint32 code, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    // One literal/length symbol of the fixed code.
    void Fest(int s) {
        if (s < 144)
            Code(quint32(0x30 + s), 8);
        else if (s < 256)
            Code(quint32(0x190 + s - 144), 9);
        else if (s < 280)
            Code(quint32(s - 256), 7);
        else
            Code(quint32(0xC0 + s - 280), 8);
    }
    void Ausrichten() {
        while (anzahl_ != 0)
            Bit(0);
    }
    void Byte(char c) { Feld(quint8(c), 8); }
    QByteArray daten;

private:
    void Bit(quint32 b) {
        if (anzahl_ == 0)
            daten.append('\0');
        daten[daten.size() - 1] = char(quint8(daten.back()) | (b << anzahl_));
        anzahl_ = (anzahl_ + 1) & 7;
    }
    int anzahl_ = 0;
};

struct Deflate64Probe {
    QByteArray strom;
    QByteArray erwartet;
};

// A random Deflate64 stream of fixed-code and stored blocks, and the bytes
// it stands for, worked out here one byte at a time. Lengths reach 65,538
// (code 285 with 16 extra bits, also used for short lengths, as the format
// allows), distances reach the whole 64 KiB, overlapping copies included.
Deflate64Probe Deflate64Schreiben(quint32 saat) {
    static constexpr int LaengenBasis[28] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227};
    QRandomGenerator z(saat);
    BitSchreiber b;
    QByteArray aus;
    const int bloecke = 2 + int(z.bounded(5));
    for (int block = 0; block < bloecke; ++block) {
        const bool letzter = block == bloecke - 1;
        b.Feld(letzter ? 1 : 0, 1);
        if (z.bounded(4) == 0) {
            b.Feld(0, 2);
            b.Ausrichten();
            const quint32 arten[] = {0, 1, 65535, z.bounded(3000u)};
            const quint32 laenge = arten[z.bounded(4)];
            b.Feld(laenge, 16);
            b.Feld(~laenge & 0xFFFF, 16);
            for (quint32 i = 0; i < laenge; ++i) {
                const char c = char(z.bounded(256));
                b.Byte(c);
                aus.append(c);
            }
            continue;
        }
        b.Feld(1, 2);
        const int symbole = 20 + int(z.bounded(100));
        for (int i = 0; i < symbole; ++i) {
            if (aus.isEmpty() || z.bounded(10) < 4) {
                const int c = z.bounded(3) == 0 ? int(z.bounded(256)) : 'a' + int(z.bounded(6));
                b.Fest(c);
                aus.append(char(c));
                continue;
            }
            const int art = int(z.bounded(40));
            const int laenge = art == 0  ? 65538
                               : art < 3 ? 259 + int(z.bounded(65538 - 259))
                                         : 3 + int(z.bounded(256));
            const int weiteste = int(std::min<qsizetype>(aus.size(), 65536));
            const int abstand = art == 4   ? weiteste
                                : art < 15 ? 1 + int(z.bounded(std::min(weiteste, 8)))
                                           : 1 + int(z.bounded(weiteste));
            if (laenge > 258 || z.bounded(4) == 0) {
                b.Fest(285);
                b.Feld(quint32(laenge - 3), 16);
            } else {
                int k = 27;
                while (LaengenBasis[k] > laenge)
                    --k;
                b.Fest(257 + k);
                const int extra = k < 8 ? 0 : (k - 4) / 4;
                b.Feld(quint32(laenge - LaengenBasis[k]), extra);
            }
            int code = 0, basis = 1, extra = 0;
            for (;; ++code) {
                extra = code < 4 ? 0 : code / 2 - 1;
                if (abstand < basis + (1 << extra))
                    break;
                basis += 1 << extra;
            }
            b.Code(quint32(code), 5);
            b.Feld(quint32(abstand - basis), extra);
            for (int k = 0; k < laenge; ++k)
                aus.append(aus[aus.size() - abstand]);
        }
        b.Fest(256);
    }
    return {b.daten, aus};
}

const DekodierAngaben Deflate64Angaben{9, 0, 0};

} // namespace

Q_DECLARE_METATYPE(Strom)

class TestDekodierer : public QObject {
    Q_OBJECT

private slots:
    void wie7zz_data();
    void wie7zz();
    void stueckweise_data();
    void stueckweise();
    void nachDemEnde_data();
    void nachDemEnde();
    void beschaedigt_data();
    void beschaedigt();
    void abgeschnitten_data();
    void abgeschnitten();
    void deflate64Geschrieben();
    void zufallsmutationen();
    void ppmdSpeicherVoll_data();
    void ppmdSpeicherVoll();
    void unbekannteMethoden();
    void deflateStuecke_data();
    void deflateStuecke();
    void letzterBlock();
    void zstandardNacheinander();
};

// Every entry of every method fixture decodes to what 7zz extracts, with
// the directory's size and CRC, and the stream is used up exactly.
void TestDekodierer::wie7zz_data() {
    QTest::addColumn<QString>("archiv");
    QTest::addColumn<QString>("name");
    for (const char* a : MethodenArchive)
        for (const Strom& s : Stroeme(Fixture(QString::fromLatin1(a))))
            QTest::addRow("%s %s", a, qPrintable(s.name)) << QString::fromLatin1(a) << s.name;
}

void TestDekodierer::wie7zz() {
    QFETCH(QString, archiv);
    QFETCH(QString, name);
    const Strom s = StromAus(archiv, name);
    const Ergebnis r = Dekodieren(s.angaben, s.daten, std::size_t(s.daten.size()), 1 << 16);
    QCOMPARE(r.vertrag, QString());
    QCOMPARE(r.grund, QString());
    QCOMPARE(r.stand, Dekodierer::Stand::Ende);
    QCOMPARE(r.verbraucht, std::size_t(s.daten.size()));
    QCOMPARE(quint64(r.daten.size()), s.angaben.unkomprimiert);
    QCOMPARE(Crc(r.daten), s.crc);
    QCOMPARE(r.daten, Wie7zz(Fixture(archiv), name));
}

// Pieces of every size from one byte up, with output room from one byte up,
// give what one piece gives.
void TestDekodierer::stueckweise_data() {
    QTest::addColumn<Strom>("strom");
    for (Strom s : GroessteStroeme()) {
        QTest::addRow("%s (%s)", qPrintable(MethodenName(s.angaben.methode)), qPrintable(s.name))
            << s;
        s.schnell = true;
        if (s.angaben.methode == 8)
            QTest::addRow("Deflate über ISA-L (%s)", qPrintable(s.name)) << s;
    }
    const Deflate64Probe p = Deflate64Schreiben(7);
    QTest::addRow("Deflate64 geschrieben") << Strom{QStringLiteral("geschrieben"),
                                                    {9, 0, quint64(p.erwartet.size())},
                                                    Crc(p.erwartet),
                                                    p.strom};
}

void TestDekodierer::stueckweise() {
    QFETCH(Strom, strom);
    const std::size_t n = std::size_t(strom.daten.size());
    const qsizetype bis = qsizetype(64) << 20;
    const Ergebnis ganz =
        Dekodieren(strom.angaben, strom.daten, n, std::size_t(1) << 20, bis, strom.schnell);
    QCOMPARE(ganz.stand, Dekodierer::Stand::Ende);
    QCOMPARE(Crc(ganz.daten), strom.crc);
    // Tiny rooms for small outputs only, or the calls would be millions.
    const std::size_t raeume[] = {1, 3, 4096, 65536 + 7, std::size_t(1) << 20};
    const std::size_t kleinsterRaum = std::size_t(ganz.daten.size()) / 20000 + 1;
    int k = 0;
    // Every size up to 300 bytes (64 for outputs over 20 KB), then in steps of a fifth.
    const std::size_t jede = ganz.daten.size() > 20000 ? 64 : 300;
    for (std::size_t stueck = 1; stueck <= n; stueck += stueck < jede ? 1 : stueck / 5, ++k) {
        const std::size_t raum = std::max(raeume[k % std::size(raeume)], kleinsterRaum);
        const Ergebnis r = Dekodieren(strom.angaben, strom.daten, stueck, raum, bis, strom.schnell);
        QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Ende && r.daten == ganz.daten,
                 qPrintable(QStringLiteral("Stücke von %1 Bytes, Raum %2: %3 %4")
                                .arg(stueck)
                                .arg(raum)
                                .arg(r.vertrag, r.grund)));
        QCOMPARE(r.verbraucht, n);
    }
}

// Bytes behind the end of a stream that marks its own end are not taken.
void TestDekodierer::nachDemEnde_data() {
    QTest::addColumn<QString>("archiv");
    QTest::addColumn<QString>("name");
    QTest::newRow("Deflate") << "methode_deflate.zip"
                             << "text.txt";
    QTest::newRow("Deflate64") << "methode_deflate64.zip"
                               << "fern.bin";
    QTest::newRow("BZip2") << "methode_bzip2.zip"
                           << "text.txt";
    QTest::newRow("LZMA mit Endmarke") << "methode_lzma_endmarke.zip"
                                       << "text.txt";
    QTest::newRow("LZMA ohne Endmarke") << "methode_lzma.zip"
                                        << "text.txt";
    QTest::newRow("PPMd") << "methode_ppmd.zip"
                          << "text.txt";
}

void TestDekodierer::nachDemEnde() {
    QFETCH(QString, archiv);
    QFETCH(QString, name);
    const Strom s = StromAus(archiv, name);
    const QByteArray dahinter = s.daten + QByteArray(100, '\x5a');
    const std::size_t n = std::size_t(s.daten.size());
    QVERIFY(n > 64);
    // The stream's length from a run in one piece; then pieces whose edge
    // lies up to 64 bytes either side of the stream's end, where a decoder
    // keeps the piece's last bytes for the next, and a few small ones.
    std::vector<std::size_t> stuecke{std::size_t(dahinter.size()), 1, 7, 333};
    for (std::size_t k = n - 64; k <= n + 64; ++k)
        stuecke.push_back(k);
    for (const std::size_t stueck : stuecke) {
        const Ergebnis r = Dekodieren(s.angaben, dahinter, stueck, 1 << 16);
        const QString wo = QStringLiteral("Stücke von %1 Bytes: %2").arg(stueck).arg(r.vertrag);
        QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Ende, qPrintable(wo));
        QCOMPARE(Crc(r.daten), s.crc);
        QVERIFY2(
            r.verbraucht == n,
            qPrintable(wo + QStringLiteral(", %1 genommen statt %2").arg(r.verbraucht).arg(n)));
    }
}

// Damaged streams of each method, made by erzeugen_methoden.py: each gives
// its German reason, and none asks for the memory its header names.
void TestDekodierer::beschaedigt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("grund");
    const auto zeile = [](const char* name, const char* grund) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(grund);
    };
    zeile("lzma_eigenschaften.bin", "Die LZMA-Daten sind beschädigt: ungültige Eigenschaften.");
    zeile("lzma_eigenschaftslaenge.bin",
          "Die LZMA-Daten sind beschädigt: ungültige Länge der Eigenschaften.");
    zeile("lzma_4gib.bin", "Die LZMA-Daten verlangen 4096 MiB Speicher zum Entpacken, erlaubt "
                           "sind höchstens 1536 MiB; nicht entpackt.");
    zeile("lzma_groesse_gelogen.bin",
          "Die LZMA-Daten enden vorzeitig (das Archiv ist abgeschnitten oder "
          "beschädigt).");
    zeile("xz_2gib.bin", "Die XZ-Daten verlangen 2048 MiB Speicher zum Entpacken, erlaubt sind "
                         "höchstens 1536 MiB; nicht entpackt.");
    zeile("zstd_2gib.bin", "Die Zstandard-Daten verlangen 2048 MiB Speicher zum Entpacken, "
                           "erlaubt sind höchstens 1024 MiB; nicht entpackt.");
    zeile("bzip2_kennung.bin", "Die BZip2-Daten sind beschädigt: keine BZip2-Kennung am Anfang.");
    zeile("ppmd_ordnung.bin", "Die PPMd-Daten sind beschädigt: ungültige Einstellungen.");
    zeile("ppmd_einfrieren.bin", "Die PPMd-Daten verwenden das Einfrieren des Modells, das nicht "
                                 "unterstützt wird.");
    zeile("deflate64_blocktyp.bin", "Die Deflate64-Daten sind beschädigt: ungültiger Blocktyp.");
    zeile("deflate64_code.bin", "Die Deflate64-Daten sind beschädigt: ungültiger Code.");
    zeile("deflate64_abstand.bin", "Die Deflate64-Daten sind beschädigt: ein "
                                   "Verweis zeigt vor den Anfang der Daten.");
    zeile("deflate64_abstand_fern.bin",
          "Die Deflate64-Daten sind beschädigt: ein Verweis zeigt vor den Anfang "
          "der Daten.");
    zeile("deflate64_gespeichert.bin", "Die Deflate64-Daten sind beschädigt: die Länge eines "
                                       "ungepackten Blocks ist widersprüchlich.");
    zeile("deflate64_tabelle.bin", "Die Deflate64-Daten sind beschädigt: ungültige Code-Tabelle.");
}

void TestDekodierer::beschaedigt() {
    QFETCH(QString, name);
    QFETCH(QString, grund);
    const Strom s = StromAus(QStringLiteral("methoden_boese.zip"), name);
    QVERIFY(!s.daten.isEmpty());
    for (const std::size_t stueck : {std::size_t(s.daten.size()), std::size_t(1)}) {
        const Ergebnis r = Dekodieren(s.angaben, s.daten, stueck, 1 << 16, qsizetype(1) << 20);
        QCOMPARE(r.vertrag, QString());
        QCOMPARE(r.stand, Dekodierer::Stand::Fehler);
        QCOMPARE(r.grund, grund);
    }
}

// A stream cut anywhere, from its first byte on, is reported as cut short.
void TestDekodierer::abgeschnitten_data() {
    QTest::addColumn<Strom>("strom");
    for (Strom s : GroessteStroeme()) {
        if (s.angaben.methode != 0)
            QTest::addRow("%s", qPrintable(MethodenName(s.angaben.methode))) << s;
        s.schnell = true;
        if (s.angaben.methode == 8)
            QTest::addRow("Deflate über ISA-L") << s;
    }
    const Strom leer =
        StromAus(QStringLiteral("methode_python_lzma.zip"), QStringLiteral("leer.txt"));
    QTest::addRow("LZMA, leerer Eintrag") << leer;
}

void TestDekodierer::abgeschnitten() {
    QFETCH(Strom, strom);
    const qsizetype n = strom.daten.size();
    for (const qsizetype laenge : {qsizetype(0), qsizetype(1), n / 3, n / 2, n - 2, n - 1}) {
        const QByteArray kurz = strom.daten.left(laenge);
        for (const std::size_t stueck : {std::size_t(kurz.size()) + 1, std::size_t(7)}) {
            const Ergebnis r = Dekodieren(strom.angaben, kurz, stueck, 1 << 16, qsizetype(64) << 20,
                                          strom.schnell);
            QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Fehler &&
                         r.grund.contains(QStringLiteral("enden vorzeitig")),
                     qPrintable(QStringLiteral("%1 von %2 Bytes: %3 %4")
                                    .arg(laenge)
                                    .arg(n)
                                    .arg(r.vertrag, r.grund)));
        }
    }
}

// Deflate64 streams written here reach what 7-Zip's streams rarely do: the
// longest length, the farthest distance, short overlapping copies, stored
// blocks of every size beside fixed-code blocks.
void TestDekodierer::deflate64Geschrieben() {
    for (quint32 saat = 1; saat <= 25; ++saat) {
        const Deflate64Probe p = Deflate64Schreiben(saat);
        const Ergebnis r = Dekodieren(Deflate64Angaben, p.strom, 1000 + saat * 997, 70001);
        QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Ende,
                 qPrintable(QStringLiteral("Saat %1: %2 %3").arg(saat).arg(r.vertrag, r.grund)));
        QVERIFY2(r.daten == p.erwartet, qPrintable(QStringLiteral("Saat %1").arg(saat)));
        QCOMPARE(r.verbraucht, std::size_t(p.strom.size()));
    }
}

// Random damage to the stream of every method: each run ends with the end
// of the stream or a German reason, keeping the interface's promises (ASan
// and UBSan watch the rest). A run that gives more than four times the
// declared size is stopped there, as the caller's size check would: BZip2
// finds a damaged block only at its end, and a block may expand to 45 MB.
void TestDekodierer::zufallsmutationen() {
    QRandomGenerator zufall(4711);
    // The largest entry of each method up to 16 KB: damaged PPMd or Deflate
    // data decodes on without a check, up to the bound on the output.
    QMap<std::uint16_t, Strom> je;
    for (const char* a : MethodenArchive)
        for (const Strom& s : Stroeme(Fixture(QString::fromLatin1(a))))
            if (s.angaben.methode != 0 && s.angaben.unkomprimiert <= 16384 &&
                s.daten.size() > je.value(s.angaben.methode).daten.size())
                je[s.angaben.methode] = s;
    QList<Strom> stroeme = je.values();
    const Deflate64Probe p = Deflate64Schreiben(3);
    stroeme.append({QStringLiteral("geschrieben"),
                    {9, 0, quint64(p.erwartet.size())},
                    Crc(p.erwartet),
                    p.strom});
    for (const Strom& s : stroeme) {
        int fehler = 0;
        for (int runde = 0; runde < 1500; ++runde) {
            QByteArray d = s.daten;
            switch (runde % 3) {
            case 0:
                for (int k = 0; k < 1 + int(zufall.bounded(6)); ++k)
                    d[qsizetype(zufall.bounded(quint32(d.size())))] = char(zufall.bounded(256));
                break;
            case 1: {
                const qsizetype i = qsizetype(zufall.bounded(quint32(d.size())));
                d[i] = char(quint8(d[i]) ^ (1u << zufall.bounded(8)));
                break;
            }
            default:
                d.insert(qsizetype(zufall.bounded(quint32(d.size()))),
                         QByteArray(1 + int(zufall.bounded(20)), char(zufall.bounded(256))));
            }
            const std::size_t stueck = 1 + zufall.bounded(quint32(d.size()));
            const Ergebnis r = Dekodieren(s.angaben, d, stueck, 1 + zufall.bounded(100000u),
                                          qsizetype(s.angaben.unkomprimiert) * 4 + (1 << 20));
            QVERIFY2(r.vertrag.isEmpty(), qPrintable(QStringLiteral("%1, Runde %2: %3")
                                                         .arg(MethodenName(s.angaben.methode))
                                                         .arg(runde)
                                                         .arg(r.vertrag)));
            if (r.zuViel) {
                ++fehler;
            } else if (r.stand == Dekodierer::Stand::Fehler) {
                ++fehler;
                QVERIFY2(r.grund.startsWith(QStringLiteral("Die ")) ||
                             r.grund.startsWith(QStringLiteral("Nicht genug")),
                         qPrintable(r.grund));
            }
        }
        // The damage must reach the decoder, not only the data it carries.
        QVERIFY2(fehler > 100, qPrintable(MethodenName(s.angaben.methode)));
    }
}

// PPMd's model memory filling up several times, going on in both ways
// (cut off, restart): archives made here by 7zz from 300 KB of text and
// binary data decode to that data. (At order 16 the 1 MiB model fills three
// or four times; at lower orders the model grows too slowly for this size.)
void TestDekodierer::ppmdSpeicherVoll_data() {
    QTest::addColumn<QStringList>("optionen");
    QTest::newRow("abschneiden, Ordnung 16") << QStringList{"-mx=9", "-mmem=1m", "-mo=16"};
    QTest::newRow("neu beginnen, Ordnung 16") << QStringList{"-mx=5", "-mmem=1m", "-mo=16"};
}

void TestDekodierer::ppmdSpeicherVoll() {
    QFETCH(QStringList, optionen);
    QTemporaryDir tmp;
    QRandomGenerator z(98);
    const QList<QByteArray> woerter = QByteArray("Archiv Eintrag Datei Ordner Daten Methode Strom "
                                                 "Kontext Modell Speicher lesen und oder")
                                          .split(' ');
    QByteArray daten;
    while (daten.size() < 300000) {
        if (z.bounded(4) == 0) {
            for (int i = 0; i < 200; ++i)
                daten.append(char(z.bounded(z.bounded(2) ? 256 : 16)));
        } else {
            for (int i = 0; i < 40; ++i)
                daten.append(woerter[z.bounded(woerter.size())]).append(' ');
        }
    }
    QFile f(tmp.filePath(QStringLiteral("daten.bin")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(daten);
    f.close();
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral("7zz"), QStringList{"a", "-bso0", "-tzip", "-mm=PPMd"} + optionen +
                                       QStringList{"p.zip", "daten.bin"});
    QVERIFY(p.waitForFinished(-1) && p.exitCode() == 0);
    const QList<Strom> stroeme = Stroeme(tmp.filePath(QStringLiteral("p.zip")));
    QCOMPARE(stroeme.size(), 1);
    QCOMPARE(stroeme[0].angaben.methode, std::uint16_t(98));
    const Ergebnis r = Dekodieren(stroeme[0].angaben, stroeme[0].daten, 4096, 65536);
    QCOMPARE(r.grund, QString());
    QCOMPARE(r.stand, Dekodierer::Stand::Ende);
    QVERIFY(r.daten == daten);
}

// Methods without a decoder get none: the caller names them as not supported.
void TestDekodierer::unbekannteMethoden() {
    for (const std::uint16_t m : {1, 6, 97, 77, 65535})
        QVERIFY2(!DekodiererFuer({m, 0, 100}), qPrintable(MethodenName(m)));
    QCOMPARE(MethodenName(77), QStringLiteral("Nr. 77"));
}

// A file deflated in pieces, each on its own (as the workers of an add
// do), joined in order: one stream that both Deflate decoders read back to
// the file, for text, bytes that do not compress (stored blocks, level 1)
// and long runs, in pieces from a few bytes to several blocks long.
void TestDekodierer::deflateStuecke_data() {
    QTest::addColumn<QByteArray>("daten");
    QTest::addColumn<int>("stueck");
    QTest::addColumn<int>("stufe");
    QByteArray text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += "Zeile " + QByteArray::number(i * 7919 % 100003) + " der Probe, mit Wiederholung\n";
    QByteArray zufall(1'500'000, Qt::Uninitialized);
    QRandomGenerator zg(17);
    for (char& c : zufall)
        c = char(zg.bounded(256));
    const QByteArray lauf(2'000'000, 'a');
    const QByteArray gemischt = text.left(700'000) + zufall.left(300'000) + lauf.left(500'000);
    QTest::newRow("Text, große Stücke") << text << 1'048'576 << 6;
    QTest::newRow("Text, kleine Stücke") << text.left(200'000) << 4'099 << 6;
    QTest::newRow("Text, winzige Stücke") << text.left(3'000) << 7 << 6;
    QTest::newRow("Zufall, Stufe 1") << zufall << 524'288 << 1;
    QTest::newRow("Zufall, Stufe 6") << zufall << 100'000 << 6;
    QTest::newRow("ein Byte immer wieder") << lauf << 333'333 << 6;
    QTest::newRow("gemischt") << gemischt << 262'144 << 6;
    QTest::newRow("ein Stück") << gemischt << int(gemischt.size()) << 6;
}

void TestDekodierer::deflateStuecke() {
    QFETCH(QByteArray, daten);
    QFETCH(int, stueck);
    QFETCH(int, stufe);
    libdeflate_compressor* c = libdeflate_alloc_compressor(stufe);
    QVERIFY(c);
    QByteArray strom;
    std::vector<unsigned char> aus;
    const auto* ein = reinterpret_cast<const unsigned char*>(daten.constData());
    for (qsizetype von = 0; von < daten.size(); von += stueck) {
        const std::size_t n = std::size_t(std::min<qsizetype>(stueck, daten.size() - von));
        aus.resize(StueckRaum(c, n));
        const bool letztes = von + qsizetype(n) == daten.size();
        const std::size_t k = StueckDeflaten(c, ein + von, n, letztes, aus.data(), aus.size());
        QVERIFY(k > 0);
        // Every piece but the last ends on a byte boundary with an empty
        // stored block, and no piece says the stream ends before the last.
        if (!letztes)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(aus.data()) + k - 4, 4),
                     QByteArray("\x00\x00\xff\xff", 4));
        strom.append(reinterpret_cast<const char*>(aus.data()), qsizetype(k));
    }
    libdeflate_free_compressor(c);
    const DekodierAngaben angaben{8, 0, quint64(daten.size())};
    for (const bool schnell : {false, true}) {
        const Ergebnis r =
            Dekodieren(angaben, strom, 65'536, 100'000, qsizetype(64) << 20, schnell);
        QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Ende,
                 qPrintable(r.vertrag + r.grund));
        QCOMPARE(r.verbraucht, std::size_t(strom.size()));
        QVERIFY(r.daten == daten);
    }
    // Not much larger than the file deflated whole: a few bytes for each
    // piece's own code tables and end.
    if (stueck >= 262'144 && stufe == 6) {
        libdeflate_compressor* ganz = libdeflate_alloc_compressor(6);
        std::vector<unsigned char> eins(
            libdeflate_deflate_compress_bound(ganz, std::size_t(daten.size())));
        const std::size_t n = libdeflate_deflate_compress(ganz, ein, std::size_t(daten.size()),
                                                          eins.data(), eins.size());
        libdeflate_free_compressor(ganz);
        const std::size_t stuecke = std::size_t((daten.size() + stueck - 1) / stueck);
        QVERIFY2(std::size_t(strom.size()) <= n + n / 100 + 64 * stuecke,
                 qPrintable(QStringLiteral("%1 > %2").arg(strom.size()).arg(n)));
    }
}

// The last block of streams zlib writes: after a full flush it starts in
// the middle; a stream with a byte behind its end, a block of the reserved
// type, or a code table that asks for more codes than lengths allow is not
// taken.
void TestDekodierer::letzterBlock() {
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += "Wort " + QByteArray::number(i % 97) + ' ';
    const auto roh = [&](int strategie, bool flush) {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, strategie);
        QByteArray aus(text.size() + 1024, '\0');
        z.next_in = reinterpret_cast<Bytef*>(text.data());
        z.next_out = reinterpret_cast<Bytef*>(aus.data());
        z.avail_out = uInt(aus.size());
        z.avail_in = uInt(flush ? text.size() / 2 : text.size());
        if (flush) {
            deflate(&z, Z_FULL_FLUSH);
            z.avail_in = uInt(text.size() - text.size() / 2);
        }
        deflate(&z, Z_FINISH);
        aus.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        return aus;
    };
    for (const int strategie : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        const QByteArray ganz = roh(strategie, false), geteilt = roh(strategie, true);
        const auto* g = reinterpret_cast<const unsigned char*>(ganz.constData());
        const auto* t = reinterpret_cast<const unsigned char*>(geteilt.constData());
        std::uint64_t kopf = 1, ende = 0;
        QVERIFY(LetzterBlock(g, std::size_t(ganz.size()), kopf, ende));
        QCOMPARE(kopf, std::uint64_t(0));
        QCOMPARE((ende + 7) / 8, std::uint64_t(ganz.size()));
        QVERIFY(LetzterBlock(t, std::size_t(geteilt.size()), kopf, ende));
        QVERIFY(kopf > 8 * std::uint64_t(geteilt.size()) / 3);
        QCOMPARE(t[kopf / 8] >> (kopf % 8) & 1, 1);
        const QByteArray dahinter = ganz + 'x';
        QVERIFY(!LetzterBlock(reinterpret_cast<const unsigned char*>(dahinter.constData()),
                              std::size_t(dahinter.size()), kopf, ende));
    }
    const unsigned char reserviert[] = {0x07, 0x00}; // last block, type 3
    std::uint64_t kopf = 0, ende = 0;
    QVERIFY(!LetzterBlock(reserviert, sizeof reserviert, kopf, ende));
    // A dynamic block whose code length code gives all 19 symbols length 1.
    BitSchreiber zuVoll;
    zuVoll.Feld(1, 1);
    zuVoll.Feld(2, 2);
    zuVoll.Feld(0, 5);
    zuVoll.Feld(0, 5);
    zuVoll.Feld(15, 4);
    for (int i = 0; i < 19; ++i)
        zuVoll.Feld(1, 3);
    zuVoll.Feld(0, 16);
    QVERIFY(!LetzterBlock(reinterpret_cast<const unsigned char*>(zuVoll.daten.constData()),
                          std::size_t(zuVoll.daten.size()), kopf, ende));
}

// Zstandard decoders one after the other on one thread, as a worker runs
// them entry by entry: one that failed, or was dropped halfway through a
// frame, leaves nothing behind for the next. A frame that asks for a
// window beyond the limit is refused whether it arrives in one piece (and
// could be decoded in one pass, its content being small) or byte by byte.
void TestDekodierer::zstandardNacheinander() {
    Strom zstd;
    for (const Strom& s : GroessteStroeme())
        if (s.angaben.methode == 93)
            zstd = s;
    QVERIFY(zstd.daten.size() > 1000);
    const std::size_t n = std::size_t(zstd.daten.size());
    // Magic, descriptor (4-byte content size, no single segment), window
    // 2 GiB, content size 5, one raw last block of 5 bytes.
    const QByteArray fensterZuGross =
        QByteArray::fromHex("28b52ffd80a805000000290000") + QByteArrayLiteral("hallo");
    const QString fensterGrund =
        QStringLiteral("Die Zstandard-Daten verlangen 2048 MiB Speicher zum Entpacken, erlaubt "
                       "sind höchstens 1024 MiB; nicht entpackt.");
    for (int runde = 0; runde < 2; ++runde) {
        const Ergebnis kurz =
            Dekodieren(zstd.angaben, zstd.daten.left(qsizetype(n / 2)), n, 1 << 16);
        QCOMPARE(kurz.stand, Dekodierer::Stand::Fehler);
        {
            auto halb = DekodiererFuer(zstd.angaben);
            std::vector<unsigned char> aus(4096);
            std::size_t v = 0, e = 0;
            QCOMPARE(
                halb->Dekodieren(reinterpret_cast<const unsigned char*>(zstd.daten.constData()),
                                 n / 3, v, aus.data(), aus.size(), e, false),
                Dekodierer::Stand::Weiter);
        }
        for (const std::size_t stueck : {std::size_t(fensterZuGross.size()), std::size_t(1)}) {
            const Ergebnis r = Dekodieren(zstd.angaben, fensterZuGross, stueck, 1 << 16);
            QCOMPARE(r.vertrag, QString());
            QCOMPARE(r.stand, Dekodierer::Stand::Fehler);
            QCOMPARE(r.grund, fensterGrund);
        }
        for (const std::size_t stueck : {n, std::size_t(4093)}) {
            const Ergebnis r = Dekodieren(zstd.angaben, zstd.daten, stueck, std::size_t(1) << 20);
            QCOMPARE(r.vertrag, QString());
            QCOMPARE(r.stand, Dekodierer::Stand::Ende);
            QCOMPARE(r.verbraucht, n);
            QCOMPARE(Crc(r.daten), zstd.crc);
        }
    }
}

QTEST_GUILESS_MAIN(TestDekodierer)
#include "test_dekodierer.moc"
