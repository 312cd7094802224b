// Faults of reading that users met: names in legacy code pages that gained
// folders or turned into other names, times beyond 2038 and up to 1970,
// DOS dates that cannot exist, directory offsets that are recorded wrong or
// shifted by bytes in front, and archives put one after another. Every
// archive is made by the test, byte by byte or by the peer tools.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/zipkomponente.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One stored entry of an archive written byte by byte: the name exactly as
// given, the DOS time and date, and an extra block put into both the local
// header and the directory record.
struct Roh {
    QByteArray name;
    QByteArray inhalt;
    quint16 flags = 0;
    quint16 zeit = 0x6826;  // 13:04:12
    quint16 datum = 0x5022; // 2020-01-02
    QByteArray extra;
};

using rohzip::L16;
using rohzip::L32;
using rohzip::L64;

// The archive's bytes, every offset counted from its own first byte; with
// `zip64` a zip64 end record and its locator before the end record, whose
// offset and size then say 0xFFFFFFFF.
QByteArray Bauen(const QList<Roh>& eintraege, bool zip64 = false) {
    QByteArray daten, cd;
    for (const Roh& r : eintraege) {
        const quint32 offset = quint32(daten.size());
        const quint32 crc =
            quint32(libdeflate_crc32(0, r.inhalt.constData(), std::size_t(r.inhalt.size())));
        // From the flags to the extra block's length, alike in both records.
        QByteArray mitte;
        L16(mitte, r.flags);
        L16(mitte, 0);
        L16(mitte, r.zeit);
        L16(mitte, r.datum);
        L32(mitte, crc);
        L32(mitte, quint32(r.inhalt.size()));
        L32(mitte, quint32(r.inhalt.size()));
        L16(mitte, quint16(r.name.size()));
        L16(mitte, quint16(r.extra.size()));
        L32(daten, 0x04034b50);
        L16(daten, 20);
        daten += mitte + r.name + r.extra + r.inhalt;
        L32(cd, 0x02014b50);
        L16(cd, 0x031E);
        L16(cd, 20);
        cd += mitte;
        L16(cd, 0);
        L16(cd, 0);
        L16(cd, 0);
        L32(cd, 0100644u << 16);
        L32(cd, offset);
        cd += r.name + r.extra;
    }
    const quint64 cdOffset = quint64(daten.size());
    const quint64 anzahl = quint64(eintraege.size());
    QByteArray ende = daten + cd;
    if (zip64) {
        const quint64 z64 = quint64(ende.size());
        L32(ende, 0x06064b50);
        L64(ende, 44);
        L16(ende, 45);
        L16(ende, 45);
        L32(ende, 0);
        L32(ende, 0);
        L64(ende, anzahl);
        L64(ende, anzahl);
        L64(ende, quint64(cd.size()));
        L64(ende, cdOffset);
        L32(ende, 0x07064b50);
        L32(ende, 0);
        L64(ende, z64);
        L32(ende, 1);
    }
    L32(ende, 0x06054b50);
    L16(ende, 0);
    L16(ende, 0);
    L16(ende, quint16(anzahl));
    L16(ende, quint16(anzahl));
    L32(ende, zip64 ? 0xFFFFFFFF : quint32(cd.size()));
    L32(ende, zip64 ? 0xFFFFFFFF : quint32(cdOffset));
    L16(ende, 0);
    return ende;
}

// Info-ZIP's Unicode path field (0x7075) for the stored name `name`.
QByteArray UnicodePfad(const QByteArray& name, const QByteArray& text) {
    QByteArray x;
    L16(x, 0x7075);
    L16(x, quint16(5 + text.size()));
    x.append(char(1));
    L32(x, quint32(libdeflate_crc32(0, name.constData(), std::size_t(name.size()))));
    return x + text;
}

// Extended timestamp field (0x5455) with the time of change alone.
QByteArray Zeitstempel(quint32 wert) {
    QByteArray x;
    L16(x, 0x5455);
    L16(x, 5);
    x.append(char(1));
    L32(x, wert);
    return x;
}

// NTFS field (0x000a): attribute 1 with the times of change, access and
// creation, all `sekunden` after 1970 (negative before).
QByteArray Ntfs(qint64 sekunden) {
    const quint64 ticks = quint64((sekunden + 11644473600) * 10000000);
    QByteArray x;
    L16(x, 0x000a);
    L16(x, 32);
    L32(x, 0);
    L16(x, 1);
    L16(x, 24);
    L64(x, ticks);
    L64(x, ticks);
    L64(x, ticks);
    return x;
}

quint16 DosDatum(int jahr, int monat, int tag) {
    return quint16(((jahr - 1980) << 9) | (monat << 5) | tag);
}
quint16 DosZeit(int stunde, int minute, int sekunde) {
    return quint16((stunde << 11) | (minute << 5) | (sekunde / 2));
}

struct Liste {
    bool ok = false;
    QList<ZipDateiInformation> eintraege;
    QStringList namen() const {
        QStringList n;
        for (const auto& i : eintraege)
            n.append(i.Filename);
        return n;
    }
};

Liste Auflisten(ZipKomponente& zip, const QString& pfad) {
    Liste l;
    const auto verbindung =
        QObject::connect(&zip, &ZipKomponente::ZipFileInformation,
                         [&](const ZipDateiInformation& i) { l.eintraege.append(i); });
    l.ok = zip.ZipReadDirectory(pfad);
    QObject::disconnect(verbindung);
    return l;
}

// The listing's date and time as "day.month.year hh:mm:ss", empty when the
// entry tells none (day 0).
QString Gezeigt(const ZipDateiInformation& i) {
    if (i.ZipDay == 0)
        return {};
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(i.ZipDay)
        .arg(i.ZipMonth)
        .arg(i.ZipYear)
        .arg(i.ZipHour, 2, 10, QChar(u'0'))
        .arg(i.ZipMinute, 2, 10, QChar(u'0'))
        .arg(i.ZipSecond, 2, 10, QChar(u'0'));
}

qint64 Geaendert(const QString& pfad) {
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0)
        return qint64(-99999999999);
    return qint64(st.st_mtim.tv_sec);
}

// The process runs in UTC while the object lives, so that listed DOS times
// and UTC times read alike.
class InUtc {
public:
    InUtc() : hatte_(qEnvironmentVariableIsSet("TZ")), alt_(qgetenv("TZ")) {
        qputenv("TZ", "UTC0");
        ::tzset();
    }
    ~InUtc() {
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

bool Vorhanden(const QString& programm) {
    return !QStandardPaths::findExecutable(programm).isEmpty();
}

} // namespace

class TestLesefehler : public QObject {
    Q_OBJECT
private slots:
    void namen_data();
    void namen();
    void namenNichtInDerCodeseite_data();
    void namenNichtInDerCodeseite();
    void zeiten_data();
    void zeiten();
    void zeitenDerPeers_data();
    void zeitenDerPeers();
    void verschiebungen_data();
    void verschiebungen();
    void aneinandergehaengt_data();
    void aneinandergehaengt();
};

// Names as legacy tools stored them. Each is listed as written and extracted
// below its name: folders only where the name has them, never from a 0x5C
// inside a double-byte character. `markiert`: one character per entry, "1"
// where the entry has the UTF-8 flag; "|" in a stored name puts the text
// after it into an Info-ZIP Unicode path field. `paar`: two entries end up
// with the same name, which a message after the listing says naming both
// (the line expected in it); then nothing is extracted, as for `baum`
// empty.
void TestLesefehler::namen_data() {
    QTest::addColumn<QByteArrayList>("gespeichert");
    QTest::addColumn<QString>("markiert");
    QTest::addColumn<QStringList>("gezeigt");
    QTest::addColumn<QStringList>("baum");
    QTest::addColumn<QString>("paar");

    QTest::newRow("GBK, ein Name: 文件")
        << QByteArrayList{"\xCE\xC4\xBC\xFE.txt"} << "0" << QStringList{"文件.txt"}
        << QStringList{"文件.txt"} << "";
    QTest::newRow("Shift-JIS, ein Name: 表 (0x5C)")
        << QByteArrayList{"\x95\x5C.txt"} << "0" << QStringList{"表.txt"} << QStringList{"表.txt"}
        << "";
    QTest::newRow("Big5, ein Name: 許功蓋 (dreimal 0x5C)")
        << QByteArrayList{"\xB3\x5C\xA5\x5C\xBB\x5C.txt"} << "0" << QStringList{"許功蓋.txt"}
        << QStringList{"許功蓋.txt"} << "";
    QTest::newRow("Shift-JIS, zwei Namen: 表 ソフト")
        << QByteArrayList{"\x95\x5C.txt", "\x83\x5C\x83\x74\x83\x67.doc"} << "00"
        << QStringList{"表.txt", "ソフト.doc"} << QStringList{"ソフト.doc", "表.txt"} << "";
    QTest::newRow("Big5, zwei Namen: 許功蓋 中文")
        << QByteArrayList{"\xB3\x5C\xA5\x5C\xBB\x5C.txt", "\xA4\xA4\xA4\xE5.doc"} << "00"
        << QStringList{"許功蓋.txt", "中文.doc"} << QStringList{"中文.doc", "許功蓋.txt"} << "";
    QTest::newRow("GBK, zwei Namen: 文件 表")
        << QByteArrayList{"\xCE\xC4\xBC\xFE.txt", "\xB1\xED.xls"} << "00"
        << QStringList{"文件.txt", "表.xls"} << QStringList{"文件.txt", "表.xls"} << "";
    // Hangul of code page 949 are common Han characters in GBK as well:
    // the most used characters of each language decide.
    QTest::newRow("949, ein Name: 한글")
        << QByteArrayList{"\xC7\xD1\xB1\xDB.txt"} << "0" << QStringList{"한글.txt"}
        << QStringList{"한글.txt"} << "";
    QTest::newRow("949, zwei Namen: 사진 보고서")
        << QByteArrayList{"\xBB\xE7\xC1\xF8.jpg", "\xBA\xB8\xB0\xED\xBC\xAD.hwp"} << "00"
        << QStringList{"사진.jpg", "보고서.hwp"} << QStringList{"보고서.hwp", "사진.jpg"} << "";
    QTest::newRow("GBK, ein Name aus Hangul-Bytes: 报告")
        << QByteArrayList{"\xB1\xA8\xB8\xE6.doc"} << "0" << QStringList{"报告.doc"}
        << QStringList{"报告.doc"} << "";
    // In a single-byte page 0x5C is "\" and stays a separator.
    QTest::newRow("437: Straße\\Datei") << QByteArrayList{"Stra\xE1"
                                                          "e\\Datei.txt"}
                                        << "0" << QStringList{"Straße\\Datei.txt"}
                                        << QStringList{"Straße", "Straße/Datei.txt"} << "";
    // A "\" after a whole double-byte character is the name's own
    // separator, as old tools wrote paths.
    QTest::newRow("GBK: 文件\\报告 mit Trenner")
        << QByteArrayList{"\xCE\xC4\xBC\xFE\\\xB1\xA8\xB8\xE6.txt"} << "0"
        << QStringList{"文件\\报告.txt"} << QStringList{"文件", "文件/报告.txt"} << "";
    // 图片 in GBK are bytes that also form UTF-8 (ͼƬ); the archive's other
    // name needs GBK, and so both are read in it.
    QTest::newRow("GBK: 图片 sieht aus wie UTF-8")
        << QByteArrayList{"\xCD\xBC\xC6\xAC.txt", "\xCD\xBC\xC6\xAC/\xD5\xD5\xC6\xAC.jpg"} << "00"
        << QStringList{"图片.txt", "图片/照片.jpg"}
        << QStringList{"图片", "图片.txt", "图片/照片.jpg"} << "";
    // яма in code page 866 are bytes that form UTF-8 (ﬠ); Привет needs
    // the code page, which reads both well.
    QTest::newRow("866: яма sieht aus wie UTF-8")
        << QByteArrayList{"\x8F\xE0\xA8\xA2\xA5\xE2.txt", "\xEF\xAC\xA0.txt"} << "00"
        << QStringList{"Привет.txt", "яма.txt"} << QStringList{"Привет.txt", "яма.txt"} << "";
    // Under the UTF-8 flag, bytes that are no UTF-8 are the writer's code
    // page: two names stay two names.
    QTest::newRow("UTF-8-Marke über 437: Ärger Örger")
        << QByteArrayList{"\x8Erger.txt", "\x99rger.txt"} << "11"
        << QStringList{"Ärger.txt", "Örger.txt"} << QStringList{"Ärger.txt", "Örger.txt"} << "";
    QTest::newRow("UTF-8-Marke, gemischt: Ärger (437) neben Ärger (UTF-8)")
        << QByteArrayList{"\x8Erger.txt", "\xC3\x84rger.txt"} << "11"
        << QStringList{"Ärger.txt", "Ärger.txt"} << QStringList{}
        << "„Ärger.txt“: Eintrag Nr. 1 und Eintrag Nr. 2";
    QTest::newRow("UTF-8-Marke, gemischt, auseinander")
        << QByteArrayList{"\xC3\x84rger.txt", "b\xC3\xA4r.txt", "\x8Erger.txt"} << "111"
        << QStringList{"Ärger.txt", "bär.txt", "Ärger.txt"} << QStringList{}
        << "„Ärger.txt“: Eintrag Nr. 1 und Eintrag Nr. 3";
    QTest::newRow("Unicode-Pfad neben UTF-8")
        << QByteArrayList{"b\xC3\xA4r.txt", "\x84rger.txt|\xC3\x84rger.txt", "\xC3\x84rger.txt"}
        << "101" << QStringList{"bär.txt", "Ärger.txt", "Ärger.txt"} << QStringList{}
        << "„Ärger.txt“: Eintrag Nr. 2 und Eintrag Nr. 3";
    // The same stored name twice is no reading's doing: no message (its
    // extraction asks about the second, as for any file met twice).
    QTest::newRow("zweimal derselbe Name")
        << QByteArrayList{"\xC3\x84rger.txt", "\xC3\x84rger.txt"} << "11"
        << QStringList{"Ärger.txt", "Ärger.txt"} << QStringList{} << "";
}

void TestLesefehler::namen() {
    QFETCH(QByteArrayList, gespeichert);
    QFETCH(QString, markiert);
    QFETCH(QStringList, gezeigt);
    QFETCH(QStringList, baum);
    QFETCH(QString, paar);
    QTemporaryDir tmp;
    QList<Roh> eintraege;
    for (qsizetype i = 0; i < gespeichert.size(); ++i) {
        Roh r;
        const qsizetype strich = gespeichert[i].indexOf('|');
        r.name = strich >= 0 ? gespeichert[i].left(strich) : gespeichert[i];
        if (strich >= 0)
            r.extra = UnicodePfad(r.name, gespeichert[i].mid(strich + 1));
        r.inhalt = "Eintrag " + QByteArray::number(i) + "\n";
        r.flags = markiert[i] == u'1' ? quint16(1u << 11) : quint16(0);
        eintraege.append(r);
    }
    const QString archiv = tmp.filePath("namen.zip");
    Schreiben(archiv, Bauen(eintraege));

    SkriptFragen fragen;
    ZipKomponente zip;
    const Liste liste = Auflisten(zip, archiv);
    QVERIFY(liste.ok);
    QCOMPARE(liste.namen(), gezeigt);
    const auto m = Meldungen(fragen);
    if (paar.isEmpty()) {
        QVERIFY2(m.isEmpty(), MeldungsTexte(fragen).constData());
    } else {
        QCOMPARE(m.size(), 1);
        QVERIFY2(m[0].text.contains(u'\n' + paar + u'\n'), qPrintable(m[0].text));
        QCOMPARE(m[0].symbol, MeldungsSymbol::Warnung);
    }
    if (baum.isEmpty())
        return;

    const QString ziel = tmp.filePath("ziel");
    QVERIFY(zip.ZipExtract(archiv, "*.*", ziel, ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    const auto geschrieben = Baum(ziel);
    QCOMPARE(geschrieben.keys(), baum);
}

// A name that is no valid text in the archive's double-byte code page
// (beyond the names the code page was chosen from): its whole characters
// read in the page, the rest as code page 437, and a 0x5C where a trail
// byte stands is no folder split.
void TestLesefehler::namenNichtInDerCodeseite_data() {
    QTest::addColumn<int>("seite");
    QTest::addColumn<QByteArray>("gespeichert");
    QTest::addColumn<QString>("gelesen");
    QTest::newRow("Shift-JIS: 0x85 0x5C ist kein Zeichen")
        << int(Codeseite::ShiftJis) << QByteArray("\x85\x5C.txt") << QStringLiteral("à＼.txt");
    QTest::newRow("Shift-JIS: 表 bleibt, 0x85 0x5C nicht")
        << int(Codeseite::ShiftJis) << QByteArray("\x95\x5C\x85\x5C.txt")
        << QStringLiteral("表à＼.txt");
    QTest::newRow("Shift-JIS: Trenner nach Halbbreiten-Katakana bleibt")
        << int(Codeseite::ShiftJis) << QByteArray("\xB1\x5C\x85") << QStringLiteral("ｱ\\à");
    QTest::newRow("GBK: Leitbyte am Ende")
        << int(Codeseite::Gbk) << QByteArray("\xCE\xC4\xBC") << QStringLiteral("文╝");
}

void TestLesefehler::namenNichtInDerCodeseite() {
    QFETCH(int, seite);
    QFETCH(QByteArray, gespeichert);
    QFETCH(QString, gelesen);
    NamensDekodierer d{Codeseite(seite)};
    const auto* p = reinterpret_cast<const unsigned char*>(gespeichert.constData());
    QString ganz;
    QVERIFY(!d.InCodeseite(p, std::size_t(gespeichert.size()), ganz));
    QCOMPARE(d.Dekodieren(p, std::size_t(gespeichert.size()), false), gelesen);
}

// Times of the extended timestamp and NTFS fields and of the DOS fields, as
// listed (in UTC) and as set on the extracted file; a DOS date that cannot
// exist is listed as none and the file keeps the time of its writing.
void TestLesefehler::zeiten_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("datum");
    QTest::addColumn<int>("zeit");
    QTest::addColumn<QString>("gezeigt");
    QTest::addColumn<bool>("gesetzt");
    QTest::addColumn<qint64>("sekunden");

    const int dos1980 = DosDatum(1980, 1, 1);
    QTest::newRow("Zeitstempel 2040 (negativ als 32 Bit mit Vorzeichen)")
        << Zeitstempel(0x83AA7E80) << int(DosDatum(2040, 1, 1)) << 0 << "1.1.2040 00:00:00" << true
        << qint64(2208988800);
    QTest::newRow("Zeitstempel 2099")
        << Zeitstempel(0xF48656FE) << int(DosDatum(2099, 12, 31)) << int(DosZeit(23, 59, 58))
        << "31.12.2099 23:59:58" << true << qint64(4102444798);
    QTest::newRow("Zeitstempel 1965, DOS auf 1980 gehalten")
        << Zeitstempel(quint32(-157766400)) << dos1980 << 0 << "1.1.1965 00:00:00" << true
        << qint64(-157766400);
    QTest::newRow("Zeitstempel 1910, DOS auf 1980 gehalten")
        << Zeitstempel(quint32(-1893456000)) << dos1980 << 0 << "1.1.1910 00:00:00" << true
        << qint64(-1893456000);
    QTest::newRow("Zeitstempel 0")
        << Zeitstempel(0) << dos1980 << 0 << "1.1.1970 00:00:00" << true << qint64(0);
    QTest::newRow("Zeitstempel -1")
        << Zeitstempel(0xFFFFFFFF) << dos1980 << 0 << "31.12.1969 23:59:59" << true << qint64(-1);
    QTest::newRow("NTFS 1965") << Ntfs(-157766400) << dos1980 << 0 << "1.1.1965 00:00:00" << true
                               << qint64(-157766400);
    QTest::newRow("DOS 2021-02-30 25:61:62")
        << QByteArray() << int(DosDatum(2021, 2, 30)) << int((25 << 11) | (61 << 5) | 31) << ""
        << false << qint64(0);
    QTest::newRow("DOS 2021-02-29 (kein Schaltjahr)")
        << QByteArray() << int(DosDatum(2021, 2, 29)) << int(DosZeit(12, 0, 0)) << "" << false
        << qint64(0);
    QTest::newRow("DOS lauter Nullen") << QByteArray() << 0 << 0 << "" << false << qint64(0);
    QTest::newRow("DOS 2024-02-29 (Schaltjahr)")
        << QByteArray() << int(DosDatum(2024, 2, 29)) << int(DosZeit(12, 0, 0))
        << "29.2.2024 12:00:00" << true << qint64(1709208000);
}

void TestLesefehler::zeiten() {
    QFETCH(QByteArray, extra);
    QFETCH(int, datum);
    QFETCH(int, zeit);
    QFETCH(QString, gezeigt);
    QFETCH(bool, gesetzt);
    QFETCH(qint64, sekunden);
    InUtc utc;
    QTemporaryDir tmp;
    Roh r;
    r.name = "datei.txt";
    r.inhalt = "Inhalt\n";
    r.datum = quint16(datum);
    r.zeit = quint16(zeit);
    r.extra = extra;
    const QString archiv = tmp.filePath("zeit.zip");
    Schreiben(archiv, Bauen({r}));

    SkriptFragen fragen;
    ZipKomponente zip;
    const Liste liste = Auflisten(zip, archiv);
    QVERIFY(liste.ok);
    QCOMPARE(liste.eintraege.size(), 1);
    QCOMPARE(Gezeigt(liste.eintraege[0]), gezeigt);

    const qint64 vorher = QDateTime::currentSecsSinceEpoch();
    QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("ziel"), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    const qint64 mtime = Geaendert(tmp.filePath("ziel/datei.txt"));
    if (gesetzt)
        QCOMPARE(mtime, sekunden);
    else // the file keeps the time it was written at
        QVERIFY2(mtime >= vorher, qPrintable(QString::number(mtime)));
}

// Files of 2040, 2099 and 1965 archived by Info-ZIP's zip and by bsdtar:
// listed and extracted with their times. Those after 2038 unzip restores
// alike (checked where it is installed); for 1965 the peers part ways
// (unzip sets 1980, 7zz 2101), and the time the field names is set.
void TestLesefehler::zeitenDerPeers_data() {
    QTest::addColumn<QString>("werkzeug");
    QTest::addColumn<qint64>("sekunden");
    QTest::addColumn<QString>("gezeigt");
    for (const QString& werkzeug : {QStringLiteral("zip"), QStringLiteral("bsdtar")}) {
        const QByteArray w = werkzeug.toUtf8();
        QTest::newRow(w + ", 2040") << werkzeug << qint64(2222164800) << "1.6.2040 12:00:00";
        QTest::newRow(w + ", 2099") << werkzeug << qint64(4102444798) << "31.12.2099 23:59:58";
        QTest::newRow(w + ", 1965") << werkzeug << qint64(-157766400) << "1.1.1965 00:00:00";
    }
}

void TestLesefehler::zeitenDerPeers() {
    QFETCH(QString, werkzeug);
    QFETCH(qint64, sekunden);
    QFETCH(QString, gezeigt);
    if (!Vorhanden(werkzeug))
        QSKIP("Werkzeug fehlt");
    InUtc utc;
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath("quelle");
    Schreiben(quelle + "/datei.txt", "Inhalt\n");
    const timespec t[2] = {{time_t(sekunden), 0}, {time_t(sekunden), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(quelle + "/datei.txt").constData(), t, 0), 0);
    const QString archiv = tmp.filePath("peer.zip");
    QByteArray ausgabe;
    const int rc = werkzeug == "zip"
                       ? Ausfuehren("zip", {"-q", archiv, "datei.txt"}, &ausgabe, quelle)
                       : Ausfuehren("bsdtar", {"--format", "zip", "-cf", archiv, "datei.txt"},
                                    &ausgabe, quelle);
    QVERIFY2(rc == 0, ausgabe.constData());

    SkriptFragen fragen;
    ZipKomponente zip;
    const Liste liste = Auflisten(zip, archiv);
    QVERIFY(liste.ok);
    QCOMPARE(liste.eintraege.size(), 1);
    QCOMPARE(Gezeigt(liste.eintraege[0]), gezeigt);
    QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("ziel"), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QCOMPARE(Geaendert(tmp.filePath("ziel/datei.txt")), sekunden);
    if (sekunden > 0 && Vorhanden("unzip")) {
        QVERIFY2(Ausfuehren("unzip", {"-q", archiv, "-d", tmp.filePath("unzip")}, &ausgabe) == 0,
                 ausgabe.constData());
        QCOMPARE(Geaendert(tmp.filePath("unzip/datei.txt")), sekunden);
    }
}

// Archives whose offsets do not start at the file's first byte, or are
// recorded wrong: every entry is listed and extracted with its content.
void TestLesefehler::verschiebungen_data() {
    QTest::addColumn<QString>("fall");
    QTest::newRow("Verzeichnisversatz um 7 zu klein") << "versatz7";
    QTest::newRow("7 Bytes davor") << "vorspann7";
    QTest::newRow("zip64 mit Vorspann") << "zip64vorspann";
    QTest::newRow("zip64 ohne Vorspann") << "zip64";
    QTest::newRow("zip64 von Python mit Vorspann") << "python64vorspann";
}

void TestLesefehler::verschiebungen() {
    QFETCH(QString, fall);
    QTemporaryDir tmp;
    QMap<QString, QByteArray> erwartet;
    QList<Roh> eintraege;
    for (int i = 0; i < 3; ++i) {
        Roh r;
        r.name = "datei" + QByteArray::number(i) + ".txt";
        r.inhalt = "Inhalt von Datei " + QByteArray::number(i) + "\n";
        erwartet[QString::fromLatin1(r.name)] = r.inhalt;
        eintraege.append(r);
    }
    const QByteArray vorspann =
        QByteArray("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0STUB-DATEN", 26).repeated(6);
    QByteArray d;
    if (fall == "versatz7") {
        d = Bauen(eintraege);
        // The end record's directory offset (at 16 of the last 22 bytes).
        const qsizetype o = d.size() - 22 + 16;
        quint32 wert = 0;
        for (int k = 3; k >= 0; --k)
            wert = (wert << 8) | quint8(d[o + k]);
        wert -= 7;
        for (int k = 0; k < 4; ++k)
            d[o + k] = char((wert >> (8 * k)) & 0xFF);
    } else if (fall == "vorspann7") {
        d = "SFX-123" + Bauen(eintraege);
    } else if (fall == "zip64vorspann") {
        d = vorspann + Bauen(eintraege, true);
    } else if (fall == "zip64") {
        d = Bauen(eintraege, true);
    } else if (fall == "python64vorspann") {
        const QString skript =
            QStringLiteral("import sys, zipfile\n"
                           "zipfile.ZIP64_LIMIT = 0\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    for i in range(3):\n"
                           "        z.writestr('datei%d.txt' % i, 'Inhalt von Datei %d\\n' % i)\n");
        QByteArray ausgabe;
        if (!Vorhanden("python3"))
            QSKIP("python3 fehlt");
        QVERIFY2(Ausfuehren("python3", {"-c", skript, tmp.filePath("p.zip")}, &ausgabe) == 0,
                 ausgabe.constData());
        const QByteArray p = Lesen(tmp.filePath("p.zip"));
        QVERIFY2(p.contains(QByteArray("PK\x06\x06", 4)), "Python schrieb keinen zip64-Endsatz");
        d = vorspann + p;
    }
    const QString archiv = tmp.filePath("a.zip");
    Schreiben(archiv, d);
    if (Vorhanden("unzip")) {
        // The peer finds every entry of such an archive sound (with a
        // warning about the bytes in front or the offset it corrects).
        QByteArray ausgabe;
        Ausfuehren("unzip", {"-t", archiv}, &ausgabe);
        QVERIFY2(ausgabe.count("OK\n") == 3, ausgabe.constData());
    }

    SkriptFragen fragen;
    ZipKomponente zip;
    const Liste liste = Auflisten(zip, archiv);
    QVERIFY2(liste.ok, qPrintable(zip.LeseFehler()));
    QCOMPARE(liste.namen(), QStringList(erwartet.keys()));
    QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("ziel"), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QCOMPARE(Baum(tmp.filePath("ziel")), erwartet);
}

// Two archives put one after the other, the last one small and different:
// its directory alone is no reading of the file. The reading fails with
// the reason, and the scan of local headers, offered as for a damaged
// directory, finds the entries of both; they are listed and extracted.
// `aufErstes`: the last end record names the first archive's directory
// (its offset, size and count), which would show the first archive alone.
void TestLesefehler::aneinandergehaengt_data() {
    QTest::addColumn<int>("vorne");
    QTest::addColumn<int>("hinten");
    QTest::addColumn<bool>("aufErstes");
    QTest::newRow("12 und 1") << 12 << 1 << false;
    QTest::newRow("3 und 2") << 3 << 2 << false;
    QTest::newRow("3 und 2, letzter Endsatz zeigt auf das erste Verzeichnis") << 3 << 2 << true;
    QTest::newRow("2 und 3, letzter Endsatz zeigt auf das erste Verzeichnis") << 2 << 3 << true;
}

void TestLesefehler::aneinandergehaengt() {
    QFETCH(int, vorne);
    QFETCH(int, hinten);
    QFETCH(bool, aufErstes);
    if (!Vorhanden("zip"))
        QSKIP("zip fehlt");
    QTemporaryDir tmp;
    QMap<QString, QByteArray> erwartet;
    const auto archivMachen = [&](const QString& name, const QString& vorsilbe, int anzahl) {
        const QString ordner = tmp.filePath("q_" + name);
        QStringList dateien;
        for (int i = 0; i < anzahl; ++i) {
            const QString datei = QStringLiteral("%1%2.txt").arg(vorsilbe).arg(i);
            const QByteArray inhalt =
                (vorsilbe + " Nummer " + QString::number(i) + "\n").toUtf8().repeated(20 + i);
            Schreiben(ordner + u'/' + datei, inhalt);
            erwartet[datei] = inhalt;
            dateien.append(datei);
        }
        QByteArray ausgabe;
        QVERIFY2(Ausfuehren("zip", QStringList{"-q", tmp.filePath(name)} + dateien, &ausgabe,
                            ordner) == 0,
                 ausgabe.constData());
    };
    archivMachen("a.zip", "erstes", vorne);
    archivMachen("b.zip", "zweites", hinten);
    const QString archiv = tmp.filePath("beide.zip");
    const QByteArray a = Lesen(tmp.filePath("a.zip"));
    QByteArray b = Lesen(tmp.filePath("b.zip"));
    if (aufErstes) {
        // Counts, size and offset of the directory: bytes 8 to 19 of the
        // end record (zip writes no comment, so it is the last 22 bytes).
        b.replace(b.size() - 22 + 8, 12, a.mid(a.size() - 22 + 8, 12));
    }
    Schreiben(archiv, a + b);

    SkriptFragen fragen;
    ZipKomponente zip;
    const Liste liste = Auflisten(zip, archiv);
    QVERIFY(!liste.ok);
    QVERIFY2(zip.LeseFehler().contains("zwei verschiedene Inhaltsverzeichnisse"),
             qPrintable(zip.LeseFehler()));
    QCOMPARE(zip.EintraegeSuchen(archiv), qint64(vorne + hinten));
    zip.GefundeneNehmen(archiv);
    const Liste gerettet = Auflisten(zip, archiv);
    QVERIFY(gerettet.ok);
    QStringList namen = gerettet.namen();
    std::sort(namen.begin(), namen.end());
    QCOMPARE(namen, QStringList(erwartet.keys()));
    QVERIFY(zip.ZipExtract(archiv, "*.*", tmp.filePath("ziel"), ""));
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    QCOMPARE(Baum(tmp.filePath("ziel")), erwartet);
}

QTEST_GUILESS_MAIN(TestLesefehler)
#include "test_lesefehler.moc"
