// Compression methods and encryptions the peers write, extracted as 7-Zip
// extracts them, on one thread and on the workers.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks that ZipKomponente extracts entries of each compression method and encryption into the
// same files that 7zz produces. Each data row either names a stored fixture or, when the fixture
// is empty, gives the 7zz options used to build a password-protected archive of one large and one
// small file. Each row is extracted twice, with cpuusage 1 and then 2, and the password is
// answered through a queued script answer. 7zz then extracts the archive into its own folder, and
// all three trees must match. init clears the settings before every row, so settings from one row
// do not affect the next.
class TestArchivMethoden : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void methodenWie7zz_data();
    void methodenWie7zz();
};

// Entries of every method the peers write, plain and under both
// encryptions with every AES key length, come out as 7-Zip extracts them;
// large ones (made here) stream through decryption and decoder in many
// pieces.
void TestArchivMethoden::methodenWie7zz_data() {
    QTest::addColumn<QString>("fixture");       // empty: made by 7zz from `verfahren`
    QTest::addColumn<QStringList>("verfahren"); // 7zz options for the made archive
    QTest::addColumn<bool>("verschluesselt");
    for (const char* f :
         {"deflate64.zip", "methode_deflate.zip", "methode_deflate64.zip", "methode_bzip2.zip",
          "methode_python_bzip2.zip", "methode_lzma.zip", "methode_lzma_endmarke.zip",
          "methode_python_lzma.zip", "methode_7zz_xz.zip", "methode_zstd.zip", "ppmd.zip",
          "methode_ppmd.zip", "methode_ppmd_abschneiden.zip", "methode_ppmd_neustart.zip"})
        QTest::newRow(f) << QString::fromLatin1(f) << QStringList{} << false;
    for (const char* f :
         {"verschluesselt_aes.zip", "verschluesselt_zipcrypto.zip", "aes128.zip", "aes192.zip",
          "aes256.zip", "aes_ae1.zip", "zipcrypto.zip", "zipcrypto_infozip.zip"})
        QTest::newRow(f) << QString::fromLatin1(f) << QStringList{} << true;
    QTest::newRow("AES-256 Deflate, groß")
        << QString() << QStringList{"-mem=AES256", "-mm=Deflate"} << true;
    QTest::newRow("AES-128 gespeichert, groß")
        << QString() << QStringList{"-mem=AES128", "-mm=Copy"} << true;
    QTest::newRow("ZipCrypto BZip2, groß")
        << QString() << QStringList{"-mem=ZipCrypto", "-mm=BZip2"} << true;
    QTest::newRow("AES-256 LZMA, groß")
        << QString() << QStringList{"-mem=AES256", "-mm=LZMA"} << true;
    QTest::newRow("ZipCrypto PPMd, groß")
        << QString() << QStringList{"-mem=ZipCrypto", "-mm=PPMd"} << true;
    QTest::newRow("AES-192 Deflate64, groß")
        << QString() << QStringList{"-mem=AES192", "-mm=Deflate64"} << true;
}

void TestArchivMethoden::methodenWie7zz() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, verfahren);
    QFETCH(bool, verschluesselt);
    QTemporaryDir tmp;
    QString archiv = Fixture(fixture);
    if (fixture.isEmpty()) {
        // 3 << 20 is 3,145,728 bytes, enough for extraction to pass it through decryption and
        // decoder in many pieces; the small file gives the made archive a second entry.
        Schreiben(tmp.filePath("q/gross.bin"), Gemischt(3 << 20));
        Schreiben(tmp.filePath("q/klein.txt"), "klein\n");
        archiv = tmp.filePath("a.zip");
        // Running 7zz inside q stores the entries as gross.bin and klein.txt without the folder;
        // the password geheim is the one the script answers at extraction, and the row's options
        // follow the fixed ones.
        QCOMPARE(Ausfuehren("7zz",
                            QStringList{"a", "-bso0", "-tzip", "-pgeheim"} + verfahren +
                                QStringList{archiv, "gross.bin", "klein.txt"},
                            nullptr, tmp.filePath("q")),
                 0);
    }
    // Each pass writes to its own folder, ziel1 or ziel2, so both results can be compared with the
    // 7zz result below.
    for (int cpuusage : {1, 2}) {
        const QString ziel = tmp.filePath(QStringLiteral("ziel%1").arg(cpuusage));
        SkriptFragen fragen;
        fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
        ZipKomponente zip;
        zip.cpuusage = cpuusage;
        QVERIFY2(zip.ZipExtract(archiv, "*.*", ziel, ""), MeldungsTexte(fragen));
        // Exactly one password question per extraction, even for the two encrypted entries of a
        // made archive, and none for plain archives.
        QCOMPARE(fragen.gestellt.size(), verschluesselt ? 1 : 0);
    }
    QCOMPARE(Ausfuehren("7zz", {"x", "-bso0", "-pgeheim", "-o" + tmp.filePath("7zz"), archiv}), 0);
    const auto erwartet = Baum(tmp.filePath("7zz"));
    // Without this check, a row where 7zz and both extractions all yield nothing would pass.
    QVERIFY(!erwartet.isEmpty());
    QCOMPARE(Baum(tmp.filePath("ziel1")), erwartet);
    QCOMPARE(Baum(tmp.filePath("ziel2")), erwartet);
}

QTEST_GUILESS_MAIN(TestArchivMethoden)
#include "test_methoden.moc"
