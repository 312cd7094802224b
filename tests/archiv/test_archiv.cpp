#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/eintragspfad.h"
#include "zip/komponente/eintragszeit.h"
#include "zip/komponente/kartenwache.h"
#include "zip/komponente/maske.h"
#include "zip/komponente/neuesarchiv.h"
#include "zip/komponente/sicherschreiben.h"
#include "zip/komponente/verzeichnislesen.h"
#include "zip/komponente/zipfehler.h"
#include "zip/komponente/zipkomponente.h"

#include <libdeflate.h>
#include <zip.h>

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

quint32 Crc(const QByteArray& d) {
    return quint32(libdeflate_crc32(0, d.constData(), size_t(d.size())));
}

// The process runs in the time zone `regel` (a POSIX rule: no zone files
// needed) while the object lives; child processes inherit it.
class Zeitzone {
public:
    explicit Zeitzone(const QByteArray& regel)
        : hatte_(qEnvironmentVariableIsSet("TZ")), alt_(qgetenv("TZ")) {
        qputenv("TZ", regel);
        ::tzset();
    }
    ~Zeitzone() {
        if (hatte_)
            qputenv("TZ", alt_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    bool hatte_;
    QByteArray alt_;
};
const QByteArray Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
const QByteArray NewYork = "EST5EDT,M3.2.0,M11.1.0";
const QByteArray Tokio = "JST-9";

// The listing's date and time of an entry as "day.month.year hh:mm:ss".
QString Gezeigt(const ZipDateiInformation& i) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(i.ZipDay)
        .arg(i.ZipMonth)
        .arg(i.ZipYear)
        .arg(i.ZipHour, 2, 10, QChar(u'0'))
        .arg(i.ZipMinute, 2, 10, QChar(u'0'))
        .arg(i.ZipSecond, 2, 10, QChar(u'0'));
}

// Modification time of a path itself (a link's own), seconds and nanoseconds.
QPair<qint64, long> Geaendert(const QString& pfad) {
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0)
        return {-1, -1};
    return {qint64(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

void Aendern(const QString& pfad, qint64 sekunden) {
    const timespec t[2] = {{time_t(sekunden), 0}, {time_t(sekunden), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(pfad).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

class TestArchiv : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void maske_data();
    void maske();
    void eintragspfad_data();
    void eintragspfad();
    void linkziel_data();
    void linkziel();

    void auflisten_data();
    void auflisten();
    void auflistenFelder_data();
    void auflistenFelder();
    void namenWieLibzip_data();
    void namenWieLibzip();
    void leseFehler_data();
    void leseFehler();
    void zipFehlerDeutsch();
    void codeseiten_data();
    void codeseiten();
    void codeseitenEntpacken_data();
    void codeseitenEntpacken();
    void zeiten_data();
    void zeiten();
    void ortszeitWieLocaltime_data();
    void ortszeitWieLocaltime();
    void zeitenEigenerArchive_data();
    void zeitenEigenerArchive();
    void zip64VieleEintraege();
    void zufallsmutationen();

    void entpackenWieUnzip_data();
    void entpackenWieUnzip();
    void feindlich_data();
    void feindlich();
    void keinDurchgriffDurchLink();
    void dateiBenennen_data();
    void dateiBenennen();
    void ueberschreiben_data();
    void ueberschreiben();
    void kennwort_data();
    void kennwort();
    void aesPruefcode_data();
    void aesPruefcode();
    void methodenWie7zz_data();
    void methodenWie7zz();
    void verschluesseltMutiert();
    void zweiVerzeichnisse_data();
    void zweiVerzeichnisse();
    void duplikate_data();
    void duplikate();
    void einzelnerEintrag();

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
    void packenBeiVollemDatentraeger();
    void entpackenBeiVollemDatentraeger();

    void parallelWieQuelle_data();
    void parallelWieQuelle();
    void packenPeersPruefen_data();
    void packenPeersPruefen();
    void entpackenAbbruchOhneReste();
    void rechteMitUmaske_data();
    void rechteMitUmaske();
    void grosserEintragBeschaedigt_data();
    void grosserEintragBeschaedigt();
    void busFehlerInKarte_data();
    void busFehlerInKarte();

    void anhaengen_data();
    void anhaengen();
    void anhaengenNichtMoeglich_data();
    void anhaengenNichtMoeglich();
    void anhaengenGleicherNameKodiert_data();
    void anhaengenGleicherNameKodiert();
    void anhaengenBeiVollemDatentraeger_data();
    void anhaengenBeiVollemDatentraeger();

    void packenBleibtInDerQuelle_data();
    void packenBleibtInDerQuelle();
    void dateisystemFehler_data();
    void dateisystemFehler();
    void leerOderGeteilt_data();
    void leerOderGeteilt();
    void platzReichtNicht_data();
    void platzReichtNicht();
    void tausendOrdnerTief();
};

void TestArchiv::maske_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("maske");
    QTest::addColumn<bool>("passt");
    QTest::newRow("alles mit Punkt") << "a.txt"
                                     << "*.*" << true;
    QTest::newRow("alles ohne Punkt") << "Makefile"
                                      << "*.*" << true;
    QTest::newRow("Punktdatei") << ".hidden"
                                << "*.*" << true;
    QTest::newRow("Endung") << "bericht.TXT"
                            << "*.txt" << true;
    QTest::newRow("andere Endung") << "bericht.txt.bak"
                                   << "*.txt" << false;
    QTest::newRow("Fragezeichen eins") << "a1.txt"
                                       << "a?.txt" << true;
    QTest::newRow("Fragezeichen nicht leer") << "a.txt"
                                             << "a?.txt" << false;
    QTest::newRow("Stern leer") << "a.txt"
                                << "a*.txt" << true;
    QTest::newRow("mehrere Sterne") << "abcabcabd"
                                    << "*abc*abd" << true;
    QTest::newRow("Rücksprung nötig") << "aaab"
                                      << "*a*ab" << true;
    QTest::newRow("Umlaut Groß/klein") << "ÄRGER.txt"
                                       << "ärger.*" << true;
    QTest::newRow("Name.* ohne Punkt") << "bericht"
                                       << "bericht.*" << true;
    QTest::newRow("anderer Name") << "brief"
                                  << "bericht.*" << false;
    QTest::newRow("genau") << "genau.txt"
                           << "genau.txt" << true;
    QTest::newRow("leere Maske") << "a"
                                 << "" << false;
}

void TestArchiv::maske() {
    QFETCH(QString, name);
    QFETCH(QString, maske);
    QFETCH(bool, passt);
    QCOMPARE(PasstZuMaske(name, maske), passt);
}

void TestArchiv::eintragspfad_data() {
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
    QTest::newRow("nur Punkt") << "./"
                               << "";
    QTest::newRow("leer") << ""
                          << "";
    QTest::newRow("zwei Punkte im Namen") << "a..b/..c"
                                          << "a..b/..c";
}

void TestArchiv::eintragspfad() {
    QFETCH(QString, name);
    QFETCH(QString, relativ);
    const EintragsPfad p = PfadFuerEintrag(name);
    QCOMPARE(p.gueltig(), !relativ.isEmpty());
    QCOMPARE(p.relativ(), relativ);
    QString grund;
    const QString lokal = LokalerPfad(QStringLiteral("/ziel/"), name, &grund);
    QCOMPARE(lokal, relativ.isEmpty() ? QString() : QStringLiteral("/ziel/") + relativ);
    QCOMPARE(grund.isEmpty(), !relativ.isEmpty());
}

void TestArchiv::linkziel_data() {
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

void TestArchiv::linkziel() {
    QFETCH(QString, link);
    QFETCH(QString, ziel);
    QFETCH(bool, innen);
    QCOMPARE(LinkBleibtInnen(PfadFuerEintrag(link).teile, ziel), innen);
}

void TestArchiv::auflisten_data() {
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

void TestArchiv::auflisten() {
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
void TestArchiv::leseFehler_data() {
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

void TestArchiv::leseFehler() {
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

void TestArchiv::zipFehlerDeutsch() {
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

void TestArchiv::auflistenFelder_data() {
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

void TestArchiv::auflistenFelder() {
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

// The listing reads names itself; extraction selects entries by those
// names through libzip. Both must decode every name the same way.
void TestArchiv::namenWieLibzip_data() {
    QTest::addColumn<QString>("archiv");
    QTest::addColumn<bool>("erzeugen");
    for (const char* f :
         {"infozip_utf8.zip", "cp437.zip", "links.zip", "python_gemischt.zip", "aes256.zip"})
        QTest::newRow(f) << Fixture(QString::fromLatin1(f)) << false;
    QTest::newRow("jeder Bytewert") << QString() << true;
}

void TestArchiv::namenWieLibzip() {
    QFETCH(QString, archiv);
    QFETCH(bool, erzeugen);
    QTemporaryDir tmp;
    if (erzeugen) {
        // Each byte value once inside a name; some names valid UTF-8, most not.
        QList<QByteArray> namen;
        for (int b = 1; b < 256; ++b)
            if (b != '/' && b != '\\')
                namen.append(QByteArray("n") + char(b) + "x");
        namen.append(QByteArray("gr\xc3\xbc\xc3\x9f"
                                "e"));        // UTF-8 without flag
        namen.append(QByteArray("\xe2\x82")); // cut UTF-8 sequence
        archiv = tmp.filePath("bytes.zip");
        QVERIFY(rohzip::Schreiben(archiv, namen, false));
    }
    const QStringList eigene = Namen(Auflisten(archiv));
    int fehler = 0;
    zip_t* za = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY, &fehler);
    QVERIFY(za);
    QStringList libzip;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        libzip.append(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
    zip_discard(za);
    QCOMPARE(eigene, libzip);
}

// One archive per code page, names written by Python without the UTF-8
// flag; each lists as the names that were written. Names of several code
// pages at once cannot all be read in one: code page 437 stays.
void TestArchiv::codeseiten_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("namen");
    QTest::newRow("437") << "cp437.zip" << QStringList{"Ärger.txt", "Über/Öl.txt"};
    QTest::newRow("850") << "codeseite_cp850.zip"
                         << QStringList{"Ação.txt", "São Paulo/Informação.doc",
                                        "Órgão/Relatório.txt", "Põe.txt"};
    QTest::newRow("852") << "codeseite_cp852.zip"
                         << QStringList{"Łódź.txt", "Zażółć gęślą jaźń.txt",
                                        "Dokumenty/Świętokrzyskie.doc", "Wrocław.txt"};
    QTest::newRow("866") << "codeseite_cp866.zip"
                         << QStringList{"Привет мир.txt", "Документы/Отчёт за год.doc",
                                        "Фотографии.txt", "Новая папка/Список.xls"};
    QTest::newRow("Shift-JIS") << "codeseite_cp932.zip"
                               << QStringList{"日本語のファイル.txt", "表示/ソフト.doc",
                                              "新しいフォルダ/写真.jpg", "報告書.xls"};
    QTest::newRow("GBK") << "codeseite_gbk.zip"
                         << QStringList{"中文文件.txt", "新建文件夹/照片.jpg", "报告/年度总结.doc",
                                        "乗客数据.xls"};
    QTest::newRow("Big5") << "codeseite_cp950.zip"
                          << QStringList{"中文檔案.txt", "新資料夾/相片.jpg", "報告/年度總結.doc",
                                         "許功蓋.xls"};
    QTest::newRow("949") << "codeseite_cp949.zip"
                         << QStringList{"한국어 파일.txt", "새 폴더/사진.jpg",
                                        "보고서/연간 요약.doc", "테스트 데이터.xls"};
    QTest::newRow("gemischt: 437") << "codeseite_gemischt.zip"
                                   << QStringList{"ô·û{îΩé╠âtâ@âCâï.txt", "Åα¿óÑΓ ¼¿α.txt",
                                                  "╓╨╬─╬─╝■.txt", "Za╛óêå g⌐ÿlÑ ja½Σ.txt"};
}

void TestArchiv::codeseiten() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, namen);
    bool ok = false;
    QCOMPARE(Namen(Auflisten(Fixture(fixture), &ok)), namen);
    QVERIFY(ok);
}

// The trail byte 0x5C of a double-byte character is part of the character,
// not a "\" between folder and file: each entry lands under its name, with
// the content Python stored (the name in UTF-8).
void TestArchiv::codeseitenEntpacken_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("pfade");
    QTest::newRow("Shift-JIS: 表 ソ")
        << "codeseite_cp932.zip"
        << QStringList{"日本語のファイル.txt",    "表示",      "表示/ソフト.doc", "新しいフォルダ",
                       "新しいフォルダ/写真.jpg", "報告書.xls"};
    QTest::newRow("GBK: 乗") << "codeseite_gbk.zip"
                             << QStringList{"中文文件.txt",        "新建文件夹",
                                            "新建文件夹/照片.jpg", "报告",
                                            "报告/年度总结.doc",   "乗客数据.xls"};
    QTest::newRow("Big5: 許 功") << "codeseite_cp950.zip"
                                 << QStringList{"中文檔案.txt",      "新資料夾",
                                                "新資料夾/相片.jpg", "報告",
                                                "報告/年度總結.doc", "許功蓋.xls"};
}

void TestArchiv::codeseitenEntpacken() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, pfade);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture(fixture), "*.*", tmp.path(), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    const auto baum = Baum(tmp.path());
    QStringList gefunden = baum.keys();
    std::sort(pfade.begin(), pfade.end());
    QCOMPARE(gefunden, pfade);
    for (const QString& p : pfade)
        QCOMPARE(baum.value(p), baum.value(p) == "<Ordner>" ? QByteArray("<Ordner>") : p.toUtf8());
}

void TestArchiv::zip64VieleEintraege() {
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
void TestArchiv::zufallsmutationen() {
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

void TestArchiv::entpackenWieUnzip_data() {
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

void TestArchiv::entpackenWieUnzip() {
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

// Times from the extra fields, listed in the local time zone and set on
// extraction exactly: the extended timestamp field of Info-ZIP (a file, a
// folder, a link), the NTFS field of 7-Zip with fractions of a second. The
// DOS fields of these archives hold UTC (made with TZ=UTC) rounded up to
// even seconds. An archive with DOS fields alone shows them as they are and
// is extracted in the local time zone.
void TestArchiv::zeiten_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("eintrag");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("gezeigt");
    QTest::addColumn<qint64>("sekunden");
    QTest::addColumn<int>("nanosekunden");
    QTest::newRow("Zeitstempel ungerade, Winter")
        << "zeit_infozip.zip"
        << "ungerade.txt" << Berlin << "2.1.2020 14:04:07" << qint64(1577970247) << 0;
    QTest::newRow("Zeitstempel, Sommer, anderer Tag")
        << "zeit_infozip.zip"
        << "ordner/drin.txt" << Berlin << "16.6.2021 00:59:59" << qint64(1623797999) << 0;
    QTest::newRow("Zeitstempel, Ordner, New York")
        << "zeit_infozip.zip"
        << "ordner/" << NewYork << "30.6.2019 20:00:01" << qint64(1561939201) << 0;
    QTest::newRow("Zeitstempel, Link nach der Umstellung")
        << "zeit_infozip.zip"
        << "verweis" << Berlin << "29.3.2020 03:30:05" << qint64(1585445405) << 0;
    QTest::newRow("NTFS, Bruchteil, Tokio")
        << "zeit_ntfs.zip"
        << "ungerade.txt" << Tokio << "2.1.2020 22:04:07" << qint64(1577970247) << 123456700;
    QTest::newRow("NTFS, Sommer") << "zeit_ntfs.zip"
                                  << "ordner/drin.txt" << Berlin << "16.6.2021 00:59:59"
                                  << qint64(1623797999) << 987654300;
    QTest::newRow("NTFS, Ordner") << "zeit_ntfs.zip"
                                  << "ordner/" << QByteArray("UTC0") << "1.7.2019 00:00:01"
                                  << qint64(1561939201) << 500000000;
    QTest::newRow("nur DOS, Tokio")
        << "python_gemischt.zip"
        << "leer.txt" << Tokio << "2.1.2020 13:04:06" << qint64(1577937846) << 0;
}

void TestArchiv::zeiten() {
    QFETCH(QString, fixture);
    QFETCH(QString, eintrag);
    QFETCH(QByteArray, zone);
    QFETCH(QString, gezeigt);
    QFETCH(qint64, sekunden);
    QFETCH(int, nanosekunden);
    Zeitzone z(zone);
    const auto liste = Auflisten(Fixture(fixture));
    const auto it = std::find_if(liste.begin(), liste.end(), [&](const ZipDateiInformation& i) {
        return i.Filename == eintrag;
    });
    QVERIFY(it != liste.end());
    QCOMPARE(Gezeigt(*it), gezeigt);

    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture(fixture), "*.*", tmp.path(), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QString pfad = tmp.filePath(eintrag);
    if (pfad.endsWith(u'/'))
        pfad.chop(1);
    QCOMPARE(Geaendert(pfad), qMakePair(sekunden, long(nanosekunden)));
}

// The listing's local time, worked out from a kept offset per day, against
// the C library's for every instant: around each change of daylight saving
// time (the day of the change and the days beside it), on leap days, before
// 1970 and far after 2038, in zones east and west of UTC.
void TestArchiv::ortszeitWieLocaltime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Berlin") << Berlin;
    QTest::newRow("New York") << NewYork;
    QTest::newRow("Tokio") << Tokio;
    QTest::newRow("Lord Howe, halbe Stunde") << QByteArray("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
}

void TestArchiv::ortszeitWieLocaltime() {
    QFETCH(QByteArray, zone);
    Zeitzone z(zone);
    QList<qint64> zeitpunkte;
    QRandomGenerator zufall(17);
    for (int i = 0; i < 20000; ++i) // 1901 … 2200
        zeitpunkte.append(qint64(zufall.bounded(Q_INT64_C(7258118400))) - Q_INT64_C(2147483648));
    // Days of changes in 2020 (Europe, America, Lord Howe) and leap days.
    for (qint64 tag : {Q_INT64_C(1585440000), Q_INT64_C(1603584000), Q_INT64_C(1583625600),
                       Q_INT64_C(1604188800), Q_INT64_C(1585958400), Q_INT64_C(1601683200),
                       Q_INT64_C(1709164800), Q_INT64_C(951782400)})
        for (qint64 t = tag - 86400; t < tag + 2 * 86400; t += 599)
            zeitpunkte.append(t);
    Ortszeit ortszeit;
    ZentralEintrag e;
    e.zeitUtc = true;
    for (qint64 t : zeitpunkte) {
        e.utc = Zeitpunkt(t);
        const Kalenderzeit k = ortszeit.Von(e);
        const time_t tt = time_t(t);
        std::tm tm{};
        QVERIFY(::localtime_r(&tt, &tm));
        const QString soll = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                 .arg(tm.tm_year + 1900)
                                 .arg(tm.tm_mon + 1)
                                 .arg(tm.tm_mday)
                                 .arg(tm.tm_hour)
                                 .arg(tm.tm_min)
                                 .arg(tm.tm_sec);
        const QString ist = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                .arg(k.jahr)
                                .arg(k.monat)
                                .arg(k.tag)
                                .arg(k.stunde)
                                .arg(k.minute)
                                .arg(k.sekunde);
        QVERIFY2(ist == soll, qPrintable(QStringLiteral("%1: %2 statt %3").arg(t).arg(ist, soll)));
    }
}

// Our own archives keep odd seconds and survive time zones: made in Berlin,
// read in Tokyo by us, by unzip and by 7-Zip, each gives the files' and
// folders' times exactly. Made new (libzip), by appending new names, and by
// replacing an entry of a 7-Zip archive (whose NTFS time must not survive).
void TestArchiv::zeitenEigenerArchive_data() {
    QTest::addColumn<QString>("art");
    QTest::newRow("neu") << "neu";
    QTest::newRow("angehängt") << "angehängt";
    QTest::newRow("ersetzt in 7-Zip-Archiv") << "ersetzt";
}

void TestArchiv::zeitenEigenerArchive() {
    QFETCH(QString, art);
    QTemporaryDir tmp;
    const QString q = tmp.filePath("q"), archiv = tmp.filePath("a.zip");
    // name → time of last change (UTC seconds) and what Tokyo shows
    struct Soll {
        QString name;
        qint64 sekunden;
        QString tokio;
    };
    QList<Soll> soll;
    if (art == "ersetzt") {
        QVERIFY(QFile::copy(Fixture("zeit_ntfs.zip"), archiv));
        QFile::setPermissions(archiv, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Schreiben(q + "/ungerade.txt", "ersetzt\n");
        soll = {{"ungerade.txt", 1600000001, "13.9.2020 21:26:41"}};
    } else {
        Schreiben(q + "/eins.txt", "eins\n");
        Schreiben(q + "/ordner/zwei.txt", QByteArray("zwei\n").repeated(100));
        soll = {{"eins.txt", 1577970247, "2.1.2020 22:04:07"},
                {"ordner/zwei.txt", 1623797999, "16.6.2021 07:59:59"},
                {"ordner/", 1561939201, "1.7.2019 09:00:01"}};
        if (art == "angehängt") {
            // A plain archive of ours that gets new names only: appended to.
            Schreiben(tmp.filePath("basis/basis.txt"), "basis\n");
            SkriptFragen fragen;
            ZipKomponente zip;
            QVERIFY(zip.ZipCompress(tmp.filePath("basis"), "*.*", tmp.path(), "a.zip", ""));
        }
    }
    for (const Soll& s : soll)
        Aendern(q + u'/' + s.name, s.sekunden);
    {
        Zeitzone berlin(Berlin);
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(q, "*.*", tmp.path(), "a.zip", "-r"));
        QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    }

    Zeitzone tokio(Tokio);
    const auto liste = Auflisten(archiv);
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("unzip", {"-qq", archiv, "-d", tmp.filePath("unzip")}, &ausgabe) == 0,
             ausgabe.constData());
    QVERIFY2(Ausfuehren("7zz", {"x", "-bd", "-y", "-o" + tmp.filePath("7zz"), archiv}, &ausgabe) ==
                 0,
             ausgabe.constData());
    for (const Soll& s : soll) {
        const auto it = std::find_if(liste.begin(), liste.end(), [&](const ZipDateiInformation& i) {
            return i.Filename == s.name;
        });
        QVERIFY2(it != liste.end(), qPrintable(s.name));
        QCOMPARE(Gezeigt(*it), s.tokio);
        for (const char* leser : {"unzip", "7zz"})
            QCOMPARE(Geaendert(tmp.filePath(QString::fromLatin1(leser) + u'/' + s.name)).first,
                     s.sekunden);
    }
}

void TestArchiv::feindlich_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("geschrieben"); // files that must exist afterwards
    QTest::addColumn<QStringList>("genannt");     // in the one message
    QTest::addColumn<QStringList>("fehlt");       // must not exist below the target
    QTest::newRow("böse Namen")
        << "boese_namen.zip" << QStringList{"gut.txt"}
        << QStringList{"../aussen1.txt",  "a/../../aussen2.txt",      "./../aussen3.txt",
                       "..\\aussen4.txt", "/tmp/quarnel_absolut.txt", "C:\\aussen5.txt",
                       "C:aussen6.txt"}
        << QStringList{"a", "aussen1.txt", "tmp"};
    QTest::newRow("böse Links") << "boese_links.zip"
                                << QStringList{"ziel.txt", "unter/gut", "raus/durch_link.txt"}
                                << QStringList{"raus:", "absolut:", "tricks:"}
                                << QStringList{"absolut", "tricks"};
    QTest::newRow("überlappend") << "ueberlappend.zip" << QStringList{"normal.txt"}
                                 << QStringList{"bombe1.bin", "bombe2.bin"}
                                 << QStringList{"bombe1.bin", "bombe2.bin"};
    // The directory records do not overlap; the local extra field of a.bin
    // reaches over b.bin's local header to the data both read.
    QTest::newRow("überlappend durch lokale Extrafelder")
        << "ueberlappend_extra.zip" << QStringList{"normal.txt", "b.bin"}
        << QStringList{"a.bin", "überlappen"} << QStringList{"a.bin"};
    QTest::newRow("Größe gelogen") << "groesse_gelogen.zip" << QStringList{"ok.txt"}
                                   << QStringList{"riesig.bin", "gespeichert.bin"}
                                   << QStringList{"riesig.bin", "gespeichert.bin"};
    QTest::newRow("Größe knapp gelogen")
        << "zu_kurz_gelogen.zip" << QStringList{"ok.txt"}
        << QStringList{"mehr_angegeben.bin", "weniger_angegeben.bin"}
        << QStringList{"mehr_angegeben.bin", "weniger_angegeben.bin"};
    QTest::newRow("CRC-Fehler") << "crc_fehler.zip" << QStringList{"richtig.txt"}
                                << QStringList{"falsch.txt", "CRC"} << QStringList{"falsch.txt"};
    QTest::newRow("zip64 Größe") << "zip64_gross.zip" << QStringList{}
                                 << QStringList{"fuenf_gib.bin"} << QStringList{"fuenf_gib.bin"};
    QTest::newRow("abgeschnitten") << "abgeschnitten.zip" << QStringList{}
                                   << QStringList{"abgeschnitten.zip"} << QStringList{"daten"};
    QTest::newRow("kein ZIP") << "kein_zip.zip" << QStringList{} << QStringList{"kein_zip.zip"}
                              << QStringList{};
}

void TestArchiv::feindlich() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, geschrieben);
    QFETCH(QStringList, genannt);
    QFETCH(QStringList, fehlt);
    QTemporaryDir tmp;
    const QString ziel = tmp.filePath("a/b/ziel");
    QDir().mkpath(ziel);
    SkriptFragen fragen;
    ZipKomponente zip;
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
    QVERIFY(!QFileInfo::exists("/tmp/quarnel_absolut.txt"));
    QCOMPARE(TempReste(ziel), QStringList{});
}

// A link already in the target that points outside must not carry writes out.
void TestArchiv::keinDurchgriffDurchLink() {
    QTemporaryDir tmp;
    const QString ziel = tmp.filePath("ziel");
    const QString aussen = tmp.filePath("aussen");
    QDir().mkpath(ziel);
    QDir().mkpath(aussen);
    QVERIFY(QFile::link(aussen, ziel + "/raus"));
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipExtract(Fixture("boese_links.zip"), "*.*", ziel, ""));
    QCOMPARE(QDir(aussen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    // "raus" is asked about (a link is there) and kept; then one error message.
    const auto meldungen = Meldungen(fragen);
    QCOMPARE(meldungen.size(), 2);
    QCOMPARE(meldungen[0].symbol, MeldungsSymbol::Frage);
    QCOMPARE(meldungen[1].symbol, MeldungsSymbol::Fehler);
    QVERIFY(meldungen[1].text.contains("raus/durch_link.txt"));
    QVERIFY(QFileInfo(ziel + "/ziel.txt").isFile());
}

// A new file appears under its name only when finished, replaces a file or
// a link of that name (never writing through the link), and leaves nothing
// behind when discarded.
void TestArchiv::dateiBenennen_data() {
    QTest::addColumn<QString>("vorher"); // what is at the name: "", "datei", "link"
    QTest::addColumn<bool>("abschliessen");
    QTest::newRow("freier Name") << "" << true;
    QTest::newRow("Datei ersetzt") << "datei" << true;
    QTest::newRow("Link ersetzt, nicht durchschrieben") << "link" << true;
    QTest::newRow("verworfen") << "" << false;
    QTest::newRow("verworfen, Datei bleibt") << "datei" << false;
}

void TestArchiv::dateiBenennen() {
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

    ZielOrdner ordner;
    QString grund;
    QVERIFY(ordner.Oeffnen(ziel, &grund));
    const int fd = ordner.Ordner({"unter", "a.txt"}, 1, &grund);
    QVERIFY2(fd >= 0, qPrintable(grund));
    {
        NeueDatei datei;
        QVERIFY2(datei.Anlegen(fd, &grund, 0640, 022), qPrintable(grund));
        QVERIFY(datei.Schreiben("neu", 3, &grund));
        // Not visible under its name while being written.
        if (vorher.isEmpty())
            QVERIFY(!QFileInfo::exists(ziel + "/unter/a.txt"));
        if (abschliessen)
            QVERIFY2(datei.Abschliessen("a.txt", 0640, 1600000000, &grund), qPrintable(grund));
    }
    const QFileInfo fi(ziel + "/unter/a.txt");
    if (abschliessen) {
        QVERIFY(fi.isFile() && !fi.isSymLink());
        QCOMPARE(Lesen(fi.filePath()), QByteArray("neu"));
        QCOMPARE(fi.lastModified().toSecsSinceEpoch(), qint64(1600000000));
        QCOMPARE(int(fi.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else {
        QCOMPARE(fi.exists(), vorher == "datei");
        if (vorher == "datei")
            QCOMPARE(Lesen(fi.filePath()), QByteArray("alt"));
    }
    QCOMPARE(Lesen(tmp.filePath("aussen.txt")), QByteArray("aussen"));
    QCOMPARE(QDir(ziel + "/unter")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             fi.exists() || fi.isSymLink() ? QStringList{"a.txt"} : QStringList{});
}

void TestArchiv::ueberschreiben_data() {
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

void TestArchiv::ueberschreiben() {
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

void TestArchiv::kennwort_data() {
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

void TestArchiv::kennwort() {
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
void TestArchiv::aesPruefcode_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("heil");
    for (const char* version : {"ae2", "ae1"}) {
        const QString v = QString::fromLatin1(version);
        QTest::newRow(qPrintable(v + " heil")) << "aes_" + v + ".zip" << true;
        QTest::newRow(qPrintable(v + " Datenbyte gekippt")) << "aes_" + v + "_daten.zip" << false;
        QTest::newRow(qPrintable(v + " Code gekippt")) << "aes_" + v + "_code.zip" << false;
    }
}

void TestArchiv::aesPruefcode() {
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

// Entries of every method the peers write, plain and under both
// encryptions with every AES key length, come out as 7-Zip extracts them;
// large ones (made here) stream through decryption and decoder in many
// pieces.
void TestArchiv::methodenWie7zz_data() {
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

void TestArchiv::methodenWie7zz() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, verfahren);
    QFETCH(bool, verschluesselt);
    QTemporaryDir tmp;
    QString archiv = Fixture(fixture);
    if (fixture.isEmpty()) {
        Schreiben(tmp.filePath("q/gross.bin"), Gemischt(3 << 20));
        Schreiben(tmp.filePath("q/klein.txt"), "klein\n");
        archiv = tmp.filePath("a.zip");
        QCOMPARE(Ausfuehren("7zz",
                            QStringList{"a", "-bso0", "-tzip", "-pgeheim"} + verfahren +
                                QStringList{archiv, "gross.bin", "klein.txt"},
                            nullptr, tmp.filePath("q")),
                 0);
    }
    for (int cpuusage : {1, 2}) {
        const QString ziel = tmp.filePath(QStringLiteral("ziel%1").arg(cpuusage));
        SkriptFragen fragen;
        fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
        ZipKomponente zip;
        zip.cpuusage = cpuusage;
        QVERIFY2(zip.ZipExtract(archiv, "*.*", ziel, ""), MeldungsTexte(fragen));
        QCOMPARE(fragen.gestellt.size(), verschluesselt ? 1 : 0);
    }
    QCOMPARE(Ausfuehren("7zz", {"x", "-bso0", "-pgeheim", "-o" + tmp.filePath("7zz"), archiv}), 0);
    const auto erwartet = Baum(tmp.filePath("7zz"));
    QVERIFY(!erwartet.isEmpty());
    QCOMPARE(Baum(tmp.filePath("ziel1")), erwartet);
    QCOMPARE(Baum(tmp.filePath("ziel2")), erwartet);
}

// Encrypted archives with random bytes changed in front of their
// directory (local headers, encryption headers, data, authentication
// codes): whatever is written equals the entry as it was, nothing else of
// a damaged entry stays. With random bytes changed anywhere, extraction
// still ends cleanly (under the sanitizers: without a fault).
void TestArchiv::verschluesseltMutiert() {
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

// An end record in the tail that describes a complete directory of its
// own, other than the one listed (the first end record's comment holding a
// second directory and end record): readers disagree on the entries, so
// neither extraction nor adding touches the archive. An archive stored as
// the last entry of another, and bytes in front of an archive, are no such
// case.
void TestArchiv::zweiVerzeichnisse_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("verweigert");
    QTest::newRow("zweites Verzeichnis im Kommentar") << "zwei_verzeichnisse.zip" << true;
    QTest::newRow("Archiv als letzter Eintrag") << "verschachtelt" << false;
    QTest::newRow("Vorspann") << "vorspann.zip" << false;
}

void TestArchiv::zweiVerzeichnisse() {
    QFETCH(QString, fall);
    QFETCH(bool, verweigert);
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("a.zip");
    if (fall == "verschachtelt") {
        QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("innen.zip")));
        Schreiben(tmp.filePath("vorne.txt"), "vorne\n");
        QCOMPARE(Ausfuehren("zip", {"-q0X", archiv, "vorne.txt", "innen.zip"}, nullptr, tmp.path()),
                 0);
    } else {
        QVERIFY(QFile::copy(Fixture(fall), archiv));
        QVERIFY(QFile::setPermissions(archiv, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray vorher = Lesen(archiv);
    const QString ziel = tmp.filePath("ziel");
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QCOMPARE(zip.ZipExtract(archiv, "*.*", ziel, ""), !verweigert);
        const auto m = Meldungen(fragen);
        if (verweigert) {
            QCOMPARE(m.size(), 1);
            QVERIFY2(m[0].text.contains("zwei verschiedene Inhaltsverzeichnisse"),
                     qPrintable(m[0].text));
            QVERIFY(Baum(ziel).isEmpty());
        } else {
            QVERIFY(m.isEmpty());
            QVERIFY(!Baum(ziel).isEmpty());
        }
    }
    if (!verweigert)
        return;
    Schreiben(tmp.filePath("neu/dazu.txt"), "dazu\n");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipCompress(tmp.filePath("neu"), "*.*", tmp.path(), "a.zip", ""));
    const auto m = Meldungen(fragen);
    QCOMPARE(m.size(), 1);
    QVERIFY2(m[0].text.contains("zwei verschiedene Inhaltsverzeichnisse"), qPrintable(m[0].text));
    QCOMPARE(Lesen(archiv), vorher);
}

// A name that occurs twice is written in directory order: the later entry
// meets the earlier one's file and is asked about.
void TestArchiv::duplikate_data() {
    QTest::addColumn<int>("antwort");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::newRow("ersetzen") << 0 << QByteArray("zweite Fassung\n");
    QTest::newRow("behalten") << 1 << QByteArray("erste Fassung\n");
}

void TestArchiv::duplikate() {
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

void TestArchiv::einzelnerEintrag() {
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture("cp437.zip"), "Über/Öl.txt", tmp.path(), ""));
    QCOMPARE(Baum(tmp.path()).keys(), (QStringList{"Über", "Über/Öl.txt"}));
    // "*" is no pattern here: only "*.*" means every entry.
    QVERIFY(!zip.ZipExtract(Fixture("cp437.zip"), "*.txt", tmp.filePath("zwei"), ""));
    QCOMPARE(Meldungen(fragen).size(), 1);
}

void TestArchiv::packenAuswahl_data() {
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

void TestArchiv::packenAuswahl() {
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
void TestArchiv::packenRekursivWieDatentraeger() {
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

void TestArchiv::packenErsetztGleichnamigen() {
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

void TestArchiv::packenBehaeltFremdeEintraege_data() {
    QTest::addColumn<QString>("fixture");
    for (const char* f : {"infozip_utf8.zip", "aes256.zip", "gestreamt.zip", "cp437.zip"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestArchiv::packenBehaeltFremdeEintraege() {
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

void TestArchiv::packenVerweigertFremdeDatei_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<bool>("wirdArchiv");
    QTest::newRow("Text") << QByteArray("kein Archiv\n") << false;
    QTest::newRow("abgeschnitten") << Lesen(Fixture("abgeschnitten.zip")) << false;
    QTest::newRow("nur ZIP-Signatur") << QByteArray("PK\x03\x04 und dann nichts") << false;
    QTest::newRow("leer") << QByteArray() << true;
}

void TestArchiv::packenVerweigertFremdeDatei() {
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

void TestArchiv::packenFehlendeQuelle() {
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
void TestArchiv::packenUnterAbbruchDurchKill_data() {
    QTest::addColumn<QString>("art"); // "anhängen", "ersetzen", "neu"
    QTest::newRow("anhängen") << "anhängen";
    QTest::newRow("ersetzen (libzip)") << "ersetzen";
    QTest::newRow("neues Archiv (libzip)") << "neu";
}

void TestArchiv::packenUnterAbbruchDurchKill() {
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

// What a killed add left where the file system has no unnamed files, a
// temporary "<archive>.quarnel-…" beside the archive, goes at the next add
// to that archive. Names of other archives, other names and a temporary
// file that a running add holds (locked) stay.
void TestArchiv::packenEntferntVerwaisteReste() {
    QTemporaryDir tmp;
    QVERIFY(QFile::copy(Fixture("infozip_utf8.zip"), tmp.filePath("a.zip")));
    QFile::setPermissions(tmp.filePath("a.zip"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const char* name : {"a.zip.quarnel-abc123", "a.zip.quarnel-xyz", "a.zip.sicherung",
                             "a.zip.XyZ123", "b.zip.quarnel-abc123", "a.zip.quarnel-inbenutzung"})
        Schreiben(tmp.filePath(QLatin1String(name)), "alt");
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
    QCOMPARE(da, (QStringList{"a.zip", "a.zip.XyZ123", "a.zip.quarnel-inbenutzung",
                              "a.zip.quarnel-link", "a.zip.sicherung", "b.zip.quarnel-abc123"}));
    QCOMPARE(Lesen(tmp.filePath("a.zip.sicherung")), QByteArray("alt"));
    QVERIFY(Namen(Auflisten(tmp.filePath("a.zip"))).contains("neu.txt"));
}

// The new archive with a name from the start, as on file systems without
// unnamed files: "<archive>.quarnel-…", locked while in use (so that a later
// add leaves it alone), in the archive's place when complete, gone when
// discarded; the old archive is untouched until then.
void TestArchiv::neuesArchivBenannt_data() {
    QTest::addColumn<bool>("altDa");
    QTest::addColumn<bool>("einsetzen");
    QTest::newRow("ersetzt das alte") << true << true;
    QTest::newRow("ein neues") << false << true;
    QTest::newRow("verworfen, das alte bleibt") << true << false;
}

void TestArchiv::neuesArchivBenannt() {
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
void TestArchiv::packenDurchLink_data() {
    QTest::addColumn<QString>("art"); // "anhängen", "ersetzen", "neu"
    QTest::newRow("anhängen") << "anhängen";
    QTest::newRow("ersetzen (libzip)") << "ersetzen";
    QTest::newRow("neu hinter hängendem Link") << "neu";
}

void TestArchiv::packenDurchLink() {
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

// A write that fails for want of space (file size limit in a child process)
// leaves the old archive unchanged, removes the temporary file, says so.
void TestArchiv::packenBeiVollemDatentraeger() {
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

void TestArchiv::entpackenBeiVollemDatentraeger() {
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

// Extraction on worker threads writes the same tree whatever the bound on
// threads, for an archive made by Info-ZIP zip.
void TestArchiv::parallelWieQuelle_data() {
    QTest::addColumn<int>("cpuusage");
    QTest::newRow("ein Thread") << 1;
    QTest::newRow("zwei Threads") << 2;
    QTest::newRow("mehr als Kerne") << 16;
}

void TestArchiv::parallelWieQuelle() {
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

// Archives written from the workers' deflate data pass the peers' tests,
// extract to the source, and are no larger than zip -r makes them.
void TestArchiv::packenPeersPruefen_data() {
    QTest::addColumn<int>("cpuusage");
    QTest::newRow("ein Thread") << 1;
    QTest::newRow("zwei Threads") << 2;
}

void TestArchiv::packenPeersPruefen() {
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

// A stop request while the workers write: the call reports failure, no
// temporary file is left, and every file that was written is complete.
void TestArchiv::entpackenAbbruchOhneReste() {
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    for (int i = 0; i < 32; ++i)
        Schreiben(quelle + QStringLiteral("/d%1.bin").arg(i), Zufallsdaten(4 << 20));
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
    QVERIFY(!zip.ZipExtract(tmp.filePath("a.zip"), "*.*", tmp.filePath("ziel"), ""));
    QVERIFY(meldungen > 0);
    QCOMPARE(TempReste(tmp.filePath("ziel")), QStringList{});
    const auto geschrieben = Baum(tmp.filePath("ziel"));
    const auto alle = Baum(quelle);
    QVERIFY(geschrieben.size() < alle.size());
    for (auto it = geschrieben.begin(); it != geschrieben.end(); ++it)
        QCOMPARE(it.value(), alle.value(it.key()));
}

namespace {
void Setzen(QByteArray& d, qsizetype stelle, quint32 wert) {
    for (int i = 0; i < 4; ++i)
        d[stelle + i] = char((wert >> (8 * i)) & 0xFF);
}
quint32 Holen(const QByteArray& d, qsizetype stelle) {
    quint32 w = 0;
    for (int i = 0; i < 4; ++i)
        w |= quint32(quint8(d[stelle + i])) << (8 * i);
    return w;
}
} // namespace

// The stored modes come back less what the user's file mode mask takes
// away, as tar does for a normal user (a stored 0777 file is not left
// world-writable under 022): small files, a large one (inflated into its
// mapped file), a folder stored with every bit set, on one thread and on the
// workers. Setuid, setgid and sticky never come back.
void TestArchiv::rechteMitUmaske_data() {
    QTest::addColumn<int>("umaske");
    QTest::addColumn<int>("cpuusage");
    for (int maske : {0, 002, 022, 077, 0277})
        for (int threads : {1, 2})
            QTest::newRow(qPrintable(QStringLiteral("umask %1, %2 Thread(s)")
                                         .arg(maske, 3, 8, QChar(u'0'))
                                         .arg(threads)))
                << maske << threads;
}

void TestArchiv::rechteMitUmaske() {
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

// A large deflated entry whose directory record or data was altered: it
// is reported, nothing of it stays (neither under its name nor as a
// temporary file), and the small entry beside it is written.
void TestArchiv::grosserEintragBeschaedigt_data() {
    QTest::addColumn<QString>("art");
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

void TestArchiv::grosserEintragBeschaedigt() {
    QFETCH(QString, art);
    QFETCH(QString, grund);
    QTemporaryDir tmp;
    const QByteArray gross = Gemischt(24 << 20);
    Schreiben(tmp.filePath("q/gross.bin"), gross);
    Schreiben(tmp.filePath("q/klein.txt"), "klein");
    QCOMPARE(
        Ausfuehren("zip", {"-r", "-q", tmp.filePath("a.zip"), "."}, nullptr, tmp.filePath("q")), 0);
    QByteArray zipdaten = Lesen(tmp.filePath("a.zip"));
    const qsizetype lokal = zipdaten.indexOf("gross.bin") - 30;
    const qsizetype zentral = zipdaten.lastIndexOf("gross.bin") - 46;
    QVERIFY(lokal >= 0 && zentral > lokal);
    QCOMPARE(Holen(zipdaten, lokal), quint32(0x04034b50));
    QCOMPARE(Holen(zipdaten, zentral), quint32(0x02014b50));
    QCOMPARE(Holen(zipdaten, zentral + 24), quint32(gross.size()));
    // Really deflated, and large enough for the mapped archive and file.
    QVERIFY(Holen(zipdaten, zentral + 20) < quint32(gross.size()));
    QVERIFY(Holen(zipdaten, zentral + 20) >= quint32(8 << 20));
    if (art == "crc") {
        Setzen(zipdaten, lokal + 14, Holen(zipdaten, lokal + 14) ^ 1);
        Setzen(zipdaten, zentral + 16, Holen(zipdaten, zentral + 16) ^ 1);
    } else if (art == "groesser" || art == "kleiner") {
        const quint32 groesse = quint32(gross.size()) + (art == "groesser" ? 1 : quint32(-1));
        Setzen(zipdaten, lokal + 22, groesse);
        Setzen(zipdaten, zentral + 24, groesse);
    } else if (art == "daten") {
        const qsizetype daten =
            lokal + 30 + 9 + quint8(zipdaten[lokal + 28]) + (quint8(zipdaten[lokal + 29]) << 8);
        const qsizetype mitte = daten + qsizetype(Holen(zipdaten, zentral + 20)) / 2;
        for (qsizetype i = 0; i < 256; ++i)
            zipdaten[mitte + i] = char(~zipdaten[mitte + i]);
    }
    QFile f(tmp.filePath("a.zip"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(zipdaten), zipdaten.size());
    f.close();
    for (int cpuusage : {1, 2}) {
        const QString ziel = tmp.filePath(QStringLiteral("ziel%1").arg(cpuusage));
        SkriptFragen fragen;
        ZipKomponente zip;
        zip.cpuusage = cpuusage;
        const bool ok = zip.ZipExtract(tmp.filePath("a.zip"), "*.*", ziel, "");
        QCOMPARE(TempReste(ziel), QStringList{});
        QCOMPARE(Lesen(ziel + "/klein.txt"), QByteArray("klein"));
        if (grund.isEmpty()) {
            QVERIFY(ok);
            QVERIFY(Meldungen(fragen).isEmpty());
            QVERIFY(Lesen(ziel + "/gross.bin") == gross);
        } else {
            QVERIFY(!ok);
            const QByteArray texte = MeldungsTexte(fragen);
            QVERIFY2(texte.contains("gross.bin") && texte.contains(grund.toUtf8()),
                     texte.constData());
            QVERIFY(!QFileInfo::exists(ziel + "/gross.bin"));
        }
    }
}

// A mapped file shortened after mapping: reading the lost pages inside the
// guard ends the guarded work with false, and the guard works again after
// that, on any thread; pages still there are read normally.
void TestArchiv::busFehlerInKarte_data() {
    QTest::addColumn<int>("seite");      // page read, of four mapped
    QTest::addColumn<bool>("aufThread"); // on a thread of its own
    QTest::addColumn<bool>("gelingt");
    QTest::newRow("erste Seite") << 0 << false << true;
    QTest::newRow("hinter dem Ende") << 2 << false << false;
    QTest::newRow("letzte Seite") << 3 << false << false;
    QTest::newRow("hinter dem Ende, anderer Thread") << 3 << true << false;
    QTest::newRow("erste Seite, anderer Thread") << 0 << true << true;
}

void TestArchiv::busFehlerInKarte() {
    QFETCH(int, seite);
    QFETCH(bool, aufThread);
    QFETCH(bool, gelingt);
    QTemporaryDir tmp;
    const long groesse = ::sysconf(_SC_PAGESIZE);
    Schreiben(tmp.filePath("k.bin"), QByteArray(4 * groesse, 'k'));
    const int fd = ::open(QFile::encodeName(tmp.filePath("k.bin")).constData(), O_RDWR);
    QVERIFY(fd >= 0);
    void* karte = ::mmap(nullptr, size_t(4 * groesse), PROT_READ, MAP_SHARED, fd, 0);
    QVERIFY(karte != MAP_FAILED);
    QCOMPARE(::ftruncate(fd, groesse), 0);
    struct Lesen {
        const volatile char* stelle;
        char gelesen = 0;
    } lesen{static_cast<const char*>(karte) + seite * groesse};
    const auto tun = [](void* p) {
        Lesen& l = *static_cast<Lesen*>(p);
        l.gelesen = *l.stelle;
    };
    for (int mal = 0; mal < 2; ++mal) {
        bool ok = false;
        if (aufThread) {
            std::thread t([&] { ok = OhneBusFehler(tun, &lesen); });
            t.join();
        } else {
            ok = OhneBusFehler(tun, &lesen);
        }
        QCOMPARE(ok, gelingt);
        if (gelingt)
            QCOMPARE(lesen.gelesen, 'k');
    }
    ::munmap(karte, size_t(4 * groesse));
    ::close(fd);
}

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

// New names added to archives made by Info-ZIP zip (also streamed, with data
// descriptors), Python's zipfile and this component: the old bytes up to the
// directory and the old records stay as they were, the new records are those
// a fresh archive of the same files gets, and the peers test the result.
void TestArchiv::anhaengen_data() {
    QTest::addColumn<QString>("macher");
    QTest::newRow("Info-ZIP") << "zip";
    QTest::newRow("Info-ZIP gestreamt") << "zip-";
    QTest::newRow("Python zipfile") << "python";
    QTest::newRow("eigenes") << "quarnel";
    QTest::newRow("leeres eigenes") << "leer";
}

void TestArchiv::anhaengen() {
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
void TestArchiv::anhaengenNichtMoeglich_data() {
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

void TestArchiv::anhaengenNichtMoeglich() {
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
void TestArchiv::anhaengenGleicherNameKodiert_data() {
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

void TestArchiv::anhaengenGleicherNameKodiert() {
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

// A write that fails at any stage of appending (file size limit in a child
// process) leaves the old archive as it was and no temporary file.
void TestArchiv::anhaengenBeiVollemDatentraeger_data() {
    QTest::addColumn<QString>("stelle");
    for (const char* stelle :
         {"alte Daten", "neue Daten", "altes Verzeichnis", "neues Verzeichnis", "Endsatz"})
        QTest::newRow(stelle) << QString::fromLatin1(stelle);
}

void TestArchiv::anhaengenBeiVollemDatentraeger() {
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

// The add never takes anything from outside the source folder and never
// writes a name that climbs: a name or mask with "..", an absolute one, a
// drive letter, one through a link to another folder are refused; the walk
// stores a link to a folder as a link; names that climb once "\" is read
// as a separator are refused with a message that names them, the rest is
// added.
void TestArchiv::packenBleibtInDerQuelle_data() {
    QTest::addColumn<QString>("angabe");
    QTest::addColumn<QString>("optionen");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("namen");   // in the archive, sorted; empty: no archive
    QTest::addColumn<QStringList>("genannt"); // in the one message
    const QStringList nichts;
    QTest::newRow("..") << ".."
                        << "" << false << nichts << QStringList{".."};
    QTest::newRow(".. rekursiv") << ".."
                                 << "-r" << false << nichts << QStringList{".."};
    QTest::newRow("../Nachbar") << "../nachbar.txt"
                                << "" << false << nichts << QStringList{"../nachbar.txt"};
    QTest::newRow("hinab und hinauf")
        << "unter/../../nachbar.txt"
        << "" << false << nichts << QStringList{"unter/../../nachbar.txt"};
    QTest::newRow("Rückstrich hinauf") << "..\\nachbar.txt"
                                       << "" << false << nichts << QStringList{"..\\nachbar.txt"};
    QTest::newRow("absolut") << "/etc/hostname"
                             << "" << false << nichts << QStringList{"/etc/hostname"};
    QTest::newRow("Laufwerk") << "C:\\x.txt"
                              << "" << false << nichts << QStringList{"C:\\x.txt"};
    QTest::newRow("durch Link hinaus")
        << "verweis/geheim.txt"
        << "" << false << nichts << QStringList{"verweis/geheim.txt", "verweis"};
    QTest::newRow("Punkt vorn") << "./a.txt"
                                << "" << true << QStringList{"a.txt"} << nichts;
    QTest::newRow("Name mit Rückstrichen")
        << "a\\..\\..\\evil.txt"
        << "" << false << nichts << QStringList{"a\\..\\..\\evil.txt"};
    QTest::newRow("alle oben") << "*.*"
                               << "" << false << QStringList{"a.txt", "verweis"}
                               << QStringList{"a\\..\\..\\evil.txt"};
    QTest::newRow("alle rekursiv")
        << "*.*"
        << "-r" << false << QStringList{"a.txt", "unter/", "unter/b.txt", "verweis"}
        << QStringList{"a\\..\\..\\evil.txt", "..\\oben"};
}

void TestArchiv::packenBleibtInDerQuelle() {
    QFETCH(QString, angabe);
    QFETCH(QString, optionen);
    QFETCH(bool, ok);
    QFETCH(QStringList, namen);
    QFETCH(QStringList, genannt);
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

namespace {
// A ZIP archive of empty stored entries with these names.
QString Namensarchiv(const QTemporaryDir& tmp, const QList<QByteArray>& namen) {
    const QString pfad = tmp.filePath("namen.zip");
    return rohzip::Schreiben(pfad, namen, false) ? pfad : QString();
}
} // namespace

// Only "exists" counts as exists: a name part longer than the file system
// allows and a lookup or creation without permission are that entry's
// failure, with the reason, and no question about replacing is asked. Run
// in a child process that drops root's rights (root passes every mode).
void TestArchiv::dateisystemFehler_data() {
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

void TestArchiv::dateisystemFehler() {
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
void TestArchiv::leerOderGeteilt_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QString>("text");
    QTest::newRow("leer") << "leer.zip" << true << int(MeldungsSymbol::Information) << "ist leer";
    QTest::newRow("geteilt") << "mehrteilig.zip" << false << int(MeldungsSymbol::Fehler)
                             << "Mehrteilige Archive werden nicht unterstützt.";
}

void TestArchiv::leerOderGeteilt() {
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

// Before anything is written, the declared total of what will be extracted
// is compared with the free space of the target's file system (a tmpfs of
// 1 MiB): too much, and nothing is written, the message gives both figures;
// what fits is extracted. Entries whose declared size the data cannot give
// are not counted (they are refused anyway).
void TestArchiv::platzReichtNicht_data() {
    QTest::addColumn<qsizetype>("groesse");
    QTest::addColumn<bool>("passt");
    QTest::newRow("2 MiB in 1 MiB") << qsizetype(2 << 20) << false;
    QTest::newRow("600 KiB in 1 MiB") << qsizetype(600 << 10) << true;
}

void TestArchiv::platzReichtNicht() {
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

// 1,100 nested folders with a file at the bottom, under a limit of 1,024
// open files: the folder handles kept open stay within their bound, every
// folder is made and the file written.
void TestArchiv::tausendOrdnerTief() {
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

QTEST_GUILESS_MAIN(TestArchiv)
#include "test_archiv.moc"
