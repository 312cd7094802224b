// A disk that fills while adding, extracting or appending (a file size
// limit in a child process), and extraction that does not fit the free
// space of the target's file system.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/system/platzpruefen.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestArchivVollerDatentraeger : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void packenBeiVollemDatentraeger();
    void entpackenBeiVollemDatentraeger();
    void anhaengenBeiVollemDatentraeger_data();
    void anhaengenBeiVollemDatentraeger();
    void platzReichtNicht_data();
    void platzReichtNicht();
    void bytezahl_data();
    void bytezahl();
};

// A write that fails for want of space (file size limit in a child process)
// leaves the old archive unchanged, removes the temporary file, says so.
void TestArchivVollerDatentraeger::packenBeiVollemDatentraeger() {
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(Fixture("python_gemischt.zip"), tmp.filePath("a.zip")));
    QFile::setPermissions(tmp.filePath("a.zip"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray vorher = Lesen(tmp.filePath("a.zip"));
    Schreiben(tmp.filePath("q/gross.bin"), Zufallsdaten(1 << 20));
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren(
                 Helfer(),
                 {"packen", tmp.filePath("q"), "gross.bin", tmp.path(), "a.zip", "fsize", "200000"},
                 &ausgabe),
             1);
    QVERIFY2(ausgabe.contains("MELDUNG") && ausgabe.contains("nicht verändert"),
             ausgabe.constData());
    QCOMPARE(Lesen(tmp.filePath("a.zip")), vorher);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.zip"});
}

void TestArchivVollerDatentraeger::entpackenBeiVollemDatentraeger() {
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("q/gross.bin"), Zufallsdaten(1 << 20));
    Schreiben(tmp.filePath("q/klein.txt"), "klein");
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("q"), "*.*", tmp.path(), "a.zip", ""));
    }
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren(Helfer(),
                        {"entpacken", tmp.filePath("a.zip"), "*.*", tmp.filePath("aus"), "fsize",
                         "300000"},
                        &ausgabe),
             1);
    QVERIFY2(ausgabe.contains("MELDUNG") && ausgabe.contains("gross.bin"), ausgabe.constData());
    QCOMPARE(
        QDir(tmp.filePath("aus")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"klein.txt"});
}

// A write that fails at any stage of appending (file size limit in a child
// process) leaves the old archive as it was and no temporary file.
void TestArchivVollerDatentraeger::anhaengenBeiVollemDatentraeger_data() {
    QTest::addColumn<QString>("stelle");
    for (const char* stelle :
         {"alte Daten", "neue Daten", "altes Verzeichnis", "neues Verzeichnis", "Endsatz"})
        QTest::newRow(stelle) << QString::fromLatin1(stelle);
}

void TestArchivVollerDatentraeger::anhaengenBeiVollemDatentraeger() {
    QFETCH(QString, stelle);
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("alt/alt.bin"), Zufallsdaten(600'000));
    Schreiben(tmp.filePath("alt/alt.txt"), QByteArray("alt\n").repeated(1000));
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("alt"), "*.*", tmp.path(), "a.zip", ""));
    }
    const QByteArray vorher = Lesen(tmp.filePath("a.zip"));
    Schreiben(tmp.filePath("q/neu.bin"), Zufallsdaten(400'000));
    // Where each part lies, from an append that succeeds.
    QVERIFY(QFile::copy(tmp.filePath("a.zip"), tmp.filePath("probe/a.zip")) ||
            (QDir().mkpath(tmp.filePath("probe")) &&
             QFile::copy(tmp.filePath("a.zip"), tmp.filePath("probe/a.zip"))));
    QCOMPARE(Ausfuehren(Helfer(),
                        {"packen", tmp.filePath("q"), "neu.bin", tmp.filePath("probe"), "a.zip"}),
             0);
    const QByteArray probe = Lesen(tmp.filePath("probe/a.zip"));
    const rohzip::Zerlegt alt = rohzip::Zerlegen(vorher), neu = rohzip::Zerlegen(probe);
    QCOMPARE(neu.reihenfolge.size(), alt.reihenfolge.size() + 1);
    const qint64 neuerKopf = alt.verzeichnisAnfang;
    const qint64 altesVerzeichnis = neu.verzeichnisAnfang;
    const qint64 neuesVerzeichnis = altesVerzeichnis + (vorher.size() - 22 - alt.verzeichnisAnfang);
    const QMap<QString, qint64> grenzen{{"alte Daten", neuerKopf / 2},
                                        {"neue Daten", neuerKopf + 200'000},
                                        {"altes Verzeichnis", altesVerzeichnis + 10},
                                        {"neues Verzeichnis", neuesVerzeichnis + 10},
                                        {"Endsatz", probe.size() - 5}};
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren(Helfer(),
                        {"packen", tmp.filePath("q"), "neu.bin", tmp.path(), "a.zip", "fsize",
                         QString::number(grenzen.value(stelle))},
                        &ausgabe),
             1);
    QVERIFY2(ausgabe.contains("MELDUNG") && ausgabe.contains("nicht verändert"),
             ausgabe.constData());
    QCOMPARE(Lesen(tmp.filePath("a.zip")), vorher);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.zip"});
}

// Before anything is written, the declared total of what will be extracted
// is compared with the free space of the target's file system (a tmpfs of
// 1 MiB): too much, and nothing is written, the message gives both figures;
// what fits is extracted. Entries whose declared size the data cannot give
// are not counted (they are refused anyway).
void TestArchivVollerDatentraeger::platzReichtNicht_data() {
    QTest::addColumn<qsizetype>("groesse");
    QTest::addColumn<bool>("passt");
    QTest::newRow("2 MiB in 1 MiB") << qsizetype(2 << 20) << false;
    QTest::newRow("600 KiB in 1 MiB") << qsizetype(600 << 10) << true;
}

void TestArchivVollerDatentraeger::platzReichtNicht() {
    QFETCH(qsizetype, groesse);
    QFETCH(bool, passt);
    if (::geteuid() != 0)
        QSKIP("Ein kleines tmpfs einzuhängen braucht root.");
    QTemporaryDir tmp;
    const QString klein = tmp.filePath("klein");
    QVERIFY(QDir().mkpath(klein));
    if (Ausfuehren("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", klein}) != 0)
        QSKIP("tmpfs lässt sich hier nicht einhängen (kein Recht dazu im Container).");
    struct Aushaengen {
        QString ort;
        ~Aushaengen() { Ausfuehren("umount", {ort}); }
    } aushaengen{klein};
    Schreiben(tmp.filePath("q/nullen.bin"), QByteArray(groesse, '\0'));
    Schreiben(tmp.filePath("q/klein.txt"), "klein");
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("q"), "*.*", tmp.path(), "a.zip", ""));
    }
    QVERIFY(QFileInfo(tmp.filePath("a.zip")).size() < 64 << 10);
    SkriptFragen fragen;
    ZipKomponente zip;
    QCOMPARE(zip.ZipExtract(tmp.filePath("a.zip"), "*.*", klein + "/ziel", ""), passt);
    const auto meldungen = Meldungen(fragen);
    if (passt) {
        QVERIFY(meldungen.isEmpty());
        QCOMPARE(QFileInfo(klein + "/ziel/nullen.bin").size(), qint64(groesse));
        return;
    }
    QCOMPARE(meldungen.size(), 1);
    const QString& text = meldungen[0].text;
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    QVERIFY2(text.contains("nicht genug Platz") && text.contains("2,0 MiB") &&
                 text.contains(deutsch.toString(qint64(groesse + 5)) + " Bytes") &&
                 text.contains("1.048.576 Bytes") && text.contains("nichts entpackt"),
             qPrintable(text));
    QVERIFY(!QFileInfo::exists(klein + "/ziel"));
}

// Sizes in the space message: the byte count alone below one KiB, with the
// form German takes for one; above, the IEC figure and the exact count.
void TestArchivVollerDatentraeger::bytezahl_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("keins") << quint64(0) << "0 Bytes";
    QTest::newRow("eins") << quint64(1) << "1 Byte";
    QTest::newRow("zwei") << quint64(2) << "2 Bytes";
    QTest::newRow("knapp ein KiB") << quint64(1023) << "1023 Bytes";
    QTest::newRow("anderthalb KiB") << quint64(1536) << "1,5 KiB (1.536 Bytes)";
}

void TestArchivVollerDatentraeger::bytezahl() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(Bytezahl(bytes), text);
}

QTEST_GUILESS_MAIN(TestArchivVollerDatentraeger)
#include "test_vollerdatentraeger.moc"
