// Names of entries: the masks that select them, decoding without the
// UTF-8 flag as libzip decodes them, the code pages a name may be stored in,
// and double-byte names whose trail byte looks like a "\".

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/format/maske.h"
#include "zip/komponente/zipkomponente.h"

#include <zip.h>

#include <QTemporaryDir>
#include <QtTest>

// Tests how entry names are matched and decoded. maske calls PasstZuMaske directly with wildcard
// patterns. namenWieLibzip compares, entry by entry, the names the listing returns with the names
// libzip reports for the same archive. codeseiten checks the listed names of archives whose names
// are stored in one code page each. codeseitenEntpacken extracts such archives and checks both the
// paths and the file contents of the resulting tree. init clears the settings before every row.
class TestArchivNamen : public QObject {
    Q_OBJECT

private slots:
    void init() { EinstellungenLeeren(); }

    void maske_data();
    void maske();
    void namenWieLibzip_data();
    void namenWieLibzip();
    void codeseiten_data();
    void codeseiten();
    void codeseitenEntpacken_data();
    void codeseitenEntpacken();
};

void TestArchivNamen::maske_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("maske");
    QTest::addColumn<bool>("passt");
    QTest::newRow("alles mit Punkt") << "a.txt"
                                     << "*.*" << true;
    // "*.*" also matches names with no dot and names that start with one, so it selects every
    // entry.
    QTest::newRow("alles ohne Punkt") << "Makefile"
                                      << "*.*" << true;
    QTest::newRow("Punktdatei") << ".hidden"
                                << "*.*" << true;
    QTest::newRow("Endung") << "bericht.TXT"
                            << "*.txt" << true;
    // The end of the mask must meet the end of the name: ".bak" after ".txt" fails it.
    QTest::newRow("andere Endung") << "bericht.txt.bak"
                                   << "*.txt" << false;
    QTest::newRow("Fragezeichen eins") << "a1.txt"
                                       << "a?.txt" << true;
    // "?" takes exactly one character, never none.
    QTest::newRow("Fragezeichen nicht leer") << "a.txt"
                                             << "a?.txt" << false;
    QTest::newRow("Stern leer") << "a.txt"
                                << "a*.txt" << true;
    QTest::newRow("mehrere Sterne") << "abcabcabd"
                                    << "*abc*abd" << true;
    // Trace: the first "*" takes nothing and "a" takes the first a. The second "*" first tries
    // nothing, leaving "aab" against "ab", which fails. The matcher must widen that star until
    // "ab" meets the last two characters.
    QTest::newRow("Rücksprung nötig") << "aaab"
                                      << "*a*ab" << true;
    // Case is ignored beyond ASCII too: Ä matches ä.
    QTest::newRow("Umlaut Groß/klein") << "ÄRGER.txt"
                                       << "ärger.*" << true;
    // "Name.*" also selects the bare name without a dot, while the next row differs before the dot
    // and fails.
    QTest::newRow("Name.* ohne Punkt") << "bericht"
                                       << "bericht.*" << true;
    QTest::newRow("anderer Name") << "brief"
                                  << "bericht.*" << false;
    QTest::newRow("genau") << "genau.txt"
                           << "genau.txt" << true;
    // An empty mask selects nothing, not everything.
    QTest::newRow("leere Maske") << "a"
                                 << "" << false;
}

void TestArchivNamen::maske() {
    QFETCH(QString, name);
    QFETCH(QString, maske);
    QFETCH(bool, passt);
    QCOMPARE(PasstZuMaske(name, maske), passt);
}

// The listing reads names itself; extraction selects entries by those
// names through libzip. Both must decode every name the same way.
void TestArchivNamen::namenWieLibzip_data() {
    QTest::addColumn<QString>("archiv");
    QTest::addColumn<bool>("erzeugen");
    for (const char* f :
         {"infozip_utf8.zip", "cp437.zip", "links.zip", "python_gemischt.zip", "aes256.zip"})
        QTest::newRow(f) << Fixture(QString::fromLatin1(f)) << false;
    // No fixture path: the archive is written inside the test from raw byte names.
    QTest::newRow("jeder Bytewert") << QString() << true;
}

void TestArchivNamen::namenWieLibzip() {
    QFETCH(QString, archiv);
    QFETCH(bool, erzeugen);
    QTemporaryDir tmp;
    if (erzeugen) {
        // Each byte value once inside a name; some names valid UTF-8, most not.
        QList<QByteArray> namen;
        // b runs from 1 to 255, skipping NUL and both '/' and '\\', which would split the name
        // into folder and file. That gives 253 names, and with the two below, 255 entries.
        for (int b = 1; b < 256; ++b)
            if (b != '/' && b != '\\')
                namen.append(QByteArray("n") + char(b) + "x");
        // The literal is split so the hex escape ends before "e"; otherwise the compiler would
        // read e as a further hex digit.
        namen.append(QByteArray("gr\xc3\xbc\xc3\x9f"
                                "e"));        // UTF-8 without flag
        namen.append(QByteArray("\xe2\x82")); // cut UTF-8 sequence
        archiv = tmp.filePath("bytes.zip");
        QVERIFY(rohzip::Schreiben(archiv, namen, false));
    }
    const QStringList eigene = Namen(Auflisten(archiv));
    int fehler = 0;
    // encodeName turns the path into the file system's byte encoding for libzip's C interface.
    zip_t* za = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY, &fehler);
    QVERIFY(za);
    QStringList libzip;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        libzip.append(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
    // zip_discard closes the read-only archive without writing anything.
    zip_discard(za);
    // The comparison is list against list, so order and count of entries must agree as well as the
    // names.
    QCOMPARE(eigene, libzip);
}

// One archive per code page, names written by Python without the UTF-8
// flag; each lists as the names that were written. Names of several code
// pages at once cannot all be read in one: code page 437 stays.
void TestArchivNamen::codeseiten_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("namen");
    // Each row expects the names exactly as written, so the listing must read each archive's bytes
    // in that row's code page.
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
    // The expected strings are this archive's bytes read as code page 437, since no single other
    // code page decodes all four names.
    QTest::newRow("gemischt: 437") << "codeseite_gemischt.zip"
                                   << QStringList{"ô·û{îΩé╠âtâ@âCâï.txt", "Åα¿óÑΓ ¼¿α.txt",
                                                  "╓╨╬─╬─╝■.txt", "Za╛óêå g⌐ÿlÑ ja½Σ.txt"};
}

void TestArchivNamen::codeseiten() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, namen);
    bool ok = false;
    // Auflisten also reports through ok whether listing succeeded, which must hold besides the
    // names matching.
    QCOMPARE(Namen(Auflisten(Fixture(fixture), &ok)), namen);
    QVERIFY(ok);
}

// The trail byte 0x5C of a double-byte character is part of the character,
// not a "\" between folder and file: each entry lands under its name, with
// the content Python stored (the name in UTF-8).
void TestArchivNamen::codeseitenEntpacken_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("pfade");
    // The expected paths include the folders the entries create as well as the files; the
    // characters in each row name are the ones the row relies on.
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

void TestArchivNamen::codeseitenEntpacken() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, pfade);
    QTemporaryDir tmp;
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipExtract(Fixture(fixture), "*.*", tmp.path(), ""));
    // Any message recorded during extraction fails the row, and its texts appear in the failure
    // output.
    QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    const auto baum = Baum(tmp.path());
    QStringList gefunden = baum.keys();
    // The keys of Baum are compared against this list, so the expected paths are sorted first;
    // "表示" then precedes "表示/ソフト.doc".
    std::sort(pfade.begin(), pfade.end());
    QCOMPARE(gefunden, pfade);
    for (const QString& p : pfade)
        QCOMPARE(baum.value(p), baum.value(p) == "<Ordner>" ? QByteArray("<Ordner>") : p.toUtf8());
}

QTEST_GUILESS_MAIN(TestArchivNamen)
#include "test_namen.moc"
