// The listing of an archive in both main windows, and the open and close
// commands.
#include "../archiv/rohzip.h"
#include "archivzustand.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "common/twips.h"
#include "einlesen.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "infodialog.h"
#include "komponentenbindung.h"
#include "ohnearchiv.h"
#include "programm.h"
#include "startargument.h"
#include "support/schrift.h"
#include "support/skript.h"
#include "symbole.h"
#include "symbolleiste.h"
#include "vollbilddarstellung.h"
#include "zip/komponente/zipkomponente.h"

#include "fortschrittsdialog.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// Writes an archive with Python's zipfile: entries (name, content) in order,
// all dated 1 March 2002, 09:05:08.
bool PythonArchiv(const QString& pfad, const QList<QPair<QString, QByteArray>>& eintraege) {
    // The script takes the archive path as its first argument and then pairs of entry name and
    // content. Each content is passed as hex so that arbitrary bytes, NUL included, survive the
    // command line; bytes.fromhex turns it back. For {"b.txt", "bb"} the arguments are "b.txt"
    // "6262". The fixed time tuple (2002, 3, 1, 9, 5, 8) has an even second, so the ZIP time
    // field, which counts seconds in twos, keeps it exactly and the list shows "1/3/2002  9:5:8".
    QString skript = QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                    "a = sys.argv[2:]\n"
                                    "for i in range(0, len(a), 2):\n"
                                    "    info = zipfile.ZipInfo(a[i], (2002, 3, 1, 9, 5, 8))\n"
                                    "    info.compress_type = zipfile.ZIP_DEFLATED\n"
                                    "    z.writestr(info, bytes.fromhex(a[i + 1]))\n"
                                    "z.close()\n");
    // With -c Python sets sys.argv[0] to "-c", so the archive path lands in sys.argv[1] and the
    // name/hex pairs start at sys.argv[2], which is what the script's slice and step of 2 expect.
    QStringList argumente{QStringLiteral("-c"), skript, pfad};
    for (const auto& [name, inhalt] : eintraege)
        argumente << name << QString::fromLatin1(inhalt.toHex());
    // QProcess::execute returns the exit code, or a negative value when python3 cannot be started
    // or crashes, so any of these gives false and the caller's QVERIFY fails.
    return QProcess::execute(QStringLiteral("python3"), argumente) == 0;
}

// Opening with WriteOnly truncates, so writing the same path again, as several tests do with
// probe.zip or kopf.zip, leaves only the new bytes. The file is flushed and closed when it goes
// out of scope.
void DateiSchreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile datei(pfad);
    // On failure QVERIFY records it and returns from this helper only; the calling test keeps
    // running.
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(inhalt);
}

// Collects the row texts from index 0 downward. The lists show the last written entry first, so
// for an archive written a, b, c this gives c, b, a.
QStringList Zeilen(const EintragListe* liste) {
    QStringList namen;
    for (int i = 0; i < liste->Anzahl(); ++i)
        namen << liste->Text(i);
    return namen;
}

} // namespace

// One temporary folder serves the whole test case, so files of earlier test functions are still
// there; tests that need a fresh file under a reused name remove or overwrite it first.
class TestArchivliste : public QObject {
    Q_OBJECT
    QTemporaryDir ordner;

    // Path of a file inside the shared temporary folder.
    QString Pfad(const QString& name) const { return ordner.filePath(name); }

    // Opens an archive without the open command: the name parts are taken first, so the read that
    // follows works on this path, and no file question, format check or rescue question is
    // involved.
    void Oeffnen(const QString& pfad) {
        NamensteileUebernehmen(pfad);
        ArchivEinlesen();
    }

private slots:
    // Runs before each test function: the windows of the previous one are freed before the
    // settings are cleared and rewritten, and the program starts last so it comes up with these
    // settings, its default folder being the shared temporary one.
    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), ordner.path());
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
    }
    // Frees the windows once after the last test function, while the application object made by
    // QTEST_MAIN still exists.
    void cleanupTestCase() { FensterFreigeben(); }

    // With no archive open, the commands on its files say so and do
    // nothing else: no dialog, no folder made, no program started.
    void ohneArchiv_data() {
        // Each command is tried in both presentations, the windowed one (false) and the
        // full-screen one (true).
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("hinzufügen") << false << "archiv_dateienhinzufügen" << KeinArchivHinzufuegen;
        QTest::newRow("entpacken") << false << "archiv_dateienentpacken" << KeinArchivEntpacken;
        QTest::newRow("Form2 hinzufügen")
            << true << "archiv_dateienhinzufügen" << KeinArchivHinzufuegen;
        QTest::newRow("Form2 entpacken")
            << true << "archiv_dateienentpacken" << KeinArchivEntpacken;
    }
    // HOME is pointed at an empty temporary folder for the duration of the command, so that
    // anything the command writes below the home folder, hidden entries included, shows up in the
    // final entryList check.
    void ohneArchiv() {
        QFETCH(bool, vollbild);
        QFETCH(QString, befehl);
        QFETCH(QString, meldung);
        QTemporaryDir heim;
        const QByteArray altesHeim = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(heim.path()));
        // A dialog that opens all the same is noted and closed.
        QStringList dialoge;
        // A zero-interval timer fires on each pass of the event loop, so a modal dialog opened
        // inside the command is seen while it runs, its class name noted and the dialog rejected
        // to let the command go on.
        QTimer waechter;
        connect(&waechter, &QTimer::timeout, this, [&dialoge] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialoge << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        waechter.start(0);
        // Scripted questions and processes record what the command asks and starts instead of
        // showing or running it; they are made before the command runs so they catch everything it
        // does.
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        // The conditional operator needs one type for both branches; the cast makes the
        // full-screen presentation a Hauptfenster& like the windowed one.
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        BefehlAusfuehren(fenster, befehl);
        // The watcher is stopped and HOME restored before any QCOMPARE, since a failing comparison
        // returns from the function at once.
        waechter.stop();
        qputenv("HOME", altesHeim);
        QCOMPARE(dialoge, QStringList{});
        // Exactly one question was asked, and it is the message given for this command.
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text, meldung);
        QCOMPARE(prozesse.gestartet.size(), 0);
        QCOMPARE(
            QDir(heim.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{});
    }

    // What the help quotes of the program is what the program says: the
    // rescue question (archive name and count left open), the message for
    // a file that is no ZIP archive, the list of an archive without
    // entries, the copyright line of the about box.
    void hilfeZitiertProgramm_data() {
        // Each row names a help topic file and the kind of program text that file must quote.
        QTest::addColumn<QString>("thema");
        QTest::addColumn<QString>("art");
        QTest::newRow("Rettungsfrage") << "03_oeffnen.txt"
                                       << "rettung";
        QTest::newRow("kein ZIP-Archiv") << "03_oeffnen.txt"
                                         << "keinzip";
        QTest::newRow("leeres Archiv") << "03_oeffnen.txt"
                                       << "leer";
        QTest::newRow("Copyright") << "99_copyright.txt"
                                   << "copyright";
    }
    // The help text is read from the source tree and the matching program text is produced live;
    // the test passes when the help contains that text word for word.
    void hilfeZitiertProgramm() {
        QFETCH(QString, thema);
        QFETCH(QString, art);
        QFile quelle(QStringLiteral(QUARNEL_QUELLE "/help/themen/") + thema);
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        const QString hilfe = QString::fromUtf8(quelle.readAll());

        SkriptFragen fragen;
        fragen.knopfAntworten << 1; // "Nein" to the rescue question
        QString zitat;
        if (art == QLatin1String("copyright")) {
            InfoDialog info(ordner.path() + u'/');
            const auto* label = info.findChild<QLabel*>(QStringLiteral("Label2"));
            QVERIFY(label);
            zitat = label->text();
        } else {
            // The other kinds go through the open command: a fixture with a cut-off directory for
            // the rescue question, a text file for the not-ZIP message, or 22 bytes (the 4-byte
            // end-of-directory signature and 18 zero bytes, so zero entries) for the empty
            // listing.
            QString pfad = Pfad(QStringLiteral("probe.zip"));
            if (art == QLatin1String("rettung"))
                pfad = QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/abgeschnitten.zip");
            else if (art == QLatin1String("keinzip"))
                DateiSchreiben(pfad, "kein Archiv\n");
            else
                DateiSchreiben(pfad, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
            // This path answers the file question that the open command asks first.
            fragen.dateiAntworten << pfad;
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
            // The open command's own file question is also recorded; only questions of kind
            // Meldung are kept here.
            QStringList meldungen;
            for (const GestellteFrage& frage : fragen.gestellt)
                if (frage.art == GestellteFrage::Meldung)
                    meldungen << frage.text;
            // An empty archive gives no message at all; its quote is the start of the status text.
            // " 0 Datei(en), Größe komprimiert: 0 KB, …" cut at the first comma and trimmed gives
            // "0 Datei(en)".
            if (art == QLatin1String("leer")) {
                QCOMPARE(meldungen, QStringList{});
                zitat = fensterdarstellung().Statustext()->text().section(u',', 0, 0).trimmed();
            } else {
                // The rescue question and the not-ZIP message each come as exactly one message.
                QCOMPARE(meldungen.size(), 1);
                zitat = meldungen[0];
                // The help leaves the archive's name and the count open.
                zitat.replace(QStringLiteral("„abgeschnitten.zip“"), QStringLiteral("..."))
                    .replace(QStringLiteral("Es wurden 3 "), QStringLiteral("Es wurden N "));
            }
        }
        // QVERIFY2 prints the quote that was not found, which shows at once which text went out of
        // step.
        QVERIFY2(hilfe.contains(zitat), qPrintable(zitat));
    }

    // The rows show that the picture is chosen by the name's last characters, regardless of case
    // and of a dot: "Urlaub.GIF" gets bmp and "notizendoc" gets word. Names with a five-letter
    // ending like "foto.jpeg", a single character, or a folder name ending in a slash fall back to
    // gen.
    void symbolschluessel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("schluessel");
        QTest::newRow("gif gross") << "Bilder/Urlaub.GIF"
                                   << "bmp";
        QTest::newRow("EXE") << "setup.EXE"
                             << "app";
        QTest::newRow("ein Zeichen") << "x"
                                     << "gen";
        QTest::newRow("html") << "index.html"
                              << "ie";
        QTest::newRow("jpeg") << "foto.jpeg"
                              << "gen";
        QTest::newRow("doc ohne Punkt") << "notizendoc"
                                        << "word";
        QTest::newRow("mp3") << "lied.mp3"
                             << "wav";
        QTest::newRow("mov") << "film.mov"
                             << "avi";
        QTest::newRow("lnk") << "verknuepfung.lnk"
                             << "app";
        QTest::newRow("Ordner") << "ordner/"
                                << "gen";
    }
    // SchluesselName turns the key back into its short name, so the comparison is on plain
    // strings.
    void symbolschluessel() {
        QFETCH(QString, name);
        QFETCH(QString, schluessel);
        QCOMPARE(SchluesselName(SymbolFuerName(name)), schluessel);
    }

    // Sizes are shown in KB by whole division by 1024, rounding down: 900 bytes give 0 KB and 2047
    // give 1 KB. The last row checks 64-bit arithmetic: 5368709120 / 1024 = 5242880 and 6442450944
    // / 1024 = 6291456. Each text starts with a space.
    void statustext_data() {
        QTest::addColumn<qint64>("anzahl");
        QTest::addColumn<qint64>("komprimiert");
        QTest::addColumn<qint64>("unkomprimiert");
        QTest::addColumn<QString>("text");
        QTest::newRow("leer") << qint64(0) << qint64(0) << qint64(0)
                              << " 0 Datei(en), Größe komprimiert: 0 KB, unkomprimiert: 0 KB";
        QTest::newRow("abgeschnitten")
            << qint64(12) << qint64(900) << qint64(2047)
            << " 12 Datei(en), Größe komprimiert: 0 KB, unkomprimiert: 1 KB";
        QTest::newRow("über 4 GiB") << qint64(70000) << qint64(5368709120) << qint64(6442450944)
                                    << " 70000 Datei(en), Größe komprimiert: 5242880 KB, "
                                       "unkomprimiert: 6291456 KB";
    }
    // Statustext gets the entry count and both byte totals and builds the whole line from them.
    void statustext() {
        QFETCH(qint64, anzahl);
        QFETCH(qint64, komprimiert);
        QFETCH(qint64, unkomprimiert);
        QFETCH(QString, text);
        QCOMPARE(Statustext(anzahl, komprimiert, unkomprimiert), text);
    }

    // Arguments go day, month, year, hour, minute, second; the text has no zero padding and two
    // spaces between date and time.
    void datumstext() {
        QCOMPARE(DatumText(1, 3, 2002, 9, 5, 7), QStringLiteral("1/3/2002  9:5:7"));
    }

    // The rows keep what the component reported, whether it fits their
    // compact record or not (sizes beyond 4 GiB, a ratio far below zero,
    // years outside the record's range, long names), over thousands of
    // rows whose names are kept in groups; rows shown at once and rows
    // gathered first, and a set gathered aside that takes their place.
    void zeilenBehaltenWerte() {
        // Each row holds what the component reports for one entry, so a mismatch names the field
        // that was lost.
        struct Zeile {
            QString name;
            qint64 komprimiert, unkomprimiert;
            int verhaeltnis, tag, monat, jahr, stunde, minute, sekunde;
        };
        std::vector<Zeile> zeilen;
        // Row i is "ordner{i/100}/datei{i}.txt", so every 100 rows share a folder name. Sizes i
        // and 2i, ratio 50, day 1 + i % 28 (valid in every month), month 1 + i % 12, year 2000 + i
        // % 30, hour i % 24, minute i % 60 and second (i % 30) * 2, an even number up to 58.
        for (int i = 0; i < 9000; ++i)
            zeilen.push_back({QStringLiteral("ordner%1/datei%2.txt").arg(i / 100).arg(i), i, 2 * i,
                              50, 1 + i % 28, 1 + i % 12, 2000 + i % 30, i % 24, i % 60,
                              (i % 30) * 2});
        // Row 17 has 6 GiB and 9 GiB (qint64(6) << 30 = 6442450944), beyond 32 bits.
        zeilen[17] = {
            QStringLiteral("groß.bin"), qint64(6) << 30, qint64(9) << 30, 33, 2, 4, 2020, 1, 2, 4};
        // The rows at 4095 and 4096 sit on both sides of that index and carry a ratio of -2400 and
        // the year 1601.
        zeilen[4095] = {QStringLiteral("verschlüsselt.bin"), 300, 12, -2400, 3, 5, 2021, 5, 6, 8};
        zeilen[4096] = {QStringLiteral("ntfs.txt"), 1, 1, 0, 1, 1, 1601, 0, 0, 0};
        // Row 5000 has a 70000-character name and the sizes 4294967295 and 4294967296, one below
        // and at 2 to the power 32, with the year 2200.
        zeilen[5000] = {
            QString(70000, QChar(0x00E4)), 4294967295LL, 4294967296LL, 0, 31, 12, 2200, 23, 59, 58};
        // The last row is all empty and all zero; with day 0 its date cell must stay empty.
        zeilen[8999] = {QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Builds the component's entry record from a row, field by field.
        const auto info = [](const Zeile& z) {
            ZipDateiInformation i;
            i.Filename = z.name;
            i.ZipCompressedSize = z.komprimiert;
            i.ZipUncompressedSize = z.unkomprimiert;
            i.ZipRatio = z.verhaeltnis;
            i.ZipDay = z.tag;
            i.ZipMonth = z.monat;
            i.ZipYear = z.jahr;
            i.ZipHour = z.stunde;
            i.ZipMinute = z.minute;
            i.ZipSecond = z.sekunde;
            return i;
        };
        // Rows are inserted at the top, so row r of the model holds the entry inserted last minus
        // r: with 9000 entries row 0 is zeilen[8999] and row 8999 is zeilen[0]. The date cell is
        // expected empty exactly when the day is 0.
        const auto pruefen = [&](const EintragModell& modell) {
            QCOMPARE(modell.rowCount(), int(zeilen.size()));
            for (int r = 0; r < modell.rowCount(); ++r) {
                const Zeile& z = zeilen[zeilen.size() - 1 - size_t(r)];
                // Reads a cell as shown text, the same way a view asks for it.
                const auto zelle = [&](int spalte) {
                    return modell.data(modell.index(r, spalte), Qt::DisplayRole).toString();
                };
                QCOMPARE(modell.Name(r), z.name);
                QCOMPARE(zelle(EintragModell::Dateiname), z.name);
                QCOMPARE(zelle(EintragModell::Komprimiert), QString::number(z.komprimiert));
                QCOMPARE(zelle(EintragModell::Unkomprimiert), QString::number(z.unkomprimiert));
                QCOMPARE(zelle(EintragModell::Verhaeltnis),
                         QString::number(z.verhaeltnis) + QLatin1Char('%'));
                QCOMPARE(zelle(EintragModell::Geaendert),
                         z.tag ? DatumText(z.tag, z.monat, z.jahr, z.stunde, z.minute, z.sekunde)
                               : QString());
            }
        };
        // One row goes in at once, rows 1 to 5999 while gathering, and the rest one at a time
        // after gathering ended, so all three ways of adding meet in one model and must give one
        // consistent order.
        EintragModell modell;
        modell.ObenEinfuegen(info(zeilen[0]));
        modell.SammelnBeginnen();
        for (size_t i = 1; i < 6000; ++i)
            modell.ObenEinfuegen(info(zeilen[i]));
        modell.SammelnBeenden();
        for (size_t i = 6000; i < zeilen.size(); ++i)
            modell.ObenEinfuegen(info(zeilen[i]));
        pruefen(modell);
        // A failing QCOMPARE inside pruefen returns from pruefen only; this check keeps the second
        // part from running on a model already known to be wrong.
        if (QTest::currentTestFailed())
            return;

        // Another listing gathered aside replaces all rows at once.
        std::reverse(zeilen.begin(), zeilen.end());
        modell.BeiseiteSammeln();
        // The model is told the row count before the rows come.
        modell.Vormerken(qint64(zeilen.size()), 100000);
        for (const Zeile& z : zeilen)
            modell.ObenEinfuegen(info(z));
        // The rows gathered aside replace all shown rows in one step; pruefen then checks that no
        // old row is left and that the count is that of the new set.
        modell.BeiseiteUebernehmen();
        pruefen(modell);
    }

    // An entry whose date cannot exist comes from the component as day 0:
    // its date cell stays empty.
    void datumszelle_data() {
        // Day 1 gives the full date text, day 0 an empty cell.
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("zelle");
        QTest::newRow("bekannt") << 1 << "1/3/2002  9:5:7";
        QTest::newRow("unbekannt") << 0 << "";
    }
    // For day 0 every other date field is 0 as well, which is what the component delivers for a
    // date that cannot exist.
    void datumszelle() {
        QFETCH(int, tag);
        QFETCH(QString, zelle);
        EintragModell modell;
        ZipDateiInformation info;
        info.Filename = QStringLiteral("a.txt");
        info.ZipDay = tag;
        info.ZipMonth = tag ? 3 : 0;
        info.ZipYear = tag ? 2002 : 0;
        info.ZipHour = tag ? 9 : 0;
        info.ZipMinute = tag ? 5 : 0;
        info.ZipSecond = tag ? 7 : 0;
        modell.ObenEinfuegen(info);
        QCOMPARE(modell.data(modell.index(0, EintragModell::Geaendert), Qt::DisplayRole).toString(),
                 zelle);
    }

    // The details view's columns: at least their drawn widths, widened for
    // the heading and a long date in the font in use, and no further.
    void spaltenbreiten_data() {
        QTest::addColumn<int>("punkte");
        QTest::newRow("9 pt") << 9;
        QTest::newRow("16 pt") << 16;
    }
    // Every field of the entry is at its widest: a 23:59:58 time on a two-digit day and month,
    // ten-digit sizes and a three-digit ratio, so each column has its longest text.
    void spaltenbreiten() {
        QFETCH(int, punkte);
        // The font size object is built in place from the point size and lives until reset below,
        // so the list and its column widths are made while it is in force.
        std::optional<Schriftgroesse> groesse(punkte);
        EintragModell modell;
        ZipDateiInformation info;
        info.Filename = QStringLiteral("a.txt");
        info.ZipDay = 28;
        info.ZipMonth = 12;
        info.ZipYear = 2024;
        info.ZipHour = 23;
        info.ZipMinute = 59;
        info.ZipSecond = 58;
        info.ZipCompressedSize = 1234567890;
        info.ZipUncompressedSize = 1234567890;
        info.ZipRatio = 100;
        modell.ObenEinfuegen(info);
        EintragListe liste(&modell);
        // Releasing the font size before the widths are read checks that the widths were fixed
        // when the list was built.
        groesse.reset();
        QTreeView* details = liste.Details();
        // Drawn widths in twips for the columns in model order; SpaltenAnzahl must not exceed the
        // five entries here.
        const int twips[] = {2400, 1200, 900, 900, 600};
        for (int s = 0; s < EintragModell::SpaltenAnzahl; ++s) {
            const int breite = details->columnWidth(s);
            QVERIFY(breite >= Px(twips[s]));
            // The column also fits its heading; the column number is printed on failure.
            QVERIFY2(breite >= details->header()->sectionSizeHint(s),
                     qPrintable(QString::number(s)));
        }
        // What Qt's own item painter needs for the date of the row.
        QVERIFY(
            details->columnWidth(EintragModell::Geaendert) >=
            static_cast<QAbstractItemView*>(details)->sizeHintForColumn(EintragModell::Geaendert));
        // At 9 pt the name column keeps exactly its drawn width; at 16 pt the ratio and date
        // columns must grow beyond their drawn widths of 600 and 1200 twips.
        if (punkte == 9) {
            QCOMPARE(details->columnWidth(EintragModell::Dateiname), Px(2400));
        } else {
            QVERIFY(details->columnWidth(EintragModell::Verhaeltnis) > Px(600));
            QVERIFY(details->columnWidth(EintragModell::Geaendert) > Px(1200));
        }
    }

    void listeInBeidenFensternUmgekehrt() {
        const QString archiv = Pfad(QStringLiteral("abc.zip"));
        // Three entries, one of them 2000 bytes that compress well and one empty.
        QVERIFY(PythonArchiv(
            archiv, {{"a.txt", QByteArray(2000, 'a')}, {"b.txt", "bb"}, {"docs/c.doc", ""}}));
        Oeffnen(archiv);
        // The lists show the entries last written first.
        const QStringList erwartet{"docs/c.doc", "b.txt", "a.txt"};
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), erwartet);
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), erwartet); // hidden all along
        const EintragModell& modell = Eintraege();
        // Row 2 is a.txt, written first; its date and time are those the script gives every entry.
        QCOMPARE(modell.data(modell.index(2, EintragModell::Geaendert), Qt::DisplayRole).toString(),
                 QStringLiteral("1/3/2002  9:5:8"));
        QCOMPARE(
            modell.data(modell.index(2, EintragModell::Unkomprimiert), Qt::DisplayRole).toString(),
            QStringLiteral("2000"));
        QVERIFY(modell.data(modell.index(2, EintragModell::Verhaeltnis), Qt::DisplayRole)
                    .toString()
                    .endsWith(QLatin1Char('%')));
        // Row 0 is the empty docs/c.doc, whose ratio is 0%.
        QCOMPARE(
            modell.data(modell.index(0, EintragModell::Verhaeltnis), Qt::DisplayRole).toString(),
            QStringLiteral("0%")); // an empty entry saves nothing
        // The .doc ending gives the word picture.
        QCOMPARE(modell.Symbol(0), Symbolschluessel::word);
        QCOMPARE(modell.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Zuletzt geändert"));
        // Both presentations show the same summary, beginning with the count of three.
        QVERIFY(
            fensterdarstellung().Statustext()->text().startsWith(QStringLiteral(" 3 Datei(en)")));
        QCOMPARE(vollbilddarstellung().Statustext()->text(),
                 fensterdarstellung().Statustext()->text());
        // Menu items that one presentation lacks come back null and are skipped; those present
        // must be enabled while an archive with entries is open. Toolbar buttons 1 and 3 must be
        // enabled too.
        for (Hauptfenster* fenster : BeideFenster()) {
            for (const char* name : {"archiv_dateienentpacken", "archiv_dateienhinzufügen",
                                     "archiv_entpacken", "archiv_hinzufügen", "archiv_temporär"})
                if (QAction* punkt = fenster->Menuepunkt(QString::fromUtf8(name)))
                    QVERIFY2(punkt->isEnabled(), name);
            QVERIFY(fenster->Picture1()->Symb(1)->isEnabled());
            QVERIFY(fenster->Picture1()->Symb(3)->isEnabled());
        }
        // Reading again (after an add, say) does not double the rows.
        ArchivEinlesen();
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), erwartet);
    }

    void leeresArchiv() {
        const QString archiv = Pfad(QStringLiteral("leer.zip"));
        // 22 bytes: the end-of-directory signature and 18 zero bytes, an archive with no entries.
        DateiSchreiben(archiv, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        Oeffnen(archiv);
        QCOMPARE(fensterdarstellung().ListView1()->Anzahl(), 0);
        QCOMPARE(fensterdarstellung().Statustext()->text(),
                 QStringLiteral(" 0 Datei(en), Größe komprimiert: 0 KB, unkomprimiert: 0 KB"));
        // Even with no entries the command archiv_temporär stays available.
        QVERIFY(fensterdarstellung().Menuepunkt(QStringLiteral("archiv_temporär"))->isEnabled());
    }

    void fehlendesUndDefektesArchiv() {
        const QString gut = Pfad(QStringLiteral("gut.zip"));
        QVERIFY(PythonArchiv(gut, {{"x.txt", "x"}}));
        // The summary of a readable archive is kept to compare with after the damaged one.
        Oeffnen(gut);
        const QString status = fensterdarstellung().Statustext()->text();
        // A missing file changes nothing at all.
        Oeffnen(Pfad(QStringLiteral("fehlt.zip")));
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), QStringList{"x.txt"});
        // A file whose directory cannot be read empties the lists but keeps
        // the summary of the archive before.
        const QString kaputt = Pfad(QStringLiteral("kaputt.zip"));
        // A local header signature followed by 100 junk bytes: it starts like an archive but has
        // no directory.
        DateiSchreiben(kaputt, QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
        Oeffnen(kaputt);
        QCOMPARE(fensterdarstellung().ListView1()->Anzahl(), 0);
        QCOMPARE(fensterdarstellung().Statustext()->text(), status);
    }

    void vieleEintraege() {
        // More than 65,535 entries: the count comes from the zip64 record.
        QList<QByteArray> namen;
        // 70000 entries are more than the 65535 that the end record's 16-bit count can hold.
        for (int i = 0; i < 70000; ++i)
            namen << QByteArray("ordner/") + QByteArray::number(i) + ".txt";
        const QString archiv = Pfad(QStringLiteral("viele.zip"));
        QVERIFY(rohzip::Schreiben(archiv, namen, true));
        Oeffnen(archiv);
        QCOMPARE(fensterdarstellung().ListView1()->Anzahl(), 70000);
        // Row 0 is the last name written, and the full-screen list's last row the first.
        QCOMPARE(fensterdarstellung().ListView1()->Text(0), QStringLiteral("ordner/69999.txt"));
        QCOMPARE(vollbilddarstellung().ListView1()->Text(69999), QStringLiteral("ordner/0.txt"));
        QVERIFY(fensterdarstellung().Statustext()->text().startsWith(
            QStringLiteral(" 70000 Datei(en)")));
    }

    void oeffnenDialog() {
        SkriptFragen fragen;
        // No file answer is queued, so the file question is answered as cancelled.
        fensterdarstellung().Menuepunkt(QStringLiteral("archiv_öffnen"))->trigger();
        QCOMPARE(fragen.gestellt.size(), 1);
        const GestellteFrage& frage = fragen.gestellt[0];
        QCOMPARE(frage.art, GestellteFrage::Oeffnen);
        QCOMPARE(frage.auswahl.titel, QStringLiteral("Archiv öffnen"));
        // The filter is a |-separated list of description and pattern pairs.
        QCOMPARE(frage.auswahl.filter,
                 QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*"));
        QCOMPARE(frage.auswahl.standardEndung, QStringLiteral("zip"));
        QVERIFY(frage.auswahl.mussExistieren);
        // Cancelled: nothing changed.
        QVERIFY(!fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Quarnel 4.0"));
    }

    // The open command's check hands every file the reader can make
    // something of to it, and refuses the others with their own reason;
    // after a refusal the archive open before stays open, and the file is
    // untouched.
    void formatpruefung_data() {
        // A row with an empty message must open and list its rows; a row with a message must be
        // refused with that text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("meldung");    // empty: opened
        QTest::addColumn<QStringList>("zeilen"); // listed once opened
        const QString format =
            QStringLiteral("Das Format dieses ZIP-Archivs kann nicht gelesen werden.");
        // Builds a refusal text: the file name in quotes, a blank line, then the reason.
        const auto abgelehnt = [](const QString& name, const QString& grund) {
            return QStringLiteral("„%1“ kann nicht geöffnet werden.\n\n%2").arg(name, grund);
        };
        const QString teile = QStringLiteral("Mehrteilige Archive werden nicht unterstützt.");
        const QString quelle = Pfad(QStringLiteral("quelle.zip"));
        // The source archive is removed first, since the shared folder may still hold one from
        // another test.
        QFile::remove(quelle);
        QVERIFY(PythonArchiv(quelle, {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}}));
        QFile f(quelle);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray archiv = f.readAll();
        // Offset of the first central directory header; everything before it is local headers and
        // data.
        const qsizetype verzeichnis = archiv.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(verzeichnis > 0);
        const QStringList ab{"b.txt", "a.txt"}; // the lists show the last entry first
        QByteArray kopfKaputt = archiv;
        // Changing the first byte breaks the first local header's signature while the directory
        // stays whole.
        kopfKaputt[0] = 'X';

        QTest::newRow("leeres Archiv")
            << "leer.zip" << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << QString()
            << QStringList{};
        // 5002 bytes before the archive, as in a self-extracting file; the archive is still found
        // and opened.
        QTest::newRow("Vorspann") << "sfx.zip"
                                  << QByteArray("MZ") + QByteArray(5000, '\x90') + archiv
                                  << QString() << ab;
        QTest::newRow("erster Kopf beschädigt") << "kopf.zip" << kopfKaputt << QString() << ab;
        QTest::newRow("leere Datei")
            << "nichts.zip" << QByteArray()
            << abgelehnt(
                   "nichts.zip",
                   QStringLiteral("Die Datei ist leer (0 Bytes); sie enthält kein ZIP-Archiv."))
            << QStringList{};
        // A part signature followed by only the local headers and data, under a .z01 name: refused
        // as a multi-part archive.
        QTest::newRow("erster Teil von Info-ZIP")
            << "teil.z01" << QByteArray("PK\x07\x08", 4) + archiv.left(verzeichnis)
            << abgelehnt("teil.z01", teile) << QStringList{};
        // Content with no signature at all, under a .z02 name, gets the same multi-part refusal.
        QTest::newRow("mittlerer Teil")
            << "teil.z02" << QByteArray(3000, 'm') << abgelehnt("teil.z02", teile) << QStringList{};
        QTest::newRow("Text") << "text.zip" << QByteArray("Hallo Welt\r\n") << format
                              << QStringList{};
        QTest::newRow("nur PK") << "pk.zip" << QByteArray("PK") << format << QStringList{};
    }
    // The archive vorher.zip is opened first and the file under test second, so after a refusal
    // the previous archive can be checked.
    void formatpruefung() {
        QFETCH(QString, name);
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, meldung);
        QFETCH(QStringList, zeilen);
        const QString vorher = Pfad(QStringLiteral("vorher.zip"));
        QVERIFY(PythonArchiv(vorher, {{"v.txt", "v"}}));
        const QString datei = Pfad(name);
        DateiSchreiben(datei, inhalt);

        SkriptFragen fragen;
        fragen.dateiAntworten << vorher << datei;
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        // When opened, only the two file questions were asked; the caption, path and both lists
        // show the new file.
        if (meldung.isEmpty()) {
            QCOMPARE(fragen.gestellt.size(), 2);
            QCOMPARE(fensterdarstellung().windowTitle(), name + QStringLiteral(" - Quarnel 4.0"));
            QCOMPARE(ArchivPfad(), datei);
            QCOMPARE(Zeilen(fensterdarstellung().ListView1()), zeilen);
            QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), zeilen);
            return;
        }
        // After a refusal the third question is the message: program title, error picture and a
        // single OK button.
        QCOMPARE(fragen.gestellt.size(), 3);
        QCOMPARE(fragen.gestellt[2].text, meldung);
        QCOMPARE(fragen.gestellt[2].titel, QStringLiteral("Quarnel 4.0"));
        QCOMPARE(fragen.gestellt[2].symbol, MeldungsSymbol::Fehler);
        QCOMPARE(fragen.gestellt[2].knoepfe, QStringList{KnopfOk});
        // The archive open before stays open, named and shown as before.
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("vorher.zip - Quarnel 4.0"));
        QCOMPARE(ArchivPfad(), vorher);
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), QStringList{"v.txt"});
        // The refused file is read back to show the open attempt did not write to it.
        QFile gelesen(datei);
        QVERIFY(gelesen.open(QIODevice::ReadOnly));
        QCOMPARE(gelesen.readAll(), inhalt);
    }

    // A file that begins like a ZIP archive but whose directory cannot be
    // read: a message says why, and the windows are as after a failed format
    // check, the archive open before (if any) still open and shown. Where
    // the local headers still hold entries, the question whether to show
    // them comes instead; "Nein" leaves the windows the same way.
    void unlesbaresArchiv_data() {
        // The reason column holds either a refusal reason or the full text of the rescue question;
        // the test tells them apart by the start of the text.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("grund"); // the message, or the question
        QTest::addColumn<bool>("vorher");   // an archive was open before
        const QString kaputt = QStringLiteral("Das Archiv ist unvollständig oder beschädigt: ");
        const QString teile = QStringLiteral("Mehrteilige Archive werden nicht unterstützt.");
        QTest::newRow("abgeschnitten")
            << "abgeschnitten.zip"
            << "Das Inhaltsverzeichnis des Archivs „abgeschnitten.zip“ fehlt oder ist beschädigt. "
               "Es wurden 3 Einträge gefunden. Sollen sie angezeigt werden?"
            << true;
        QTest::newRow("ein Eintrag ohne Inhaltsverzeichnis")
            << "PK1"
            << "Das Inhaltsverzeichnis des Archivs „kopf.zip“ fehlt oder ist beschädigt. Es "
               "wurde 1 Eintrag gefunden. Soll er angezeigt werden?"
            << true;
        QTest::newRow("erster Teil") << "teil.zip.001" << teile << true;
        QTest::newRow("Müll nach dem Kopf")
            << "PK34" << kaputt + "Das Inhaltsverzeichnis am Ende der Datei fehlt." << true;
        QTest::newRow("erster Teil, kein Archiv davor") << "teil.zip.001" << teile << false;
        // Two archives one after the other, the last one small and other:
        // its directory alone shows one entry of four; the scan finds all.
        QTest::newRow("zwei Archive hintereinander")
            << "aneinander"
            << "Das Inhaltsverzeichnis des Archivs „kopf.zip“ fehlt oder ist beschädigt. Es "
               "wurden 4 Einträge gefunden. Sollen sie angezeigt werden?"
            << true;
    }
    // Only vorher.zip is made every time; the file under test is built in kopf.zip or taken from
    // the fixtures folder of the source tree, depending on the row.
    void unlesbaresArchiv() {
        QFETCH(QString, fixture);
        QFETCH(QString, grund);
        QFETCH(bool, vorher);
        const QString gut = Pfad(QStringLiteral("vorher.zip"));
        QVERIFY(PythonArchiv(gut, {{"v.txt", "v"}, {"w.txt", "w"}}));
        QString abgelehnt = Pfad(QStringLiteral("kopf.zip"));
        if (fixture == QLatin1String("PK34")) {
            // A local header signature and 300 junk bytes, with no end record.
            DateiSchreiben(abgelehnt, QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'));
        } else if (fixture == QLatin1String("aneinander")) {
            const QString vorn = Pfad(QStringLiteral("vorn.zip"));
            const QString hinten = Pfad(QStringLiteral("hinten.zip"));
            QVERIFY(PythonArchiv(vorn, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}));
            QVERIFY(PythonArchiv(hinten, {{"z.txt", "z"}}));
            QFile a(vorn), b(hinten);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            // The two archives joined, front one first, into one file.
            DateiSchreiben(abgelehnt, a.readAll() + b.readAll());
        } else if (fixture == QLatin1String("PK1")) {
            // One stored entry whose directory and end record are cut off.
            QVERIFY(PythonArchiv(abgelehnt, {{"eins.txt", "eins"}}));
            QFile ganz(abgelehnt);
            QVERIFY(ganz.open(QIODevice::ReadWrite));
            const qsizetype verzeichnis = ganz.readAll().indexOf(QByteArray("PK\x01\x02", 4));
            QVERIFY(verzeichnis > 0);
            // Cutting the file at the first central directory header removes both the directory
            // and the end record.
            QVERIFY(ganz.resize(verzeichnis));
        } else {
            abgelehnt = QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/") + fixture;
        }
        QFile datei(abgelehnt);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        // The content is kept so the file can be checked unchanged at the end.
        const QByteArray inhalt = datei.readAll();
        datei.close();

        SkriptFragen fragen;
        // Rows with a previous archive open it first, which adds one file question.
        if (vorher) {
            fragen.dateiAntworten << gut;
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        }
        // Caption, status, path and rows are kept to compare after the refusal.
        const QString titel = fensterdarstellung().windowTitle();
        const QString status = fensterdarstellung().Statustext()->text();
        const QString pfad = ArchivPfad();
        const QStringList zeilen = Zeilen(fensterdarstellung().ListView1());
        fragen.dateiAntworten << abgelehnt;
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));

        // The optional first open's file question, this file question and the final message: three
        // questions, or two without a previous archive.
        QCOMPARE(fragen.gestellt.size(), vorher ? 3 : 2);
        const GestellteFrage& meldung = fragen.gestellt.last();
        QCOMPARE(meldung.art, GestellteFrage::Meldung);
        QCOMPARE(meldung.titel, QStringLiteral("Quarnel 4.0"));
        // The rescue question comes with a question picture and Ja and Nein; a refusal with an
        // error picture and OK.
        if (grund.startsWith(QStringLiteral("Das Inhaltsverzeichnis des"))) {
            QCOMPARE(meldung.text, grund);
            QCOMPARE(meldung.symbol, MeldungsSymbol::Frage);
            QCOMPARE(meldung.knoepfe, (QStringList{KnopfJa, KnopfNein}));
        } else {
            QCOMPARE(meldung.text, QStringLiteral("„%1“ kann nicht geöffnet werden.\n\n%2")
                                       .arg(QFileInfo(abgelehnt).fileName(), grund));
            QCOMPARE(meldung.symbol, MeldungsSymbol::Fehler);
            QCOMPARE(meldung.knoepfe, QStringList{KnopfOk});
        }
        // Whatever the outcome, both presentations show exactly what they showed before.
        QCOMPARE(fensterdarstellung().windowTitle(), titel);
        QCOMPARE(ArchivPfad(), pfad);
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), zeilen);
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), zeilen);
        QCOMPARE(fensterdarstellung().Statustext()->text(), status);
        QCOMPARE(vollbilddarstellung().Statustext()->text(), status);
        // Closing, toolbar button 3 and archiv_temporär are enabled only when an archive was open
        // before.
        QCOMPARE(fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled(),
                 vorher);
        for (Hauptfenster* fenster : BeideFenster()) {
            QCOMPARE(fenster->Picture1()->Symb(3)->isEnabled(), vorher);
            QCOMPARE(fenster->Menuepunkt(QStringLiteral("archiv_temporär"))->isEnabled(), vorher);
        }
        // Neither a refusal nor a declined question changes the file.
        QFile danach(abgelehnt);
        QVERIFY(danach.open(QIODevice::ReadOnly));
        QCOMPARE(danach.readAll(), inhalt);
    }

    // While the question about a damaged archive is open, the archive before
    // is still the open one and its rows are shown; the caption names the
    // archive asked about. "Ja" makes that one the open archive, "Nein"
    // leaves the one before, caption included.
    void frageLaesstArchivVorherOffen_data() {
        // The button index answers the rescue question: 0 for Ja, 1 for Nein.
        QTest::addColumn<int>("knopf");
        QTest::addColumn<bool>("genommen");
        QTest::newRow("Ja") << 0 << true;
        QTest::newRow("Nein") << 1 << false;
    }
    void frageLaesstArchivVorherOffen() {
        QFETCH(int, knopf);
        QFETCH(bool, genommen);
        const QString gut = Pfad(QStringLiteral("vorher.zip"));
        QVERIFY(PythonArchiv(gut, {{"v.txt", "v"}, {"w.txt", "w"}}));
        const QString kaputt =
            QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/abgeschnitten.zip");
        SkriptFragen fragen;
        fragen.dateiAntworten << gut << kaputt;
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        const QStringList vorher = Zeilen(fensterdarstellung().ListView1());
        QString pfadBeiFrage;
        QString titelBeiFrage;
        QStringList zeilenBeiFrage;
        // The hook runs on each question asked after it is set, so the values left in the
        // variables are those at the last question, the rescue question.
        fragen.beimFragen = [&](const GestellteFrage&) {
            pfadBeiFrage = ArchivPfad();
            titelBeiFrage = fensterdarstellung().windowTitle();
            zeilenBeiFrage = Zeilen(fensterdarstellung().ListView1());
        };
        fragen.knopfAntworten << knopf;
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));

        // Two file questions and the rescue question.
        QCOMPARE(fragen.gestellt.size(), 3);
        QCOMPARE(pfadBeiFrage, gut);
        QCOMPARE(zeilenBeiFrage, vorher);
        QCOMPARE(titelBeiFrage, QStringLiteral("abgeschnitten.zip - Quarnel 4.0"));
        QCOMPARE(ArchivPfad(), genommen ? kaputt : gut);
        QCOMPARE(fensterdarstellung().windowTitle(),
                 genommen ? QStringLiteral("abgeschnitten.zip (beschädigt) - Quarnel 4.0")
                          : QStringLiteral("vorher.zip - Quarnel 4.0"));
        // Ja gives the three entries found in the damaged fixture, Nein the two of vorher.zip.
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()).size(), genommen ? 3 : 2);
    }

    // "Ja" to the question: the lists show the entries found, the caption
    // says the archive is damaged, the entry cut by the file's end has its
    // own picture; extracting writes the whole ones and names the cut one;
    // adding is refused; closing forgets it, so the next open asks again.
    void beschaedigtesArchivAnzeigen() {
        const QString archiv = Pfad(QStringLiteral("Post.zip"));
        // The fixture is copied so the file in the source tree is never opened for writing.
        QVERIFY(QFile::copy(
            QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/rettung/infozip_letzter.zip"),
            archiv));
        SkriptFragen fragen;
        fragen.dateiAntworten << archiv;
        fragen.knopfAntworten << 0; // Ja
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        // Only the file question and the rescue question were asked.
        QCOMPARE(fragen.gestellt.size(), 2);
        QCOMPARE(fragen.gestellt[1].text,
                 QStringLiteral("Das Inhaltsverzeichnis des Archivs „Post.zip“ fehlt oder ist "
                                "beschädigt. Es wurden 6 Einträge gefunden. Sollen sie angezeigt "
                                "werden?"));
        QCOMPARE(fensterdarstellung().windowTitle(),
                 QStringLiteral("Post.zip (beschädigt) - Quarnel 4.0"));
        QCOMPARE(ArchivPfad(), archiv);
        const QStringList erwartet{"schluss.txt", "ordner/leer.txt", "ordner/mitte.txt",
                                   "ordner/",     "zufall.bin",      "anfang.txt"};
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), erwartet);
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), erwartet);
        QVERIFY(
            fensterdarstellung().Statustext()->text().startsWith(QStringLiteral(" 6 Datei(en)")));
        // Row 0, the entry cut by the file's end, has the damage picture; no other row has it.
        QCOMPARE(Eintraege().Symbol(0), Symbolschluessel::defekt);
        for (int i = 1; i < erwartet.size(); ++i)
            QVERIFY(Eintraege().Symbol(i) != Symbolschluessel::defekt);
        QVERIFY(fensterdarstellung().Picture1()->Symb(3)->isEnabled());

        const QString ziel = Pfad(QStringLiteral("ziel"));
        komponentenbindung().Zip1().autoFortschritt = false;
        // ZipExtract reports failure because of the cut entry, yet writes the whole ones; "*.*"
        // selects every entry.
        QVERIFY(!komponentenbindung().Zip1().ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ziel,
                                                        QString()));
        QVERIFY(QFileInfo(ziel + QStringLiteral("/anfang.txt")).size() > 0);
        QVERIFY(QFileInfo::exists(ziel + QStringLiteral("/ordner/mitte.txt")));
        // The cut entry is not written, and the last message names it.
        QVERIFY(!QFileInfo::exists(ziel + QStringLiteral("/schluss.txt")));
        QVERIFY(fragen.gestellt.last().text.contains(
            QStringLiteral("schluss.txt: Der Eintrag ist abgeschnitten oder beschädigt")));

        const qsizetype vorher = fragen.gestellt.size();
        // Adding to a damaged archive is refused with one message that asks to extract first.
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_dateienhinzufügen"));
        QCOMPARE(fragen.gestellt.size(), vorher + 1);
        QVERIFY(fragen.gestellt.last().text.contains(QStringLiteral("Entpacken Sie zuerst")));

        // After closing, the same file asks the rescue question again; with no button answer left
        // it is declined, and nothing opens.
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_schließen"));
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Quarnel 4.0"));
        fragen.dateiAntworten << archiv; // and "Nein"
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        QVERIFY(fragen.gestellt.last().text.startsWith(QStringLiteral("Das Inhaltsverzeichnis")));
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Quarnel 4.0"));
        QVERIFY(Zeilen(fensterdarstellung().ListView1()).isEmpty());
    }

    // A file that keeps the scan of local headers busy for long (three
    // entries, then gigabytes without a header where the directory was)
    // opened through the menu or given on the command line: the scan runs
    // while the window's events are served, so a timer fires meanwhile and
    // finds the progress window with its Abbrechen button; pressing it ends
    // the scan. The user is told that it was stopped and how many entries
    // were found, is not asked again, and the archive opens with them as a
    // damaged one.
    void sucheAbbrechen_data() {
        QTest::addColumn<bool>("befehlszeile");
        QTest::addColumn<QString>("wie"); // the button, Escape, closing the main window
        QTest::newRow("Archiv öffnen") << false << "Knopf";
        QTest::newRow("Befehlszeile") << true << "Knopf";
        QTest::newRow("Archiv öffnen, Escape") << false << "Escape";
        QTest::newRow("Archiv öffnen, Hauptfenster schließen") << false << "Schließen";
    }
    void sucheAbbrechen() {
        QFETCH(bool, befehlszeile);
        QFETCH(QString, wie);
        bool beendet = false;
        // The program's end is replaced by a flag, so closing the main window records the end
        // instead of ending the test process.
        ProzessBeenden = [&beendet] { beendet = true; };
        const QString archiv = Pfad(QStringLiteral("Bombe.zip"));
        QFile::remove(archiv);
        // Three small entries written as usual, then cut and extended below.
        QVERIFY(PythonArchiv(archiv, {{"eins.txt", "1"}, {"zwei.txt", "2"}, {"drei.txt", "3"}}));
        {
            QFile datei(archiv);
            QVERIFY(datei.open(QIODevice::ReadWrite));
            const qsizetype verzeichnis = datei.readAll().indexOf(QByteArray("PK\x01\x02", 4));
            QVERIFY(verzeichnis > 0);
            // A hole in the file takes no room on the disk.
            QVERIFY(datei.resize(verzeichnis));
            QVERIFY(datei.resize(qint64(4) << 30));
        }

        // Set to 0 here and again after FensterFreigeben in the command-line row, before
        // Programmstart.
        komponentenbindung().anzeigeNach = 0;
        bool gedrueckt = false;
        QString titel;
        QTimer uhr;
        // The timer acts once, as soon as the progress window is visible; the flag keeps later
        // firings from pressing again. A failing QVERIFY or QCOMPARE here returns from the lambda
        // only.
        connect(&uhr, &QTimer::timeout, this, [&] {
            Fortschrittsdialog* fenster = komponentenbindung().Fortschrittsfenster();
            if (gedrueckt || !fenster || !fenster->isVisible())
                return;
            gedrueckt = true;
            titel = fenster->windowTitle();
            QPushButton* knopf = fenster->findChild<QPushButton*>();
            QVERIFY(knopf);
            QCOMPARE(knopf->text(), QStringLiteral("Abbrechen"));
            if (wie == QLatin1String("Escape")) {
                QTest::keyClick(fenster, Qt::Key_Escape);
            } else if (wie == QLatin1String("Schließen")) {
                // What the window manager's close button sends.
                QCloseEvent schliessen;
                // The close event is sent directly to the windowed presentation, so its close
                // handling runs while the scan is still going.
                QApplication::sendEvent(&fensterdarstellung(), &schliessen);
            } else {
                knopf->click();
            }
        });
        uhr.start(0);
        SkriptFragen fragen;
        // The command-line row starts the program anew with the archive given as start argument,
        // so no file question is asked.
        if (befehlszeile) {
            FensterFreigeben();
            komponentenbindung().anzeigeNach = 0;
            Programmstart(StartargumentLesen({archiv}, ordner.path()));
        } else {
            fragen.dateiAntworten << archiv;
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        }
        // The timer is stopped before the checks, since a failing check returns at once.
        uhr.stop();

        QVERIFY(gedrueckt);
        QCOMPARE(titel, QStringLiteral("Einträge werden gesucht …"));
        // The progress window is gone after the scan ended.
        QVERIFY(!komponentenbindung().Fortschrittsfenster());
        const GestellteFrage& meldung = fragen.gestellt.last();
        // The command-line row has only the message; the menu row also has its file question.
        QCOMPARE(fragen.gestellt.size(), befehlszeile ? 1 : 2);
        QCOMPARE(meldung.text,
                 QStringLiteral("Die Suche nach Einträgen in „Bombe.zip“ wurde "
                                "abgebrochen. Bis dahin wurden 3 Einträge gefunden."));
        QCOMPARE(meldung.symbol, MeldungsSymbol::Information);
        QCOMPARE(meldung.knoepfe, QStringList{KnopfOk});
        QCOMPARE(fensterdarstellung().windowTitle(),
                 QStringLiteral("Bombe.zip (beschädigt) - Quarnel 4.0"));
        QCOMPARE(ArchivPfad(), archiv);
        // The three entries written before the hole are shown, the last written first.
        const QStringList erwartet{"drei.txt", "zwei.txt", "eins.txt"};
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), erwartet);
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), erwartet);
        QVERIFY(
            fensterdarstellung().Statustext()->text().startsWith(QStringLiteral(" 3 Datei(en)")));
        QVERIFY(fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());
        // Closing the main window during the work ends the program once
        // the work has stopped, and only then.
        if (wie == QLatin1String("Schließen"))
            QTRY_VERIFY_WITH_TIMEOUT(beendet, 10000);
        else
            QTest::qWait(50);
        QCOMPARE(beendet, wie == QLatin1String("Schließen"));
        // The hook is cleared so later tests use the program's normal end again.
        ProzessBeenden = nullptr;
    }

    // The damaged archive taken through the rescue question is that file
    // only: an archive made new over its path, or a sound file put in its
    // place, is read and written as sound; opening anything asks afresh;
    // an open that takes nothing in its place leaves it damaged.
    void gerettetNurDieseDatei_data() {
        // Each row names one step taken after the damaged archive was opened with Ja, then the
        // caption, whether the rescue question came again, whether adding works, and the rows
        // listed afterwards.
        QTest::addColumn<QString>("schritt");
        QTest::addColumn<QString>("titel");      // the caption afterwards
        QTest::addColumn<bool>("frageWieder");   // the rescue question came again
        QTest::addColumn<bool>("hinzufuegen");   // adding a file works
        QTest::addColumn<QStringList>("zeilen"); // the list afterwards
        const QStringList gefunden{"schluss.txt", "ordner/leer.txt", "ordner/mitte.txt",
                                   "ordner/",     "zufall.bin",      "anfang.txt"};
        const QString beschaedigt = QStringLiteral("Post.zip (beschädigt) - Quarnel 4.0");
        const QString gesund = QStringLiteral("Post.zip - Quarnel 4.0");
        QTest::newRow("neu über dem Pfad") << "neu" << gesund << false << true << QStringList{};
        QTest::newRow("ersetzt und geöffnet")
            << "ersetzt" << gesund << false << true << QStringList{"ganz.txt"};
        QTest::newRow("dieselbe Datei wieder, Nein")
            << "wieder" << beschaedigt << true << false << gefunden;
        QTest::newRow("keine ZIP-Datei geöffnet")
            << "text" << beschaedigt << false << false << gefunden;
    }
    void gerettetNurDieseDatei() {
        QFETCH(QString, schritt);
        QFETCH(QString, titel);
        QFETCH(bool, frageWieder);
        QFETCH(bool, hinzufuegen);
        QFETCH(QStringList, zeilen);
        // The previous copy is removed first, since earlier rows or tests leave Post.zip in the
        // shared folder.
        const QString archiv = Pfad(QStringLiteral("Post.zip"));
        QFile::remove(archiv);
        QVERIFY(QFile::copy(
            QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/rettung/infozip_letzter.zip"),
            archiv));
        // The copy is made writable by its owner so that the rows where adding works can write to
        // it.
        QFile::setPermissions(archiv, QFile::ReadOwner | QFile::WriteOwner);
        SkriptFragen fragen;
        fragen.dateiAntworten << archiv;
        fragen.knopfAntworten << 0; // Ja
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        QCOMPARE(fensterdarstellung().windowTitle(),
                 QStringLiteral("Post.zip (beschädigt) - Quarnel 4.0"));

        const qsizetype vorher = fragen.gestellt.size();
        // A new archive over the same path: the file question gets that path, the overwrite
        // question Ja, and the add-files dialog that opens next is closed on the following event
        // loop pass.
        if (schritt == QLatin1String("neu")) {
            fragen.dateiAntworten << archiv;
            fragen.knopfAntworten << 0; // overwrite: Ja
            // The hook runs on each question of archiv_neu; closing later with singleShot lets the
            // dialog open first.
            fragen.beimFragen = [](const GestellteFrage&) {
                // The add-files dialog that follows is closed at once.
                QTimer::singleShot(0, [] {
                    if (QWidget* dialog = QApplication::activeModalWidget())
                        dialog->close();
                });
            };
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_neu"));
            // Cleared right away so the following questions are not affected.
            fragen.beimFragen = nullptr;
        } else if (schritt == QLatin1String("ersetzt")) {
            const QString ganz = Pfad(QStringLiteral("ganz.zip"));
            QVERIFY(PythonArchiv(ganz, {{"ganz.txt", "ganz"}}));
            QVERIFY(QFile::remove(archiv));
            QVERIFY(QFile::rename(ganz, archiv));
            fragen.dateiAntworten << archiv;
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        } else if (schritt == QLatin1String("wieder")) {
            fragen.dateiAntworten << archiv;
            fragen.knopfAntworten << 1; // Nein
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        } else {
            const QString text = Pfad(QStringLiteral("notiz.txt"));
            DateiSchreiben(text, "keine ZIP-Datei");
            fragen.dateiAntworten << text;
            BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        }
        // Only questions after the first open are searched for the rescue question.
        bool gefragt = false;
        for (qsizetype i = vorher; i < fragen.gestellt.size(); ++i)
            gefragt = gefragt || fragen.gestellt[i].text.startsWith(
                                     QStringLiteral("Das Inhaltsverzeichnis des Archivs"));
        QCOMPARE(gefragt, frageWieder);
        QCOMPARE(fensterdarstellung().windowTitle(), titel);
        QCOMPARE(ArchivPfad(), archiv);
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), zeilen);

        // Adding one file through the component, as the add dialog does.
        const QString quelle = Pfad(QStringLiteral("quelle"));
        QVERIFY(QDir().mkpath(quelle));
        DateiSchreiben(quelle + QStringLiteral("/neu.txt"), "neu");
        const qsizetype davor = fragen.gestellt.size();
        QCOMPARE(komponentenbindung().Zip1().ZipCompress(quelle, QStringLiteral("neu.txt"),
                                                         ArchivVerzeichnis, ArchivDatei, QString()),
                 hinzufuegen);
        // A refused add gives exactly one message; a working add none.
        QCOMPARE(fragen.gestellt.size(), davor + (hinzufuegen ? 0 : 1));
        // After a working add, the archive's directory reads and holds at least the added entry.
        if (hinzufuegen) {
            QVERIFY(komponentenbindung().Zip1().ZipReadDirectory(archiv));
            QVERIFY(komponentenbindung().Zip1().ZipFileCount() >= 1);
        }
        // Closing leaves no archive open for the next test function.
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_schließen"));
    }

    void punktArchiv() {
        // A leading dot is a naming habit, not a hidden attribute: such an
        // archive opens and lists like any other.
        const QString vorher = Pfad(QStringLiteral("sichtbar.zip"));
        QVERIFY(PythonArchiv(vorher, {{"s.txt", "s"}}));
        const QString punkt = Pfad(QStringLiteral(".sicherung.zip"));
        QVERIFY(PythonArchiv(punkt, {{"h.txt", "h"}, {"i.txt", "i"}}));
        SkriptFragen fragen;
        // A visible archive is opened first, then the dot-named one, so the second open must take
        // the place of the first.
        fragen.dateiAntworten << vorher << punkt;
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_öffnen"));
        // Only the two file questions, no message.
        QCOMPARE(fragen.gestellt.size(), 2); // no message
        // The name and folder are split at the last slash, the folder keeping its trailing slash.
        QCOMPARE(ArchivDatei, QStringLiteral(".sicherung.zip"));
        QCOMPARE(ArchivVerzeichnis, ordner.path() + QLatin1Char('/'));
        QCOMPARE(fensterdarstellung().windowTitle(),
                 QStringLiteral(".sicherung.zip - Quarnel 4.0"));
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), (QStringList{"i.txt", "h.txt"}));
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), (QStringList{"i.txt", "h.txt"}));
        QVERIFY(
            fensterdarstellung().Statustext()->text().startsWith(QStringLiteral(" 2 Datei(en)")));
    }

    void oeffnenUndSchliessen() {
        const QString archiv = Pfad(QStringLiteral("Post.zip"));
        QVERIFY(PythonArchiv(archiv, {{"brief.txt", "Hallo"}}));
        SkriptFragen fragen;
        fragen.dateiAntworten << archiv;
        vollbilddarstellung()
            .Menuepunkt(QStringLiteral("archiv_öffnen"))
            ->trigger(); // runs the windowed presentation's command
        // The archive appears in the windowed presentation's caption; the full-screen one keeps an
        // empty caption.
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Post.zip - Quarnel 4.0"));
        QVERIFY(vollbilddarstellung().windowTitle().isEmpty());
        QCOMPARE(ArchivVerzeichnis, ordner.path() + QLatin1Char('/'));
        QCOMPARE(ArchivDatei, QStringLiteral("Post.zip"));
        QAction* schliessen = fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"));
        QVERIFY(schliessen->isEnabled());
        // The summary is kept, because closing leaves it in place.
        const QString status = fensterdarstellung().Statustext()->text();

        // Closing disables itself, clears the caption, path and both lists, and leaves
        // archiv_temporär enabled.
        schliessen->trigger();
        QVERIFY(!schliessen->isEnabled());
        QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Quarnel 4.0"));
        QVERIFY(ArchivPfad().isEmpty());
        QCOMPARE(fensterdarstellung().ListView1()->Anzahl(), 0);
        QCOMPARE(vollbilddarstellung().ListView1()->Anzahl(), 0);
        QCOMPARE(fensterdarstellung().Statustext()->text(), status);
        QVERIFY(fensterdarstellung().Menuepunkt(QStringLiteral("archiv_temporär"))->isEnabled());
    }

    void vollbildListeGleich() {
        const QString archiv = Pfad(QStringLiteral("voll.zip"));
        QVERIFY(PythonArchiv(archiv, {{"1.txt", "1"}, {"2.txt", "2"}}));
        Oeffnen(archiv);
        // The large view is chosen in the windowed presentation before switching to full screen.
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_große"))->trigger();
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))->trigger();
        QCOMPARE(Zeilen(vollbilddarstellung().ListView1()), (QStringList{"2.txt", "1.txt"}));
        // The full-screen list shows the same rows and reports view 0 whatever was chosen in the
        // windowed presentation.
        QCOMPARE(vollbilddarstellung().ListView1()->Ansicht(), 0);
        vollbilddarstellung().Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))->trigger();
        // Switching back keeps the rows in the windowed list.
        QCOMPARE(Zeilen(fensterdarstellung().ListView1()), (QStringList{"2.txt", "1.txt"}));
    }
};

// QTEST_MAIN makes the application object and runs every private slot in order of declaration,
// each between init and the test case's cleanup.
QTEST_MAIN(TestArchivliste)
#include "test_archivliste.moc"
