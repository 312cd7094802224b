// Encrypted entries: the password question and its answers, the
// authentication code of AES entries, and damaged bytes in encrypted
// archives.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipkomponente.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class TestArchivKennwort : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void kennwort_data();
    void kennwort();
    void aesPruefcode_data();
    void aesPruefcode();
    void verschluesseltMutiert();
    void verschluesseltSchreiben_data();
    void verschluesseltSchreiben();
};

void TestArchivKennwort::kennwort_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("eingaben"); // "<abbruch>" cancels
    QTest::addColumn<bool>("entpackt");
    for (const char* f : {"aes256.zip", "zipcrypto.zip"}) {
        const QString n = QString::fromLatin1(f);
        QTest::newRow(qPrintable(n + " richtig")) << n << QStringList{"geheim"} << true;
        QTest::newRow(qPrintable(n + " falsch, richtig"))
            << n << QStringList{"falsch", "geheim"} << true;
        QTest::newRow(qPrintable(n + " abbrechen")) << n << QStringList{"<abbruch>"} << false;
        QTest::newRow(qPrintable(n + " falsch, abbrechen"))
            << n << QStringList{"Geheim", "<abbruch>"} << false;
        // An empty answer is a wrong password: asked again.
        QTest::newRow(qPrintable(n + " leer, richtig")) << n << QStringList{"", "geheim"} << true;
        QTest::newRow(qPrintable(n + " leer, abbrechen"))
            << n << QStringList{"", "<abbruch>"} << false;
    }
}

void TestArchivKennwort::kennwort() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, eingaben);
    QFETCH(bool, entpackt);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    for (const QString& e : eingaben)
        fragen.eingabeAntworten.enqueue(e == "<abbruch>" ? std::nullopt
                                                         : std::optional<QString>(e));
    ZipKomponente zip;
    QVERIFY2(zip.ZipExtract(Fixture(fixture), "*.*", tmp.path(), "") == entpackt,
             MeldungsTexte(fragen));
    QList<GestellteFrage> eingabeFragen;
    for (const auto& g : fragen.gestellt)
        if (g.art == GestellteFrage::Eingabe)
            eingabeFragen.append(g);
    // The password holds for the second entry: asked once per answer given.
    QCOMPARE(eingabeFragen.size(), eingaben.size());
    QVERIFY(eingabeFragen[0].verdeckt);
    QVERIFY(eingabeFragen[0].text.contains("eins.txt"));
    if (eingaben.size() > 1)
        QVERIFY(eingabeFragen[1].text.contains("falsch"));
    if (entpackt) {
        QCOMPARE(Lesen(tmp.filePath("eins.txt")), QByteArray("streng geheim\n").repeated(20));
        QCOMPARE(Lesen(tmp.filePath("zwei.txt")), QByteArray("auch geheim\n"));
        QVERIFY(Meldungen(fragen).isEmpty());
    } else {
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
        const auto m = Meldungen(fragen);
        QCOMPARE(m.size(), 1);
        QVERIFY(m[0].text.contains("eins.txt") && m[0].text.contains("zwei.txt"));
    }
}

// AES entries are checked by their authentication code after the data:
// one flipped byte of the encrypted data or of the code is that entry's
// error, and nothing of it stays. AE-2 entries (7-Zip's, CRC 0) have only
// the code; AE-1 entries have the CRC too. Each archive holds a stored and
// a deflated entry; on one thread and on the workers.
void TestArchivKennwort::aesPruefcode_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("heil");
    for (const char* version : {"ae2", "ae1"}) {
        const QString v = QString::fromLatin1(version);
        QTest::newRow(qPrintable(v + " heil")) << "aes_" + v + ".zip" << true;
        QTest::newRow(qPrintable(v + " Datenbyte gekippt")) << "aes_" + v + "_daten.zip" << false;
        QTest::newRow(qPrintable(v + " Code gekippt")) << "aes_" + v + "_code.zip" << false;
    }
}

void TestArchivKennwort::aesPruefcode() {
    QFETCH(QString, fixture);
    QFETCH(bool, heil);
    const QByteArray zeile("Kontonummer: 1234567890\n");
    for (int cpuusage : {1, 2}) {
        QTemporaryDir tmp;
        SkriptFragen fragen;
        fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
        ZipKomponente zip;
        zip.cpuusage = cpuusage;
        QCOMPARE(zip.ZipExtract(Fixture(fixture), "*.*", tmp.path(), ""), heil);
        QCOMPARE(TempReste(tmp.path()), QStringList{});
        if (heil) {
            QVERIFY(Meldungen(fragen).isEmpty());
            QCOMPARE(Lesen(tmp.filePath("gespeichert.txt")), zeile);
            QCOMPARE(Lesen(tmp.filePath("gepackt.txt")), zeile.repeated(40));
            continue;
        }
        // The password fits the verifier in front: asked once, not again.
        QCOMPARE(fragen.gestellt.size(), 2);
        const auto m = Meldungen(fragen);
        QCOMPARE(m.size(), 1);
        for (const char* name : {"gespeichert.txt", "gepackt.txt"}) {
            QVERIFY2(m[0].text.contains(QStringLiteral("%1: Die Daten sind beschädigt oder das "
                                                       "Kennwort ist falsch")
                                            .arg(QLatin1String(name))),
                     qPrintable(m[0].text));
            QVERIFY(!QFileInfo::exists(tmp.filePath(QLatin1String(name))));
        }
    }
}

// Encrypted archives with random bytes changed in front of their
// directory (local headers, encryption headers, data, authentication
// codes): whatever is written equals the entry as it was, nothing else of
// a damaged entry stays. With random bytes changed anywhere, extraction
// still ends cleanly (under the sanitizers: without a fault).
void TestArchivKennwort::verschluesseltMutiert() {
    QRandomGenerator zufall(815);
    QTemporaryDir tmp;
    for (const char* f : {"aes_ae2.zip", "aes_ae1.zip", "verschluesselt_aes.zip",
                          "verschluesselt_zipcrypto.zip", "zipcrypto_infozip.zip"}) {
        const QString fixture = Fixture(QString::fromLatin1(f));
        const QString ursprung = tmp.filePath(QStringLiteral("ursprung_%1").arg(f));
        {
            SkriptFragen fragen;
            fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
            ZipKomponente zip;
            QVERIFY(zip.ZipExtract(fixture, "*.*", ursprung, ""));
        }
        const auto original = Baum(ursprung);
        const QByteArray roh = Lesen(fixture);
        const VerzeichnisErgebnis verzeichnis =
            ZentralverzeichnisLesen(fixture, [](const ZentralEintrag&) {});
        QVERIFY(verzeichnis.ok() && verzeichnis.verzeichnisAnfang > 0);
        for (int runde = 0; runde < 100; ++runde) {
            QByteArray d = roh;
            const bool vorDemVerzeichnis = runde % 3 != 0;
            const quint32 bereich =
                quint32(vorDemVerzeichnis ? qsizetype(verzeichnis.verzeichnisAnfang) : d.size());
            for (int k = 0; k < 1 + int(zufall.bounded(4)); ++k)
                d[qsizetype(zufall.bounded(bereich))] ^= char(1 + zufall.bounded(255));
            Schreiben(tmp.filePath("m.zip"), d);
            const QString ziel = tmp.filePath("ziel");
            SkriptFragen fragen;
            fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
            ZipKomponente zip;
            zip.cpuusage = 1 + runde % 2;
            zip.ZipExtract(tmp.filePath("m.zip"), "*.*", ziel, "");
            QCOMPARE(TempReste(ziel), QStringList{});
            if (vorDemVerzeichnis) {
                const auto geschrieben = Baum(ziel);
                for (auto it = geschrieben.cbegin(); it != geschrieben.cend(); ++it)
                    QVERIFY2(
                        original.contains(it.key()) && original.value(it.key()) == it.value(),
                        qPrintable(
                            QStringLiteral("%1, Runde %2: %3").arg(f).arg(runde).arg(it.key())));
            }
            QVERIFY(QDir(ziel).removeRecursively());
        }
    }
}

void TestArchivKennwort::verschluesseltSchreiben_data() {
    QTest::addColumn<QString>("kennwort");
    QTest::newRow("ASCII") << "KENNWORT";
    QTest::newRow("Umlaute und Blanks") << "Grüße an das Finanzamt 2026";
}

void TestArchivKennwort::verschluesseltSchreiben() {
    // Adding with a password: every file with data is encrypted with
    // AES-256 (AE-2) as 7-Zip reads it; the entries that were in the
    // archive before stay as they were; the password appears in no file.
    QFETCH(QString, kennwort);
    QTemporaryDir tmp;
    const QString q = tmp.filePath("q");
    Schreiben(q + "/brief.txt", QByteArray("Sehr geehrte Damen und Herren,\n").repeated(300));
    Schreiben(q + "/zufall.bin", Zufallsdaten(200'000)); // stored, not deflated
    Schreiben(q + "/gross.txt", Gemischt(9 << 20));      // several pieces for the workers
    Schreiben(q + "/leer.txt", QByteArray());
    Schreiben(q + "/unter/klein.txt", "klein");
    Schreiben(tmp.filePath("alt/vorher.txt"), "schon da, unverschlüsselt");
    const QString archiv = tmp.filePath("Steuer.zip");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("alt"), "vorher.txt", tmp.path(), "Steuer.zip", ""));
    zip.KennwortSetzen(kennwort);
    QVERIFY(zip.KennwortGesetzt());
    QVERIFY2(zip.ZipCompress(q, "*.*", tmp.path(), "Steuer.zip", "-r"),
             MeldungsTexte(fragen).constData());
    QVERIFY2(fragen.gestellt.isEmpty(), MeldungsTexte(fragen).constData());

    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", "-p" + kennwort, archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY(Ausfuehren("7zz", {"x", "-p" + kennwort, "-o" + tmp.filePath("aus"), archiv},
                       &ausgabe) == 0);
    QMap<QString, QByteArray> erwartet = Baum(q);
    erwartet.insert("vorher.txt", "schon da, unverschlüsselt");
    QCOMPARE(Baum(tmp.filePath("aus")), erwartet);
    // A wrong password opens nothing that was encrypted.
    QVERIFY(Ausfuehren("7zz", {"t", "-pfalsch", archiv}, &ausgabe) != 0);
    QVERIFY2(ausgabe.contains("brief.txt") && ausgabe.contains("gross.txt"), ausgabe.constData());
    // 7-Zip's technical listing names the method of each entry.
    QVERIFY(Ausfuehren("7zz", {"l", "-slt", "-p" + kennwort, archiv}, &ausgabe) == 0);
    QVERIFY2(ausgabe.count("AES-256") == 4, ausgabe.constData());
    // Our own extraction asks once and writes the same tree.
    fragen.eingabeAntworten.enqueue(kennwort);
    ZipKomponente leser;
    QVERIFY2(leser.ZipExtract(archiv, "*.*", tmp.filePath("aus2"), ""),
             MeldungsTexte(fragen).constData());
    QCOMPARE(Baum(tmp.filePath("aus2")), erwartet);
    // The password is nowhere in what was written: neither in plain
    // bytes nor as UTF-16.
    for (const QString& datei : {archiv}) {
        const QByteArray inhalt = Lesen(datei);
        QVERIFY(!inhalt.contains(kennwort.toUtf8()));
        QVERIFY(!inhalt.contains(
            QByteArray(reinterpret_cast<const char*>(kennwort.utf16()), kennwort.size() * 2)));
    }
    // Without a password the next add writes plain entries again.
    zip.KennwortSetzen(QString());
    Schreiben(q + "/spaeter.txt", "später");
    QVERIFY(zip.ZipCompress(q, "spaeter.txt", tmp.path(), "Steuer.zip", ""));
    QVERIFY(Ausfuehren("unzip", {"-p", archiv, "spaeter.txt"}, &ausgabe) == 0);
    QCOMPARE(ausgabe, QByteArray("später"));
}

QTEST_GUILESS_MAIN(TestArchivKennwort)
#include "test_kennwort.moc"
