// Extraction: the result compared with unzip, questions about existing
// files, single entries, worker threads, a stop request, permissions under
// the file mode mask, empty and split archives, file system errors and
// deeply nested folders.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// An archive made by Python's zipfile with these entries (name, content) in
// this order, names kept as given.
QString PythonArchiv(const QString& pfad, const QList<QPair<QString, QByteArray>>& eintraege) {
    QStringList argumente{
        QStringLiteral("-c"),
        QStringLiteral("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "a = sys.argv[2:]\n"
                       "for i in range(0, len(a), 2):\n"
                       "    z.writestr(zipfile.ZipInfo(a[i]), bytes.fromhex(a[i + 1]))\n"
                       "z.close()\n"),
        pfad};
    for (const auto& [name, inhalt] : eintraege)
        argumente << name << QString::fromLatin1(inhalt.toHex());
    return Ausfuehren(QStringLiteral("python3"), argumente) == 0 ? pfad : QString();
}

// A ZIP archive of empty stored entries with these names.
QString Namensarchiv(const QTemporaryDir& tmp, const QList<QByteArray>& namen) {
    const QString pfad = tmp.filePath("namen.zip");
    return rohzip::Schreiben(pfad, namen, false) ? pfad : QString();
}

} // namespace

class TestArchivEntpacken : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void entpackenWieUnzip_data();
    void entpackenWieUnzip();
    void ueberschreiben_data();
    void ueberschreiben();
    void duplikate_data();
    void duplikate();
    void einzelnerEintrag();
    void auswahlInEinemLauf_data();
    void auswahlInEinemLauf();
    void auswahlKennwortEinmal_data();
    void auswahlKennwortEinmal();
    void parallelWieQuelle_data();
    void parallelWieQuelle();
    void entpackenAbbruchOhneReste_data();
    void entpackenAbbruchOhneReste();
    void rechteMitUmaske_data();
    void rechteMitUmaske();
    void vorhandeneOrdnerBleiben_data();
    void vorhandeneOrdnerBleiben();
    void dateisystemFehler_data();
    void dateisystemFehler();
    void leerOderGeteilt_data();
    void leerOderGeteilt();
    void tausendOrdnerTief();
};

void TestArchivEntpacken::entpackenWieUnzip_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("unzipErgebnis"); // 1: unzip warns and extracts all the same
    // bsdtar_punkt.zip starts with an entry "./", the target folder itself.
    for (const char* f : {"infozip_utf8.zip", "gestreamt.zip", "links.zip", "python_gemischt.zip",
                          "bsdtar_punkt.zip"})
        QTest::newRow(f) << QString::fromLatin1(f) << 0;
    // A self-extractor's stub in front, offsets not adjusted: unzip warns
    // about the extra bytes, the listing already shifts the offsets.
    QTest::newRow("vorspann.zip") << "vorspann.zip" << 1;
}

void TestArchivEntpacken::entpackenWieUnzip() {
    QFETCH(QString, fixture);
    QFETCH(int, unzipErgebnis);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    const QString ziel = tmp.filePath("neu/tief"); // made on the way
    QVERIFY2(zip.ZipExtract(Fixture(fixture), "*.*", ziel + "/", ""), MeldungsTexte(fragen));
    QVERIFY(Meldungen(fragen).isEmpty());
    QCOMPARE(Ausfuehren("unzip", {"-qq", Fixture(fixture), "-d", tmp.filePath("unzip")}),
             unzipErgebnis);
    QVERIFY(!Baum(tmp.filePath("unzip")).isEmpty());
    QCOMPARE(Baum(ziel), Baum(tmp.filePath("unzip")));
    // Permissions and times as unzip restores them (never setuid).
    QDirIterator it(ziel, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(ziel).relativeFilePath(p);
        struct stat a, b;
        QCOMPARE(::lstat(QFile::encodeName(p).constData(), &a), 0);
        QCOMPARE(::lstat(QFile::encodeName(tmp.filePath("unzip/" + rel)).constData(), &b), 0);
        QCOMPARE(a.st_mode & 07777, b.st_mode & 07777);
        QVERIFY(!(a.st_mode & (S_ISUID | S_ISGID | S_ISVTX)));
        if (!S_ISLNK(a.st_mode))
            QCOMPARE(a.st_mtime, b.st_mtime);
    }
}

void TestArchivEntpacken::ueberschreiben_data() {
    QTest::addColumn<QList<int>>("antworten");
    QTest::addColumn<int>("fragen");
    QTest::addColumn<QList<bool>>(
        "ersetzt"); // Übersicht.txt, ordner/grüße.txt, ordner/unter/leer.txt
    QTest::newRow("ersetzen, behalten, ersetzen")
        << QList<int>{0, 1, 0} << 3 << QList<bool>{true, false, true};
    QTest::newRow("alle ersetzen") << QList<int>{2} << 1 << QList<bool>{true, true, true};
    QTest::newRow("behalten, dann alle ersetzen")
        << QList<int>{1, 2} << 2 << QList<bool>{false, true, true};
    QTest::newRow("alle behalten") << QList<int>{3} << 1 << QList<bool>{false, false, false};
    QTest::newRow("ersetzen, dann alle behalten")
        << QList<int>{0, 3} << 2 << QList<bool>{true, false, false};
}

void TestArchivEntpacken::ueberschreiben() {
    QFETCH(QList<int>, antworten);
    QFETCH(int, fragen);
    QFETCH(QList<bool>, ersetzt);
    QTemporaryDir tmp;
    const QString ziel = tmp.path();
    const QStringList dateien{"Übersicht.txt", "ordner/grüße.txt", "ordner/unter/leer.txt"};
    for (const QString& d : dateien)
        Schreiben(ziel + "/" + d, "alt");
    SkriptFragen skript;
    for (int a : antworten)
        skript.knopfAntworten.enqueue(a);
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture("infozip_utf8.zip"), "*.*", ziel, ""));
    QCOMPARE(skript.gestellt.size(), fragen);
    const GestellteFrage& erste = skript.gestellt.first();
    QVERIFY(erste.text.contains("Übersicht.txt"));
    QCOMPARE(erste.titel, QStringLiteral("Quarnel 4.0"));
    QCOMPARE(erste.symbol, MeldungsSymbol::Frage);
    QCOMPARE(erste.knoepfe,
             (QStringList{"&Ersetzen", "&Behalten", "&Alle ersetzen", "A&lle behalten"}));
    for (int i = 0; i < dateien.size(); ++i)
        QCOMPARE(Lesen(ziel + "/" + dateien[i]) == "alt", !ersetzt[i]);
    QCOMPARE(TempReste(ziel), QStringList{});
}

// A name that occurs twice is written in directory order: the later entry
// meets the earlier one's file and is asked about.
void TestArchivEntpacken::duplikate_data() {
    QTest::addColumn<int>("antwort");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::newRow("ersetzen") << 0 << QByteArray("zweite Fassung\n");
    QTest::newRow("behalten") << 1 << QByteArray("erste Fassung\n");
}

void TestArchivEntpacken::duplikate() {
    QFETCH(int, antwort);
    QFETCH(QByteArray, inhalt);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    fragen.knopfAntworten.enqueue(antwort);
    ZipKomponente zip;
    zip.cpuusage = 2;
    QVERIFY(zip.ZipExtract(Fixture("duplikate.zip"), "*.*", tmp.path(), ""));
    QCOMPARE(fragen.gestellt.size(), 1);
    QVERIFY(fragen.gestellt[0].text.contains("doppelt.txt"));
    QCOMPARE(Lesen(tmp.filePath("doppelt.txt")), inhalt);
    QCOMPARE(TempReste(tmp.path()), QStringList{});
}

void TestArchivEntpacken::einzelnerEintrag() {
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture("cp437.zip"), "Über/Öl.txt", tmp.path(), ""));
    QCOMPARE(Baum(tmp.path()).keys(), (QStringList{"Über", "Über/Öl.txt"}));
    // "*" is no pattern here: only "*.*" means every entry.
    QVERIFY(!zip.ZipExtract(Fixture("cp437.zip"), "*.txt", tmp.filePath("zwei"), ""));
    QCOMPARE(Meldungen(fragen).size(), 1);
}

// The selected entries in one run: each name an entry's name ("*.*" too),
// the entries in the order of the list, so that of two entries with one
// target the later in the list is written last; one question about existing
// files serves the run once "Alle ersetzen" is chosen; a name no entry has
// is named in the one closing message and the rest is written.
void TestArchivEntpacken::auswahlInEinemLauf_data() {
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<QStringList>("vorhanden"); // files in the target before, "alt"
    QTest::addColumn<QList<int>>("antworten");
    QTest::addColumn<int>("fragen"); // questions about existing files
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("meldung"); // the lines after the opening one
    using Baum_t = QMap<QString, QByteArray>;
    QTest::addColumn<Baum_t>("baum");
    const QStringList keine;
    QTest::newRow("Stern als Name") << QStringList{"*.*"} << keine << QList<int>{} << 0 << true
                                    << keine << Baum_t{{"*.*", "stern"}};
    QTest::newRow("mehrere in Listenreihenfolge")
        << QStringList{"d.txt", "b/c.txt", "a.txt"} << keine << QList<int>{} << 0 << true << keine
        << Baum_t{{"a.txt", "a"}, {"b", "<Ordner>"}, {"b/c.txt", "c"}, {"d.txt", "d"}};
    QTest::newRow("gleiches Ziel, das spätere der Liste ersetzt")
        << QStringList{"./d.txt", "d.txt"} << keine << QList<int>{0} << 1 << true << keine
        << Baum_t{{"d.txt", "d"}};
    QTest::newRow("gleiches Ziel, andere Reihenfolge")
        << QStringList{"d.txt", "./d.txt"} << keine << QList<int>{0} << 1 << true << keine
        << Baum_t{{"d.txt", "zweites d"}};
    QTest::newRow("Alle ersetzen einmal")
        << QStringList{"a.txt", "b/c.txt", "d.txt"} << QStringList{"a.txt", "b/c.txt", "d.txt"}
        << QList<int>{2} << 1 << true << keine
        << Baum_t{{"a.txt", "a"}, {"b", "<Ordner>"}, {"b/c.txt", "c"}, {"d.txt", "d"}};
    QTest::newRow("Alle behalten einmal")
        << QStringList{"a.txt", "b/c.txt", "d.txt"} << QStringList{"a.txt", "b/c.txt", "d.txt"}
        << QList<int>{3} << 1 << true << keine
        << Baum_t{{"a.txt", "alt"}, {"b", "<Ordner>"}, {"b/c.txt", "alt"}, {"d.txt", "alt"}};
    QTest::newRow("ein Name fehlt")
        << QStringList{"a.txt", "fehlt.txt", "a.txt"} << keine << QList<int>{} << 0 << false
        << QStringList{"fehlt.txt: Kein Eintrag dieses Namens im Archiv."}
        << Baum_t{{"a.txt", "a"}};
}

void TestArchivEntpacken::auswahlInEinemLauf() {
    using Baum_t = QMap<QString, QByteArray>;
    QFETCH(QStringList, namen);
    QFETCH(QStringList, vorhanden);
    QFETCH(QList<int>, antworten);
    QFETCH(int, fragen);
    QFETCH(bool, ok);
    QFETCH(QStringList, meldung);
    QFETCH(Baum_t, baum);
    QTemporaryDir tmp;
    const QString archiv = PythonArchiv(tmp.filePath("auswahl.zip"), {{"*.*", "stern"},
                                                                      {"a.txt", "a"},
                                                                      {"b/c.txt", "c"},
                                                                      {"d.txt", "d"},
                                                                      {"./d.txt", "zweites d"}});
    QVERIFY(!archiv.isEmpty());
    const QString ziel = tmp.filePath("ziel");
    for (const QString& v : vorhanden)
        Schreiben(ziel + u'/' + v, "alt");
    SkriptFragen skript;
    for (int a : antworten)
        skript.knopfAntworten.enqueue(a);
    ZipKomponente zip;
    zip.autoFortschritt = false;
    QCOMPARE(zip.ZipExtractAuswahl(archiv, namen, ziel), ok);
    int gefragt = 0;
    QStringList zeilen;
    for (const GestellteFrage& f : skript.gestellt) {
        if (f.symbol == MeldungsSymbol::Frage)
            ++gefragt;
        else
            zeilen += f.text.split(u'\n').mid(2); // after the opening line and a blank one
    }
    QCOMPARE(gefragt, fragen);
    QCOMPARE(zeilen, meldung);
    QCOMPARE(Baum(ziel), baum);
    QVERIFY(!zip.Abgebrochen());
}

// An encrypted archive of many entries, all selected: the password is asked
// for once; a cancelled question is asked once and named in one message.
void TestArchivEntpacken::auswahlKennwortEinmal_data() {
    QTest::addColumn<std::optional<QString>>("kennwort");
    QTest::addColumn<int>("dateien"); // written
    QTest::newRow("richtig") << std::optional<QString>(QStringLiteral("geheim")) << 20;
    QTest::newRow("abgebrochen") << std::optional<QString>() << 0;
}

void TestArchivEntpacken::auswahlKennwortEinmal() {
    QFETCH(std::optional<QString>, kennwort);
    QFETCH(int, dateien);
    QTemporaryDir tmp;
    QStringList namen;
    for (int i = 0; i < 20; ++i) {
        namen.append(QStringLiteral("e%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        Schreiben(tmp.filePath("quelle/" + namen.last()), "Inhalt " + namen.last().toUtf8());
    }
    QCOMPARE(Ausfuehren("7zz",
                        {"a", "-tzip", "-mem=AES256", "-pgeheim", "-bso0", "-bsp0",
                         tmp.filePath("aes.zip"), "."},
                        nullptr, tmp.filePath("quelle")),
             0);
    SkriptFragen skript;
    skript.eingabeAntworten.enqueue(kennwort);
    ZipKomponente zip;
    zip.autoFortschritt = false;
    std::reverse(namen.begin(), namen.end()); // as the list shows them
    QCOMPARE(zip.ZipExtractAuswahl(tmp.filePath("aes.zip"), namen, tmp.filePath("ziel")),
             dateien == 20);
    int eingaben = 0;
    for (const GestellteFrage& f : skript.gestellt)
        eingaben += f.art == GestellteFrage::Eingabe ? 1 : 0;
    QCOMPARE(eingaben, 1);
    QCOMPARE(Meldungen(skript).size(), dateien == 20 ? 0 : 1);
    const auto baum = Baum(tmp.filePath("ziel"));
    QCOMPARE(baum.size(), dateien);
    if (dateien == 20)
        QCOMPARE(baum, Baum(tmp.filePath("quelle")));
}

// Extraction on worker threads writes the same tree whatever the bound on
// threads, for an archive made by Info-ZIP zip.
void TestArchivEntpacken::parallelWieQuelle_data() {
    QTest::addColumn<int>("cpuusage");
    QTest::newRow("ein Thread") << 1;
    QTest::newRow("zwei Threads") << 2;
    QTest::newRow("mehr als Kerne") << 16;
}

void TestArchivEntpacken::parallelWieQuelle() {
    QFETCH(int, cpuusage);
    QTemporaryDir tmp;
    GemischterBaum(tmp.filePath("quelle"));
    QCOMPARE(Ausfuehren("zip", {"-r", "-y", "-q", tmp.filePath("a.zip"), "."}, nullptr,
                        tmp.filePath("quelle")),
             0);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = cpuusage;
    QVERIFY(zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("ziel"), ""));
    QVERIFY(Meldungen(fragen).isEmpty());
    QCOMPARE(Baum(tmp.filePath("ziel")), Baum(tmp.filePath("quelle")));
    QCOMPARE(TempReste(tmp.filePath("ziel")), QStringList{});
}

// A stop request while the workers write: the call reports failure, no
// temporary file is left, and every file that was written is complete;
// for a selection of every entry too, whose one run the request ends.
void TestArchivEntpacken::entpackenAbbruchOhneReste_data() {
    QTest::addColumn<bool>("auswahl");
    QTest::newRow("*.*") << false;
    QTest::newRow("Auswahl aller Namen") << true;
}

void TestArchivEntpacken::entpackenAbbruchOhneReste() {
    QFETCH(bool, auswahl);
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    QStringList namen;
    for (int i = 0; i < 32; ++i) {
        namen.append(QStringLiteral("d%1.bin").arg(i));
        Schreiben(quelle + u'/' + namen.last(), Zufallsdaten(4 << 20));
    }
    QCOMPARE(Ausfuehren("zip", {"-r", "-q", "-0", tmp.filePath("a.zip"), "."}, nullptr, quelle), 0);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = 2;
    int meldungen = 0;
    QObject::connect(&zip, &ZipKomponente::Fortschritt,
                     [&](qint64 erledigt, qint64 gesamt, const QString&) {
                         if (erledigt < gesamt) {
                             ++meldungen;
                             zip.Abbrechen();
                         }
                     });
    if (auswahl)
        QVERIFY(!zip.ZipExtractAuswahl(tmp.filePath("a.zip"), namen, tmp.filePath("ziel")));
    else
        QVERIFY(!zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("ziel"), ""));
    QVERIFY(zip.Abgebrochen());
    QVERIFY(meldungen > 0);
    QCOMPARE(TempReste(tmp.filePath("ziel")), QStringList{});
    const auto geschrieben = Baum(tmp.filePath("ziel"));
    const auto alle = Baum(quelle);
    QVERIFY(geschrieben.size() < alle.size());
    for (auto it = geschrieben.begin(); it != geschrieben.end(); ++it)
        QCOMPARE(it.value(), alle.value(it.key()));
}

// The stored modes come back less what the user's file mode mask takes
// away, as tar does for a normal user (a stored 0777 file is not left
// world-writable under 022): small files, a large one (inflated into its
// mapped file), a folder stored with every bit set, on one thread and on the
// workers. Setuid, setgid and sticky never come back.
void TestArchivEntpacken::rechteMitUmaske_data() {
    QTest::addColumn<int>("umaske");
    QTest::addColumn<int>("cpuusage");
    for (int maske : {0, 002, 022, 077, 0277})
        for (int threads : {1, 2})
            QTest::newRow(qPrintable(QStringLiteral("umask %1, %2 Thread(s)")
                                         .arg(maske, 3, 8, QChar(u'0'))
                                         .arg(threads)))
                << maske << threads;
}

void TestArchivEntpacken::rechteMitUmaske() {
    QFETCH(int, umaske);
    QFETCH(int, cpuusage);
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    const QList<std::pair<QString, int>> dateien = {
        {"rw.txt", 0644},          {"privat.txt", 0600}, {"prog.sh", 0755},
        {"nurlesen.txt", 0444},    {"gruppe.txt", 0664}, {"alle.txt", 0666},
        {"ordner/tief.txt", 0640}, {"gross.bin", 0640},  {"gross_offen.bin", 0666},
        {"offen.sh", 0777}};
    for (const auto& [name, modus] : dateien) {
        const QString pfad = quelle + u'/' + name;
        Schreiben(pfad, name.startsWith("gross") ? Gemischt(9 << 20) : name.toUtf8());
        QCOMPARE(::chmod(QFile::encodeName(pfad).constData(), mode_t(modus)), 0);
        const timespec t[2] = {{1600000000, 0}, {1600000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(pfad).constData(), t, 0), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(quelle + "/ordner").constData(), 07777), 0);
    QCOMPARE(Ausfuehren("zip", {"-r", "-q", tmp.filePath("a.zip"), "."}, nullptr, quelle), 0);
    QCOMPARE(::chmod(QFile::encodeName(quelle + "/ordner").constData(), 0755), 0);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = cpuusage;
    const mode_t alt = ::umask(mode_t(umaske));
    const bool ok = zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("ziel"), "");
    ::umask(alt);
    QVERIFY(ok);
    QVERIFY(Meldungen(fragen).isEmpty());
    QCOMPARE(TempReste(tmp.filePath("ziel")), QStringList{});
    for (const auto& [name, modus] : dateien) {
        struct stat st;
        const QByteArray pfad = QFile::encodeName(tmp.filePath("ziel/" + name));
        QCOMPARE(::lstat(pfad.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), modus & ~umaske);
        QCOMPARE(std::int64_t(st.st_mtime), std::int64_t(1600000000));
        QCOMPARE(Lesen(tmp.filePath("ziel/" + name)), Lesen(quelle + u'/' + name));
    }
    // The folder: the bits it was stored with less the mask, no setuid,
    // setgid or sticky.
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(tmp.filePath("ziel/ordner")).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0777 & ~umaske);
}

// Folders that exist in the target keep their mode and time: one that
// gets a new file keeps its mode, one that gets nothing keeps its time as
// well. Only the folder this run makes takes the archive's mode and time.
void TestArchivEntpacken::vorhandeneOrdnerBleiben_data() {
    QTest::addColumn<int>("cpuusage");
    QTest::newRow("1 Thread") << 1;
    QTest::newRow("2 Threads") << 2;
}

void TestArchivEntpacken::vorhandeneOrdnerBleiben() {
    QFETCH(int, cpuusage);
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    const QString ziel = tmp.filePath("ziel");
    const auto Setzen = [](const QString& pfad, mode_t modus, std::time_t zeit) {
        const QByteArray p = QFile::encodeName(pfad);
        QCOMPARE(::chmod(p.constData(), modus), 0);
        const timespec t[2] = {{zeit, 0}, {zeit, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, p.constData(), t, 0), 0);
    };
    Schreiben(quelle + "/alt/a.txt", "a");
    Schreiben(quelle + "/neu/b.txt", "b");
    QVERIFY(QDir(quelle).mkdir("leer"));
    for (const char* ordner : {"alt", "leer", "neu"})
        Setzen(quelle + u'/' + ordner, 0700, 1600000000);
    QCOMPARE(Ausfuehren("zip", {"-r", "-q", tmp.filePath("a.zip"), "."}, nullptr, quelle), 0);
    for (const char* ordner : {"alt", "leer"}) {
        QVERIFY(QDir().mkpath(ziel + u'/' + ordner));
        Setzen(ziel + u'/' + ordner, 0750, 1500000000);
    }

    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = cpuusage;
    const mode_t alt = ::umask(022);
    const bool ok = zip.ZipExtract(tmp.filePath("a.zip"), "*.*", ziel, "");
    ::umask(alt);
    QVERIFY(ok);
    QVERIFY(Meldungen(fragen).isEmpty());
    QCOMPARE(Lesen(ziel + "/alt/a.txt"), QByteArray("a"));
    const auto Stand = [&](const char* ordner) {
        struct stat st {};
        ::lstat(QFile::encodeName(ziel + u'/' + ordner).constData(), &st);
        return std::pair<int, std::int64_t>(int(st.st_mode & 07777), std::int64_t(st.st_mtime));
    };
    QCOMPARE(Stand("leer"), (std::pair<int, std::int64_t>(0750, 1500000000)));
    QCOMPARE(Stand("alt").first, 0750);
    QVERIFY(Stand("alt").second != 1600000000); // the new file's time, not the archive's
    QCOMPARE(Stand("neu"), (std::pair<int, std::int64_t>(0700, 1600000000)));
}

// Only "exists" counts as exists: a name part longer than the file system
// allows and a lookup or creation without permission are that entry's
// failure, with the reason, and no question about replacing is asked. Run
// in a child process that drops root's rights (root passes every mode).
void TestArchivEntpacken::dateisystemFehler_data() {
    QTest::addColumn<QByteArray>("eintrag");
    QTest::addColumn<QString>("vorbereitung"); // "", "da" (folder exists), "da0666", "ziel0555"
    QTest::addColumn<QString>("grund");        // empty: written
    QTest::addColumn<bool>("ohneRechte");      // run as nobody when root
    const QByteArray lang300(300, 'n'), lang255(255, 'k');
    QTest::newRow("300 Bytes, neuer Ordner") << "neu/" + lang300 << ""
                                             << "zu lang für dieses Dateisystem" << false;
    QTest::newRow("300 Bytes, vorhandener Ordner") << "da/" + lang300 << "da"
                                                   << "zu lang für dieses Dateisystem" << false;
    QTest::newRow("300 Bytes, Zielordner") << lang300 << ""
                                           << "zu lang für dieses Dateisystem" << false;
    QTest::newRow("255 Bytes") << "da/" + lang255 << "da"
                               << "" << false;
    QTest::newRow("Ordner ohne Suchrecht") << QByteArray("da/x.txt") << "da0666"
                                           << "Keine Berechtigung" << true;
    QTest::newRow("Zielordner schreibgeschützt") << QByteArray("x.txt") << "ziel0555"
                                                 << "Keine Berechtigung" << true;
}

void TestArchivEntpacken::dateisystemFehler() {
    QFETCH(QByteArray, eintrag);
    QFETCH(QString, vorbereitung);
    QFETCH(QString, grund);
    QFETCH(bool, ohneRechte);
    QTemporaryDir tmp;
    QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
    const QString archiv = Namensarchiv(tmp, {eintrag});
    QVERIFY(!archiv.isEmpty());
    const QString ziel = tmp.filePath("ziel");
    QVERIFY(QDir().mkpath(ziel));
    if (vorbereitung.startsWith("da")) {
        QVERIFY(QDir().mkpath(ziel + "/da"));
        if (vorbereitung == "da0666")
            QCOMPARE(::chmod(QFile::encodeName(ziel + "/da").constData(), 0666), 0);
    } else if (vorbereitung == "ziel0555") {
        QCOMPARE(::chmod(QFile::encodeName(ziel).constData(), 0555), 0);
    }
    QByteArray ausgabe;
    QStringList argumente{"entpacken", archiv, "*.*", ziel};
    if (ohneRechte)
        argumente.append("ohnerechte");
    const int ende = Ausfuehren(Helfer(), argumente, &ausgabe);
    ::chmod(QFile::encodeName(ziel + "/da").constData(), 0755);
    ::chmod(QFile::encodeName(ziel).constData(), 0755);
    const QString text = QString::fromUtf8(ausgabe);
    QVERIFY2(!text.contains("ersetzt werden"), qPrintable(text));
    if (grund.isEmpty()) {
        QCOMPARE(ende, 0);
        QVERIFY2(!text.contains("MELDUNG"), qPrintable(text));
        QVERIFY(QFileInfo(ziel + "/" + QFile::decodeName(eintrag)).isFile());
    } else {
        QCOMPARE(ende, 1);
        QVERIFY2(text.contains("ERGEBNIS 0") && text.contains(grund) &&
                     text.contains(QFile::decodeName(eintrag).section(u'/', -1).left(40)),
                 qPrintable(text));
    }
}

// An archive without entries is said to be empty (no failure, nothing
// made); the last part of a split archive is named as such. Every text is
// German, none of the ZIP library's English.
void TestArchivEntpacken::leerOderGeteilt_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QString>("text");
    QTest::newRow("leer") << "leer.zip" << true << int(MeldungsSymbol::Information) << "ist leer";
    QTest::newRow("geteilt") << "mehrteilig.zip" << false << int(MeldungsSymbol::Fehler)
                             << "Mehrteilige Archive werden nicht unterstützt.";
}

void TestArchivEntpacken::leerOderGeteilt() {
    QFETCH(QString, fixture);
    QFETCH(bool, ok);
    QFETCH(int, symbol);
    QFETCH(QString, text);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QCOMPARE(zip.ZipExtract(Fixture(fixture), "*.*", tmp.filePath("ziel"), ""), ok);
    const auto meldungen = Meldungen(fragen);
    QCOMPARE(meldungen.size(), 1);
    QCOMPARE(int(meldungen[0].symbol), symbol);
    QVERIFY2(meldungen[0].text.contains(text), qPrintable(meldungen[0].text));
    for (const char* englisch : {"Multi-disk", "not supported", "No such", "Kein Eintrag"})
        QVERIFY2(!meldungen[0].text.contains(QLatin1String(englisch)),
                 qPrintable(meldungen[0].text));
    QVERIFY(!QFileInfo::exists(tmp.filePath("ziel")));
}

// 1,100 nested folders with a file at the bottom, under a limit of 1,024
// open files: the folder handles kept open stay within their bound, every
// folder is made and the file written.
void TestArchivEntpacken::tausendOrdnerTief() {
    QTemporaryDir tmp;
    QList<QByteArray> namen;
    QByteArray pfad;
    for (int i = 0; i < 1100; ++i) {
        pfad += "d/";
        namen.append(pfad);
    }
    namen.append(pfad + "unten.txt");
    const QString archiv = Namensarchiv(tmp, namen);
    QVERIFY(!archiv.isEmpty());
    rlimit vorher{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &vorher), 0);
    rlimit eng = vorher;
    eng.rlim_cur = std::min<rlim_t>(1024, vorher.rlim_max);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &eng), 0);
    SkriptFragen fragen;
    ZipKomponente zip;
    const bool ok = zip.ZipExtract(archiv, "*.*", tmp.filePath("ziel"), "");
    ::setrlimit(RLIMIT_NOFILE, &vorher);
    QVERIFY2(ok, MeldungsTexte(fragen).left(500).constData());
    QVERIFY(Meldungen(fragen).isEmpty());
    QVERIFY(QFileInfo(tmp.filePath("ziel/") + QString::fromLatin1(pfad) + "unten.txt").isFile());
}

QTEST_GUILESS_MAIN(TestArchivEntpacken)
#include "test_entpacken.moc"
