// Reading an archive's directory: the entries and totals the listing
// reports, its fields, why a listing failed, libzip's error codes in
// German, entry counts beyond 65,535, and damaged bytes that the reader
// must survive.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipfehler.h"
#include "zip/komponente/zipkomponente.h"

#include <zip.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class TestArchivAuflisten : public QObject {
    Q_OBJECT

private slots:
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
};

void TestArchivAuflisten::auflisten_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<qint64>("unkomprimiert");
    QTest::newRow("Info-ZIP UTF-8") << "infozip_utf8.zip" << true
                                    << QStringList{"Übersicht.txt", "ordner/", "ordner/grüße.txt",
                                                   "ordner/unter/", "ordner/unter/leer.txt"}
                                    << qint64(1173);
    QTest::newRow("gestreamt") << "gestreamt.zip" << true << QStringList{"-"} << qint64(8893);
    QTest::newRow("Links") << "links.zip" << true << QStringList{"ziel.txt", "verweis"}
                           << qint64(15 + 8);
    QTest::newRow("CP437") << "cp437.zip" << true << QStringList{"Ärger.txt", "Über/Öl.txt"}
                           << qint64(27 + 33);
    QTest::newRow("Python gemischt")
        << "python_gemischt.zip" << true
        << QStringList{"daten/", "daten/gepackt.txt", "daten/roh.bin", "leer.txt", "setuid.sh"}
        << qint64(4000 + 256 + 21);
    QTest::newRow("Duplikate") << "duplikate.zip" << true
                               << QStringList{"doppelt.txt", "doppelt.txt"} << qint64(29);
    QTest::newRow("AES") << "aes256.zip" << true << QStringList{"eins.txt", "zwei.txt"}
                         << qint64(292);
    QTest::newRow("zip64 5 GiB") << "zip64_gross.zip" << true << QStringList{"fuenf_gib.bin"}
                                 << (qint64(5) << 30);
    QTest::newRow("leer") << "leer.zip" << true << QStringList{} << qint64(0);
    QTest::newRow("kein ZIP") << "kein_zip.zip" << false << QStringList{} << qint64(0);
    QTest::newRow("abgeschnitten") << "abgeschnitten.zip" << false << QStringList{} << qint64(0);
    QTest::newRow("fehlt") << "gibt_es_nicht.zip" << false << QStringList{} << qint64(0);
}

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
        qint64 anzahl, groesse, schonGeliefert;
    };
    QList<Ankuendigung> angekuendigt;
    connect(&zip, &ZipKomponente::VerzeichnisBeginnt, [&](qint64 anzahl, qint64 groesse) {
        angekuendigt.append({anzahl, groesse, qint64(liste.size())});
    });
    QCOMPARE(zip.ZipReadDirectory(Fixture(fixture)), ok);
    QVERIFY(fragen.gestellt.isEmpty()); // the listing never shows a message
    if (!ok)
        return;
    QCOMPARE(angekuendigt.size(), 1);
    QCOMPARE(angekuendigt[0].anzahl, qint64(namen.size()));
    QCOMPARE(angekuendigt[0].schonGeliefert, qint64(0));
    QVERIFY(angekuendigt[0].groesse >= 46 * qint64(namen.size()));
    QCOMPARE(Namen(liste), namen);
    QCOMPARE(zip.ZipFileCount(), qint64(namen.size()));
    QCOMPARE(zip.ZipTotalUncompressed(), unkomprimiert);
    qint64 komprimiert = 0;
    for (const auto& i : liste)
        komprimiert += i.ZipCompressedSize;
    QCOMPARE(zip.ZipTotalCompressed(), komprimiert);
    // A second reading starts the totals afresh.
    QCOMPARE(zip.ZipReadDirectory(Fixture(fixture)), true);
    QCOMPARE(zip.ZipFileCount(), qint64(namen.size()));
    QCOMPARE(angekuendigt.size(), 2);
    QCOMPARE(angekuendigt[1].schonGeliefert, qint64(namen.size()));
}

// Why a listing failed, in German, for the open command's message: a file
// cut off or damaged, a part of a split archive (the end record names
// another disk, or the name is that of a first part), a file that cannot be
// read. A listing that succeeds leaves no reason behind.
void TestArchivAuflisten::leseFehler_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("grund");
    const QString kaputt = QStringLiteral("Das Archiv ist unvollständig oder beschädigt: ");
    const QString teile = QStringLiteral("Mehrteilige Archive werden nicht unterstützt.");
    QTest::newRow("abgeschnitten")
        << "abgeschnitten.zip" << kaputt + "Das Inhaltsverzeichnis am Ende der Datei fehlt.";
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
    zip_error_t e;
    zip_error_init_with_code(&e, ZIP_ER_WRITE);
    e.sys_err = ENOSPC;
    QCOMPARE(ZipFehler::Aus(&e).Grund(), QStringLiteral("Der Datenträger ist voll."));
    zip_error_fini(&e);
}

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
    QTest::newRow("leer") << "python_gemischt.zip"
                          << "leer.txt"
                          << "00000000" << 0 << 8;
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
    QCOMPARE(it->ZipSignature, 0x02014b50);
    // Made with the time 2020-01-02 13:04:06.
    QCOMPARE(it->ZipDay, 2);
    QCOMPARE(it->ZipMonth, 1);
    QCOMPARE(it->ZipYear, 2020);
    QCOMPARE(it->ZipHour, 13);
    QCOMPARE(it->ZipMinute, 4);
    QCOMPARE(it->ZipSecond, 6);
}

void TestArchivAuflisten::zip64VieleEintraege() {
    QTemporaryDir tmp;
    const int anzahl = 70000;
    QList<QByteArray> namen;
    namen.reserve(anzahl);
    for (int i = 0; i < anzahl; ++i)
        namen.append("ordner/datei" + QByteArray::number(i) + ".txt");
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
    QCOMPARE(Ausfuehren("unzip", {"-l", tmp.filePath("z64.zip")}, &ausgabe), 0);
    QVERIFY(ausgabe.contains("70000 files"));
}

// Random damage to every fixture: the reader must never read outside its
// buffers (ASan watches) and must be consistent about what it reported.
void TestArchivAuflisten::zufallsmutationen() {
    QRandomGenerator zufall(4711);
    const QStringList fixtures = QDir(Fixture(QString())).entryList({"*.zip"}, QDir::Files);
    QVERIFY(fixtures.size() > 10);
    for (const QString& f : fixtures) {
        const QByteArray original = Lesen(Fixture(f));
        for (int runde = 0; runde < 1500; ++runde) {
            QByteArray d = original;
            const int art = runde % 3;
            if (art == 0 || d.isEmpty()) {
                for (int k = 0; k < 1 + int(zufall.bounded(8)) && !d.isEmpty(); ++k)
                    d[qsizetype(zufall.bounded(quint32(d.size())))] = char(zufall.bounded(256));
            } else if (art == 1) {
                d.truncate(qsizetype(zufall.bounded(quint32(d.size()))));
            } else {
                // Damage the tail, where the end records and directory live.
                const qsizetype von = qMax<qsizetype>(0, d.size() - 120);
                for (int k = 0; k < 4; ++k)
                    d[von + qsizetype(zufall.bounded(quint32(d.size() - von)))] =
                        char(zufall.bounded(256));
            }
            const ArchivQuelle q = SpeicherQuelle(d);
            std::uint64_t gemeldet = 0;
            const auto e = ZentralverzeichnisLesen(q, [&](const ZentralEintrag& z) {
                ++gemeldet;
                QVERIFY(z.lokalerNamensLaenge == 0 || !z.name.isEmpty());
            });
            QCOMPARE(e.anzahl, gemeldet);
        }
    }
}

QTEST_GUILESS_MAIN(TestArchivAuflisten)
#include "test_auflisten.moc"
