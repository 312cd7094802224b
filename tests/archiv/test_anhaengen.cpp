// New names appended to an existing archive without rewriting it: the old
// bytes stay, the new records equal those of a fresh archive; the cases
// left to the rewrite, and names stored in a code page.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The files an existing archive gets added: text, an empty file, bytes that
// do not compress, a folder and a file with names beyond ASCII, a link, and
// a file large enough to be deflated in several pieces (its header gets its
// CRC and sizes once they are written).
void NeueDateien(const QString& q) {
    Schreiben(q + "/neu.txt", QByteArray("neue Zeile\n").repeated(500));
    Schreiben(q + "/gross.bin", Gemischt(9 << 20));
    Schreiben(q + "/leer.txt", QByteArray());
    Schreiben(q + "/zufall.bin", Zufallsdaten(200'000));
    Schreiben(q + "/Grüße/straße.txt", "Grüße aus der Straße\n");
    QVERIFY(QFile::link("neu.txt", q + "/verweis"));
}

void AlteDateien(const QString& q) {
    for (int i = 0; i < 12; ++i)
        Schreiben(q + QStringLiteral("/alt/d%1.txt").arg(i),
                  QByteArray("alt ").repeated(100 + i * 50));
    Schreiben(q + "/alt/roh.bin", Zufallsdaten(30'000));
    Schreiben(q + "/alt/leer", QByteArray());
}

} // namespace

class TestArchivAnhaengen : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void anhaengen_data();
    void anhaengen();
    void anhaengenNichtMoeglich_data();
    void anhaengenNichtMoeglich();
    void anhaengenGleicherNameKodiert_data();
    void anhaengenGleicherNameKodiert();
};

// New names added to archives made by Info-ZIP zip (also streamed, with data
// descriptors), Python's zipfile and this component: the old bytes up to the
// directory and the old records stay as they were, the new records are those
// a fresh archive of the same files gets, and the peers test the result.
void TestArchivAnhaengen::anhaengen_data() {
    QTest::addColumn<QString>("macher");
    QTest::newRow("Info-ZIP") << "zip";
    QTest::newRow("Info-ZIP gestreamt") << "zip-";
    QTest::newRow("Python zipfile") << "python";
    QTest::newRow("eigenes") << "quarnel";
    QTest::newRow("leeres eigenes") << "leer";
}

void TestArchivAnhaengen::anhaengen() {
    QFETCH(QString, macher);
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("a.zip");
    AlteDateien(tmp.filePath("vorher"));
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = 2;
    if (macher == "zip") {
        QCOMPARE(
            Ausfuehren("zip", {"-r", "-q", "-y", archiv, "alt"}, nullptr, tmp.filePath("vorher")),
            0);
    } else if (macher == "zip-") {
        QCOMPARE(
            Ausfuehren("sh", {"-c", "zip -r -q - alt > ../a.zip"}, nullptr, tmp.filePath("vorher")),
            0);
    } else if (macher == "python") {
        const QString skript =
            QStringLiteral("import zipfile,os\n"
                           "with zipfile.ZipFile('../a.zip','w') as z:\n"
                           "  z.comment = b'ein Kommentar'\n"
                           "  for i,n in enumerate(sorted(os.listdir('alt'))):\n"
                           "    z.write('alt/'+n, compress_type=zipfile.ZIP_DEFLATED if i%2 else "
                           "zipfile.ZIP_STORED)\n");
        QCOMPARE(Ausfuehren("python3", {"-c", skript}, nullptr, tmp.filePath("vorher")), 0);
    } else if (macher == "quarnel") {
        QVERIFY(zip.ZipCompress(tmp.filePath("vorher"), "*.*", tmp.path(), "a.zip", "-r"));
    } else {
        // An archive of no entries: the end record alone.
        Schreiben(archiv, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    }
    QFile::setPermissions(archiv, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup);
    const QByteArray vorher = Lesen(archiv);
    const rohzip::Zerlegt alt = rohzip::Zerlegen(vorher);
    QCOMPARE(qsizetype(alt.reihenfolge.size()), Namen(Auflisten(archiv)).size());

    const QString q = tmp.filePath("q");
    NeueDateien(q);
    QVERIFY(zip.ZipCompress(q, "*.*", tmp.path(), "a.zip", "-r"));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QVERIFY(zip.ZipCompress(q, "*.*", tmp.path(), "frisch.zip", "-r"));
    const QByteArray nachher = Lesen(archiv);
    const rohzip::Zerlegt neu = rohzip::Zerlegen(nachher);
    const rohzip::Zerlegt frisch = rohzip::Zerlegen(Lesen(tmp.filePath("frisch.zip")));

    // Old bytes and records unchanged, in their order, comment kept.
    QVERIFY(nachher.startsWith(vorher.left(alt.verzeichnisAnfang)));
    QCOMPARE(neu.reihenfolge.mid(0, alt.reihenfolge.size()), alt.reihenfolge);
    for (const QByteArray& name : alt.reihenfolge) {
        QCOMPARE(neu.zentral.value(name), alt.zentral.value(name));
        QCOMPARE(neu.lokal.value(name), alt.lokal.value(name));
    }
    QCOMPARE(neu.kommentar, alt.kommentar);
    QCOMPARE(QFileInfo(archiv).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadUser |
                                                  QFileDevice::WriteUser);
    // New entries exactly as the libzip path writes them into a fresh archive
    // (apart from where they lie).
    QCOMPARE(neu.reihenfolge.mid(alt.reihenfolge.size()), frisch.reihenfolge);
    for (const QByteArray& name : frisch.reihenfolge) {
        QByteArray a = neu.zentral.value(name), b = frisch.zentral.value(name);
        QVERIFY(a.size() >= 46 && b.size() >= 46);
        a.replace(42, 4, "OFFS");
        b.replace(42, 4, "OFFS");
        QCOMPARE(a.toHex(' '), b.toHex(' '));
        QCOMPARE(neu.lokal.value(name).toHex(' ').left(200),
                 frisch.lokal.value(name).toHex(' ').left(200));
        QCOMPARE(neu.lokal.value(name), frisch.lokal.value(name));
    }
    QCOMPARE(TempReste(tmp.path()), QStringList{});

    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("unzip", {"-tq", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(Ausfuehren("7zz", {"t", archiv}, &ausgabe) == 0, ausgabe.constData());
    QCOMPARE(Ausfuehren("unzip", {"-qq", archiv, "-d", tmp.filePath("aus")}), 0);
    const auto quelle = Baum(q);
    const auto aus = Baum(tmp.filePath("aus"));
    for (auto it = quelle.begin(); it != quelle.end(); ++it)
        QCOMPARE(aus.value(it.key()), it.value());
    QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("aus2"), ""));
    QCOMPARE(Baum(tmp.filePath("aus2")), Baum(tmp.filePath("aus")));
}

// Cases left to the libzip rewrite: a name already there is replaced; an
// archive with bytes in front (which libzip does not open) stays as it is
// and the user is told so.
void TestArchivAnhaengen::anhaengenNichtMoeglich_data() {
    QTest::addColumn<QByteArray>("davor");
    QTest::addColumn<QByteArray>("dahinter");
    QTest::addColumn<bool>("gleicherName");
    QTest::addColumn<bool>("geaendert");
    const QByteArray skript("#!/bin/sh\nexit 0\n");
    QTest::newRow("Name vorhanden") << QByteArray() << QByteArray() << true << true;
    QTest::newRow("Name vorhanden, Bytes davor") << skript << QByteArray() << true << false;
    QTest::newRow("Bytes davor") << skript << QByteArray() << false << false;
    QTest::newRow("Bytes dahinter") << QByteArray() << QByteArray("Rest\n") << false << true;
}

void TestArchivAnhaengen::anhaengenNichtMoeglich() {
    QFETCH(QByteArray, davor);
    QFETCH(QByteArray, dahinter);
    QFETCH(bool, gleicherName);
    QFETCH(bool, geaendert);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    Schreiben(tmp.filePath("alt/a.txt"), "erste Fassung");
    Schreiben(tmp.filePath("alt/b.txt"), "bleibt");
    QVERIFY(zip.ZipCompress(tmp.filePath("alt"), "*.*", tmp.path(), "a.zip", ""));
    Schreiben(tmp.filePath("a.zip"), davor + Lesen(tmp.filePath("a.zip")) + dahinter);
    const QByteArray vorher = Lesen(tmp.filePath("a.zip"));
    Schreiben(tmp.filePath("q/a.txt"), "zweite Fassung");
    Schreiben(tmp.filePath("q/c.txt"), "neu");
    QCOMPARE(
        zip.ZipCompress(tmp.filePath("q"), gleicherName ? "*.*" : "c.txt", tmp.path(), "a.zip", ""),
        geaendert);
    QCOMPARE(TempReste(tmp.path()), QStringList{});
    QCOMPARE(QDir(tmp.path()).entryList({"a.zip*"}, QDir::Files | QDir::Hidden),
             QStringList{"a.zip"});
    if (!geaendert) {
        QCOMPARE(Lesen(tmp.filePath("a.zip")), vorher);
        QCOMPARE(Meldungen(fragen).size(), 1);
        QVERIFY(Meldungen(fragen)[0].text.contains("nicht verändert"));
        return;
    }
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QStringList namen = Namen(Auflisten(tmp.filePath("a.zip")));
    namen.sort();
    QCOMPARE(namen, QStringList({"a.txt", "b.txt", "c.txt"}));
    QVERIFY(zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("aus"), ""));
    QCOMPARE(Lesen(tmp.filePath("aus/a.txt")),
             gleicherName ? QByteArray("zweite Fassung") : QByteArray("erste Fassung"));
    QCOMPARE(Lesen(tmp.filePath("aus/b.txt")), QByteArray("bleibt"));
    QCOMPARE(Lesen(tmp.filePath("aus/c.txt")), QByteArray("neu"));
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", tmp.filePath("a.zip")}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(Ausfuehren("unzip", {"-tq", tmp.filePath("a.zip")}, &ausgabe) == 0,
             ausgabe.constData());
}

// A name stored in CP437 without the UTF-8 flag is the same name as its
// Unicode spelling: the entry is replaced, not added a second time.
void TestArchivAnhaengen::anhaengenGleicherNameKodiert_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("anzahl");
    QTest::newRow("vorhanden in CP437") << "cp437.zip" << QStringLiteral("Ärger.txt") << 2;
    QTest::newRow("neu") << "cp437.zip" << QStringLiteral("Ärger2.txt") << 3;
    // libzip reads these names as code page 437; the listing's name is meant.
    QTest::newRow("vorhanden in Shift-JIS")
        << "codeseite_cp932.zip" << QStringLiteral("報告書.xls") << 4;
    QTest::newRow("vorhanden in 866")
        << "codeseite_cp866.zip" << QStringLiteral("Фотографии.txt") << 4;
}

void TestArchivAnhaengen::anhaengenGleicherNameKodiert() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(int, anzahl);
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(Fixture(fixture), tmp.filePath("a.zip")));
    QFile::setPermissions(tmp.filePath("a.zip"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Schreiben(tmp.filePath("q/" + name), "ersetzt");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), name, tmp.path(), "a.zip", ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    const QStringList namen = Namen(Auflisten(tmp.filePath("a.zip")));
    QCOMPARE(namen.size(), anzahl);
    QCOMPARE(namen.count(name), 1);
    QVERIFY(zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("aus"), ""));
    QCOMPARE(Lesen(tmp.filePath("aus/" + name)), QByteArray("ersetzt"));
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", tmp.filePath("a.zip")}, &ausgabe) == 0, ausgabe.constData());
}

QTEST_GUILESS_MAIN(TestArchivAnhaengen)
#include "test_anhaengen.moc"
