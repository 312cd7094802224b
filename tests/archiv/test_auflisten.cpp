// Reading an archive's directory: the entries and totals the listing
// reports, its fields, why a listing failed, libzip's error codes in
// German, entry counts beyond 65,535, and damaged bytes that the reader
// must survive.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/format/eintragstabelle.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipfehler.h"
#include "zip/komponente/zipkomponente.h"

#include <zip.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// Qt test class for listing archives; QtTest runs each private slot as a test function and feeds
// each slot ending in _data as the rows of the slot of the same name without that ending.
class TestArchivAuflisten : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() before every test function and before every data row, so each row starts
    // with its settings emptied by EinstellungenLeeren rather than inheriting what an earlier row
    // left.
    void init() { EinstellungenLeeren(); }

    void auflisten_data();
    void auflisten();
    void auflistenFelder_data();
    void auflistenFelder();
    void leseFehler_data();
    void leseFehler();
    void zipFehlerDeutsch();
    void zip64VieleEintraege();
    void zufallsmutationen();
    void tabelleBehaeltFelder();
};

// Each row gives a fixture, whether reading must succeed, the entry names in the order the listing
// reports them, and the expected uncompressed total; rows that must fail carry an empty list and
// 0, which the test never looks at.
void TestArchivAuflisten::auflisten_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<qint64>("unkomprimiert");
    // Directories appear as their own entries with a trailing slash, in the order the archive
    // stores them.
    QTest::newRow("Info-ZIP UTF-8") << "infozip_utf8.zip" << true
                                    << QStringList{"Übersicht.txt", "ordner/", "ordner/grüße.txt",
                                                   "ordner/unter/", "ordner/unter/leer.txt"}
                                    << qint64(1173);
    QTest::newRow("gestreamt") << "gestreamt.zip" << true << QStringList{"-"} << qint64(8893);
    // The expected total is the sum of the two entries, 15 + 8 = 23.
    QTest::newRow("Links") << "links.zip" << true << QStringList{"ziel.txt", "verweis"}
                           << qint64(15 + 8);
    QTest::newRow("CP437") << "cp437.zip" << true << QStringList{"Ärger.txt", "Über/Öl.txt"}
                           << qint64(27 + 33);
    QTest::newRow("Python gemischt")
        << "python_gemischt.zip" << true
        << QStringList{"daten/", "daten/gepackt.txt", "daten/roh.bin", "leer.txt", "setuid.sh"}
        << qint64(4000 + 256 + 21);
    // Both entries with the same name are reported; the listing keeps duplicates rather than
    // merging them.
    QTest::newRow("Duplikate") << "duplikate.zip" << true
                               << QStringList{"doppelt.txt", "doppelt.txt"} << qint64(29);
    QTest::newRow("AES") << "aes256.zip" << true << QStringList{"eins.txt", "zwei.txt"}
                         << qint64(292);
    // 5 << 30 is 5,368,709,120 bytes, beyond 32 bits, so the total must be carried in 64 bits.
    QTest::newRow("zip64 5 GiB") << "zip64_gross.zip" << true << QStringList{"fuenf_gib.bin"}
                                 << (qint64(5) << 30);
    // An empty archive reads successfully with no entries, unlike a file that is not a ZIP at all.
    QTest::newRow("leer") << "leer.zip" << true << QStringList{} << qint64(0);
    QTest::newRow("kein ZIP") << "kein_zip.zip" << false << QStringList{} << qint64(0);
    QTest::newRow("abgeschnitten") << "abgeschnitten.zip" << false << QStringList{} << qint64(0);
    QTest::newRow("fehlt") << "gibt_es_nicht.zip" << false << QStringList{} << qint64(0);
}

// Entries arrive one at a time through the ZipFileInformation signal; the announcement signal is
// recorded together with how many entries had already arrived, which shows where in the stream it
// came.
void TestArchivAuflisten::auflisten() {
    QFETCH(QString, fixture);
    QFETCH(bool, ok);
    QFETCH(QStringList, namen);
    QFETCH(qint64, unkomprimiert);
    SkriptFragen fragen;
    ZipKomponente zip;
    QList<ZipDateiInformation> liste;
    connect(&zip, &ZipKomponente::ZipFileInformation,
            [&](const ZipDateiInformation& i) { liste.append(i); });
    // The announcement comes once per reading, before its first entry, with
    // the count that follows and a directory size that holds all records.
    struct Ankuendigung {
        // anzahl and groesse are the announced count and directory size; schonGeliefert is the
        // size of liste at the moment of the announcement.
        qint64 anzahl, groesse, schonGeliefert;
    };
    QList<Ankuendigung> angekuendigt;
    connect(&zip, &ZipKomponente::VerzeichnisBeginnt, [&](qint64 anzahl, qint64 groesse) {
        angekuendigt.append({anzahl, groesse, qint64(liste.size())});
    });
    QCOMPARE(zip.ZipReadDirectory(Fixture(fixture)), ok);
    QVERIFY(fragen.gestellt.isEmpty()); // the listing never shows a message
    // A failed reading ends the row here, so its expected names and totals are never compared.
    if (!ok)
        return;
    QCOMPARE(angekuendigt.size(), 1);
    QCOMPARE(angekuendigt[0].anzahl, qint64(namen.size()));
    QCOMPARE(angekuendigt[0].schonGeliefert, qint64(0));
    // 46 bytes is the fixed part of a central directory record before its name, extra field and
    // comment, so n records occupy at least 46·n bytes; the five-entry row needs at least 230.
    QVERIFY(angekuendigt[0].groesse >= 46 * qint64(namen.size()));
    QCOMPARE(Namen(liste), namen);
    QCOMPARE(zip.ZipFileCount(), qint64(namen.size()));
    QCOMPARE(zip.ZipTotalUncompressed(), unkomprimiert);
    // The expected compressed total is not in the row; it is summed from the sizes the component
    // itself signalled, so its total must agree with what it reported entry by entry.
    qint64 komprimiert = 0;
    for (const auto& i : liste)
        komprimiert += i.ZipCompressedSize;
    QCOMPARE(zip.ZipTotalCompressed(), komprimiert);
    // A second reading starts the totals afresh.
    QCOMPARE(zip.ZipReadDirectory(Fixture(fixture)), true);
    QCOMPARE(zip.ZipFileCount(), qint64(namen.size()));
    QCOMPARE(angekuendigt.size(), 2);
    // The second announcement sees exactly the first reading's entries already delivered, so it
    // came before any entry of the second reading.
    QCOMPARE(angekuendigt[1].schonGeliefert, qint64(namen.size()));
}

// Why a listing failed, in German, for the open command's message: a file
// cut off or damaged, a part of a split archive (the end record names
// another disk, or the name is that of a first part), a file that cannot be
// read. A listing that succeeds leaves no reason behind.
void TestArchivAuflisten::leseFehler_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("grund");
    // Reasons for damaged files share this prefix, with the specific detail appended.
    const QString kaputt = QStringLiteral("Das Archiv ist unvollständig oder beschädigt: ");
    const QString teile = QStringLiteral("Mehrteilige Archive werden nicht unterstützt.");
    QTest::newRow("abgeschnitten")
        << "abgeschnitten.zip" << kaputt + "Das Inhaltsverzeichnis am Ende der Datei fehlt.";
    // A file that is not a ZIP gives the same reason as a truncated one, since neither ends with
    // an end record.
    QTest::newRow("kein ZIP") << "kein_zip.zip"
                              << kaputt + "Das Inhaltsverzeichnis am Ende der Datei fehlt.";
    QTest::newRow("Info-ZIP, letzter Teil") << "mehrteilig.zip" << teile;
    QTest::newRow("7-Zip, erster Teil") << "teil.zip.001" << teile;
    QTest::newRow("fehlt") << "gibt_es_nicht.zip"
                           << "Die Datei kann nicht gelesen werden.";
    // Built from a good archive: a directory record whose signature is
    // damaged, and a zip64 end record that names another disk.
    QTest::newRow("Verzeichnis beschädigt")
        << "roh:kaputt" << kaputt + "Das Inhaltsverzeichnis ist fehlerhaft.";
    QTest::newRow("zip64, anderer Teil") << "roh:zip64" << teile;
}

// Rows named "roh:" are built in a temporary directory by writing a two-entry archive and then
// damaging one byte; all other rows read a fixture as it is.
void TestArchivAuflisten::leseFehler() {
    QFETCH(QString, fixture);
    QFETCH(QString, grund);
    QTemporaryDir tmp;
    QString pfad = Fixture(fixture);
    if (fixture.startsWith(QLatin1String("roh:"))) {
        pfad = tmp.filePath(QStringLiteral("roh.zip"));
        const bool zip64 = fixture == QLatin1String("roh:zip64");
        QVERIFY(rohzip::Schreiben(pfad, {"a.txt", "b.txt"}, zip64));
        QByteArray d = Lesen(pfad);
        if (zip64)
            d[d.indexOf(QByteArray("PK\x06\x06", 4)) + 16] = 1; // number of this disk
        else
            d[d.lastIndexOf(QByteArray("PK\x01\x02", 4)) + 3] = 3;
        Schreiben(pfad, d);
    }
    ZipKomponente zip;
    QVERIFY(!zip.ZipReadDirectory(pfad));
    QCOMPARE(zip.LeseFehler(), grund);
    // Reading a good archive with the same component shows that a failure's reason is cleared by
    // the next success, not merely absent on a fresh object.
    QVERIFY(zip.ZipReadDirectory(Fixture(QStringLiteral("leer.zip"))));
    QCOMPARE(zip.LeseFehler(), QString());
}

void TestArchivAuflisten::zipFehlerDeutsch() {
    // Every libzip code has a German reason; libzip's English text never
    // shows, also not for a code behind which an errno stands.
    for (int code = ZIP_ER_OK + 1; code <= ZIP_ER_CANCELLED; ++code) {
        const ZipFehler f = ZipFehler::AusCode(code);
        QVERIFY2(!f.Grund().isEmpty(), qPrintable(QString::number(code)));
        QVERIFY2(!f.text.isEmpty() && !f.Grund().contains(f.text), qPrintable(f.text));
    }
    QCOMPARE(ZipFehler::AusCode(ZIP_ER_MULTIDISK).Grund(),
             QStringLiteral("Mehrteilige Archive werden nicht unterstützt."));
    // A hand-built error of ZIP_ER_WRITE with ENOSPC as its system error must yield the reason for
    // the errno, a full disk, rather than a general write failure; zip_error_fini releases what
    // the error holds.
    zip_error_t e;
    zip_error_init_with_code(&e, ZIP_ER_WRITE);
    e.sys_err = ENOSPC;
    QCOMPARE(ZipFehler::Aus(&e).Grund(), QStringLiteral("Der Datenträger ist voll."));
    zip_error_fini(&e);
}

// The CRC is eight uppercase hex digits, the ratio is a whole percent, and the method is the ZIP
// method number, 8 for deflate and 0 for stored.
void TestArchivAuflisten::auflistenFelder_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("eintrag");
    QTest::addColumn<QString>("crc");
    QTest::addColumn<int>("verhaeltnis");
    QTest::addColumn<int>("methode");
    QTest::newRow("gepackt") << "python_gemischt.zip"
                             << "daten/gepackt.txt"
                             << "50022147" << 99 << 8;
    QTest::newRow("gespeichert") << "python_gemischt.zip"
                                 << "daten/roh.bin"
                                 << "29058C73" << 0 << 0;
    // An empty entry has ratio 0, so a zero uncompressed size must not be divided by.
    QTest::newRow("leer") << "python_gemischt.zip"
                          << "leer.txt"
                          << "00000000" << 0 << 8;
    // A negative ratio means the compressed data is larger than the original.
    QTest::newRow("größer geworden") << "python_gemischt.zip"
                                     << "setuid.sh"
                                     << "E2BF72B9" << -9 << 8;
    QTest::newRow("ZipCrypto gespeichert") << "zipcrypto.zip"
                                           << "zwei.txt"
                                           << "A7583D44" << -100 << 0;
    QTest::newRow("ZipCrypto gepackt") << "zipcrypto.zip"
                                       << "eins.txt"
                                       << "DF4FC7A6" << 84 << 8;
}

// Auflisten lists the fixture, and the first entry with the row's name is checked field by field.
void TestArchivAuflisten::auflistenFelder() {
    QFETCH(QString, fixture);
    QFETCH(QString, eintrag);
    QFETCH(QString, crc);
    QFETCH(int, verhaeltnis);
    QFETCH(int, methode);
    const auto liste = Auflisten(Fixture(fixture));
    const auto it = std::find_if(liste.begin(), liste.end(), [&](const ZipDateiInformation& i) {
        return i.Filename == eintrag;
    });
    QVERIFY(it != liste.end());
    QCOMPARE(it->ZipCRC32, crc);
    QCOMPARE(it->ZipRatio, verhaeltnis);
    QCOMPARE(it->ZipCompressionType, methode);
    // 0x02014b50 is the central directory record signature "PK\1\2" read as a little-endian 32-bit
    // value.
    QCOMPARE(it->ZipSignature, 0x02014b50);
    // Made with the time 2020-01-02 13:04:06.
    QCOMPARE(it->ZipDay, 2);
    QCOMPARE(it->ZipMonth, 1);
    QCOMPARE(it->ZipYear, 2020);
    QCOMPARE(it->ZipHour, 13);
    QCOMPARE(it->ZipMinute, 4);
    // DOS times store seconds halved, so only even seconds survive; 6 is one of them.
    QCOMPARE(it->ZipSecond, 6);
}

// 70,000 entries exceed 65,535, the largest count the 16-bit fields of the classic end record can
// hold.
void TestArchivAuflisten::zip64VieleEintraege() {
    QTemporaryDir tmp;
    const int anzahl = 70000;
    QList<QByteArray> namen;
    namen.reserve(anzahl);
    for (int i = 0; i < anzahl; ++i)
        namen.append("ordner/datei" + QByteArray::number(i) + ".txt");
    // The same names are written once with zip64 records and once without, and both must list all
    // entries in order.
    for (bool zip64 : {true, false}) {
        // Without zip64 records the count in the end record wraps at 65,536,
        // as some writers leave it; the directory itself still tells.
        const QString pfad = tmp.filePath(zip64 ? "z64.zip" : "ohne.zip");
        QVERIFY(rohzip::Schreiben(pfad, namen, zip64));
        bool ok = false;
        const auto liste = Auflisten(pfad, &ok);
        QVERIFY(ok);
        QCOMPARE(liste.size(), anzahl);
        QCOMPARE(liste.first().Filename, QStringLiteral("ordner/datei0.txt"));
        QCOMPARE(liste.last().Filename, QStringLiteral("ordner/datei69999.txt"));
    }
    QByteArray ausgabe;
    // The external unzip tool serves as a cross-check that the zip64 archive written by rohzip is
    // readable by another reader; only that archive is checked this way.
    QCOMPARE(Ausfuehren("unzip", {"-l", tmp.filePath("z64.zip")}, &ausgabe), 0);
    QVERIFY(ausgabe.contains("70000 files"));
}

// Random damage to every fixture: the reader must never read outside its
// buffers (ASan watches) and must be consistent about what it reported.
void TestArchivAuflisten::zufallsmutationen() {
    // A fixed seed makes every run apply the same mutations, so a failure can be repeated.
    QRandomGenerator zufall(4711);
    const QStringList fixtures = QDir(Fixture(QString())).entryList({"*.zip"}, QDir::Files);
    // Requiring more than ten fixtures makes the test fail when the fixture directory is not
    // found, instead of passing with nothing to do.
    QVERIFY(fixtures.size() > 10);
    for (const QString& f : fixtures) {
        const QByteArray original = Lesen(Fixture(f));
        // Each fixture gets 1500 damaged copies, with the kind of damage chosen by the round
        // modulo 3.
        for (int runde = 0; runde < 1500; ++runde) {
            QByteArray d = original;
            const int art = runde % 3;
            // Overwrites some random bytes; an empty file also lands here, and the loop condition
            // then stops at once.
            if (art == 0 || d.isEmpty()) {
                for (int k = 0; k < 1 + int(zufall.bounded(8)) && !d.isEmpty(); ++k)
                    d[qsizetype(zufall.bounded(quint32(d.size())))] = char(zufall.bounded(256));
            } else if (art == 1) {
                // Truncates to a random length from 0 up to one byte short of the original.
                d.truncate(qsizetype(zufall.bounded(quint32(d.size()))));
            } else {
                // Damage the tail, where the end records and directory live.
                const qsizetype von = qMax<qsizetype>(0, d.size() - 120);
                for (int k = 0; k < 4; ++k)
                    d[von + qsizetype(zufall.bounded(quint32(d.size() - von)))] =
                        char(zufall.bounded(256));
            }
            // The directory reader is called directly on an in-memory copy, and the callback
            // counts every entry it hands out.
            const ArchivQuelle q = SpeicherQuelle(d);
            std::uint64_t gemeldet = 0;
            const auto e = ZentralverzeichnisLesen(q, [&](const ZentralEintrag& z) {
                ++gemeldet;
                // An entry whose local name length is not zero must come with a non-empty name.
                QVERIFY(z.lokalerNamensLaenge == 0 || !z.name.isEmpty());
            });
            // The count in the result must match the entries actually delivered, also when reading
            // stopped partway through.
            QCOMPARE(e.anzahl, gemeldet);
        }
    }
}

// The compact table that extraction and testing hold gives back every field
// of every entry as it was put in: values beyond its 32-bit fields, AES
// fields, times that do not fit its column, names of any length, side by
// side with ordinary entries (whose values must not be taken from a
// neighbour's side record).
void TestArchivAuflisten::tabelleBehaeltFelder() {
    // Each case pairs a label, printed when a check fails, with the entry put into the table.
    struct Fall {
        const char* was;
        ZentralEintrag e;
    };
    // Builds an ordinary entry: version 0x031E has 3 (Unix) in its high byte, flags 0x0808 set bit
    // 3 (data descriptor) and bit 11 (UTF-8 name), the Unix mode 0100644 sits in the upper 16 bits
    // of the external attributes, and the record length is 46 plus the name's UTF-8 bytes.
    const auto eintrag = [](const QString& name) {
        ZentralEintrag e;
        e.name = name;
        e.versionErstellt = 0x031E;
        e.versionBenoetigt = 20;
        e.flags = 0x0808;
        e.methode = 8;
        e.dosZeit = 0x5A3C;
        e.dosDatum = 0x5921;
        e.crc = 0xCAFEBABE;
        e.externeAttribute = 0100644u << 16;
        e.satzLaenge = 46 + std::uint32_t(name.toUtf8().size());
        e.komprimiert = 1234;
        e.unkomprimiert = 5678;
        e.lokalerKopf = 42;
        e.lokalerNamensLaenge = std::uint16_t(name.toUtf8().size());
        return e;
    };
    std::vector<Fall> faelle;
    faelle.push_back({"gewöhnlich", eintrag(QStringLiteral("a/b.txt"))});
    faelle.push_back({"leerer Name", eintrag(QString())});
    {
        ZentralEintrag e = eintrag(QStringLiteral("größer als 4 GiB"));
        // 0xFFFFFFFF is exactly the 32-bit value that otherwise means "see the zip64 field", and 5
        // GiB does not fit 32 bits at all.
        e.komprimiert = 0xFFFFFFFF;
        e.unkomprimiert = std::uint64_t(5) << 30;
        e.lokalerKopf = 0xFFFFFFFE;
        faelle.push_back({"zip64-Größen", e});
    }
    faelle.push_back({"zwischen zwei besonderen", eintrag(QStringLiteral("mitte.txt"))});
    {
        ZentralEintrag e = eintrag(QStringLiteral("weit hinten"));
        // 7 << 32 is 30,064,771,072, a header offset beyond 32 bits.
        e.lokalerKopf = std::uint64_t(7) << 32;
        faelle.push_back({"Kopf hinter 4 GiB", e});
    }
    {
        ZentralEintrag e = eintrag(QStringLiteral("aes.bin"));
        // Method 99 with bit 0 of the flags set marks a WinZip AES entry, whose AES fields name
        // the real method, 8.
        e.methode = 99;
        e.flags = 1;
        e.aesVersion = 2;
        e.aesStaerke = 3;
        e.aesMethode = 8;
        faelle.push_back({"WinZip AES", e});
    }
    {
        ZentralEintrag e = eintrag(QStringLiteral("ntfs.txt"));
        e.zeitUtc = true;
        // 123,456,700 ns is a whole multiple of 100 ns, unlike the 123,456,789 of the later case,
        // which must also come back unrounded.
        e.utc = Zeitpunkt(1700000000, 123456700);
        faelle.push_back({"NTFS-Zeit", e});
    }
    {
        ZentralEintrag e = eintrag(QStringLiteral("vor1970.txt"));
        e.zeitUtc = true;
        // One second before 1970 plus 900 ns, so the seconds are negative while the nanoseconds
        // are not.
        e.utc = Zeitpunkt(-1, 900);
        faelle.push_back({"Zeit vor 1970", e});
    }
    faelle.push_back({"ohne Zeit nach einer mit Zeit", eintrag(QStringLiteral("ohne.txt"))});
    {
        ZentralEintrag e = eintrag(QStringLiteral("fein.txt"));
        e.zeitUtc = true;
        e.utc = Zeitpunkt(1700000000, 123456789);
        faelle.push_back({"Nanosekunden", e});
    }
    {
        ZentralEintrag e = eintrag(QStringLiteral("fern.txt"));
        e.zeitUtc = true;
        // 1 << 50 seconds lies far beyond the range of the table's time column.
        e.utc = Zeitpunkt(std::int64_t(1) << 50, 0);
        faelle.push_back({"ferne Zukunft", e});
    }
    {
        ZentralEintrag e = eintrag(QStringLiteral("kaputt"));
        e.beschaedigt = true;
        faelle.push_back({"beschädigt", e});
    }
    faelle.push_back({"Umlaute und Zeichen außerhalb der BMP",
                      eintrag(QStringLiteral("Grüße/日本語/\U0001F600.txt"))});
    // 65,535 ü characters take 131,070 UTF-8 bytes, more than a 16-bit length holds; the uint16_t
    // cast in eintrag wraps lokalerNamensLaenge to 65,534, and the table must still return that
    // value unchanged.
    faelle.push_back({"65,535 Zeichen zu zwei Bytes", eintrag(QString(65535, QChar(0x00FC)))});
    faelle.push_back(
        {"Name länger als das Feld seiner Länge", eintrag(QString(100000, QChar(0x65E5)))});
    faelle.push_back({"letzter", eintrag(QStringLiteral("z.txt"))});

    EintragsTabelle tabelle;
    tabelle.Vormerken(faelle.size(), 1000);
    for (const Fall& f : faelle)
        tabelle.Hinzu(f.e);
    QCOMPARE(tabelle.size(), faelle.size());
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const ZentralEintrag& soll = faelle[i].e;
        // The entry is rebuilt from the table, so every field read here went through its compact
        // storage.
        const ZentralEintrag ist = tabelle.Eintrag(i);
        const char* was = faelle[i].was;
        QVERIFY2(ist.name == soll.name, was);
        QVERIFY2(tabelle.Name(i) == soll.name, was);
        QVERIFY2(tabelle.NameUtf8(i) == soll.name.toUtf8(), was);
        QVERIFY2(ist.versionErstellt == soll.versionErstellt, was);
        QVERIFY2(ist.versionBenoetigt == soll.versionBenoetigt, was);
        QVERIFY2(ist.flags == soll.flags, was);
        QVERIFY2(ist.methode == soll.methode, was);
        QVERIFY2(ist.dosZeit == soll.dosZeit && ist.dosDatum == soll.dosDatum, was);
        QVERIFY2(ist.crc == soll.crc, was);
        QVERIFY2(ist.externeAttribute == soll.externeAttribute, was);
        QVERIFY2(ist.satzLaenge == soll.satzLaenge, was);
        QVERIFY2(ist.komprimiert == soll.komprimiert, was);
        QVERIFY2(ist.unkomprimiert == soll.unkomprimiert, was);
        QVERIFY2(ist.lokalerKopf == soll.lokalerKopf, was);
        QVERIFY2(ist.lokalerNamensLaenge == soll.lokalerNamensLaenge, was);
        QVERIFY2(ist.aesVersion == soll.aesVersion && ist.aesStaerke == soll.aesStaerke &&
                     ist.aesMethode == soll.aesMethode,
                 was);
        // Derived values are compared as well, so what the rebuilt entry derives from its stored
        // fields agrees with the original.
        QVERIFY2(ist.datenMethode() == soll.datenMethode(), was);
        QVERIFY2(ist.zeitUtc == soll.zeitUtc, was);
        // The UTC time is compared only when it is marked as present.
        if (soll.zeitUtc)
            QVERIFY2(ist.utc.sekunden == soll.utc.sekunden &&
                         ist.utc.nanosekunden == soll.utc.nanosekunden,
                     was);
        QVERIFY2(ist.beschaedigt == soll.beschaedigt, was);
        // The per-field accessors read the table without rebuilding the whole entry and must agree
        // with the full rebuild.
        QVERIFY2(tabelle.Komprimiert(i) == soll.komprimiert, was);
        QVERIFY2(tabelle.Unkomprimiert(i) == soll.unkomprimiert, was);
        QVERIFY2(tabelle.LokalerKopf(i) == soll.lokalerKopf, was);
        QVERIFY2(tabelle.UnixModus(i) == soll.unixModus(), was);
        QVERIFY2(tabelle.Verschluesselt(i) == soll.verschluesselt(), was);
        QVERIFY2(tabelle.Beschaedigt(i) == soll.beschaedigt, was);
    }
}

// Generates a main that runs the tests under a QCoreApplication without a GUI; the .moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestArchivAuflisten)
#include "test_auflisten.moc"
