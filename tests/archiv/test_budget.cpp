// The memory budget shared by the decoders of every extraction and test:
// archives whose entries each declare a large dictionary, written at test
// time with a small one (a larger dictionary than the encoder used decodes
// the same bytes), against a budget lowered to a few MiB.

#include "archivtest.h"
#include "rohlzma.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/methoden/speicherbudget.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <lzma.h>

#include <atomic>
#include <thread>

namespace {

// The budget of this test program, set before the first extraction.
constexpr int BudgetMib = 6;
// What each of the eight entries declares: more than half the budget, so
// that two workers cannot decode two of them at once.
constexpr std::uint32_t Woerterbuch = std::uint32_t(4) << 20;

void Anhaengen16(QByteArray& b, std::uint16_t v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void Anhaengen32(QByteArray& b, std::uint32_t v) {
    Anhaengen16(b, std::uint16_t(v & 0xFFFF));
    Anhaengen16(b, std::uint16_t(v >> 16));
}

std::uint32_t Crc(const QByteArray& d) {
    return std::uint32_t(
        lzma_crc32(reinterpret_cast<const uint8_t*>(d.constData()), std::size_t(d.size()), 0));
}

// LZMA as the ZIP method stores it (version, properties, raw stream with
// its end marker), encoded with a small dictionary; the header declares
// `woerterbuch`.
QByteArray LzmaStrom(const QByteArray& inhalt, std::uint32_t woerterbuch) {
    return rohzip::LzmaImZip(inhalt, 0, woerterbuch);
}

// An .xz stream whose LZMA2 dictionary is `woerterbuch`.
QByteArray XzStrom(const QByteArray& inhalt, std::uint32_t woerterbuch) {
    lzma_options_lzma o{};
    lzma_lzma_preset(&o, 0);
    o.dict_size = woerterbuch;
    const lzma_filter filter[2] = {{LZMA_FILTER_LZMA2, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    QByteArray aus(inhalt.size() + 4096, Qt::Uninitialized);
    std::size_t n = 0;
    if (lzma_stream_buffer_encode(
            const_cast<lzma_filter*>(filter), LZMA_CHECK_CRC32, nullptr,
            reinterpret_cast<const uint8_t*>(inhalt.constData()), std::size_t(inhalt.size()),
            reinterpret_cast<uint8_t*>(aus.data()), &n, std::size_t(aus.size())) != LZMA_OK)
        return {};
    return aus.left(qsizetype(n));
}

// A Zstandard frame by hand: window descriptor `fenster`, `inhalt` as one
// raw last block.
QByteArray ZstdStrom(std::uint8_t fenster, const QByteArray& inhalt) {
    QByteArray r;
    Anhaengen32(r, 0xFD2FB528u);
    r.append('\0').append(char(fenster));
    const std::uint32_t block = 1u | (std::uint32_t(inhalt.size()) << 3);
    r.append(char(block & 0xFF)).append(char((block >> 8) & 0xFF)).append(char(block >> 16));
    return r + inhalt;
}

// The start of a PPMd stream asking for `mib` MiB of model memory.
QByteArray PpmdStrom(unsigned mib) {
    QByteArray r;
    Anhaengen16(r, std::uint16_t(5 | ((mib - 1) << 4)));
    return r + QByteArray(16, '\0');
}

// An entry with its sizes in the local header; `unkomprimiert` is what it
// declares.
QByteArray Eintrag(const QByteArray& name, std::uint16_t methode, const QByteArray& daten,
                   std::uint32_t crc, std::uint32_t unkomprimiert) {
    QByteArray k;
    Anhaengen32(k, 0x04034b50);
    Anhaengen16(k, 63);
    Anhaengen16(k, methode == 14 ? 2 : 0); // LZMA: the stream has its end marker
    Anhaengen16(k, methode);
    Anhaengen16(k, 0x6826);
    Anhaengen16(k, 0x5022);
    Anhaengen32(k, crc);
    Anhaengen32(k, std::uint32_t(daten.size()));
    Anhaengen32(k, unkomprimiert);
    Anhaengen16(k, std::uint16_t(name.size()));
    Anhaengen16(k, 0);
    return k + name + daten;
}

QByteArray Eintrag(const QByteArray& name, std::uint16_t methode, const QByteArray& daten,
                   const QByteArray& inhalt) {
    return Eintrag(name, methode, daten, Crc(inhalt), std::uint32_t(inhalt.size()));
}

using rohzip::MitVerzeichnis;

// Content of `groesse` bytes, a random block over and over with the
// entry's number in each, so that two entries never match.
QByteArray Inhalt(int nummer, qsizetype groesse) {
    QByteArray block = Zufallsdaten(4096);
    block.replace(0, 4, QByteArray::number(1000 + nummer));
    return block.repeated(groesse / block.size() + 1).left(groesse);
}

struct Ergebnis {
    bool ok = false;
    QMap<QString, QByteArray> dateien;
    QStringList meldungen;
};

// Extracts all of `archiv` (or only tests it), with as many workers as the
// machine allows.
Ergebnis Ausfuehren(const QByteArray& archiv, bool nurPruefen) {
    QTemporaryDir tmp;
    const QString pfad = tmp.filePath(QStringLiteral("a.zip"));
    Schreiben(pfad, archiv);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = 8;
    Ergebnis e;
    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    e.ok = nurPruefen ? zip.ZipTest(pfad)
                      : zip.ZipExtract(pfad, QStringLiteral("*.*"), ziel, QString());
    if (!nurPruefen)
        e.dateien = Baum(ziel);
    for (const GestellteFrage& g : fragen.gestellt)
        e.meldungen.append(g.text);
    return e;
}

} // namespace

class TestBudget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void geteilt_data();
    void geteilt();
    void ueberBudget_data();
    void ueberBudget();
    void wartenEndetMitStopp();
};

void TestBudget::initTestCase() {
    // Read once, at the budget's first use.
    qputenv("QUARNEL_DEKODIERSPEICHER_MIB", QByteArray::number(BudgetMib));
    QCOMPARE(SpeicherBudget::Prozess().grenze(), std::uint64_t(BudgetMib) << 20);
}

void TestBudget::geteilt_data() {
    QTest::addColumn<bool>("nurPruefen");
    QTest::newRow("Entpacken") << false;
    QTest::newRow("Archiv prüfen") << true;
}

// Eight entries each declaring a dictionary of more than half the budget,
// decoded by two or more workers: the reservations never add up beyond the
// budget, each entry still gets its turn (none waits forever), and every
// entry comes out whole.
void TestBudget::geteilt() {
    QFETCH(bool, nurPruefen);
    QList<QByteArray> eintraege;
    QMap<QString, QByteArray> erwartet;
    for (int i = 0; i < 8; ++i) {
        const QByteArray inhalt = Inhalt(i, Woerterbuch + 4096);
        const QByteArray name = "w" + QByteArray::number(i) + ".bin";
        const QByteArray daten = LzmaStrom(inhalt, Woerterbuch);
        QVERIFY(!daten.isEmpty());
        eintraege.append(Eintrag(name, 14, daten, inhalt));
        erwartet.insert(QString::fromLatin1(name), inhalt);
    }
    const QByteArray archiv = MitVerzeichnis(eintraege);
    QVERIFY(archiv.size() < 200'000);

    SpeicherBudget& budget = SpeicherBudget::Prozess();
    QCOMPARE(budget.belegt(), std::uint64_t(0));
    budget.SpitzeZuruecksetzen();
    const Ergebnis e = Ausfuehren(archiv, nurPruefen);
    QVERIFY(e.ok);
    // Testing reports its verdict; extraction is silent when all went well.
    QCOMPARE(e.meldungen, nurPruefen ? QStringList{"Alle 8 Einträge von „a.zip“ sind in Ordnung."}
                                     : QStringList());
    if (!nurPruefen)
        QCOMPARE(e.dateien, erwartet);
    // Each decoder took its dictionary from the budget, and the budget was
    // never exceeded; all is given back.
    QVERIFY2(budget.Spitze() >= Woerterbuch, qPrintable(QString::number(budget.Spitze())));
    QVERIFY2(budget.Spitze() <= budget.grenze(), qPrintable(QString::number(budget.Spitze())));
    QCOMPARE(budget.belegt(), std::uint64_t(0));
}

void TestBudget::ueberBudget_data() {
    QTest::addColumn<quint16>("methode");
    QTest::addColumn<QByteArray>("daten");
    QTest::addColumn<quint32>("unkomprimiert");
    QTest::addColumn<QString>("bedarf"); // as the message names it
    const QByteArray kurz("kurz");
    // LZMA's dictionary is bounded by the declared size, which the
    // decoder's memory follows: 8 MiB and liblzma's state.
    QTest::newRow("LZMA") << quint16(14) << LzmaStrom(kurz, 8u << 20) << quint32(9u << 20)
                          << QStringLiteral("LZMA-Daten brauchen 9 MiB");
    QTest::newRow("XZ") << quint16(95) << XzStrom(kurz, 8u << 20) << quint32(kurz.size())
                        << QStringLiteral("XZ-Daten brauchen 9 MiB");
    // Window 8 MiB (exponent 13) and libzstd's buffers.
    QTest::newRow("Zstandard") << quint16(93) << ZstdStrom(13 << 3, kurz) << quint32(kurz.size())
                               << QStringLiteral("Zstandard-Daten brauchen 9 MiB");
    QTest::newRow("PPMd") << quint16(98) << PpmdStrom(16) << quint32(100)
                          << QStringLiteral("PPMd-Daten brauchen 16 MiB");
}

// An entry that needs more than the whole budget is skipped with a message
// naming its need and the budget; the entries around it are written.
void TestBudget::ueberBudget() {
    QFETCH(quint16, methode);
    QFETCH(QByteArray, daten);
    QFETCH(quint32, unkomprimiert);
    QFETCH(QString, bedarf);
    QVERIFY(!daten.isEmpty());
    const QByteArray klein = Inhalt(1, 100'000);
    const QByteArray archiv = MitVerzeichnis(
        {Eintrag("vorher.bin", 14, LzmaStrom(klein, 1u << 20), klein),
         Eintrag("gross.bin", methode, daten, Crc(QByteArray("kurz")), unkomprimiert),
         Eintrag("nachher.bin", 14, LzmaStrom(klein, 1u << 20), klein)});
    for (bool nurPruefen : {false, true}) {
        const Ergebnis e = Ausfuehren(archiv, nurPruefen);
        QVERIFY(!e.ok);
        QCOMPARE(e.meldungen.size(), 1);
        const QString& m = e.meldungen.front();
        QVERIFY2(m.contains(QStringLiteral("gross.bin")), qPrintable(m));
        QVERIFY2(m.contains(bedarf), qPrintable(m));
        QVERIFY2(m.contains(QStringLiteral("mehr als die %1 MiB").arg(BudgetMib)), qPrintable(m));
        QVERIFY2(!m.contains(QStringLiteral("vorher.bin")) && !m.contains("nachher.bin"),
                 qPrintable(m));
        if (!nurPruefen)
            QCOMPARE(e.dateien,
                     (QMap<QString, QByteArray>{{"vorher.bin", klein}, {"nachher.bin", klein}}));
    }
    QCOMPARE(SpeicherBudget::Prozess().belegt(), std::uint64_t(0));
}

// A request that waits for room ends when its stop question says so, and
// leaves the queue: the next request is served as soon as room is free.
void TestBudget::wartenEndetMitStopp() {
    SpeicherBudget budget(10 << 20);
    QCOMPARE(budget.Belegen(8 << 20, {}), SpeicherBudget::Antwort::Frei);
    QCOMPARE(budget.Belegen(11 << 20, {}), SpeicherBudget::Antwort::ZuGross);
    std::atomic<bool> stopp{false};
    SpeicherBudget::Antwort antwort = SpeicherBudget::Antwort::Frei;
    std::thread wartender([&] { antwort = budget.Belegen(4 << 20, [&] { return stopp.load(); }); });
    stopp = true;
    wartender.join();
    QCOMPARE(antwort, SpeicherBudget::Antwort::Abbruch);
    QCOMPARE(budget.belegt(), std::uint64_t(8) << 20);
    // Nothing waits any more: a request that fits is served at once, and
    // the peak counts what was held together.
    QVERIFY(budget.SofortBelegen(2 << 20));
    QCOMPARE(budget.Spitze(), std::uint64_t(10) << 20);
    budget.Freigeben(10 << 20);
    QCOMPARE(budget.belegt(), std::uint64_t(0));
}

QTEST_GUILESS_MAIN(TestBudget)
#include "test_budget.moc"
