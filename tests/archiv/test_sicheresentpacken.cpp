// Extraction of hostile or damaged archives: names and links that climb out
// of the target, links already in the target, files that appear only when
// complete, archives with two directories, damaged large entries, and a
// mapped file that shrinks while it is read.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/system/kartenwache.h"
#include "zip/komponente/system/sicherschreiben.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes wert into d as four little-endian bytes starting at stelle, the byte order of ZIP header
// fields; the caller must keep stelle + 3 inside d.
void Setzen(QByteArray& d, qsizetype stelle, quint32 wert) {
    for (int i = 0; i < 4; ++i)
        d[stelle + i] = char((wert >> (8 * i)) & 0xFF);
}
// Reads four little-endian bytes back into one value. Each byte goes through quint8 first so that
// bytes of 0x80 and above are not sign-extended. For example, the bytes 50 4B 03 04 give
// 0x04034b50.
quint32 Holen(const QByteArray& d, qsizetype stelle) {
    quint32 w = 0;
    for (int i = 0; i < 4; ++i)
        w |= quint32(quint8(d[stelle + i])) << (8 * i);
    return w;
}

} // namespace

// Qt test class. Each test slot with a _data partner runs once per row of that table.
class TestArchivSicheresEntpacken : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init before every test function and every data row, so each case starts after
    // EinstellungenLeeren.
    void init() { EinstellungenLeeren(); }

    void eintragspfad_data();
    void eintragspfad();
    void linkziel_data();
    void linkziel();
    void feindlich_data();
    void feindlich();
    void keinDurchgriffDurchLink();
    void dateiBenennen_data();
    void dateiBenennen();
    void zweiVerzeichnisse_data();
    void zweiVerzeichnisse();
    void grosserEintragBeschaedigt_data();
    void grosserEintragBeschaedigt();
    void busFehlerInKarte_data();
    void busFehlerInKarte();
};

// A refused name must make both PfadFuerEintrag and LokalerPfad refuse. The rows show the rules:
// backslashes become slashes, "." and empty segments vanish, and a trailing slash is dropped. Any
// ".." segment is refused, even one that would stay inside. Absolute, UNC and drive names, with or
// without a slash, are refused.
void TestArchivSicheresEntpacken::eintragspfad_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relativ"); // empty: refused
    QTest::newRow("einfach") << "a.txt"
                             << "a.txt";
    QTest::newRow("Ordner") << "a/b/c.txt"
                            << "a/b/c.txt";
    QTest::newRow("Rückstrich") << "a\\b.txt"
                                << "a/b.txt";
    QTest::newRow("Punkt") << "./a/./b"
                           << "a/b";
    QTest::newRow("doppelte Trenner") << "a//b"
                                      << "a/b";
    QTest::newRow("Ordnereintrag") << "a/b/"
                                   << "a/b";
    QTest::newRow("hoch") << "../x"
                          << "";
    QTest::newRow("hoch verschachtelt") << "a/../../x"
                                        << "";
    // Refused although a/../x would end at x inside the target: a ".." segment is enough.
    QTest::newRow("hoch harmlos") << "a/../x"
                                  << "";
    QTest::newRow("Punkt hoch") << "./../x"
                                << "";
    QTest::newRow("Rückstrich hoch") << "..\\x"
                                     << "";
    QTest::newRow("absolut") << "/etc/passwd"
                             << "";
    QTest::newRow("UNC") << "\\\\server\\x"
                         << "";
    QTest::newRow("Laufwerk") << "C:\\x"
                              << "";
    QTest::newRow("Laufwerk relativ") << "c:x"
                                      << "";
    // "./" reduces to no segment at all, so it is refused like the empty name.
    QTest::newRow("nur Punkt") << "./"
                               << "";
    QTest::newRow("leer") << ""
                          << "";
    // Only a whole ".." segment counts, so dots inside a name, or at the start of a name, are
    // kept.
    QTest::newRow("zwei Punkte im Namen") << "a..b/..c"
                                          << "a..b/..c";
    // Control characters, as adding and renaming never write them.
    QTest::newRow("Zeilenumbruch") << "neue\nZeile.txt"
                                   << "";
    QTest::newRow("Zeilenumbruch im Ordner") << "a\n../b.txt"
                                             << "";
    QTest::newRow("Tabulator") << "a\tb.txt"
                               << "";
    QTest::newRow("Löschzeichen") << "a\x7f.txt"
                                  << "";
}

// Checks that both functions agree. A valid name gives the prefix plus the normalised path, for
// example "a\\b.txt" gives "/ziel/a/b.txt". A refused name gives a null QString and a non-empty
// reason.
void TestArchivSicheresEntpacken::eintragspfad() {
    QFETCH(QString, name);
    QFETCH(QString, relativ);
    const EintragsPfad p = PfadFuerEintrag(name);
    QCOMPARE(p.gueltig(), !relativ.isEmpty());
    QCOMPARE(p.relativ(), relativ);
    QString grund;
    const QString lokal = LokalerPfad(QStringLiteral("/ziel/"), name, &grund);
    QCOMPARE(lokal, relativ.isEmpty() ? QString() : QStringLiteral("/ziel/") + relativ);
    // The reason is filled exactly when the name is refused.
    QCOMPARE(grund.isEmpty(), !relativ.isEmpty());
}

// The link target is taken relative to the folder holding the link. "d/a" with "../b" reaches b at
// the root and stays inside. "../../b" climbs above the root. ".." from d/a names the root itself,
// which counts as inside.
void TestArchivSicheresEntpacken::linkziel_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<bool>("innen");
    QTest::newRow("Nachbar") << "a"
                             << "b" << true;
    QTest::newRow("Unterordner") << "a"
                                 << "sub/b" << true;
    QTest::newRow("hoch eins aus Ordner") << "d/a"
                                          << "../b" << true;
    QTest::newRow("hoch zu weit") << "d/a"
                                  << "../../b" << false;
    QTest::newRow("hoch aus Wurzel") << "a"
                                     << "../b" << false;
    // Expected false, although d/e/x/../../b would end at d/b inside the target: a ".." after a
    // name is refused.
    QTest::newRow("hoch nach Name") << "d/e/a"
                                    << "x/../../b" << false;
    QTest::newRow("absolut") << "a"
                             << "/etc" << false;
    QTest::newRow("Laufwerk") << "a"
                              << "C:/x" << false;
    QTest::newRow("leer") << "a"
                          << "" << false;
    QTest::newRow("Zielordner selbst") << "d/a"
                                       << ".." << true;
}

void TestArchivSicheresEntpacken::linkziel() {
    QFETCH(QString, link);
    QFETCH(QString, ziel);
    QFETCH(bool, innen);
    // The link is passed as its split path segments, taken from PfadFuerEintrag, together with the
    // raw target text.
    QCOMPARE(LinkBleibtInnen(PfadFuerEintrag(link).teile, ziel), innen);
}

// Every fixture must make extraction fail with exactly one error message, and that message must
// name each string in genannt.
void TestArchivSicheresEntpacken::feindlich_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("geschrieben"); // files that must exist afterwards
    QTest::addColumn<QStringList>("genannt");     // in the one message
    QTest::addColumn<QStringList>("fehlt");       // must not exist below the target
    QTest::newRow("böse Namen")
        << "boese_namen.zip" << QStringList{"gut.txt"}
        << QStringList{"../aussen1.txt", "a/../../aussen2.txt", "./../aussen3.txt",
                       "..\\aussen4.txt", "/tmp/quarnel_absolut.txt", "C:\\aussen5.txt",
                       "C:aussen6.txt",
                       // the reason first, "nicht entpackt" at its end as in every reason
                       "../aussen1.txt: Der Name", "heraus; nicht entpackt.\n"}
        << QStringList{"a", "aussen1.txt", "tmp"};
    // The entries "absolut" and "tricks" must be reported and absent. "raus" is named, and
    // "raus/durch_link.txt" must still exist afterwards.
    QTest::newRow("böse Links") << "boese_links.zip"
                                << QStringList{"ziel.txt", "unter/gut", "raus/durch_link.txt"}
                                << QStringList{"raus:", "absolut:", "tricks:"}
                                << QStringList{"absolut", "tricks"};
    // Both overlapping entries are reported and neither is written; the independent normal.txt
    // still is.
    QTest::newRow("überlappend") << "ueberlappend.zip" << QStringList{"normal.txt"}
                                 << QStringList{"bombe1.bin", "bombe2.bin"}
                                 << QStringList{"bombe1.bin", "bombe2.bin"};
    // The directory records do not overlap; the local extra field of a.bin
    // reaches over b.bin's local header to the data both read.
    QTest::newRow("überlappend durch lokale Extrafelder")
        << "ueberlappend_extra.zip" << QStringList{"normal.txt", "b.bin"}
        << QStringList{"a.bin", "überlappen"} << QStringList{"a.bin"};
    // Entries whose declared size does not match their data are reported and not left behind.
    QTest::newRow("Größe gelogen") << "groesse_gelogen.zip" << QStringList{"ok.txt"}
                                   << QStringList{"riesig.bin", "gespeichert.bin"}
                                   << QStringList{"riesig.bin", "gespeichert.bin"};
    QTest::newRow("Größe knapp gelogen")
        << "zu_kurz_gelogen.zip" << QStringList{"ok.txt"}
        << QStringList{"mehr_angegeben.bin", "weniger_angegeben.bin"}
        << QStringList{"mehr_angegeben.bin", "weniger_angegeben.bin"};
    // The message names the file and contains "CRC".
    QTest::newRow("CRC-Fehler") << "crc_fehler.zip" << QStringList{"richtig.txt"}
                                << QStringList{"falsch.txt", "CRC"} << QStringList{"falsch.txt"};
    // Nothing is expected to be written from this archive.
    QTest::newRow("zip64 Größe") << "zip64_gross.zip" << QStringList{}
                                 << QStringList{"fuenf_gib.bin"} << QStringList{"fuenf_gib.bin"};
    // For an archive that cannot be read at all, the message names the archive file itself.
    QTest::newRow("abgeschnitten") << "abgeschnitten.zip" << QStringList{}
                                   << QStringList{"abgeschnitten.zip"} << QStringList{"daten"};
    QTest::newRow("kein ZIP") << "kein_zip.zip" << QStringList{} << QStringList{"kein_zip.zip"}
                              << QStringList{};
}

// The target is nested two levels down as a/b/ziel. A name that climbs one or two levels would
// therefore land in a or b, and the listings at the end would catch it.
void TestArchivSicheresEntpacken::feindlich() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, geschrieben);
    QFETCH(QStringList, genannt);
    QFETCH(QStringList, fehlt);
    QTemporaryDir tmp;
    const QString ziel = tmp.filePath("a/b/ziel");
    QDir().mkpath(ziel);
    SkriptFragen fragen;
    ZipKomponente zip;
    // False is expected for every fixture, because each holds at least one refused or damaged
    // entry.
    QVERIFY(!zip.ZipExtract(Fixture(fixture), "*.*", ziel, ""));
    const auto meldungen = Meldungen(fragen);
    QCOMPARE(meldungen.size(), 1);
    QCOMPARE(meldungen[0].symbol, MeldungsSymbol::Fehler);
    QCOMPARE(meldungen[0].titel, QStringLiteral("Quarnel 4.0"));
    QCOMPARE(meldungen[0].knoepfe, QStringList{"OK"});
    for (const QString& n : genannt)
        QVERIFY2(meldungen[0].text.contains(n), qPrintable(n + " fehlt in: " + meldungen[0].text));
    for (const QString& g : geschrieben)
        QVERIFY2(QFileInfo(ziel + "/" + g).exists() || QFileInfo(ziel + "/" + g).isSymLink(),
                 qPrintable(g));
    for (const QString& f : fehlt)
        QVERIFY2(!QFileInfo(ziel + "/" + f).exists() && !QFileInfo(ziel + "/" + f).isSymLink(),
                 qPrintable(f));
    // Outside the target nothing appeared: a/ holds only b/, b/ only ziel/.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"a"});
    QCOMPARE(
        QDir(tmp.filePath("a")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"b"});
    QCOMPARE(
        QDir(tmp.filePath("a/b")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"ziel"});
    // An absolute name in the archive must not have been written at its literal path.
    QVERIFY(!QFileInfo::exists("/tmp/quarnel_absolut.txt"));
    // No temporary remains may be left in the target.
    QCOMPARE(TempReste(ziel), QStringList{});
}

// A link already in the target that points outside must not carry writes out.
void TestArchivSicheresEntpacken::keinDurchgriffDurchLink() {
    QTemporaryDir tmp;
    const QString ziel = tmp.filePath("ziel");
    const QString aussen = tmp.filePath("aussen");
    QDir().mkpath(ziel);
    QDir().mkpath(aussen);
    // Before extraction, ziel/raus is a link to the folder aussen beside the target.
    QVERIFY(QFile::link(aussen, ziel + "/raus"));
    SkriptFragen fragen;
    ZipKomponente zip;
    // Still false, because boese_links.zip holds links that are refused on their own.
    QVERIFY(!zip.ZipExtract(Fixture("boese_links.zip"), "*.*", ziel, ""));
    // aussen must stay empty. Writing raus/durch_link.txt through the existing link would have put
    // the file there.
    QCOMPARE(QDir(aussen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    // "raus" is asked about (a link is there) and kept; then one error message.
    const auto meldungen = Meldungen(fragen);
    // The first message is the question about the existing "raus" and the second is the single
    // error, so the order is checked.
    QCOMPARE(meldungen.size(), 2);
    QCOMPARE(meldungen[0].symbol, MeldungsSymbol::Frage);
    QCOMPARE(meldungen[1].symbol, MeldungsSymbol::Fehler);
    QVERIFY(meldungen[1].text.contains("raus/durch_link.txt"));
    // Entries not affected by the link are still extracted.
    QVERIFY(QFileInfo(ziel + "/ziel.txt").isFile());
}

// A new file appears under its name only when finished, replaces a file or
// a link of that name (never writing through the link), and leaves nothing
// behind when discarded.
void TestArchivSicheresEntpacken::dateiBenennen_data() {
    // The three values choose whether the name starts free, holds a regular file, or holds a link
    // to aussen.txt outside the target.
    QTest::addColumn<QString>("vorher"); // what is at the name: "", "datei", "link"
    QTest::addColumn<bool>("abschliessen");
    QTest::newRow("freier Name") << "" << true;
    QTest::newRow("Datei ersetzt") << "datei" << true;
    QTest::newRow("Link ersetzt, nicht durchschrieben") << "link" << true;
    QTest::newRow("verworfen") << "" << false;
    QTest::newRow("verworfen, Datei bleibt") << "datei" << false;
}

void TestArchivSicheresEntpacken::dateiBenennen() {
    QFETCH(QString, vorher);
    QFETCH(bool, abschliessen);
    QTemporaryDir tmp;
    const QString ziel = tmp.filePath("ziel");
    QVERIFY(QDir().mkpath(ziel + "/unter"));
    Schreiben(tmp.filePath("aussen.txt"), "aussen");
    if (vorher == "datei")
        Schreiben(ziel + "/unter/a.txt", "alt");
    else if (vorher == "link")
        QVERIFY(QFile::link(tmp.filePath("aussen.txt"), ziel + "/unter/a.txt"));

    // The target is opened once. Ordner then yields a descriptor that NeueDatei creates the file
    // under, and Abschliessen gives the file its name a.txt.
    ZielOrdner ordner;
    QString grund;
    QVERIFY(ordner.Oeffnen(ziel, &grund));
    const int fd = ordner.Ordner({"unter", "a.txt"}, 1, &grund);
    QVERIFY2(fd >= 0, qPrintable(grund));
    {
        NeueDatei datei;
        // 0640 masked by 022 stays 0640, which is exactly the owner read, owner write and group
        // read set the permission check expects.
        QVERIFY2(datei.Anlegen(fd, &grund, 0640, 022), qPrintable(grund));
        QVERIFY(datei.Schreiben("neu", 3, &grund));
        // Not visible under its name while being written.
        if (vorher.isEmpty())
            QVERIFY(!QFileInfo::exists(ziel + "/unter/a.txt"));
        // Abschliessen sets the name, the mode and a modification time of 1600000000 seconds since
        // the epoch, all three checked below.
        if (abschliessen)
            QVERIFY2(datei.Abschliessen("a.txt", 0640, 1600000000, &grund), qPrintable(grund));
    }
    const QFileInfo fi(ziel + "/unter/a.txt");
    if (abschliessen) {
        // A replaced link must now be a regular file, not a link, holding "neu".
        QVERIFY(fi.isFile() && !fi.isSymLink());
        QCOMPARE(Lesen(fi.filePath()), QByteArray("neu"));
        QCOMPARE(fi.lastModified().toSecsSinceEpoch(), qint64(1600000000));
        QCOMPARE(int(fi.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else {
        // A discarded new file leaves nothing behind. A file that was already there keeps its old
        // content.
        QCOMPARE(fi.exists(), vorher == "datei");
        if (vorher == "datei")
            QCOMPARE(Lesen(fi.filePath()), QByteArray("alt"));
    }
    // aussen.txt is unchanged, so nothing was written through a link.
    QCOMPARE(Lesen(tmp.filePath("aussen.txt")), QByteArray("aussen"));
    // Hidden and System are listed too, so a hidden temporary file or a dangling link would show.
    // The folder holds exactly a.txt, or nothing.
    QCOMPARE(QDir(ziel + "/unter")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             fi.exists() || fi.isSymLink() ? QStringList{"a.txt"} : QStringList{});
}

// An end record in the tail that describes a complete directory of its
// own, other than the one listed (the first end record's comment holding a
// second directory and end record): readers disagree on the entries, so
// neither extraction nor adding touches the archive. An archive stored as
// the last entry of another, and bytes in front of an archive, are no such
// case.
void TestArchivSicheresEntpacken::zweiVerzeichnisse_data() {
    // verweigert says whether extraction and adding must both refuse the archive.
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("verweigert");
    QTest::newRow("zweites Verzeichnis im Kommentar") << "zwei_verzeichnisse.zip" << true;
    QTest::newRow("Archiv als letzter Eintrag") << "verschachtelt" << false;
    QTest::newRow("Vorspann") << "vorspann.zip" << false;
}

void TestArchivSicheresEntpacken::zweiVerzeichnisse() {
    QFETCH(QString, fall);
    QFETCH(bool, verweigert);
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("a.zip");
    // Builds the nested case with zip. -0 stores the inner archive uncompressed, so its end record
    // lies unchanged at the tail of the outer one.
    if (fall == "verschachtelt") {
        QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("innen.zip")));
        Schreiben(tmp.filePath("vorne.txt"), "vorne\n");
        QCOMPARE(Ausfuehren("zip", {"-q0X", archiv, "vorne.txt", "innen.zip"}, nullptr, tmp.path()),
                 0);
    } else {
        QVERIFY(QFile::copy(Fixture(fall), archiv));
        // The copied fixture is made writable. The byte comparison at the end then shows that
        // ZipCompress left it alone by refusing, not because it could not write.
        QVERIFY(QFile::setPermissions(archiv, QFile::ReadOwner | QFile::WriteOwner));
    }
    // Snapshot of the archive bytes, compared after the attempt to add.
    const QByteArray vorher = Lesen(archiv);
    const QString ziel = tmp.filePath("ziel");
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        // ZipExtract returns true exactly for the cases that are not refused.
        QCOMPARE(zip.ZipExtract(archiv, "*.*", ziel, ""), !verweigert);
        const auto m = Meldungen(fragen);
        if (verweigert) {
            QCOMPARE(m.size(), 1);
            QVERIFY2(m[0].text.contains("zwei verschiedene Inhaltsverzeichnisse"),
                     qPrintable(m[0].text));
            // A refused archive extracts nothing at all, not even the entries both directories
            // might share.
            QVERIFY(Baum(ziel).isEmpty());
        } else {
            QVERIFY(m.isEmpty());
            QVERIFY(!Baum(ziel).isEmpty());
        }
    }
    // Only refused archives go on to the adding check.
    if (!verweigert)
        return;
    Schreiben(tmp.filePath("neu/dazu.txt"), "dazu\n");
    SkriptFragen fragen;
    ZipKomponente zip;
    // Adding the folder neu to the same a.zip must fail with the same reason.
    QVERIFY(!zip.ZipCompress(tmp.filePath("neu"), "*.*", tmp.path(), "a.zip", ""));
    const auto m = Meldungen(fragen);
    QCOMPARE(m.size(), 1);
    QVERIFY2(m[0].text.contains("zwei verschiedene Inhaltsverzeichnisse"), qPrintable(m[0].text));
    // Every byte of the archive is unchanged.
    QCOMPARE(Lesen(archiv), vorher);
}

// A large deflated entry whose directory record or data was altered: it
// is reported, nothing of it stays (neither under its name nor as a
// temporary file), and the small entry beside it is written.
void TestArchivSicheresEntpacken::grosserEintragBeschaedigt_data() {
    QTest::addColumn<QString>("art");
    // An empty grund means extraction must succeed. Otherwise the text must contain it together
    // with "gross.bin".
    QTest::addColumn<QString>("grund"); // part of the message; empty: extracts
    QTest::newRow("heil") << "heil"
                          << "";
    QTest::newRow("CRC falsch") << "crc"
                                << "CRC";
    QTest::newRow("Größe zu groß angegeben") << "groesser"
                                             << "vor der angegebenen Größe";
    QTest::newRow("Größe zu klein angegeben") << "kleiner"
                                              << "mehr Daten als angegeben";
    QTest::newRow("Daten verdorben") << "daten"
                                     << "gross.bin";
}

void TestArchivSicheresEntpacken::grosserEintragBeschaedigt() {
    QFETCH(QString, art);
    QFETCH(QString, grund);
    QTemporaryDir tmp;
    // 24 << 20 is 25165824 bytes.
    const QByteArray gross = Gemischt(24 << 20);
    Schreiben(tmp.filePath("q/gross.bin"), gross);
    Schreiben(tmp.filePath("q/klein.txt"), "klein");
    QCOMPARE(
        Ausfuehren("zip", {"-r", "-q", tmp.filePath("a.zip"), "."}, nullptr, tmp.filePath("q")), 0);
    QByteArray zipdaten = Lesen(tmp.filePath("a.zip"));
    // A local header has 30 fixed bytes before the name and a central record has 46. The first
    // occurrence of the name is therefore in the local header and the last in the central
    // directory.
    const qsizetype lokal = zipdaten.indexOf("gross.bin") - 30;
    const qsizetype zentral = zipdaten.lastIndexOf("gross.bin") - 46;
    QVERIFY(lokal >= 0 && zentral > lokal);
    // The standard local header and central record signatures confirm that both offsets are right.
    QCOMPARE(Holen(zipdaten, lokal), quint32(0x04034b50));
    QCOMPARE(Holen(zipdaten, zentral), quint32(0x02014b50));
    // Offset 24 of the central record is the uncompressed size and offset 20 the compressed size.
    QCOMPARE(Holen(zipdaten, zentral + 24), quint32(gross.size()));
    // Really deflated, and large enough for the mapped archive and file.
    QVERIFY(Holen(zipdaten, zentral + 20) < quint32(gross.size()));
    QVERIFY(Holen(zipdaten, zentral + 20) >= quint32(8 << 20));
    if (art == "crc") {
        // The lowest bit of the CRC is flipped in the local header (offset 14) and in the central
        // record (offset 16). The two records still agree with each other but no longer with the
        // data.
        Setzen(zipdaten, lokal + 14, Holen(zipdaten, lokal + 14) ^ 1);
        Setzen(zipdaten, zentral + 16, Holen(zipdaten, zentral + 16) ^ 1);
    } else if (art == "groesser" || art == "kleiner") {
        // Adding quint32(-1) wraps to subtracting one, so the size becomes 25165825 or 25165823.
        // It is written into both records so that they stay consistent.
        const quint32 groesse = quint32(gross.size()) + (art == "groesser" ? 1 : quint32(-1));
        Setzen(zipdaten, lokal + 22, groesse);
        Setzen(zipdaten, zentral + 24, groesse);
    } else if (art == "daten") {
        // The data starts after the 30 fixed bytes, the 9 bytes of "gross.bin", and the extra
        // field. The extra field length is read little-endian from offsets 28 and 29.
        const qsizetype daten =
            lokal + 30 + 9 + quint8(zipdaten[lokal + 28]) + (quint8(zipdaten[lokal + 29]) << 8);
        // 256 bytes in the middle of the compressed data are inverted, far from both ends.
        const qsizetype mitte = daten + qsizetype(Holen(zipdaten, zentral + 20)) / 2;
        for (qsizetype i = 0; i < 256; ++i)
            zipdaten[mitte + i] = char(~zipdaten[mitte + i]);
    }
    QFile f(tmp.filePath("a.zip"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(zipdaten), zipdaten.size());
    f.close();
    // Each cpuusage value extracts into its own folder, ziel1 or ziel2, so the results of the two
    // runs cannot mix.
    for (int cpuusage : {1, 2}) {
        const QString ziel = tmp.filePath(QStringLiteral("ziel%1").arg(cpuusage));
        SkriptFragen fragen;
        ZipKomponente zip;
        zip.cpuusage = cpuusage;
        const bool ok = zip.ZipExtract(tmp.filePath("a.zip"), "*.*", ziel, "");
        // No temporary file may remain, whether the extraction succeeds or fails.
        QCOMPARE(TempReste(ziel), QStringList{});
        // The small entry beside the damaged one must always be extracted.
        QCOMPARE(Lesen(ziel + "/klein.txt"), QByteArray("klein"));
        if (grund.isEmpty()) {
            QVERIFY(ok);
            QVERIFY(Meldungen(fragen).isEmpty());
            // The whole 24 MiB content must match byte for byte.
            QVERIFY(Lesen(ziel + "/gross.bin") == gross);
        } else {
            QVERIFY(!ok);
            const QByteArray texte = MeldungsTexte(fragen);
            QVERIFY2(texte.contains("gross.bin") && texte.contains(grund.toUtf8()),
                     texte.constData());
            // The damaged entry must not remain under its name.
            QVERIFY(!QFileInfo::exists(ziel + "/gross.bin"));
        }
    }
}

// A mapped file shortened after mapping: reading the lost pages inside the
// guard ends the guarded work with false, and the guard works again after
// that, on any thread; pages still there are read normally.
void TestArchivSicheresEntpacken::busFehlerInKarte_data() {
    // Four pages are mapped but the file keeps only the first. Reading any later page therefore
    // touches memory with no file behind it.
    QTest::addColumn<int>("seite");      // page read, of four mapped
    QTest::addColumn<bool>("aufThread"); // on a thread of its own
    QTest::addColumn<bool>("gelingt");
    QTest::newRow("erste Seite") << 0 << false << true;
    QTest::newRow("hinter dem Ende") << 2 << false << false;
    QTest::newRow("letzte Seite") << 3 << false << false;
    QTest::newRow("hinter dem Ende, anderer Thread") << 3 << true << false;
    QTest::newRow("erste Seite, anderer Thread") << 0 << true << true;
}

void TestArchivSicheresEntpacken::busFehlerInKarte() {
    QFETCH(int, seite);
    QFETCH(bool, aufThread);
    QFETCH(bool, gelingt);
    QTemporaryDir tmp;
    // The mapping is four pages long. After ftruncate the file is one page, so pages 1 to 3 have
    // no backing, and reading them raises SIGBUS.
    const long groesse = ::sysconf(_SC_PAGESIZE);
    Schreiben(tmp.filePath("k.bin"), QByteArray(4 * groesse, 'k'));
    const int fd = ::open(QFile::encodeName(tmp.filePath("k.bin")).constData(), O_RDWR);
    QVERIFY(fd >= 0);
    void* karte = ::mmap(nullptr, size_t(4 * groesse), PROT_READ, MAP_SHARED, fd, 0);
    QVERIFY(karte != MAP_FAILED);
    QCOMPARE(::ftruncate(fd, groesse), 0);
    // volatile makes the read really happen, so the access touches the page and cannot be dropped.
    struct Lesen {
        const volatile char* stelle;
        char gelesen = 0;
    } lesen{static_cast<const char*>(karte) + seite * groesse};
    // The work reaches its state only through the void* and does one read. After a fault, gelesen
    // keeps its initial 0.
    const auto tun = [](void* p) {
        Lesen& l = *static_cast<Lesen*>(p);
        l.gelesen = *l.stelle;
    };
    // The second round checks that the guard works again after a caught fault.
    for (int mal = 0; mal < 2; ++mal) {
        bool ok = false;
        if (aufThread) {
            // ok is captured by reference, and join finishes the thread before ok is compared.
            std::thread t([&] { ok = OhneBusFehler(tun, &lesen); });
            t.join();
        } else {
            ok = OhneBusFehler(tun, &lesen);
        }
        QCOMPARE(ok, gelingt);
        // The content is compared only on success, because after a fault nothing was read.
        if (gelingt)
            QCOMPARE(lesen.gelesen, 'k');
    }
    ::munmap(karte, size_t(4 * groesse));
    ::close(fd);
}

// QTEST_GUILESS_MAIN provides main without a GUI application. The included .moc file is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestArchivSicheresEntpacken)
#include "test_sicheresentpacken.moc"
