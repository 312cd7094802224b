// The BZip2 decoder against libbz2: streams libbz2 makes here decode, in
// pieces and output rooms of many sizes, to what libbz2 reads from them;
// damaged streams end as they end in libbz2 (the same bytes, or refused),
// with a German reason where refused.

#include "tests/dekodierer/dekodierlauf.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/methoden/fabrik.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <bzlib.h>

#include <vector>

namespace {

const DekodierAngaben Angaben{12, 0, 0};

using Lauf = DekodierLauf;

// Our decoder in pieces of `stueck` bytes and rooms of `raum` bytes,
// checking each call against the interface.
Lauf Dekodieren(const QByteArray& strom, std::size_t stueck, std::size_t raum) {
    return DekodierenMit(DekodiererFuer(Angaben), strom, stueck, raum);
}

// libbz2 reading the same bytes: its first stream, or a refusal (damaged,
// or cut short).
Lauf MitLibbz2(const QByteArray& strom) {
    Lauf r;
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK)
        return r;
    std::vector<char> aus(1 << 16);
    z.next_in = const_cast<char*>(strom.constData());
    z.avail_in = unsigned(strom.size());
    for (;;) {
        z.next_out = aus.data();
        z.avail_out = unsigned(aus.size());
        const int e = BZ2_bzDecompress(&z);
        r.daten.append(aus.data(), qsizetype(aus.size() - z.avail_out));
        if (e == BZ_STREAM_END) {
            r.stand = Dekodierer::Stand::Ende;
            r.verbraucht = std::size_t(strom.size()) - z.avail_in;
            break;
        }
        if (e != BZ_OK || (z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    BZ2_bzDecompressEnd(&z);
    return r;
}

QByteArray Packen(const QByteArray& daten, int stufe) {
    QByteArray aus(daten.size() + daten.size() / 50 + 1024, '\0');
    auto n = unsigned(aus.size());
    const int e = BZ2_bzBuffToBuffCompress(aus.data(), &n, const_cast<char*>(daten.constData()),
                                           unsigned(daten.size()), stufe, 0, 0);
    if (e != BZ_OK)
        return {};
    aus.truncate(qsizetype(n));
    return aus;
}

QByteArray Zufall(qsizetype n, quint32 saat) {
    QRandomGenerator z(saat);
    QByteArray d(n, Qt::Uninitialized);
    for (char& c : d)
        c = char(z.bounded(256));
    return d;
}

QByteArray Text(qsizetype n) {
    QByteArray t;
    for (int i = 0; t.size() < n; ++i)
        t += "Eintrag " + QByteArray::number(i * 7919 % 100003) + " im Archiv, Block um Block\n";
    t.truncate(n);
    return t;
}

// Runs of every length from 1 to 300 (a count byte follows every fourth
// equal byte, up to 251 further copies), of changing bytes.
QByteArray Laeufe() {
    QByteArray d;
    for (int laenge = 1; laenge <= 300; ++laenge)
        d += QByteArray(laenge, char(laenge * 37 % 7 == 0 ? 0 : 'a' + laenge % 5));
    return d;
}

// Our verdict matches libbz2's: the same bytes and stream length, or both
// refuse (then ours names a reason).
QString WieLibbz2(const Lauf& wir, const Lauf& bib) {
    if (!wir.vertrag.isEmpty())
        return wir.vertrag;
    if (wir.stand != bib.stand)
        return QStringLiteral("wir: %1, libbz2: %2").arg(int(wir.stand)).arg(int(bib.stand)) +
               QStringLiteral(" (%1)").arg(wir.grund);
    if (wir.stand == Dekodierer::Stand::Ende &&
        (wir.daten != bib.daten || wir.verbraucht != bib.verbraucht))
        return QStringLiteral("andere Bytes oder Länge");
    if (wir.stand == Dekodierer::Stand::Fehler &&
        !wir.grund.startsWith(QStringLiteral("Die BZip2")))
        return QStringLiteral("Grund: ") + wir.grund;
    return {};
}

// Flips bit `i` of the stream, counted from the top bit of the first byte.
QByteArray Gekippt(QByteArray d, qsizetype i) {
    d[i / 8] = char(quint8(d[i / 8]) ^ (0x80u >> (i % 8)));
    return d;
}

} // namespace

class TestBzip2 : public QObject {
    Q_OBJECT

private slots:
    void wieLibbz2_data();
    void wieLibbz2();
    void jedesBitGekippt();
    void zufaelligBeschaedigt();
    void abgeschnitten();
    void pruefsummen();
    void zufallsbloecke();
    void blockZuLang();
};

void TestBzip2::wieLibbz2_data() {
    QTest::addColumn<QByteArray>("strom");
    const QByteArray text = Text(2'000'000);
    QTest::newRow("leer, Stufe 9") << Packen({}, 9);
    QTest::newRow("leer, Stufe 1") << Packen({}, 1);
    QTest::newRow("ein Byte") << Packen("x", 9);
    QTest::newRow("Läufe von 1 bis 300 Bytes") << Packen(Laeufe(), 1);
    QTest::newRow("alle Bytewerte") << Packen(Zufall(256, 1) + Text(5000) + Zufall(3000, 2), 9);
    QTest::newRow("Zufall, mehrere Blöcke der Stufe 1") << Packen(Zufall(350'000, 3), 1);
    QTest::newRow("Text, mehrere Blöcke der Stufe 1") << Packen(text.left(500'000), 1);
    QTest::newRow("Text, drei Blöcke der Stufe 9") << Packen(text, 9);
    QTest::newRow("eine Million Nullen, Stufe 9") << Packen(QByteArray(1'000'000, '\0'), 9);
    QTest::newRow("ein Lauf über Blockgrenzen, Stufe 1")
        << Packen(QByteArray(30, 'q') + QByteArray(3'000'000, 'x') + "ende", 1);
    // Only the first stream is read; the second lies behind its end.
    QTest::newRow("zwei Ströme hintereinander")
        << Packen(Text(70'000), 1) + Packen(Zufall(9'000, 4), 9);
    QTest::newRow("Bytes hinter dem Ende") << Packen(Text(9'000), 2) + QByteArray(77, 'z');
}

// Whole, and in pieces from one byte to many blocks with rooms from one
// byte up: the bytes and the stream's length that libbz2 finds.
void TestBzip2::wieLibbz2() {
    QFETCH(QByteArray, strom);
    QVERIFY(!strom.isEmpty());
    const Lauf bib = MitLibbz2(strom);
    QCOMPARE(bib.stand, Dekodierer::Stand::Ende);
    const std::size_t n = std::size_t(strom.size());
    struct Art {
        std::size_t stueck, raum;
    };
    std::vector<Art> arten{
        {n, std::size_t(1) << 20}, {7, 4096}, {4093, 65536 + 7}, {65536, 3}, {n / 2 + 1, 1000}};
    // Byte by byte, and one byte of room, for small outputs only: millions
    // of calls otherwise.
    if (bib.daten.size() < 200'000)
        arten.push_back({1, 1});
    if (n < 20'000)
        arten.push_back({1, std::size_t(1) << 20});
    for (const Art& a : arten) {
        const Lauf wir = Dekodieren(strom, a.stueck, a.raum);
        QVERIFY2(WieLibbz2(wir, bib).isEmpty(),
                 qPrintable(QStringLiteral("Stücke von %1 Bytes, Raum %2: %3")
                                .arg(a.stueck)
                                .arg(a.raum)
                                .arg(WieLibbz2(wir, bib))));
    }
}

// Every single bit of a small stream flipped in turn: each stream ends as
// in libbz2.
void TestBzip2::jedesBitGekippt() {
    const QByteArray strom = Packen(Laeufe().left(20'000) + Text(120'000).right(1000), 1);
    QVERIFY(strom.size() > 500 && strom.size() < 4000);
    int abgelehnt = 0;
    for (qsizetype i = 0; i < strom.size() * 8; ++i) {
        const QByteArray d = Gekippt(strom, i);
        const Lauf wir = Dekodieren(d, std::size_t(d.size()), std::size_t(1) << 20);
        const QString abweichung = WieLibbz2(wir, MitLibbz2(d));
        QVERIFY2(abweichung.isEmpty(),
                 qPrintable(QStringLiteral("Bit %1: %2").arg(i).arg(abweichung)));
        abgelehnt += wir.stand == Dekodierer::Stand::Fehler;
    }
    // Only the bits that fill the last byte, and the flips of the block
    // size digit '1' to '3', '5' or '9', may change nothing.
    QVERIFY2(abgelehnt >= strom.size() * 8 - 10, qPrintable(QString::number(abgelehnt)));
}

// Random damage to a stream of several blocks (bytes overwritten, bytes
// inserted, bits flipped), in pieces: as in libbz2.
void TestBzip2::zufaelligBeschaedigt() {
    const QByteArray strom = Packen(Text(150'000) + Zufall(60'000, 5) + Laeufe(), 1);
    QRandomGenerator z(2718);
    for (int runde = 0; runde < 400; ++runde) {
        QByteArray d = strom;
        const auto stelle = [&] { return qsizetype(z.bounded(quint32(d.size()))); };
        switch (runde % 3) {
        case 0:
            for (int k = 0; k < 1 + int(z.bounded(4)); ++k)
                d[stelle()] = char(z.bounded(256));
            break;
        case 1:
            d = Gekippt(d, stelle() * 8 + z.bounded(8));
            break;
        default:
            d.insert(stelle(), QByteArray(1 + int(z.bounded(9)), char(z.bounded(256))));
        }
        const std::size_t stueck = 1 + z.bounded(quint32(d.size()));
        const Lauf wir = Dekodieren(d, stueck, 1 + z.bounded(300'000u));
        const QString abweichung = WieLibbz2(wir, MitLibbz2(d));
        QVERIFY2(abweichung.isEmpty(),
                 qPrintable(QStringLiteral("Runde %1: %2").arg(runde).arg(abweichung)));
    }
}

// Cut anywhere: cut short, never damaged, whatever the pieces.
void TestBzip2::abgeschnitten() {
    const QByteArray klein = Packen(Laeufe(), 1);
    const QByteArray gross = Packen(Text(400'000) + Zufall(100'000, 6), 1);
    std::vector<std::pair<QByteArray, qsizetype>> faelle;
    for (qsizetype k = 0; k < klein.size(); ++k)
        faelle.emplace_back(klein, k);
    for (const qsizetype k :
         {gross.size() / 4, gross.size() / 2, gross.size() - 5, gross.size() - 1})
        faelle.emplace_back(gross, k);
    for (const auto& [strom, k] : faelle) {
        const QByteArray kurz = strom.left(k);
        for (const std::size_t stueck : {std::size_t(kurz.size()) + 1, std::size_t(333)}) {
            const Lauf r = Dekodieren(kurz, stueck, 100'000);
            QVERIFY2(r.vertrag.isEmpty() && r.stand == Dekodierer::Stand::Fehler &&
                         r.grund == GrundAbgeschnitten(QStringLiteral("BZip2")),
                     qPrintable(QStringLiteral("%1 von %2 Bytes: %3 %4")
                                    .arg(k)
                                    .arg(strom.size())
                                    .arg(r.vertrag, r.grund)));
        }
    }
}

// A wrong check value of a block, or of the whole stream, is named.
void TestBzip2::pruefsummen() {
    const QString block = Bzip2FehlerText(Bzip2Fehler::BlockPruefsumme);
    const QString strom = Bzip2FehlerText(Bzip2Fehler::StromPruefsumme);
    const QByteArray eins = Packen(Text(50'000), 9);
    // The first block's check value lies in bytes 10 to 13, after "BZh9"
    // and the block's 48-bit mark.
    const quint32 wert = qFromBigEndian<quint32>(eins.constData() + 10);
    for (const qsizetype bit : {80, 95, 111}) {
        const Lauf r = Dekodieren(Gekippt(eins, bit), std::size_t(eins.size()), 1 << 16);
        QCOMPARE(r.grund, block);
    }
    // With one block the stream's value equals the block's: it stands in the
    // last 32 bits before the up to 7 bits that fill the last byte.
    qsizetype ende = -1;
    for (int fuell = 0; fuell < 8 && ende < 0; ++fuell) {
        const qsizetype bis = eins.size() * 8 - fuell;
        quint32 v = 0;
        for (qsizetype i = bis - 32; i < bis; ++i)
            v = v << 1 | ((quint8(eins[i / 8]) >> (7 - i % 8)) & 1);
        if (v == wert)
            ende = bis;
    }
    QVERIFY(ende > 0);
    for (const qsizetype bit : {ende - 32, ende - 1}) {
        const QByteArray d = Gekippt(eins, bit);
        const Lauf r = Dekodieren(d, 999, 1 << 16);
        QCOMPARE(r.grund, strom);
        QCOMPARE(MitLibbz2(d).stand, Dekodierer::Stand::Fehler);
    }
    // The empty stream: "BZh9", the end mark, its value 0 in bytes 10 to 13.
    const QByteArray leer = Packen({}, 9);
    QCOMPARE(leer.size(), 14);
    for (int bit = 80; bit < 112; bit += 7)
        QCOMPARE(Dekodieren(Gekippt(leer, bit), 14, 64).grund, strom);
}

// A block marked as randomised (written only by bzip2 0.9.0) is refused by
// name, not decoded wrong.
void TestBzip2::zufallsbloecke() {
    const QByteArray d = Gekippt(Packen(Text(1000), 9), 112);
    const Lauf r = Dekodieren(d, std::size_t(d.size()), 1 << 16);
    QCOMPARE(r.vertrag, QString());
    QCOMPARE(r.grund, Bzip2FehlerText(Bzip2Fehler::Zufall));
}

// A code table whose lengths step up and down for ever (each step is
// valid) is given up at the bound of what a block may take, in one piece
// and in small ones, without asking for more memory.
void TestBzip2::blockZuLang() {
    QByteArray d("BZh1");
    quint64 puffer = 0;
    int anzahl = 0;
    const auto bits = [&](quint32 wert, int n) {
        for (int i = n - 1; i >= 0; --i) {
            puffer = puffer << 1 | ((wert >> i) & 1);
            if (++anzahl == 8) {
                d.append(char(puffer));
                anzahl = 0;
            }
        }
    };
    bits(0x314159, 24);
    bits(0x265359, 24);
    bits(0, 32);      // check value
    bits(0, 1);       // not randomised
    bits(0, 24);      // start pointer
    bits(0x8000, 16); // bytes 0..15 used:
    bits(0x8000, 16); // byte 0
    bits(2, 3);       // two tables
    bits(1, 15);      // one selector
    bits(0, 1);
    bits(5, 5); // the first length, then "+1, -1" again and again
    while (d.size() < 400'000)
        bits(0b1011, 4);
    for (const std::size_t stueck : {std::size_t(d.size()), std::size_t(4096)}) {
        const Lauf r = Dekodieren(d, stueck, 1 << 16);
        QCOMPARE(r.vertrag, QString());
        QCOMPARE(r.grund, Bzip2FehlerText(Bzip2Fehler::ZuLang));
    }
}

QTEST_GUILESS_MAIN(TestBzip2)
#include "test_bzip2.moc"
