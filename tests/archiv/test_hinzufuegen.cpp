// Adding files to an archive: which files a mask and "-r" take, the tree
// compared with the disk, replacing and keeping entries, refusing files that
// are no archive, a kill in the middle of the rewrite, leftovers of earlier
// runs, archives behind links, the peers' tests, and names that would climb
// out of the source folder.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/zipkomponente.h"

#include <libdeflate.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 Crc(const QByteArray& d) {
    return quint32(libdeflate_crc32(0, d.constData(), size_t(d.size())));
}

} // namespace

class TestArchivHinzufuegen : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void packenAuswahl_data();
    void packenAuswahl();
    void packenRekursivWieDatentraeger();
    void packenErsetztGleichnamigen();
    void packenBehaeltFremdeEintraege_data();
    void packenBehaeltFremdeEintraege();
    void packenVerweigertFremdeDatei_data();
    void packenVerweigertFremdeDatei();
    void packenFehlendeQuelle();
    void packenUnterAbbruchDurchKill_data();
    void packenUnterAbbruchDurchKill();
    void packenEntferntVerwaisteReste();
    void neuesArchivBenannt_data();
    void neuesArchivBenannt();
    void packenDurchLink_data();
    void packenDurchLink();
    void packenPeersPruefen_data();
    void packenPeersPruefen();
    void packenBleibtInDerQuelle_data();
    void packenBleibtInDerQuelle();
    void packenVerboteneZeichen_data();
    void packenVerboteneZeichen();
};

void TestArchivHinzufuegen::packenAuswahl_data() {
    QTest::addColumn<QString>("angabe");
    QTest::addColumn<QString>("optionen");
    QTest::addColumn<bool>("schraegstrich");
    QTest::addColumn<QStringList>("namen");
    QTest::newRow("alle oben") << "*.*"
                               << "" << false
                               << QStringList{".versteckt", "a.txt", "b.log", "ohnepunkt"};
    QTest::newRow("alle oben, Trenner")
        << "*.*"
        << "" << true << QStringList{".versteckt", "a.txt", "b.log", "ohnepunkt"};
    QTest::newRow("Maske rekursiv")
        << "*.TXT"
        << "-r" << false
        << QStringList{"a.txt", "unter/", "unter/c.txt", "unter/tief/", "unter/tief/e.txt"};
    QTest::newRow("alles rekursiv")
        << "*.*"
        << "-r" << false
        << QStringList{".versteckt",  "a.txt",           "b.log",       "leer/",
                       "ohnepunkt",   "unter/",          "unter/c.txt", "unter/d.log",
                       "unter/tief/", "unter/tief/e.txt"};
    QTest::newRow("ein Ordner") << "unter"
                                << "" << false
                                << QStringList{"unter/", "unter/c.txt", "unter/d.log",
                                               "unter/tief/", "unter/tief/e.txt"};
    QTest::newRow("eine Datei") << "b.log"
                                << "" << true << QStringList{"b.log"};
}

void TestArchivHinzufuegen::packenAuswahl() {
    QFETCH(QString, angabe);
    QFETCH(QString, optionen);
    QFETCH(bool, schraegstrich);
    QFETCH(QStringList, namen);
    QTemporaryDir tmp;
    const QString q = tmp.filePath("quelle");
    for (const char* d : {"a.txt", "b.log", "ohnepunkt", ".versteckt", "unter/c.txt", "unter/d.log",
                          "unter/tief/e.txt"})
        Schreiben(q + "/" + d, d);
    QDir().mkpath(q + "/leer");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(schraegstrich ? q + "/" : q, angabe, tmp.path(), "neu.zip", optionen));
    QVERIFY(Meldungen(fragen).isEmpty());
    QStringList gelistet = Namen(Auflisten(tmp.filePath("neu.zip")));
    gelistet.sort();
    QCOMPARE(gelistet, namen);
}

// A tree with hidden files, an empty folder, UTF-8 names and a link,
// added with "-r" and compared with the disk through unzip.
void TestArchivHinzufuegen::packenRekursivWieDatentraeger() {
    QTemporaryDir tmp;
    const QString q = tmp.filePath("quelle");
    Schreiben(q + "/Grüße.txt", "Hallo Welt\n");
    Schreiben(q + "/.config/einstellung", "x=1\n");
    Schreiben(q + "/unter/daten.bin", QByteArray(300000, 'z') + QByteArray::number(42));
    Schreiben(q + "/unter/ausführbar.sh", "#!/bin/sh\n");
    QFile::setPermissions(q + "/unter/ausführbar.sh",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup);
    QDir().mkpath(q + "/leer");
    QVERIFY(QFile::link("unter/daten.bin", q + "/verweis"));
    QVERIFY(QFile::link("..", q + "/unter/schleife")); // a cycle, never followed
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(q, "*.*", tmp.path(), "baum.zip", "-r"));
    QVERIFY(Meldungen(fragen).isEmpty());
    QCOMPARE(Ausfuehren("unzip", {"-qq", tmp.filePath("baum.zip"), "-d", tmp.filePath("aus")}), 0);
    QCOMPARE(Baum(tmp.filePath("aus")).keys(), Baum(q).keys());
    QCOMPARE(Baum(tmp.filePath("aus")), Baum(q));
    QFileInfo fi(tmp.filePath("aus/unter/ausführbar.sh"));
    QCOMPARE(fi.permissions() & 0x0FFF,
             QFileInfo(q + "/unter/ausführbar.sh").permissions() & 0x0FFF);
    QCOMPARE(fi.lastModified().toSecsSinceEpoch() / 2,
             QFileInfo(q + "/unter/ausführbar.sh").lastModified().toSecsSinceEpoch() / 2);
    // Sizes and CRCs in the directory agree with the files; the non-ASCII
    // name carries the UTF-8 flag.
    ZentralverzeichnisLesen(tmp.filePath("baum.zip"), [&](const ZentralEintrag& e) {
        const QFileInfo quelle(q + "/" + e.name);
        if (quelle.isFile() && !quelle.isSymLink()) {
            const QByteArray inhalt = Lesen(quelle.filePath());
            QCOMPARE(e.unkomprimiert, quint64(inhalt.size()));
            QCOMPARE(e.crc, Crc(inhalt));
        }
        if (e.name == QStringLiteral("Grüße.txt"))
            QVERIFY(e.flags & (1u << 11));
    });
}

void TestArchivHinzufuegen::packenErsetztGleichnamigen() {
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("q/a.txt"), "erste");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), "a.txt", tmp.path(), "x.zip", ""));
    Schreiben(tmp.filePath("q/a.txt"), "zweite Fassung");
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), "a.txt", tmp.path(), "x.zip", ""));
    QCOMPARE(Namen(Auflisten(tmp.filePath("x.zip"))), QStringList{"a.txt"});
    QVERIFY(zip.ZipExtract(tmp.filePath("x.zip"), "*.*", tmp.filePath("aus"), ""));
    QCOMPARE(Lesen(tmp.filePath("aus/a.txt")), QByteArray("zweite Fassung"));
}

void TestArchivHinzufuegen::packenBehaeltFremdeEintraege_data() {
    QTest::addColumn<QString>("fixture");
    for (const char* f : {"infozip_utf8.zip", "aes256.zip", "gestreamt.zip", "cp437.zip"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestArchivHinzufuegen::packenBehaeltFremdeEintraege() {
    QFETCH(QString, fixture);
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(Fixture(fixture), tmp.filePath("a.zip")));
    Schreiben(tmp.filePath("q/neu.txt"), "neu hinzugefügt\n");
    // Each entry's name, CRC, sizes and raw stored bytes before and after.
    auto roh = [](const QString& archiv) {
        const QByteArray alles = Lesen(archiv);
        QMap<QString, QByteArray> m;
        ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag& e) {
            const auto* kopf = reinterpret_cast<const uchar*>(alles.constData() + e.lokalerKopf);
            const quint64 daten =
                e.lokalerKopf + 30 + (kopf[26] | kopf[27] << 8) + (kopf[28] | kopf[29] << 8);
            m[e.name] = QByteArray::number(e.crc) + "/" + QByteArray::number(e.unkomprimiert) +
                        "/" + alles.mid(qsizetype(daten), qsizetype(e.komprimiert)).toHex();
        });
        return m;
    };
    const auto vorher = roh(tmp.filePath("a.zip"));
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), "neu.txt", tmp.path(), "a.zip", ""));
    auto nachher = roh(tmp.filePath("a.zip"));
    QVERIFY(nachher.contains("neu.txt"));
    nachher.remove("neu.txt");
    QCOMPARE(nachher, vorher);
}

void TestArchivHinzufuegen::packenVerweigertFremdeDatei_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<bool>("wirdArchiv");
    QTest::newRow("Text") << QByteArray("kein Archiv\n") << false;
    QTest::newRow("abgeschnitten") << Lesen(Fixture("abgeschnitten.zip")) << false;
    QTest::newRow("nur ZIP-Signatur") << QByteArray("PK\x03\x04 und dann nichts") << false;
    QTest::newRow("leer") << QByteArray() << true;
}

void TestArchivHinzufuegen::packenVerweigertFremdeDatei() {
    QFETCH(QByteArray, inhalt);
    QFETCH(bool, wirdArchiv);
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("ziel.zip"), inhalt);
    Schreiben(tmp.filePath("q/a.txt"), "a");
    SkriptFragen fragen;
    ZipKomponente zip;
    QCOMPARE(zip.ZipCompress(tmp.filePath("q"), "*.*", tmp.path(), "ziel.zip", ""), wirdArchiv);
    if (wirdArchiv) {
        QCOMPARE(Namen(Auflisten(tmp.filePath("ziel.zip"))), QStringList{"a.txt"});
        QVERIFY(Meldungen(fragen).isEmpty());
    } else {
        QCOMPARE(Lesen(tmp.filePath("ziel.zip")), inhalt);
        const auto m = Meldungen(fragen);
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].symbol, MeldungsSymbol::Fehler);
        QVERIFY(m[0].text.contains("nicht verändert"));
    }
}

void TestArchivHinzufuegen::packenFehlendeQuelle() {
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("q/lesbar.txt"), "ja");
    Schreiben(tmp.filePath("q/gesperrt.txt"), "nein");
    QFile::setPermissions(tmp.filePath("q/gesperrt.txt"), QFileDevice::Permissions());
    const bool root = ::geteuid() == 0; // root reads every file regardless of its mode
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipCompress(tmp.filePath("q"), "fehlt.txt", tmp.path(), "x.zip", ""));
    QCOMPARE(Meldungen(fragen).size(), 1);
    QVERIFY(Meldungen(fragen)[0].text.contains("fehlt.txt"));
    QVERIFY(!QFileInfo::exists(tmp.filePath("x.zip")));
    QCOMPARE(zip.ZipCompress(tmp.filePath("q"), "*.*", tmp.path(), "x.zip", ""), root);
    QStringList namen = Namen(Auflisten(tmp.filePath("x.zip")));
    namen.sort();
    QCOMPARE(namen, root ? QStringList({"gesperrt.txt", "lesbar.txt"}) : QStringList{"lesbar.txt"});
    if (!root)
        QVERIFY(Meldungen(fragen).last().text.contains("gesperrt.txt"));
}

// Killed in the middle of writing: the old archive stays byte for byte (or
// no archive appears), and nothing is left beside it, neither while the new
// archive is being written (it has no name yet) nor after the kill. On a
// file system without unnamed files the one temporary file left is gone
// after the next add. Adding a new name appends without libzip; replacing
// a name and making a new archive go through libzip's rewrite.
void TestArchivHinzufuegen::packenUnterAbbruchDurchKill_data() {
    QTest::addColumn<QString>("art"); // "anhängen", "ersetzen", "neu"
    QTest::newRow("anhängen") << "anhängen";
    QTest::newRow("ersetzen (libzip)") << "ersetzen";
    QTest::newRow("neues Archiv (libzip)") << "neu";
}

void TestArchivHinzufuegen::packenUnterAbbruchDurchKill() {
    QFETCH(QString, art);
    QTemporaryDir tmp;
    if (art != "neu")
        QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("a.zip")));
    if (art == "ersetzen") {
        Schreiben(tmp.filePath("q/gross.bin"), "klein");
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("q"), "gross.bin", tmp.path(), "a.zip", ""));
    }
    if (art != "neu")
        QFile::setPermissions(tmp.filePath("a.zip"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray vorher = art == "neu" ? QByteArray() : Lesen(tmp.filePath("a.zip"));
    const QStringList daVorher = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    Schreiben(tmp.filePath("q/gross.bin"), Zufallsdaten(12 << 20));
    QProcess p;
    p.start(Helfer(), {"packen", tmp.filePath("q"), "gross.bin", tmp.path(), "a.zip", "anhalten"});
    QVERIFY(p.waitForStarted());
    QByteArray ausgabe;
    while (!ausgabe.contains("MITTEN") && p.state() == QProcess::Running)
        if (p.waitForReadyRead(-1))
            ausgabe += p.readAllStandardOutput();
    QVERIFY2(ausgabe.contains("MITTEN"), ausgabe.constData());
    // The new archive is being written right now, and has no name where
    // the file system can make unnamed files.
    const int probe = ::open(QFile::encodeName(tmp.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    const bool unbenannt = probe >= 0;
    if (probe >= 0)
        ::close(probe);
    const auto daneben = [&] {
        QStringList da = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
        da.removeIf([](const QString& n) { return n.startsWith("a.zip.quarnel-"); });
        return da;
    };
    if (unbenannt)
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), daVorher);
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(daneben(), daVorher);
    if (unbenannt)
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), daVorher);
    if (art == "neu") {
        QVERIFY(!QFileInfo::exists(tmp.filePath("a.zip")));
    } else {
        QCOMPARE(Lesen(tmp.filePath("a.zip")), vorher);
        QCOMPARE(Namen(Auflisten(tmp.filePath("a.zip"))).size(), art == "ersetzen" ? 6 : 5);
    }
    // The next add works and leaves nothing either.
    Schreiben(tmp.filePath("q2/danach.txt"), "danach");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q2"), "danach.txt", tmp.path(), "a.zip", ""));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.zip"});
    QVERIFY(Namen(Auflisten(tmp.filePath("a.zip"))).contains("danach.txt"));
}

// What killed changes left, their new files under their temporary names
// beside the archive, goes at the next add to that archive. Names of other
// archives, other names (the user's own files whose names merely begin
// like a temporary one among them) and a temporary file that a running add
// holds (locked) stay.
void TestArchivHinzufuegen::packenEntferntVerwaisteReste() {
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("a.zip")));
    QFile::setPermissions(tmp.filePath("a.zip"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const char* name : {"a.zip.quarnel-abc123", "a.zip.quarnel-xyz", "a.zip.sicherung",
                             "a.zip.XyZ123", "b.zip.quarnel-abc123", "a.zip.quarnel-inbenutzung",
                             "a.zip.quarnel-notizen", "a.zip.quarnel-0123456789abcdef0123456789ab"})
        Schreiben(tmp.filePath(QLatin1String(name)), "alt");
    // Two left by killed changes.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(Ausfuehren(Helfer(), {"rest", tmp.filePath("a.zip")}), 0);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 11);
    QVERIFY(QFile::link(tmp.filePath("a.zip.sicherung"), tmp.filePath("a.zip.quarnel-link")));
    // A running add holds its temporary file locked.
    const int gehalten =
        ::open(QFile::encodeName(tmp.filePath("a.zip.quarnel-inbenutzung")).constData(), O_RDONLY);
    QVERIFY(gehalten >= 0);
    QCOMPARE(::flock(gehalten, LOCK_EX | LOCK_NB), 0);
    Schreiben(tmp.filePath("q/neu.txt"), "neu");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), "neu.txt", tmp.path(), "a.zip", ""));
    ::close(gehalten);
    QStringList da = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    da.sort();
    QCOMPARE(da, (QStringList{"a.zip", "a.zip.XyZ123", "a.zip.quarnel-0123456789abcdef0123456789ab",
                              "a.zip.quarnel-abc123", "a.zip.quarnel-inbenutzung",
                              "a.zip.quarnel-link", "a.zip.quarnel-notizen", "a.zip.quarnel-xyz",
                              "a.zip.sicherung", "b.zip.quarnel-abc123"}));
    QCOMPARE(Lesen(tmp.filePath("a.zip.sicherung")), QByteArray("alt"));
    QVERIFY(Namen(Auflisten(tmp.filePath("a.zip"))).contains("neu.txt"));
}

// The new archive with a name from the start, as on file systems without
// unnamed files: "<archive>.quarnel-…", locked while in use (so that a later
// add leaves it alone), in the archive's place when complete, gone when
// discarded; the old archive is untouched until then.
void TestArchivHinzufuegen::neuesArchivBenannt_data() {
    QTest::addColumn<bool>("altDa");
    QTest::addColumn<bool>("einsetzen");
    QTest::newRow("ersetzt das alte") << true << true;
    QTest::newRow("ein neues") << false << true;
    QTest::newRow("verworfen, das alte bleibt") << true << false;
}

void TestArchivHinzufuegen::neuesArchivBenannt() {
    QFETCH(bool, altDa);
    QFETCH(bool, einsetzen);
    QTemporaryDir tmp;
    const QByteArray archiv = QFile::encodeName(tmp.filePath("x.zip"));
    if (altDa)
        Schreiben(tmp.filePath("x.zip"), "alt");
    {
        NeuesArchiv neu;
        QVERIFY(neu.Anlegen(archiv, 0640, false));
        QCOMPARE(::write(neu.fd(), "neu", 3), ssize_t(3));
        const QStringList temp = QDir(tmp.path()).entryList({"x.zip.quarnel-*"}, QDir::Files);
        QCOMPARE(temp.size(), 1);
        const int anderer = ::open(QFile::encodeName(tmp.filePath(temp[0])).constData(), O_RDONLY);
        QVERIFY(anderer >= 0);
        QCOMPARE(::flock(anderer, LOCK_EX | LOCK_NB), -1); // held by the writer
        ::close(anderer);
        VerwaisteEntfernen(archiv);
        QVERIFY(QFileInfo::exists(tmp.filePath(temp[0])));
        QCOMPARE(Lesen(tmp.filePath("x.zip")), altDa ? QByteArray("alt") : QByteArray("<fehlt>"));
        if (einsetzen)
            QVERIFY(neu.Einsetzen());
    }
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
             einsetzen || altDa ? QStringList{"x.zip"} : QStringList{});
    QCOMPARE(Lesen(tmp.filePath("x.zip")), einsetzen ? QByteArray("neu")
                                           : altDa   ? QByteArray("alt")
                                                     : QByteArray("<fehlt>"));
    if (einsetzen)
        QCOMPARE(int(QFileInfo(tmp.filePath("x.zip")).permissions() & 0x7777),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                     QFile::ReadGroup));
}

// An archive reached through a symbolic link: the file the link points to
// becomes the new archive, the link stays a link. Appending, libzip's
// rewrite, and a new archive behind a link that points nowhere yet.
void TestArchivHinzufuegen::packenDurchLink_data() {
    QTest::addColumn<QString>("art"); // "anhängen", "ersetzen", "neu"
    QTest::newRow("anhängen") << "anhängen";
    QTest::newRow("ersetzen (libzip)") << "ersetzen";
    QTest::newRow("neu hinter hängendem Link") << "neu";
}

void TestArchivHinzufuegen::packenDurchLink() {
    QFETCH(QString, art);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("echt"));
    if (art != "neu")
        QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("echt/a.zip")));
    QVERIFY(QFile::link("echt/a.zip", tmp.filePath("verweis.zip")));
    Schreiben(tmp.filePath("q/neu.txt"), "neu");
    if (art == "ersetzen")
        Schreiben(tmp.filePath("q/Übersicht.txt"), "ersetzt");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(tmp.filePath("q"), "*.*", tmp.path(), "verweis.zip", ""));
    QVERIFY(Meldungen(fragen).isEmpty());
    const QFileInfo link(tmp.filePath("verweis.zip"));
    QVERIFY(link.isSymLink());
    QCOMPARE(QFile::symLinkTarget(tmp.filePath("verweis.zip")), tmp.filePath("echt/a.zip"));
    QStringList namen = Namen(Auflisten(tmp.filePath("echt/a.zip")));
    namen.sort();
    if (art == "neu")
        QCOMPARE(namen, QStringList{"neu.txt"});
    else
        QCOMPARE(namen, (QStringList{"neu.txt", "ordner/", "ordner/grüße.txt", "ordner/unter/",
                                     "ordner/unter/leer.txt", "Übersicht.txt"}));
    QCOMPARE(Ausfuehren("unzip", {"-tq", tmp.filePath("echt/a.zip")}), 0);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"verweis.zip"});
    QCOMPARE(QDir(tmp.filePath("echt")).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"a.zip"});
}

// Archives written from the workers' deflate data pass the peers' tests,
// extract to the source, and are no larger than zip -r makes them.
void TestArchivHinzufuegen::packenPeersPruefen_data() {
    QTest::addColumn<int>("cpuusage");
    QTest::newRow("ein Thread") << 1;
    QTest::newRow("zwei Threads") << 2;
}

void TestArchivHinzufuegen::packenPeersPruefen() {
    QFETCH(int, cpuusage);
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    GemischterBaum(quelle);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.cpuusage = cpuusage;
    QVERIFY(zip.ZipCompress(quelle, "*.*", tmp.path(), "neu.zip", "-r"));
    QVERIFY(Meldungen(fragen).isEmpty());
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren("unzip", {"-tq", tmp.filePath("neu.zip")}, &ausgabe), 0);
    QCOMPARE(Ausfuehren("7zz", {"t", tmp.filePath("neu.zip")}, &ausgabe), 0);
    QCOMPARE(Ausfuehren("unzip", {"-qq", tmp.filePath("neu.zip"), "-d", tmp.filePath("aus")}), 0);
    QCOMPARE(Baum(tmp.filePath("aus")), Baum(quelle));
    QCOMPARE(Ausfuehren("zip", {"-r", "-y", "-q", tmp.filePath("info.zip"), "."}, nullptr, quelle),
             0);
    QVERIFY2(QFileInfo(tmp.filePath("neu.zip")).size() <=
                 QFileInfo(tmp.filePath("info.zip")).size(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(QFileInfo(tmp.filePath("neu.zip")).size())
                            .arg(QFileInfo(tmp.filePath("info.zip")).size())));
    // Adding to it again copies its entries and adds one more.
    Schreiben(tmp.filePath("dazu/noch.txt"), "noch eine");
    QVERIFY(zip.ZipCompress(tmp.filePath("dazu"), "*.*", tmp.path(), "neu.zip", "-r"));
    QCOMPARE(Ausfuehren("unzip", {"-tq", tmp.filePath("neu.zip")}, &ausgabe), 0);
    QVERIFY(Namen(Auflisten(tmp.filePath("neu.zip"))).contains("noch.txt"));
}

// The add never takes anything from outside the source folder and never
// writes a name that climbs: a name or mask with "..", an absolute one, a
// drive letter, one through a link to another folder are refused; the walk
// stores a link to a folder as a link; names that climb once "\" is read
// as a separator are refused with a message that names them, the rest is
// added.
void TestArchivHinzufuegen::packenBleibtInDerQuelle_data() {
    QTest::addColumn<QString>("angabe");
    QTest::addColumn<QString>("optionen");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("namen");   // in the archive, sorted; empty: no archive
    QTest::addColumn<QStringList>("genannt"); // in the one message
    // One line of that message, word for word: adding says what is wrong
    // with the name in the source folder, with a capital after the colon,
    // and never names the target folder of an extraction for what was given.
    QTest::addColumn<QString>("zeile");
    const QStringList nichts;
    QTest::newRow("..")
        << ".."
        << "" << false << nichts << QStringList{".."}
        << QString("..: Die Angabe führt mit „..“ aus dem Quellordner heraus; nicht hinzugefügt.");
    QTest::newRow(".. rekursiv") << ".."
                                 << "-r" << false << nichts << QStringList{".."} << QString();
    QTest::newRow("../Nachbar") << "../nachbar.txt"
                                << "" << false << nichts << QStringList{"../nachbar.txt"}
                                << QString();
    QTest::newRow("hinab und hinauf")
        << "unter/../../nachbar.txt"
        << "" << false << nichts << QStringList{"unter/../../nachbar.txt"} << QString();
    QTest::newRow("Rückstrich hinauf")
        << "..\\nachbar.txt"
        << "" << false << nichts << QStringList{"..\\nachbar.txt"} << QString();
    QTest::newRow("absolut") << "/etc/hostname"
                             << "" << false << nichts << QStringList{"/etc/hostname"}
                             << QString("/etc/hostname: Die Angabe ist ein absoluter Pfad statt "
                                        "eines Namens im Quellordner; nicht hinzugefügt.");
    QTest::newRow("Laufwerk") << "C:\\x.txt"
                              << "" << false << nichts << QStringList{"C:\\x.txt"}
                              << QString("C:\\x.txt: Die Angabe beginnt mit einer Laufwerksangabe "
                                         "(„C:“); nicht hinzugefügt.");
    QTest::newRow("durch Link hinaus")
        << "verweis/geheim.txt"
        << "" << false << nichts << QStringList{"verweis/geheim.txt", "verweis"}
        << QString("verweis/geheim.txt: Ein Teil des Weges ist kein Ordner im Quellordner (eine "
                   "symbolische Verknüpfung wird nicht verfolgt); nicht hinzugefügt.");
    QTest::newRow("Punkt vorn") << "./a.txt"
                                << "" << true << QStringList{"a.txt"} << nichts << QString();
    QTest::newRow("Name mit Rückstrichen")
        << "a\\..\\..\\evil.txt"
        << "" << false << nichts << QStringList{"a\\..\\..\\evil.txt"} << QString();
    QTest::newRow("alle oben")
        << "*.*"
        << "" << false << QStringList{"a.txt", "verweis"} << QStringList{"a\\..\\..\\evil.txt"}
        << QString("a\\..\\..\\evil.txt: Der Name enthält „..“ zwischen „\\“ und würde beim "
                   "Entpacken aus dem Zielordner hinausführen; nicht hinzugefügt.");
    QTest::newRow("alle rekursiv")
        << "*.*"
        << "-r" << false << QStringList{"a.txt", "unter/", "unter/b.txt", "verweis"}
        << QStringList{"a\\..\\..\\evil.txt", "..\\oben"} << QString();
}

void TestArchivHinzufuegen::packenBleibtInDerQuelle() {
    QFETCH(QString, angabe);
    QFETCH(QString, optionen);
    QFETCH(bool, ok);
    QFETCH(QStringList, namen);
    QFETCH(QStringList, genannt);
    QFETCH(QString, zeile);
    QTemporaryDir tmp;
    const QString q = tmp.filePath("quelle");
    Schreiben(q + "/a.txt", "a");
    Schreiben(q + "/unter/b.txt", "b");
    Schreiben(q + "/a\\..\\..\\evil.txt", "böse");
    Schreiben(q + "/..\\oben/c.txt", "c");
    Schreiben(tmp.filePath("nachbar.txt"), "Nachbar");
    Schreiben(tmp.filePath("aussen/geheim.txt"), "geheim");
    QVERIFY(QFile::link(tmp.filePath("aussen"), q + "/verweis"));
    QVERIFY(QDir().mkpath(tmp.filePath("ablage")));
    SkriptFragen fragen;
    ZipKomponente zip;
    QCOMPARE(zip.ZipCompress(q, angabe, tmp.filePath("ablage"), "a.zip", optionen), ok);
    const auto meldungen = Meldungen(fragen);
    QCOMPARE(meldungen.size(), genannt.isEmpty() ? 0 : 1);
    for (const QString& n : genannt)
        QVERIFY2(meldungen[0].text.contains(n), qPrintable(n + " fehlt in: " + meldungen[0].text));
    if (!zeile.isEmpty())
        QVERIFY2(meldungen[0].text.split(u'\n').contains(zeile),
                 qPrintable(zeile + " fehlt in: " + meldungen[0].text));
    QCOMPARE(QFileInfo::exists(tmp.filePath("ablage/a.zip")), !namen.isEmpty());
    QStringList gelistet = Namen(Auflisten(tmp.filePath("ablage/a.zip")));
    gelistet.sort();
    QCOMPARE(gelistet, namen);
    // No name climbs under either reading of "\"; the folder link is a link.
    for (const QString& n : gelistet)
        QVERIFY2(PfadFuerEintrag(n).gueltig(), qPrintable(n));
    ZentralverzeichnisLesen(tmp.filePath("ablage/a.zip"), [](const ZentralEintrag& e) {
        if (e.name == QLatin1String("verweis"))
            QVERIFY(S_ISLNK(e.unixModus()));
    });
}

// A "\\" or a control character in a file's name: stored, the "\\" would
// split the name into folders when extracted and the newline would break
// lists of names; such files are left out with the reason, given by name
// or met in a folder, and everything else is added.
void TestArchivHinzufuegen::packenVerboteneZeichen_data() {
    QTest::addColumn<QString>("angabe");
    QTest::addColumn<QString>("optionen");
    QTest::addColumn<QStringList>("namen"); // in the archive, sorted; empty: no archive
    QTest::addColumn<QStringList>("gruende");
    // "Der Name" for a file met in a folder, "Die Angabe" for one given.
    const QString rueck =
        QStringLiteral("enthält einen umgekehrten Schrägstrich („\\“); nicht hinzugefügt.");
    const QString steuer =
        QStringLiteral("enthält ein Steuerzeichen (etwa einen Zeilenumbruch); nicht hinzugefügt.");
    QTest::newRow("Rückstrich genannt") << "back\\slash.txt"
                                        << "" << QStringList{} << QStringList{rueck};
    QTest::newRow("Zeilenumbruch genannt") << "neue\nZeile.txt"
                                           << "" << QStringList{} << QStringList{steuer};
    QTest::newRow("im Ordner") << "*.*"
                               << "-r" << QStringList{"gut.txt", "unter/", "unter/b.txt"}
                               << QStringList{rueck, steuer};
}

void TestArchivHinzufuegen::packenVerboteneZeichen() {
    QFETCH(QString, angabe);
    QFETCH(QString, optionen);
    QFETCH(QStringList, namen);
    QFETCH(QStringList, gruende);
    QTemporaryDir tmp;
    const QString q = tmp.filePath("quelle");
    Schreiben(q + "/gut.txt", "gut");
    Schreiben(q + "/back\\slash.txt", "rück");
    Schreiben(q + "/neue\nZeile.txt", "zeile");
    Schreiben(q + "/unter/b.txt", "b");
    Schreiben(q + "/unter/tief\\x.txt", "x");
    QVERIFY(QDir().mkpath(tmp.filePath("ablage")));
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipCompress(q, angabe, tmp.filePath("ablage"), "a.zip", optionen));
    const auto meldungen = Meldungen(fragen);
    QCOMPARE(meldungen.size(), 1);
    for (const QString& grund : gruende)
        QVERIFY2(meldungen[0].text.contains(grund), qPrintable(meldungen[0].text));
    QVERIFY2(!meldungen[0].text.contains(QStringLiteral("nicht gefunden")),
             qPrintable(meldungen[0].text));
    QStringList gelistet = Namen(Auflisten(tmp.filePath("ablage/a.zip")));
    gelistet.sort();
    QCOMPARE(gelistet, namen);
}

QTEST_GUILESS_MAIN(TestArchivHinzufuegen)
#include "test_hinzufuegen.moc"
