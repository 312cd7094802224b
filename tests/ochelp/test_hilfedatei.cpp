// The help data file: reading it, writing it, and the help file that ships.

#include "hilfedatei.h"
#include "hilfequelle.h"
#include "hilfetest.h"
#include "hilfeversatz.h"
#include "windows1252.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <algorithm>
#include <unistd.h>

using Liste = QList<Themeneintrag>;
// Registers these types with Qt's meta-type system, which QTest::addColumn and QFETCH require
// before they can store and hand back values of these types as test data.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(Hilfeinhalt)

namespace {

// Takes the file by value, so the replace works on a copy; rows built with it check that the
// readers accept bare LF line ends as well as CR LF.
QByteArray NurLf(QByteArray datei) {
    return datei.replace("\r\n", "\n");
}

// The file cut off right after the line that holds `text` (its line end kept).
QByteArray AbgeschnittenNach(const QByteArray& datei, const QByteArray& text) {
    // The assert documents the precondition that `text` occurs in the file; the rows only pass
    // text that the writer put there.
    const qsizetype stelle = datei.indexOf(text);
    Q_ASSERT(stelle >= 0);
    // If no LF follows the match, indexOf gives -1 and left(0) returns an empty array rather than
    // the whole file.
    return datei.left(datei.indexOf('\n', stelle) + 1);
}

// Raises a line the same way the writer does, so hand-built files and search strings match the
// bytes that HilfedateiErstellen produces.
QByteArray Kodiert(const QByteArray& text) {
    return ZeileVerschluesseln(text);
}

} // namespace

// One temporary folder serves every slot; each test or data row rewrites the help file in it
// through Anlegen, so rows do not see each other's files.
class TestHilfedatei : public QObject {
    Q_OBJECT

    QTemporaryDir ordner;
    // The readers are given the folder with a trailing slash, the same form ausgelieferteHilfe and
    // werkzeug build.
    QString Verzeichnis() const { return ordner.path() + QLatin1Char('/'); }
    // Writes the fixture; a null fixture means "no help file at all".
    void Anlegen(const QByteArray& datei) {
        // Both files are removed first, so a scratch file or help file left by an earlier row
        // cannot make the next row pass.
        QFile::remove(HilfedateiPfad(Verzeichnis()));
        QFile::remove(NotizdateiPfad(Verzeichnis()));
        // QByteArray() is null and leaves no file, while QByteArray("") is empty but not null and
        // writes a zero-length file; the rows "fehlende Datei" and "leere Datei" rely on this
        // difference.
        if (!datei.isNull())
            QVERIFY(DateiSchreiben(HilfedateiPfad(Verzeichnis()), datei));
    }

private slots:
    // Each row pairs raw file bytes with the list ThemenlistenLesen is expected to return: entries
    // of list 1 first, then those of list 2, with their image.
    void themenlisten_data() {
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<Liste>("erwartet");
        const QString buch = BildBuch, notiz = BildNotiz;
        const Liste alle = {{"Erstes", buch},    {"Copyright-Informationen", notiz},
                            {"Doppelt", buch},   {"Doppelt", buch},
                            {"Übersicht", buch}, {"Copyright-Informationen", buch},
                            {"Glossar", buch}};
        QTest::newRow("beide Listen, Notiz nur in der ersten") << Beispieldatei() << alle;
        QTest::newRow("nur LF als Zeilenende") << NurLf(Beispieldatei()) << alle;
        // "Versteckt" and "#e" form the pair that closes list 1, so a title whose next line is
        // "#e" ends the list and is not shown.
        QTest::newRow("Zeile vor #e wird nie gelistet")
            << QByteArray("A\r\n01\r\nVersteckt\r\n#e\r\nB\r\n02\r\nAuch versteckt\r\n#e\r\n")
            << Liste{{"A", buch}, {"B", buch}};
        // B has no code line after it; an incomplete pair at the end of the file is dropped.
        QTest::newRow("Datei endet in Liste 1 nach einem Titel")
            << QByteArray("A\r\n01\r\nB\r\n") << Liste{{"A", buch}};
        // List 2 has no closing pair here, yet its complete entries are still listed.
        QTest::newRow("Datei endet in Liste 2")
            << QByteArray("A\r\n01\r\n\r\n#e\r\nB\r\n02\r\n") << Liste{{"A", buch}, {"B", buch}};
        QTest::newRow("letzte Zeile ohne Zeilenende")
            << QByteArray("A\r\n01\r\n\r\n#e\r\nB\r\n02") << Liste{{"A", buch}, {"B", buch}};
        QTest::newRow("leere Datei") << QByteArray("") << Liste{};
        QTest::newRow("fehlende Datei") << QByteArray() << Liste{};
        // The note image is given only on an exact match: lower case or a trailing space gives a
        // book.
        QTest::newRow("Copyright-Informationen exakt")
            << QByteArray("copyright-informationen\r\n01\r\nCopyright-Informationen \r\n01\r\n"
                          "\r\n#e\r\n\r\n#e\r\n")
            << Liste{{"copyright-informationen", buch}, {"Copyright-Informationen ", buch}};
    }
    void themenlisten() {
        QFETCH(QByteArray, datei);
        QFETCH(Liste, erwartet);
        Anlegen(datei);
        QCOMPARE(ThemenlistenLesen(Verzeichnis()), erwartet);
    }

    // The search runs over list 1 and then list 2 and compares titles exactly; the first match
    // wins.
    void kennungSuchen_data() {
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<std::optional<QString>>("titel");
        QTest::addColumn<QString>("kennung");
        const QByteArray b = Beispieldatei();
        QTest::newRow("erster Titel") << b << std::optional<QString>("Erstes") << "01";
        // "Doppelt" appears with codes 02 and 03; 02 comes first, so it is returned.
        QTest::newRow("doppelter Titel gibt den ersten")
            << b << std::optional<QString>("Doppelt") << "02";
        // Glossar lies in list 2, past the closing pair of list 1, so the search must continue
        // beyond that pair.
        QTest::newRow("Titel der zweiten Liste, hinter dem Schlusspaar")
            << b << std::optional<QString>("Glossar") << "04";
        QTest::newRow("Umlaut im Titel (Windows-1252)")
            << b << std::optional<QString>("Übersicht") << "04";
        // An empty optional asks for the first entry of list 1, here Erstes with code 01.
        QTest::newRow("kein Titel gibt den ersten Eintrag")
            << b << std::optional<QString>() << "01";
        QTest::newRow("Groß- und Kleinschreibung zählt")
            << b << std::optional<QString>("erstes") << "";
        QTest::newRow("Leerzeichen zu viel") << b << std::optional<QString>("Erstes ") << "";
        QTest::newRow("nur LF") << NurLf(b) << std::optional<QString>("Glossar") << "04";
        QTest::newRow("fehlende Datei") << QByteArray() << std::optional<QString>("Erstes") << "";
        // A title with no code line after it yields an empty code, the same result as no match.
        QTest::newRow("Datei endet vor der Kennung")
            << QByteArray("A\r\n01\r\nB\r\n") << std::optional<QString>("B") << "";
    }
    void kennungSuchen() {
        QFETCH(QByteArray, datei);
        QFETCH(std::optional<QString>, titel);
        QFETCH(QString, kennung);
        Anlegen(datei);
        QCOMPARE(KennungSuchen(Verzeichnis(), titel), kennung);
    }

    // Every expected body ends each of its lines with CR LF, the last line included, whatever
    // ending the file used.
    void themaLesen_data() {
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<QString>("kennung");
        QTest::addColumn<std::optional<QByteArray>>("rtf");
        const QByteArray b = Beispieldatei();
        using O = std::optional<QByteArray>;
        QTest::newRow("erstes Thema") << b << "01" << O("{\\rtf1 Eins \\b fett\\b0  Ende}\r\n");
        // Header "0yz2" is looked up as "02": only its first and last characters form the code,
        // and the empty body line is kept.
        QTest::newRow("mittlere Kopfzeichen zählen nicht, leere Textzeile bleibt")
            << b << "02" << O("{\\rtf1 Zwei\r\n\r\n}\r\n");
        // A one-character header "3" is both first and last character, so its code is "33"; row
        // 175 shows "3" itself finds nothing.
        QTest::newRow("Kopf aus einem Zeichen") << b << "33" << O("{\\rtf1 Drei}\r\n");
        QTest::newRow("letzter Block") << b << "04" << O("{\\rtf1 Vier\\par Zeile}\r\n");
        QTest::newRow("nur LF") << NurLf(b) << "04" << O("{\\rtf1 Vier\\par Zeile}\r\n");
        QTest::newRow("Kennung mit Leerzeichen") << b << "01 " << O();
        QTest::newRow("Kennung in anderer Schreibung") << b << "3" << O();
        QTest::newRow("unbekannte Kennung") << b << "77" << O();
        QTest::newRow("leere Kennung") << b << "" << O();
        // The file stops right after the encoded "{\rtf1 Vier" line, so block 04 has no closing
        // "#e" and nothing is returned.
        QTest::newRow("Datei endet im gesuchten Block")
            << AbgeschnittenNach(b, Kodiert("{\\rtf1 Vier")) << "04" << O();
        QTest::newRow("Datei endet vor dem gesuchten Block")
            << AbgeschnittenNach(b, Kodiert("{\\rtf1 Rechte}")) << "04" << O();
        QTest::newRow("Datei endet in den Listen")
            << QByteArray("A\r\n01\r\n\r\n#e\r\n") << "01" << O();
        QTest::newRow("fehlende Datei") << QByteArray() << "01" << O();
        // Two empty lists, then a block for 01 whose body line holds the raw byte 0x05 between
        // encoded "a" and "b"; the row name says this byte lies below the offset.
        QByteArray unterVersatz = "\r\n#e\r\n\r\n#e\r\n" + Kodiert("01") + "\r\n" + Kodiert("a") +
                                  "\x05" + Kodiert("b") + "\r\n#e\r\n";
        // The byte below the offset is dropped rather than decoded, leaving "ab".
        QTest::newRow("Byte unter dem Versatz wird verworfen")
            << unterVersatz << "01" << O("ab\r\n");
        // Right after the two lists a bare "#e" forms a block with no header; it is skipped, and
        // the following block 01 is found.
        QByteArray kopfSchluss =
            "\r\n#e\r\n\r\n#e\r\n#e\r\n" + Kodiert("01") + "\r\n" + Kodiert("x") + "\r\n#e\r\n";
        QTest::newRow("Block ohne Kopf wird übergangen") << kopfSchluss << "01" << O("x\r\n");
    }
    // Besides the returned bytes, the scratch file is checked to hold exactly the same topic.
    void themaLesen() {
        QFETCH(QByteArray, datei);
        QFETCH(QString, kennung);
        QFETCH(std::optional<QByteArray>, rtf);
        Anlegen(datei);
        QCOMPARE(ThemaLesen(Verzeichnis(), kennung), rtf);
        // What is shown is what the scratch file holds.
        if (rtf) {
            QFile notiz(NotizdateiPfad(Verzeichnis()));
            QVERIFY(notiz.open(QIODevice::ReadOnly));
            QCOMPARE(notiz.readAll(), *rtf);
        }
    }

    // Reads 01, then 02, then 01 again; if the scratch file were appended to or not truncated,
    // bytes of 02 would remain after the second read of 01.
    void notizdateiJedesMalNeu() {
        Anlegen(Beispieldatei());
        const auto eins = ThemaLesen(Verzeichnis(), QStringLiteral("01"));
        QVERIFY(ThemaLesen(Verzeichnis(), QStringLiteral("02")));
        QCOMPARE(ThemaLesen(Verzeichnis(), QStringLiteral("01")), eins);
        QFile notiz(NotizdateiPfad(Verzeichnis()));
        QVERIFY(notiz.open(QIODevice::ReadOnly));
        QCOMPARE(notiz.readAll(), *eins);
    }

    // The control words are stripped when shown, and the space after "\b0" is taken as its
    // delimiter, so "fett\b0  Ende" becomes "fett Ende".
    void themaAnzeigenLaesstDokumentBeiFehlschlag() {
        Anlegen(Beispieldatei());
        QTextDocument dokument;
        QVERIFY(ThemaAnzeigen(Verzeichnis(), QStringLiteral("01"), &dokument));
        QCOMPARE(dokument.toPlainText(), QStringLiteral("Eins fett Ende"));
        // A failed lookup returns false and must leave the text shown before unchanged.
        QVERIFY(!ThemaAnzeigen(Verzeichnis(), QStringLiteral("77"), &dokument));
        QCOMPARE(dokument.toPlainText(), QStringLiteral("Eins fett Ende"));
    }

    // Whatever stands at the scratch file's name, a symbolic or a hard link
    // to another file, is replaced by a file of its own; the other file is
    // never written, and no temporary file stays behind.
    void notizdateiNieDurchLink_data() {
        QTest::addColumn<QString>("art");
        QTest::newRow("symbolischer Link") << "symbolisch";
        QTest::newRow("harter Link") << "hart";
        QTest::newRow("hängender symbolischer Link") << "haengend";
    }
    // Each row puts a link at the scratch file's name before ThemaLesen runs; the checks after the
    // branches apply to all three kinds.
    void notizdateiNieDurchLink() {
        QFETCH(QString, art);
        Anlegen(Beispieldatei());
        QTemporaryDir aussen;
        const QString fremd = aussen.filePath(QStringLiteral("fremd.txt"));
        const QString notiz = NotizdateiPfad(Verzeichnis());
        if (art == QLatin1String("hart")) {
            // A hard link needs the same file system: the other file lies
            // beside the scratch file then.
            const QString daneben = Verzeichnis() + QStringLiteral("fremd.txt");
            QVERIFY(DateiSchreiben(daneben, "unberührt"));
            // POSIX link() returns 0 on success; the hard link makes the scratch name and
            // "fremd.txt" the same file.
            QCOMPARE(::link(QFile::encodeName(daneben).constData(),
                            QFile::encodeName(notiz).constData()),
                     0);
            const auto rtf = ThemaLesen(Verzeichnis(), QStringLiteral("01"));
            QVERIFY(rtf);
            QFile f(daneben);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The other name still holds its old bytes, so the scratch name was replaced by a new
            // file, not written through the link.
            QCOMPARE(f.readAll(), QByteArray("unberührt"));
            // Removed so that the folder listing at the end holds only the two expected files.
            QFile::remove(daneben);
        } else {
            // Only the "symbolisch" row creates the target; for "haengend" the link points at a
            // file that does not exist.
            if (art == QLatin1String("symbolisch"))
                QVERIFY(DateiSchreiben(fremd, "unberührt"));
            QVERIFY(QFile::link(fremd, notiz));
            QVERIFY(ThemaLesen(Verzeichnis(), QStringLiteral("01")));
            if (art == QLatin1String("symbolisch")) {
                QFile f(fremd);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), QByteArray("unberührt"));
            } else {
                // For the dangling link the target must still be absent; writing through the link
                // would have created it.
                QVERIFY(!QFileInfo::exists(fremd));
            }
        }
        const QFileInfo info(notiz);
        // Whatever stood there before, the scratch name must now be a regular file and not a
        // symbolic link.
        QVERIFY(info.isFile() && !info.isSymLink());
        QFile f(notiz);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ThemaLesen(Verzeichnis(), QStringLiteral("01")).value());
        // With QDir::Hidden and QDir::System included, only the help file and the scratch file may
        // remain, so no temporary file from the replacement stays behind.
        QCOMPARE(QDir(Verzeichnis()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QLatin1String(Hilfedateiname), QLatin1String(Notizdateiname)}));
    }

    // A folder at the scratch file's name makes creating that file fail, yet ThemaLesen must still
    // return the topic.
    void schreibgeschuetzterOrdnerZeigtTrotzdem() {
        // The scratch file cannot be made (a folder stands in its place);
        // the topic is shown from what was read.
        Anlegen(Beispieldatei());
        QVERIFY(QDir(Verzeichnis()).mkdir(QLatin1String(Notizdateiname)));
        QCOMPARE(ThemaLesen(Verzeichnis(), QStringLiteral("33")),
                 std::optional<QByteArray>("{\\rtf1 Drei}\r\n"));
        // QFile::remove does not delete folders, so the folder is removed here, or later calls to
        // Anlegen could not clear the scratch name.
        QVERIFY(QDir(NotizdateiPfad(Verzeichnis())).removeRecursively());
    }

    // Builds one title and one topic by hand and compares the writer's output byte for byte
    // against the form spelled out here.
    void gespeicherteForm() {
        // Titles plain in Windows-1252, headers and bodies raised by the
        // offset, every line ended by CR LF, every list and block closed.
        Hilfeinhalt inhalt;
        inhalt.liste1 = {{QStringLiteral("Ä"), QStringLiteral("01")}};
        inhalt.themen = {{"01", {"a\t"}}};
        // 0xC4 is Ä in Windows-1252; the empty list 2 is written as just its closing pair, an
        // empty line and "#e".
        const QByteArray erwartet = QByteArray("\xC4\r\n01\r\n\r\n#e\r\n\r\n#e\r\n") +
                                    char('0' + HilfeVersatz) + char('1' + HilfeVersatz) + "\r\n" +
                                    char('a' + HilfeVersatz) + char('\t' + HilfeVersatz) +
                                    "\r\n#e\r\n";
        QCOMPARE(HilfedateiErstellen(inhalt).datei, erwartet);
    }

    // Each row changes one field of the example content and names a word the writer's error text
    // must contain.
    void schreiberWeistZurueck_data() {
        QTest::addColumn<Hilfeinhalt>("inhalt");
        QTest::addColumn<QString>("grund");
        // The lambda starts from a fresh copy of Beispielinhalt for each row, so a change made for
        // one row never reaches another.
        auto mit = [](auto aendern) {
            Hilfeinhalt inhalt = Beispielinhalt();
            aendern(inhalt);
            return inhalt;
        };
        QTest::newRow("Titel #e") << mit([](Hilfeinhalt& i) { i.liste1[1].titel = "#e"; })
                                  << "\"#e\"";
        QTest::newRow("Kennung #e")
            << mit([](Hilfeinhalt& i) { i.liste2[0].kennung = "#e"; }) << "\"#e\"";
        QTest::newRow("LF im Titel")
            << mit([](Hilfeinhalt& i) { i.liste1[0].titel = "a\nb"; }) << "Zeilenumbruch";
        QTest::newRow("CR in der Kennung")
            << mit([](Hilfeinhalt& i) { i.liste1[0].kennung = "0\r"; }) << "Zeilenumbruch";
        QTest::newRow("Titel außerhalb Windows-1252")
            << mit([](Hilfeinhalt& i) { i.liste1[0].titel = QStringLiteral("Ω"); })
            << "Windows-1252";
        // themen[2] is the topic whose header is "3"; an empty header has no first or last
        // character to form a code from.
        QTest::newRow("leere Kopfzeile")
            << mit([](Hilfeinhalt& i) { i.themen[2].kopf = ""; }) << "leere Kopfzeile";
        QTest::newRow("CR in einer Textzeile")
            << mit([](Hilfeinhalt& i) { i.themen[0].zeilen[0] = "a\rb"; }) << "Zeilenumbruch";
        QTest::newRow("LF in der Kopfzeile")
            << mit([](Hilfeinhalt& i) { i.themen[0].kopf = "0\n1"; }) << "Zeilenumbruch";
        // The row name says these two high bytes exceed 255 once the offset is added, so they
        // cannot be stored.
        QTest::newRow("Byte über 255 nach dem Versatz")
            << mit([](Hilfeinhalt& i) { i.themen[1].zeilen[0] = "gr\xFC\xDF"; })
            << "größer als 255";
    }
    void schreiberWeistZurueck() {
        QFETCH(Hilfeinhalt, inhalt);
        QFETCH(QString, grund);
        const Schreibergebnis ergebnis = HilfedateiErstellen(inhalt);
        // On refusal the reason is in fehler and the file bytes are empty, so a caller never
        // receives half a file.
        QVERIFY2(ergebnis.fehler.contains(grund), qPrintable(ergebnis.fehler));
        QVERIFY(ergebnis.datei.isEmpty());
    }

    void pruefen_data() {
        QTest::addColumn<QByteArray>("datei");
        QTest::addColumn<QString>("grund"); // empty: the file keeps the rules
        // A valid prefix: list 1 holding A/01 with its closing pair, then an empty list 2, so each
        // row below varies only the part after it.
        const QByteArray listen = "A\r\n01\r\n\r\n#e\r\n\r\n#e\r\n";
        QTest::newRow("gültig") << Beispieldatei() << "";
        // The body is plain, not raised by the offset, so the checker must reject it.
        QTest::newRow("Text ohne Versatz") << listen + "01\r\n{\\rtf1 x}\r\n#e\r\n"
                                           << "unter dem Versatz";
        QTest::newRow("letzter Block ohne #e") << listen + Kodiert("01") + "\r\n"
                                               << "Schlusszeile";
        QTest::newRow("LF ohne CR") << QByteArray("A\r\n01\n\r\n#e\r\n\r\n#e\r\n") << "LF ohne CR";
        QTest::newRow("CR mitten in der Zeile")
            << QByteArray("A\r01\r\n\r\n#e\r\n\r\n#e\r\n") << "CR mitten";
        QTest::newRow("letzte Zeile ohne CR LF") << listen + Kodiert("01") + "\r\n#e"
                                                 << "CR LF";
        QTest::newRow("Titel #e") << QByteArray("#e\r\n01\r\n\r\n#e\r\n\r\n#e\r\n") << "\"#e\"";
        // Here list 2's closing pair would begin with "#e" itself; the checker rejects "#e" as the
        // first line of that pair.
        QTest::newRow("erste Zeile des Schlusspaars #e")
            << QByteArray("A\r\n01\r\n\r\n#e\r\n#e\r\n#e\r\n") << "\"#e\"";
        QTest::newRow("leere Kopfzeile") << listen + "\r\n#e\r\n"
                                         << "Kopfzeile";
        // Each row's expected text is matched with contains(), so only a key word of the message
        // is pinned.
        QTest::newRow("Datei endet in der Liste") << QByteArray("A\r\n01\r\n") << "Themenliste";
    }
    void pruefen() {
        QFETCH(QByteArray, datei);
        QFETCH(QString, grund);
        const QString fehler = HilfedateiPruefen(datei);
        if (grund.isEmpty())
            QCOMPARE(fehler, QString());
        else
            QVERIFY2(fehler.contains(grund), qPrintable(fehler));
    }

    // Each row gives inhalt.txt, which holds list sections and "title | code" lines, and
    // themen/01.txt; an empty reason means the tool must succeed.
    void werkzeug_data() {
        QTest::addColumn<QString>("inhalt");
        QTest::addColumn<QString>("thema");
        QTest::addColumn<QString>("grund"); // empty: the file is written
        const QString thema = QStringLiteral("Kennung: 01\n= Größe\nText mit {Klammern}.\n");
        QTest::newRow("gültig") << "[Eins]\nA | 01\n[Zwei]\nB | 01\n" << thema << "";
        QTest::newRow("Titel #e") << "[Eins]\n#e | 01\n" << thema << "\"#e\"";
        QTest::newRow("Kennung ohne Thema") << "[Eins]\nA | 02\n" << thema << "kein Thema";
        QTest::newRow("Thema ohne Kennungszeile") << "[Eins]\nA | 01\n"
                                                  << "= Nur Text\n"
                                                  << "Kennung";
        // A three-character code is refused; the message must mention two characters.
        QTest::newRow("Kennung aus drei Zeichen") << "[Eins]\nA | 011\n" << thema << "zwei Zeichen";
    }
    // Runs the built hilfeschreiber program as a separate process with the source folder and
    // output path, then checks either a valid file or a refusal.
    void werkzeug() {
        QFETCH(QString, inhalt);
        QFETCH(QString, thema);
        QFETCH(QString, grund);
        QTemporaryDir quelle;
        QVERIFY(QDir(quelle.path()).mkdir(QStringLiteral("themen")));
        QVERIFY(DateiSchreiben(quelle.filePath("inhalt.txt"), inhalt.toUtf8()));
        QVERIFY(DateiSchreiben(quelle.filePath("themen/01.txt"), thema.toUtf8()));
        const QString ausgabe = quelle.filePath(QStringLiteral("quarnel.hlp"));
        // The output already exists; a refusal must delete it, and a success must replace it.
        QVERIFY(DateiSchreiben(ausgabe, "alt")); // a stale file must not survive a refusal

        QProcess werkzeug;
        werkzeug.setProgram(QStringLiteral(QUARNEL_BAU "/help/hilfeschreiber"));
        werkzeug.setArguments({quelle.path(), ausgabe});
        werkzeug.start();
        // Waits at most 60000 ms, that is one minute; a hang fails the test instead of blocking
        // it.
        QVERIFY(werkzeug.waitForFinished(60000));
        const QString meldung = QString::fromLocal8Bit(werkzeug.readAllStandardError());
        if (grund.isEmpty()) {
            QCOMPARE(werkzeug.exitCode(), 0);
            QFile datei(ausgabe);
            QVERIFY(datei.open(QIODevice::ReadOnly));
            QCOMPARE(HilfedateiPruefen(datei.readAll()), QString());
            QTextDocument dokument;
            QVERIFY(
                ThemaAnzeigen(quelle.path() + QLatin1Char('/'), QStringLiteral("01"), &dokument));
            // The "= Größe" line shows as the text "Größe", and the braces survive, so the tool
            // escapes them in the RTF it writes.
            QCOMPARE(dokument.toPlainText(), QStringLiteral("Größe\nText mit {Klammern}."));
        } else {
            // A refusal exits with code 1, explains itself on stderr and leaves no output file.
            QCOMPARE(werkzeug.exitCode(), 1);
            QVERIFY2(meldung.contains(grund), qPrintable(meldung));
            QVERIFY(!QFile::exists(ausgabe));
        }
    }

    void rtfTextBleibtImBereich_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        // Characters in Windows-1252 become \' escapes of their code there: ö is f6, ß is df.
        QTest::newRow("Umlaute") << "Größe" << QByteArray("Gr\\'f6\\'dfe");
        QTest::newRow("Euro aus 0x80") << "5 €" << QByteArray("5 \\'80");
        QTest::newRow("außerhalb 1252") << "Ω" << QByteArray("\\u937?");
        // U+FB01 is 64257, above 32767, so it is written as a signed 16-bit value: 64257 - 65536 =
        // -1279.
        QTest::newRow("Zeichen über 0x7FFF") << QStringLiteral("\uFB01") << QByteArray("\\u-1279?");
        // Braces and backslash, which RTF treats as syntax, are each escaped with a backslash.
        QTest::newRow("Klammern und Backslash") << "{a\\b}" << QByteArray("\\{a\\\\b\\}");
    }
    void rtfTextBleibtImBereich() {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QCOMPARE(RtfText(text), rtf);
    }

    void ausgelieferteHilfe() {
        // The help file built from help/: every listed title leads to a topic
        // that shows text, the archive manager's codes exist, the copyright
        // entry is the one note.
        QTemporaryDir kopie;
        // The shipped file is copied into a fresh folder, so the scratch file that ThemaAnzeigen
        // writes lands there and not in the build folder.
        QVERIFY(QFile::copy(QStringLiteral(QUARNEL_BAU "/quarnel.hlp"),
                            kopie.filePath(QLatin1String(Hilfedateiname))));
        const QString verzeichnis = kopie.path() + QLatin1Char('/');
        QFile datei(HilfedateiPfad(verzeichnis));
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(HilfedateiPruefen(datei.readAll()), QString());

        const QList<Themeneintrag> liste = ThemenlistenLesen(verzeichnis);
        // Requires at least 12 entries across both lists.
        QVERIFY(liste.size() >= 12);
        // Exactly one entry, across both lists, may carry the note image.
        QCOMPARE(std::count_if(liste.begin(), liste.end(),
                               [](const Themeneintrag& e) { return e.bild == BildNotiz; }),
                 1);
        // Each title is resolved through KennungSuchen, so duplicate titles are checked against
        // the first code found; every topic must show more than 40 characters of text.
        for (const Themeneintrag& eintrag : liste) {
            const QString kennung = KennungSuchen(verzeichnis, eintrag.titel);
            QTextDocument dokument;
            QVERIFY2(ThemaAnzeigen(verzeichnis, kennung, &dokument), qPrintable(eintrag.titel));
            QVERIFY2(dokument.toPlainText().size() > 40, qPrintable(eintrag.titel));
        }
        QTextDocument dokument;
        QVERIFY(ThemaAnzeigen(verzeichnis, QStringLiteral("01"), &dokument));
        QVERIFY(dokument.toPlainText().startsWith(QStringLiteral("Überblick über Quarnel\n")));
        // The same document is reused; the startsWith check passes only if showing topic 02
        // replaces the text of 01 rather than appending to it.
        QVERIFY(ThemaAnzeigen(verzeichnis, QStringLiteral("02"), &dokument));
        QVERIFY(dokument.toPlainText().startsWith(QStringLiteral("Dateien entpacken\n")));
        QVERIFY(dokument.toPlainText().contains(QStringLiteral("Nur ausgewählte Dateien")));
    }
};

// QTEST_MAIN creates the application and runs every private slot, with its _data rows; the moc
// include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestHilfedatei)
#include "test_hilfedatei.moc"
