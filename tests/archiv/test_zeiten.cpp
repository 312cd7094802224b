// Times of entries: from the extra fields and the DOS fields, listed in the
// local time zone and set on extraction; the listing's local time against
// the C library's; our own archives read back in another time zone.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/eintragszeit.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipkomponente.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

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

class TestArchivZeiten : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void zeiten_data();
    void zeiten();
    void ortszeitWieLocaltime_data();
    void ortszeitWieLocaltime();
    void zeitenEigenerArchive_data();
    void zeitenEigenerArchive();
    void zeitenJenseitsDerDosZeit_data();
    void zeitenJenseitsDerDosZeit();
};

// Times from the extra fields, listed in the local time zone and set on
// extraction exactly: the extended timestamp field of Info-ZIP (a file, a
// folder, a link), the NTFS field of 7-Zip with fractions of a second. The
// DOS fields of these archives hold UTC (made with TZ=UTC) rounded up to
// even seconds. An archive with DOS fields alone shows them as they are and
// is extracted in the local time zone.
void TestArchivZeiten::zeiten_data() {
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

void TestArchivZeiten::zeiten() {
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
void TestArchivZeiten::ortszeitWieLocaltime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Berlin") << Berlin;
    QTest::newRow("New York") << NewYork;
    QTest::newRow("Tokio") << Tokio;
    QTest::newRow("Lord Howe, halbe Stunde") << QByteArray("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
}

void TestArchivZeiten::ortszeitWieLocaltime() {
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
void TestArchivZeiten::zeitenEigenerArchive_data() {
    QTest::addColumn<QString>("art");
    QTest::newRow("neu") << "neu";
    QTest::newRow("angehängt") << "angehängt";
    QTest::newRow("ersetzt in 7-Zip-Archiv") << "ersetzt";
}

void TestArchivZeiten::zeitenEigenerArchive() {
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

// Times the DOS fields cannot hold, written by us: before 1980 the DOS date
// says 1980-01-01 00:00 (never a made-up day of 1980), and the time itself
// goes into the extended timestamp (1901 to 2106, past 2038 unsigned) or,
// beyond it, into the NTFS field. Our reader and the peers' give it back.
void TestArchivZeiten::zeitenJenseitsDerDosZeit_data() {
    QTest::addColumn<qint64>("sekunden");
    QTest::addColumn<QString>("feld"); // the extra field that holds the time
    QTest::addColumn<bool>("dos1980"); // DOS date and time 1980-01-01 00:00
    QTest::addColumn<bool>("peers");   // unzip restores the time too
    QTest::newRow("1975") << qint64(168480000) << "5455" << true << true;
    QTest::newRow("1965") << qint64(-152000000) << "5455" << true << false;
    QTest::newRow("2040") << qint64(2222222222) << "5455" << false << true;
    QTest::newRow("2099") << qint64(4102444799) << "5455" << false << true;
    QTest::newRow("2200") << qint64(7258118400) << "000a" << false << false;
    QTest::newRow("2000 (control)") << qint64(946684800) << "5455" << false << true;
}

void TestArchivZeiten::zeitenJenseitsDerDosZeit() {
    QFETCH(qint64, sekunden);
    QFETCH(QString, feld);
    QFETCH(bool, dos1980);
    QFETCH(bool, peers);
    Zeitzone utc("UTC0");
    QTemporaryDir tmp;
    const QString q = tmp.filePath("q"), archiv = tmp.filePath("a.zip");
    Schreiben(q + "/datei.txt", "Zeit\n");
    Aendern(q + "/datei.txt", sekunden);
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(q, "*.*", tmp.path(), "a.zip", ""));
        QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    }

    // The record: which extra field, and the DOS fields.
    QList<ZentralEintrag> eintraege;
    QVERIFY(ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag& e) { eintraege << e; }).ok());
    QCOMPARE(eintraege.size(), 1);
    const ZentralEintrag& e = eintraege.first();
    QVERIFY(e.zeitUtc);
    QCOMPARE(qint64(e.utc.sekunden), sekunden);
    QFile datei(archiv);
    QVERIFY(datei.open(QIODevice::ReadOnly));
    const QByteArray bytes = datei.readAll();
    const QByteArray id = feld == "5455" ? QByteArray("\x55\x54", 2) : QByteArray("\x0a\x00", 2);
    const QByteArray anderes =
        feld == "5455" ? QByteArray("\x0a\x00\x20\x00", 4) : QByteArray("\x55\x54\x05\x00", 4);
    QVERIFY(bytes.contains(id));
    QVERIFY(!bytes.contains(anderes));
    if (dos1980) {
        QCOMPARE(e.dosDatum, quint16((1 << 5) | 1));
        QCOMPARE(e.dosZeit, quint16(0));
    } else {
        QVERIFY(e.dosDatum != quint16((1 << 5) | 1));
    }

    // Extracted by us, and by unzip where it reads the field.
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("wir"), ""));
    }
    QCOMPARE(Geaendert(tmp.filePath("wir/datei.txt")).first, sekunden);
    if (peers) {
        QByteArray ausgabe;
        QVERIFY2(Ausfuehren("unzip", {"-qq", archiv, "-d", tmp.filePath("unzip")}, &ausgabe) == 0,
                 ausgabe.constData());
        QCOMPARE(Geaendert(tmp.filePath("unzip/datei.txt")).first, sekunden);
    }
}

QTEST_GUILESS_MAIN(TestArchivZeiten)
#include "test_zeiten.moc"
