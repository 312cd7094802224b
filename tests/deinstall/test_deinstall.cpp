/*
 * Tests the uninstall path from start to finish. The launcher reads the stored dir and windir
 * settings and starts ST5UNST.EXE with "-n" and the log path. The abbau functions parse an
 * installation log and remove only entries that lie inside the given limits, and they also edit
 * the file-type association lists. The run lists in the temporary folder are cleaned up, and the
 * built programs are run as child processes. init() rebuilds a tree under a QTemporaryDir before
 * each test: an installation folder with a blank in its name, a setup folder, a launcher folder,
 * an outside folder that no case may change, and a separate user folder for icons, menu entries
 * and settings. Log() turns placeholder lines into a parsed log and Grenzen() builds the limits
 * from the same paths, so each case only names entries and then checks what is left with Baum().
 */
#include "abbau.h"
#include "common/einstellungen.h"
#include "common/laufliste.h"
#include "deinstall/deinstallation.h"
#include "support/skript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Used on the temporary folder so that every expected path is already in resolved form and
// compares equal to paths the code under test resolves. QFileInfo returns an empty string here if
// the path does not exist.
QString Kanonisch(const QString& pfad) {
    return QFileInfo(pfad).canonicalFilePath();
}

// Creates any missing parent folders first, because several fixture files lie several levels deep.
// It returns true only if the open succeeds and every byte is written, so a short write fails the
// calling QVERIFY. WriteOnly truncates an existing file.
bool Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile datei(pfad);
    return datei.open(QIODevice::WriteOnly) && datei.write(inhalt) == inhalt.size();
}

// A stand-in for the uninstaller: writes its arguments, one a line, next to
// itself (renamed into place, so a reader never sees half of it).
bool StellvertreterAnlegen(const QString& ordner) {
    const QString skript = ordner + QStringLiteral("/ST5UNST.EXE");
    if (!Schreiben(skript, "#!/bin/sh\n"
                           "ziel=\"$(dirname \"$0\")/aufruf.txt\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ziel.neu\"\n"
                           "mv \"$ziel.neu\" \"$ziel\"\n"))
        return false;
    // Sets owner read, write and execute bits so the file can be started directly as a program;
    // the "#!/bin/sh" first line picks the interpreter.
    return QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Returns an empty list if the script never ran or has not finished renaming. The callers poll for
// the file first, so an empty list here means a wrong call.
QStringList AufrufLesen(const QString& ordner) {
    QFile datei(ordner + QStringLiteral("/aufruf.txt"));
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    QStringList zeilen = QString::fromUtf8(datei.readAll()).split(QLatin1Char('\n'));
    // printf ends every argument with a newline, so splitting leaves one empty last element.
    // Dropping it turns "-n\n/x/ST5UNST.LOG\n" into {"-n", "/x/ST5UNST.LOG"}.
    if (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast();
    return zeilen;
}

// Every path below `wurzel`, relative, sorted; links are listed, not entered.
QStringList Baum(const QString& wurzel) {
    QStringList pfade;
    QDirIterator it(wurzel, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        pfade << QDir(wurzel).relativeFilePath(it.next());
    pfade.sort();
    return pfade;
}

// Joins refused lines into one text so that QVERIFY2 can print all of them in its failure message.
// An empty vector gives an empty string.
std::string Verbunden(const std::vector<std::string>& zeilen) {
    std::string text;
    for (const std::string& zeile : zeilen)
        text += zeile + "; ";
    return text;
}

// Uses QFile's local file-name encoding, so the bytes handed to abbau are the ones the file system
// is given for the same path.
std::string S(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

} // namespace

// QtTest runs each *_data function to build rows and calls init() before every test function and
// every row. Because of this, each row starts on a freshly written tree even though the
// QTemporaryDir member lives for the whole object.
class TestDeinstall : public QObject {
    Q_OBJECT

    // The tree the uninstaller works on, made afresh for every test.
    QTemporaryDir temp;
    // Set in init(). The user folder holds icons, konfig and daten, and daten is that user folder
    // itself; all of these lie outside wurzel, so Baum(wurzel) never shows them. No case may
    // change aussen.
    QString wurzel, inst, setup, apps, aussen, icons, konfig, daten;

    // Builds the limits Abbauen checks each entry against: an installation and a setup folder, one
    // permitted uninstaller file, one permitted launcher file, the icon theme root, the
    // association list and the data folder. The rows below expect an entry of a kind to be refused
    // when it names anything else, for example another launcher in the same folder.
    abbau::Grenzen Grenzen() const {
        abbau::Grenzen grenzen;
        grenzen.installation = S(inst);
        grenzen.setup = S(setup);
        grenzen.programm = S(setup + QStringLiteral("/ST5UNST.EXE"));
        grenzen.starter = S(apps + QStringLiteral("/quarnel.desktop"));
        grenzen.symbole = S(icons);
        grenzen.mimeapps = S(konfig + QStringLiteral("/mimeapps.list"));
        grenzen.daten = S(daten);
        return grenzen;
    }

    // Paths differ on every run, so rows are written with placeholders. For example,
    // "Datei\t{inst}/quarnel32" becomes "<tmp>/baum/inst dir/quarnel32".
    QString Einsetzen(QString text) const {
        text.replace(QStringLiteral("{inst}"), inst);
        text.replace(QStringLiteral("{setup}"), setup);
        text.replace(QStringLiteral("{apps}"), apps);
        text.replace(QStringLiteral("{aussen}"), aussen);
        text.replace(QStringLiteral("{icons}"), icons);
        text.replace(QStringLiteral("{konfig}"), konfig);
        text.replace(QStringLiteral("{daten}"), daten);
        return text;
    }

    // The first line is abbau::Kennung, and the other lines are expanded and encoded like real
    // paths. Without that first line, ProtokollLesen does not recognise the text as a log and
    // Abbauen acts on nothing (see fremdeDateiOhneKennung).
    abbau::Protokoll Log(const QStringList& zeilen) const {
        std::string inhalt = std::string(abbau::Kennung) + "\n";
        for (const QString& zeile : zeilen)
            inhalt += S(Einsetzen(zeile)) + "\n";
        return abbau::ProtokollLesen(inhalt);
    }

private slots:
    void init() {
        // Clears the stored settings so that a dir or windir written by an earlier test cannot
        // leak in; ohneEinstellungenDasAktuelleVerzeichnis depends on neither key being present.
        EinstellungenLeeren();
        QVERIFY(temp.isValid());
        // Canonical so that the paths written into logs match the resolved form the code under
        // test compares against.
        wurzel = Kanonisch(temp.path()) + QStringLiteral("/baum");
        inst = wurzel + QStringLiteral("/inst dir");
        setup = wurzel + QStringLiteral("/setup");
        apps = wurzel + QStringLiteral("/apps");
        aussen = wurzel + QStringLiteral("/aussen");
        // The user's icon folder and settings, beside the tree the other
        // cases look at.
        const QString nutzer = Kanonisch(temp.path()) + QStringLiteral("/nutzer");
        icons = nutzer + QStringLiteral("/icons");
        daten = nutzer;
        konfig = nutzer + QStringLiteral("/konfig");
        // Removes what the previous test left or changed, because the QTemporaryDir is shared by
        // all tests of the object.
        QDir(wurzel).removeRecursively();
        QDir(nutzer).removeRecursively();
        // Fixture files: the installation contents with one file the user added (meins.txt), the
        // uninstaller plus a foreign file in setup, the program's launcher and a foreign one, a
        // file in the outside folder, two icon sizes plus a foreign icon, and program and foreign
        // menu entries.
        for (const QString& datei :
             {inst + "/quarnel32", inst + "/sub/hilfe.hlp", inst + "/meins.txt",
              inst + "/ST5UNST.LOG", setup + "/ST5UNST.EXE", setup + "/anderes.txt",
              apps + "/quarnel.desktop", apps + "/anderes.desktop", aussen + "/geheim.txt",
              icons + "/hicolor/48x48/apps/quarnel.png", icons + "/hicolor/48x48/apps/anderes.png",
              icons + "/hicolor/16x16/apps/quarnel.png",
              daten + "/kio/servicemenus/quarnel-entpacken.desktop",
              daten + "/kio/servicemenus/fremd.desktop",
              daten + "/nemo/actions/quarnel-hier-entpacken.nemo_action",
              daten + "/nautilus/scripts/Quarnel/Hier entpacken",
              daten + "/nautilus/scripts/Eigenes"})
            QVERIFY(Schreiben(datei, "x"));
        // An empty outside folder that lets Ordner entries outside the limits be tested; it must
        // still exist after every case.
        QVERIFY(QDir().mkpath(aussen + QStringLiteral("/leer")));
    }

    // --- the launcher ---------------------------------------------------

    void aufruf_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("windir");
        QTest::addColumn<QString>("programm");
        QTest::addColumn<QString>("log");
        // A trailing separator must not produce "//": "/opt/quarnel/" becomes
        // "/opt/quarnel/ST5UNST.LOG".
        QTest::newRow("ohne Trenner") << "/opt/quarnel"
                                      << "/opt/setup"
                                      << "/opt/setup/ST5UNST.EXE"
                                      << "/opt/quarnel/ST5UNST.LOG";
        QTest::newRow("mit Trenner") << "/opt/quarnel/"
                                     << "/opt/setup/"
                                     << "/opt/setup/ST5UNST.EXE"
                                     << "/opt/quarnel/ST5UNST.LOG";
        // Blanks must stay inside one argument, so the program and the log path are compared as
        // separate list items, not as a command line.
        QTest::newRow("Blanks") << "/home/a b/Mein Quarnel"
                                << "/home/a b/Setup Ordner/"
                                << "/home/a b/Setup Ordner/ST5UNST.EXE"
                                << "/home/a b/Mein Quarnel/ST5UNST.LOG";
        // The quotes and the " -r" belong to the folder name and must not become an extra
        // argument.
        QTest::newRow("Anfuehrungszeichen") << "/x/\"q\" -r"
                                            << "/y"
                                            << "/y/ST5UNST.EXE"
                                            << "/x/\"q\" -r/ST5UNST.LOG";
        // With "/" for both folders, the names are "/ST5UNST.EXE" and "/ST5UNST.LOG", not
        // "//ST5UNST.EXE".
        QTest::newRow("Wurzel") << "/"
                                << "/"
                                << "/ST5UNST.EXE"
                                << "/ST5UNST.LOG";
    }
    void aufruf() {
        QFETCH(QString, dir);
        QFETCH(QString, windir);
        QFETCH(QString, programm);
        QFETCH(QString, log);
        EinstellungSchreiben(QStringLiteral("dir"), dir);
        EinstellungSchreiben(QStringLiteral("windir"), windir);
        // The test expects that exactly one start is recorded in gestartet once
        // DeinstallationStarten has returned.
        SkriptProzesse prozesse;
        QVERIFY(DeinstallationStarten());
        QCOMPARE(prozesse.gestartet.size(), 1);
        QCOMPARE(prozesse.gestartet[0].programm, programm);
        // The uninstaller gets exactly two arguments: "-n" and the log path inside the dir folder.
        QCOMPARE(prozesse.gestartet[0].argumente, (QStringList{QStringLiteral("-n"), log}));
    }

    void ohneEinstellungenDasAktuelleVerzeichnis() {
        // Neither key stored: both folders are the current folder.
        const QString hier = QDir::currentPath() + QLatin1Char('/');
        SkriptProzesse prozesse;
        // The return value is not checked here; only the recorded start is.
        DeinstallationStarten();
        QCOMPARE(prozesse.gestartet.size(), 1);
        QCOMPARE(prozesse.gestartet[0].programm, hier + QStringLiteral("ST5UNST.EXE"));
        QCOMPARE(prozesse.gestartet[0].argumente,
                 (QStringList{QStringLiteral("-n"), hier + QStringLiteral("ST5UNST.LOG")}));
    }

    void startetWirklich() {
        // The desktop's own process start, against a stand-in uninstaller
        // in a folder with blanks.
        const QString win = wurzel + QStringLiteral("/win dir");
        QVERIFY(StellvertreterAnlegen(win));
        EinstellungSchreiben(QStringLiteral("dir"), inst);
        EinstellungSchreiben(QStringLiteral("windir"), win);
        QVERIFY(DeinstallationStarten());
        // The start is asynchronous, so the test polls for up to 10 s for the file the script
        // writes last.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(win + QStringLiteral("/aufruf.txt")), 10000);
        QCOMPARE(AufrufLesen(win),
                 (QStringList{QStringLiteral("-n"), inst + QStringLiteral("/ST5UNST.LOG")}));
    }

    void programmEndetImmer_data() {
        QTest::addColumn<bool>("vorhanden");
        QTest::newRow("Deinstallationsprogramm fehlt") << false;
        QTest::newRow("Deinstallationsprogramm da") << true;
    }
    // Each row runs the built program once, with or without an uninstaller present.
    void programmEndetImmer() {
        // The shipped program `uninstall`: no window, exit code 0, also when
        // the uninstaller is missing. It reads the same settings store
        // (XDG_CONFIG_HOME is inherited).
        QFETCH(bool, vorhanden);
        const QString win = wurzel + QStringLiteral("/win dir");
        QVERIFY(QDir().mkpath(win));
        if (vorhanden)
            QVERIFY(StellvertreterAnlegen(win));
        // The trailing "/" checks that the shipped program also joins the log path without a
        // doubled separator.
        EinstellungSchreiben(QStringLiteral("dir"), inst + QLatin1Char('/'));
        EinstellungSchreiben(QStringLiteral("windir"), win);
        QProcess programm;
        // UNINSTALL_PROGRAMM is a build-time macro naming the built program; no arguments are
        // passed.
        programm.start(QStringLiteral(UNINSTALL_PROGRAMM), {});
        QVERIFY(programm.waitForFinished(30000));
        QCOMPARE(programm.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programm.exitCode(), 0);
        // Without the script, only the clean exit is checked.
        if (vorhanden) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(win + QStringLiteral("/aufruf.txt")), 10000);
            QCOMPARE(AufrufLesen(win),
                     (QStringList{QStringLiteral("-n"), inst + QStringLiteral("/ST5UNST.LOG")}));
        }
    }

    // --- the uninstaller ------------------------------------------------

    void entferntGenauDasVerzeichnete() {
        // The log mixes files and folders, one folder given with a trailing "/", and two entries
        // that do not exist ({inst}/temp and ~suhelp.tmp). The check below expects none of these
        // to be refused, so a missing entry is not an error.
        const abbau::Ergebnis ergebnis = abbau::Abbauen(
            Log({"Datei\t{inst}/quarnel32", "Datei\t{inst}/sub/hilfe.hlp", "Ordner\t{inst}/sub/",
                 "Ordner\t{inst}", "Ordner\t{inst}/temp", "Datei\t{inst}/~suhelp.tmp",
                 "Datei\t{inst}/ST5UNST.LOG", "Datei\t{setup}/ST5UNST.EXE", "Ordner\t{setup}",
                 "Starter\t{apps}/quarnel.desktop"}),
            Grenzen());
        QVERIFY2(ergebnis.abgelehnt.empty(), Verbunden(ergebnis.abgelehnt).c_str());
        // The user's own file keeps the installation folder; the setup folder
        // held something unlisted as well.
        QCOMPARE(Baum(wurzel), (QStringList{"apps", "apps/anderes.desktop", "aussen",
                                            "aussen/geheim.txt", "aussen/leer", "inst dir",
                                            "inst dir/meins.txt", "setup", "setup/anderes.txt"}));
        // geblieben holds the listed folders that stayed because they were not empty: the
        // installation folder (meins.txt) and the setup folder (anderes.txt), compared in this
        // order.
        QCOMPARE(ergebnis.geblieben, (std::vector<std::string>{S(inst), S(setup)}));
    }

    // Removes the user's files so the two folders can become empty, and adds the nested empty
    // folders a/b.
    void leereOrdnerVerschwinden() {
        QVERIFY(QFile::remove(inst + QStringLiteral("/meins.txt")));
        QVERIFY(QFile::remove(setup + QStringLiteral("/anderes.txt")));
        QVERIFY(QDir().mkpath(inst + QStringLiteral("/a/b")));
        // Folders are listed before their contents and parents before children, but all of them
        // still go. Folder removal therefore does not depend on the order of the log lines.
        const abbau::Ergebnis ergebnis = abbau::Abbauen(
            Log({"Ordner\t{inst}", "Ordner\t{inst}/a", "Ordner\t{inst}/a/b", "Ordner\t{setup}",
                 "Datei\t{inst}/quarnel32", "Datei\t{inst}/sub/hilfe.hlp", "Ordner\t{inst}/sub",
                 "Datei\t{inst}/ST5UNST.LOG", "Datei\t{setup}/ST5UNST.EXE"}),
            Grenzen());
        QVERIFY(ergebnis.abgelehnt.empty());
        QVERIFY(ergebnis.geblieben.empty());
        // apps/quarnel.desktop stays because this log has no Starter entry.
        QCOMPARE(Baum(wurzel), (QStringList{"apps", "apps/anderes.desktop", "apps/quarnel.desktop",
                                            "aussen", "aussen/geheim.txt", "aussen/leer"}));
    }

    // Each row gives log lines, an optional link to create first, paths that must exist
    // afterwards, paths that must be gone, and the expected number of refused lines.
    void verweiseUndAusbrueche_data() {
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("verweis"); // "name=ziel": a link made in {inst} first
        QTest::addColumn<QStringList>("bleiben");
        QTest::addColumn<QStringList>("weg");
        QTest::addColumn<int>("abgelehnt");

        const QStringList geheim{"{aussen}/geheim.txt"};
        QTest::newRow("Datei ausserhalb")
            << QStringList{"Datei\t{aussen}/geheim.txt"} << "" << geheim << QStringList{} << 1;
        QTest::newRow("Punktpunkt") << QStringList{"Datei\t{inst}/../aussen/geheim.txt"} << ""
                                    << geheim << QStringList{} << 1;
        // A trailing ".." would resolve to the installation folder itself; the line is refused and
        // the folder stays.
        QTest::newRow("Punktpunkt am Ende") << QStringList{"Ordner\t{inst}/sub/.."} << ""
                                            << QStringList{"{inst}"} << QStringList{} << 1;
        // A "." component is refused even though the path stays inside the installation folder.
        // The same goes for a relative path, a doubled separator and an embedded NUL in the next
        // rows.
        QTest::newRow("Punkt") << QStringList{"Datei\t{inst}/./quarnel32"} << ""
                               << QStringList{"{inst}/quarnel32"} << QStringList{} << 1;
        QTest::newRow("relativ") << QStringList{"Datei\tquarnel32"} << ""
                                 << QStringList{"{inst}/quarnel32"} << QStringList{} << 1;
        QTest::newRow("doppelter Trenner") << QStringList{"Datei\t{inst}//quarnel32"} << ""
                                           << QStringList{"{inst}/quarnel32"} << QStringList{} << 1;
        // The literal "\0" is turned into a real NUL character in verweiseUndAusbrueche before the
        // log is built.
        QTest::newRow("Nullbyte") << QStringList{"Datei\t{inst}/quarnel32\\0x"} << ""
                                  << QStringList{"{inst}/quarnel32"} << QStringList{} << 1;
        QTest::newRow("Ordner ausserhalb") << QStringList{"Ordner\t{aussen}/leer"} << ""
                                           << QStringList{"{aussen}/leer"} << QStringList{} << 1;
        // A Datei entry naming the installation folder itself is refused.
        QTest::newRow("Wurzel als Datei")
            << QStringList{"Datei\t{inst}"} << "" << QStringList{"{inst}"} << QStringList{} << 1;
        QTest::newRow("Ordner als Datei")
            << QStringList{"Datei\t{inst}/sub"} << "" << QStringList{"{inst}/sub/hilfe.hlp"}
            << QStringList{} << 1;
        QTest::newRow("andere Datei im Setup-Ordner")
            << QStringList{"Datei\t{setup}/anderes.txt"} << "" << QStringList{"{setup}/anderes.txt"}
            << QStringList{} << 1;
        QTest::newRow("fremder Starter")
            << QStringList{"Starter\t{apps}/anderes.desktop", "Starter\t{aussen}/geheim.txt"} << ""
            << QStringList{"{apps}/anderes.desktop", "{aussen}/geheim.txt"} << QStringList{} << 2;
        // The launcher file is refused when it is listed as Datei: an entry's kind must match the
        // limit it falls under.
        QTest::newRow("Starter nur als Starter")
            << QStringList{"Datei\t{apps}/quarnel.desktop"} << ""
            << QStringList{"{apps}/quarnel.desktop"} << QStringList{} << 1;
        // "raus" is a link inside the installation folder that points to aussen. A path through it
        // is refused even though its text lies under {inst}.
        QTest::newRow("Weg ueber Verweis") << QStringList{"Datei\t{inst}/raus/geheim.txt"}
                                           << "raus={aussen}" << geheim << QStringList{} << 1;
        QTest::newRow("Ordner hinter Verweis")
            << QStringList{"Ordner\t{inst}/raus/leer"} << "raus={aussen}"
            << QStringList{"{aussen}/leer"} << QStringList{} << 1;
        // A link that is listed directly is removed as the link, and its target stays. The next
        // two rows show this for a folder link listed as Ordner and for a folder link listed as
        // Datei.
        QTest::newRow("Verweis auf Datei geht als Verweis")
            << QStringList{"Datei\t{inst}/zeiger"} << "zeiger={aussen}/geheim.txt" << geheim
            << QStringList{"{inst}/zeiger"} << 0;
        QTest::newRow("Verweis auf Ordner geht als Verweis")
            << QStringList{"Ordner\t{inst}/zeiger"} << "zeiger={aussen}/leer"
            << QStringList{"{aussen}/leer"} << QStringList{"{inst}/zeiger"} << 0;
        QTest::newRow("Datei-Verweis auf Ordner")
            << QStringList{"Datei\t{inst}/zeiger"} << "zeiger={aussen}" << geheim
            << QStringList{"{inst}/zeiger"} << 0;
        const QString symbol48 = QStringLiteral("{icons}/hicolor/48x48/apps/quarnel.png");
        const QString fremd48 = QStringLiteral("{icons}/hicolor/48x48/apps/anderes.png");
        QTest::newRow("Programmsymbol; sein Ordner bleibt, solange er nicht leer ist")
            << QStringList{"Symbol\t" + symbol48, "Ordner\t{icons}/hicolor/48x48/apps"} << ""
            << QStringList{fremd48} << QStringList{symbol48} << 0;
        // The 16x16 icon, its apps folder and the 16x16 folder all go once empty; the 48x48 icon
        // stays untouched.
        QTest::newRow("leere Symbolordner gehen mit")
            << QStringList{"Symbol\t{icons}/hicolor/16x16/apps/quarnel.png",
                           "Ordner\t{icons}/hicolor/16x16/apps", "Ordner\t{icons}/hicolor/16x16"}
            << "" << QStringList{symbol48} << QStringList{"{icons}/hicolor/16x16"} << 0;
        // An icon in the theme with a name other than the program's is refused.
        QTest::newRow("Symbol fremden Namens") << QStringList{"Symbol\t" + fremd48} << ""
                                               << QStringList{fremd48} << QStringList{} << 1;
        // Icon entries outside the icon theme root are refused, even one inside the installation
        // folder.
        QTest::newRow("Symbol ausserhalb des Themas")
            << QStringList{"Symbol\t{aussen}/geheim.txt", "Symbol\t{inst}/quarnel32"} << ""
            << QStringList{"{aussen}/geheim.txt", "{inst}/quarnel32"} << QStringList{} << 2;
        QTest::newRow("Symbol nur als Symbol") << QStringList{"Datei\t" + symbol48} << ""
                                               << QStringList{symbol48} << QStringList{} << 1;
        QTest::newRow("fremder Typencache")
            << QStringList{"Typencache\t{aussen}/geheim.txt"} << "" << geheim << QStringList{} << 1;
        // A Zuordnung value that is a path, or a bare "zip" without the type/subtype form, is
        // refused: two lines, two refusals.
        QTest::newRow("Zuordnung ohne Dateityp")
            << QStringList{"Zuordnung\t{aussen}/geheim.txt", "Zuordnung\tzip"} << "" << geheim
            << QStringList{} << 2;
        const QString dienst = QStringLiteral("{daten}/kio/servicemenus/quarnel-entpacken.desktop");
        const QString aktion =
            QStringLiteral("{daten}/nemo/actions/quarnel-hier-entpacken.nemo_action");
        const QString skript = QStringLiteral("{daten}/nautilus/scripts/Quarnel/Hier entpacken");
        // Child entries come before their folders. nemo/actions and nemo go once empty,
        // nautilus/scripts/Quarnel goes, and kio/servicemenus stays because fremd.desktop remains
        // in it.
        QTest::newRow("Menüeinträge; ihre Ordner gehen, wenn sie leer sind")
            << QStringList{"Menüeintrag\t" + dienst,
                           "Menüeintrag\t" + aktion,
                           "Menüeintrag\t" + skript,
                           "Ordner\t{daten}/nautilus/scripts/Quarnel",
                           "Ordner\t{daten}/nemo/actions",
                           "Ordner\t{daten}/nemo",
                           "Ordner\t{daten}/kio/servicemenus"}
            << ""
            << QStringList{"{daten}/kio/servicemenus/fremd.desktop",
                           "{daten}/nautilus/scripts/Eigenes"}
            << QStringList{dienst, aktion, skript, "{daten}/nautilus/scripts/Quarnel",
                           "{daten}/nemo"}
            << 0;
        // Menu entries that are not the program's own, and a path outside the menu folders, are
        // all refused: four lines, four refusals.
        QTest::newRow("fremde Menüeinträge")
            << QStringList{"Menüeintrag\t{daten}/kio/servicemenus/fremd.desktop",
                           "Menüeintrag\t{daten}/nautilus/scripts/Eigenes",
                           "Menüeintrag\t{daten}/icons/hicolor/48x48/apps/quarnel.png",
                           "Menüeintrag\t{aussen}/geheim.txt"}
            << ""
            << QStringList{"{daten}/kio/servicemenus/fremd.desktop",
                           "{daten}/nautilus/scripts/Eigenes", symbol48, "{aussen}/geheim.txt"}
            << QStringList{} << 4;
        // A menu entry listed as Datei is refused, and so is a folder entry naming a user's
        // script.
        QTest::newRow("Menüeintrag nur als Menüeintrag")
            << QStringList{"Datei\t" + dienst, "Ordner\t{daten}/nautilus/scripts/Eigenes"} << ""
            << QStringList{dienst, "{daten}/nautilus/scripts/Eigenes"} << QStringList{} << 2;
        // An entry for a path that no longer exists is neither refused nor harmful.
        QTest::newRow("fehlt schon") << QStringList{"Datei\t{inst}/gibtsnicht"} << ""
                                     << QStringList{"{inst}/quarnel32"} << QStringList{} << 0;
    }
    void verweiseUndAusbrueche() {
        QFETCH(QStringList, zeilen);
        QFETCH(QString, verweis);
        QFETCH(QStringList, bleiben);
        QFETCH(QStringList, weg);
        QFETCH(int, abgelehnt);
        if (!verweis.isEmpty()) {
            const QStringList teile = verweis.split(QLatin1Char('='));
            // "name=ziel" is split at "="; for example, "raus={aussen}" makes the link {inst}/raus
            // that points to aussen. QFile::link takes the target first and the link name second.
            QVERIFY(QFile::link(Einsetzen(teile[1]), inst + QLatin1Char('/') + teile[0]));
        }
        for (QString& zeile : zeilen)
            zeile.replace(QStringLiteral("\\0"), QString(QChar(0)));
        // A snapshot of the outside folder; the last check requires every row to leave it
        // unchanged.
        const QStringList vorher = Baum(aussen);
        const abbau::Ergebnis ergebnis = abbau::Abbauen(Log(zeilen), Grenzen());
        QCOMPARE(int(ergebnis.abgelehnt.size()), abgelehnt);
        for (const QString& pfad : bleiben)
            QVERIFY2(QFileInfo::exists(Einsetzen(pfad)), qPrintable(pfad));
        for (const QString& pfad : weg)
            QVERIFY2(!QFileInfo(Einsetzen(pfad)).isSymLink() && !QFileInfo::exists(Einsetzen(pfad)),
                     qPrintable(pfad));
        QCOMPARE(Baum(aussen), vorher);
    }

    void listeStreichen_data() {
        QTest::addColumn<QString>("inhalt");
        QTest::addColumn<QStringList>("gruppen");
        // Columns: the input list, the groups to edit, the types to edit, the expected text, and
        // whether any key is left.
        QTest::addColumn<QStringList>("typen"); // empty: every key
        QTest::addColumn<QString>("erwartet");
        QTest::addColumn<bool>("schluessel");

        const QStringList standard{"Default Applications", "Added Associations"};
        const QStringList zip{"application/zip"};
        // When the launcher is the only value, the whole key goes; the group header stays and
        // HatSchluessel reports no keys.
        QTest::newRow("einziger Wert: der Schlüssel geht")
            << "[Default Applications]\napplication/zip=quarnel.desktop\n"
            << standard << zip << "[Default Applications]\n"
            << false;
        // Only the launcher is cut from a value list; the remaining entries and the final ";" keep
        // their form.
        QTest::newRow("einer von mehreren")
            << "[Default Applications]\napplication/zip=ark.desktop;quarnel.desktop;fr.desktop;\n"
            << standard << zip
            << "[Default Applications]\napplication/zip=ark.desktop;fr.desktop;\n"
            << true;
        QTest::newRow("fremde Gruppe bleibt")
            << "[Removed Associations]\napplication/zip=quarnel.desktop;\n"
            << standard << zip << "[Removed Associations]\napplication/zip=quarnel.desktop;\n"
            << true;
        QTest::newRow("anderer Typ bleibt")
            << "[Default Applications]\ntext/plain=quarnel.desktop;\n"
            << standard << zip << "[Default Applications]\ntext/plain=quarnel.desktop;\n"
            << true;
        // Only an exact entry matches: "xquarnel.desktop" and "quarnel.desktop.alt" stay.
        QTest::newRow("ähnliche Namen bleiben")
            << "[Default Applications]\napplication/zip=xquarnel.desktop;quarnel.desktop.alt;\n"
            << standard << zip
            << "[Default Applications]\napplication/zip=xquarnel.desktop;quarnel.desktop.alt;\n"
            << true;
        // Blanks around the key and the value are tolerated, a value without ";" is still matched,
        // and a last line without a newline is kept as it was.
        QTest::newRow("Leerraum, kein Strichpunkt, kein Zeilenende am Schluss")
            << "[Default Applications]\napplication/zip = quarnel.desktop \nx/y=a.desktop;"
            << standard << zip << "[Default Applications]\nx/y=a.desktop;" << true;
        // Comment lines, including one that looks like an entry, and blank lines are kept; both
        // standard groups are edited.
        QTest::newRow("Anmerkungen, Leerzeilen, beide Gruppen")
            << "# eigene Notiz\n\n[Default Applications]\n# application/zip=quarnel.desktop\n"
               "application/zip=quarnel.desktop;\n\n[Added Associations]\n"
               "application/zip=quarnel.desktop;ark.desktop;\n"
            << standard << zip
            << "# eigene Notiz\n\n[Default Applications]\n# application/zip=quarnel.desktop\n"
               "\n[Added Associations]\napplication/zip=ark.desktop;\n"
            << true;
        // With an empty type list, every key of the given group is edited.
        QTest::newRow("Typencache: jeder Schlüssel")
            << "[MIME "
               "Cache]\napplication/zip=quarnel.desktop;\ntext/plain=a.desktop;quarnel.desktop;\n"
            << QStringList{"MIME Cache"} << QStringList{} << "[MIME Cache]\ntext/plain=a.desktop;\n"
            << true;
        QTest::newRow("Typencache nur mit dem Starter")
            << "[MIME Cache]\napplication/zip=quarnel.desktop;\n"
               "application/x-zip-compressed=quarnel.desktop;\n"
            << QStringList{"MIME Cache"} << QStringList{} << "[MIME Cache]\n"
            << false;
    }
    void listeStreichen() {
        QFETCH(QString, inhalt);
        QFETCH(QStringList, gruppen);
        QFETCH(QStringList, typen);
        QFETCH(QString, erwartet);
        QFETCH(bool, schluessel);
        std::vector<std::string> g, t;
        for (const QString& gruppe : gruppen)
            g.push_back(S(gruppe));
        for (const QString& typ : typen)
            t.push_back(S(typ));
        // The last argument is the launcher's file name, the only value removed.
        const std::string ergebnis = abbau::AusListeStreichen(S(inhalt), g, t, "quarnel.desktop");
        QCOMPARE(QString::fromStdString(ergebnis), erwartet);
        QCOMPARE(abbau::HatSchluessel(ergebnis), schluessel);
    }

    void standardUndTypencacheAustragen() {
        // The user's defaults lose the launcher for the types the log names;
        // the type cache, which then names nothing, goes.
        const QString liste = konfig + QStringLiteral("/mimeapps.list");
        const QString cache = apps + QStringLiteral("/mimeinfo.cache");
        // The first two types list only the launcher, so their keys go. text/plain also lists the
        // launcher but is not named in the log, so it stays unchanged.
        QVERIFY(Schreiben(liste, "[Default Applications]\napplication/zip=quarnel.desktop\n"
                                 "application/x-zip-compressed=quarnel.desktop\n"
                                 "text/plain=quarnel.desktop;editor.desktop;\n"));
        QVERIFY(Schreiben(cache, "[MIME Cache]\napplication/zip=quarnel.desktop;\n"));
        abbau::Ergebnis ergebnis = abbau::Abbauen(
            Log({"Zuordnung\tapplication/zip", "Zuordnung\tapplication/x-zip-compressed",
                 "Typencache\t{apps}/mimeinfo.cache"}),
            Grenzen());
        QVERIFY2(ergebnis.abgelehnt.empty(), Verbunden(ergebnis.abgelehnt).c_str());
        QFile gelesen(liste);
        QVERIFY(gelesen.open(QIODevice::ReadOnly));
        QCOMPARE(
            gelesen.readAll(),
            QByteArray("[Default Applications]\ntext/plain=quarnel.desktop;editor.desktop;\n"));
        // The type cache names nothing else once edited, so the whole file is removed.
        QVERIFY(!QFileInfo::exists(cache));

        // A list that is a link is left alone, and so is where it leads.
        QVERIFY(QFile::remove(liste));
        // The association list is replaced by a link to the outside file, which holds a matching
        // entry.
        QVERIFY(QFile::link(aussen + QStringLiteral("/geheim.txt"), liste));
        QVERIFY(Schreiben(aussen + QStringLiteral("/geheim.txt"),
                          "[Default Applications]\napplication/zip=quarnel.desktop\n"));
        ergebnis = abbau::Abbauen(Log({"Zuordnung\tapplication/zip"}), Grenzen());
        // The list is refused as a link: the link stays, and the file it points to is not edited.
        QCOMPARE(int(ergebnis.abgelehnt.size()), 1);
        QFile geheim(aussen + QStringLiteral("/geheim.txt"));
        QVERIFY(geheim.open(QIODevice::ReadOnly));
        QCOMPARE(geheim.readAll(),
                 QByteArray("[Default Applications]\napplication/zip=quarnel.desktop\n"));
        QVERIFY(QFileInfo(liste).isSymLink());
    }

    void fremdeDateiOhneKennung() {
        // A file that is not an installation log is not acted on at all,
        // even when its lines look like entries.
        const std::string inhalt = S(Einsetzen("Datei\t{inst}/quarnel32\nOrdner\t{inst}\n"));
        const abbau::Protokoll protokoll = abbau::ProtokollLesen(inhalt);
        QVERIFY(!protokoll.erkannt);
        const abbau::Ergebnis ergebnis = abbau::Abbauen(protokoll, Grenzen());
        // Abbauen removes nothing from an unrecognised log, even though its lines are well formed.
        QVERIFY(ergebnis.entfernt.empty());
        QVERIFY(QFile::exists(inst + QStringLiteral("/quarnel32")));
    }

    void unbekannteZeilenWerdenUebergangen() {
        // An unknown kind and a kind without a tab count as errors; the comment line and the blank
        // line do not. That gives two errors and one valid entry.
        const abbau::Protokoll protokoll =
            Log({"Loeschen\t{inst}/meins.txt", "Datei", "# Datei\t{inst}/meins.txt", "",
                 "Datei\t{inst}/quarnel32"});
        QCOMPARE(int(protokoll.fehler.size()), 2);
        QCOMPARE(int(protokoll.eintraege.size()), 1);
        abbau::Abbauen(protokoll, Grenzen());
        // meins.txt survives because only its lines were unreadable.
        QVERIFY(QFile::exists(inst + QStringLiteral("/meins.txt")));
        QVERIFY(!QFile::exists(inst + QStringLiteral("/quarnel32")));
    }

    void wurzelDesDateisystemsWirdAbgelehnt() {
        abbau::Grenzen grenzen = Grenzen();
        // With "/" as the installation limit, every path would lie inside it. The expected result
        // is that nothing is removed at all.
        grenzen.installation = "/";
        const abbau::Ergebnis ergebnis = abbau::Abbauen(Log({"Datei\t{inst}/quarnel32"}), grenzen);
        QVERIFY(ergebnis.entfernt.empty());
        QVERIFY(QFile::exists(inst + QStringLiteral("/quarnel32")));
    }

    void echtesProgramm() {
        // The built ST5UNST.EXE, copied into the setup folder as the
        // installation does: it takes its limits from where it lies, where
        // the log lies and the user's data folder, not from the log.
        const QString programm = setup + QStringLiteral("/ST5UNST.EXE");
        QVERIFY(QFile::remove(programm));
        // ST5UNST_PROGRAMM is a build-time macro naming the built uninstaller; it is copied over
        // the fixture file so it runs from the setup folder.
        QVERIFY(QFile::copy(QStringLiteral(ST5UNST_PROGRAMM), programm));
        QVERIFY(QDir().mkpath(wurzel + QStringLiteral("/daten")));
        // The linked applications folder under the data home is how the program finds the launcher
        // folder, since XDG_DATA_HOME is set below.
        QVERIFY(QFile::link(apps, wurzel + QStringLiteral("/daten/applications")));
        const QString log = inst + QStringLiteral("/ST5UNST.LOG");
        // Two lines reach outside the limits, {aussen}/geheim.txt and {setup}/anderes.txt, so they
        // must be refused while the rest is removed.
        QVERIFY(Schreiben(log, QByteArray(abbau::Kennung) + "\n" +
                                   Einsetzen("Datei\t{inst}/quarnel32\n"
                                             "Datei\t{inst}/sub/hilfe.hlp\n"
                                             "Ordner\t{inst}/sub\n"
                                             "Ordner\t{inst}\n"
                                             "Datei\t{aussen}/geheim.txt\n"
                                             "Datei\t{setup}/anderes.txt\n"
                                             "Starter\t{apps}/quarnel.desktop\n"
                                             "Datei\t{setup}/ST5UNST.EXE\n"
                                             "Ordner\t{setup}\n"
                                             "Datei\t{inst}/ST5UNST.LOG\n")
                                       .toUtf8()));
        QProcess prozess;
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("XDG_DATA_HOME"), wurzel + QStringLiteral("/daten"));
        prozess.setProcessEnvironment(umgebung);
        prozess.start(programm, {QStringLiteral("-n"), log});
        QVERIFY(prozess.waitForFinished(30000));
        // Two refused lines: exit code 1.
        QCOMPARE(prozess.exitCode(), 1);
        // The launcher, the uninstaller, the log and sub are gone. The installation and setup
        // folders stay because they are not empty, and the data link is listed without being
        // entered.
        QCOMPARE(Baum(wurzel),
                 (QStringList{"apps", "apps/anderes.desktop", "aussen", "aussen/geheim.txt",
                              "aussen/leer", "daten", "daten/applications", "inst dir",
                              "inst dir/meins.txt", "setup", "setup/anderes.txt"}));
    }

    // The temporary folder: what ended runs of the archive manager listed
    // goes (nested folders, a whole extract, a link as the link), what a
    // running one listed stays until it has ended, what the user put there
    // stays; the folder goes once empty.
    void echtesProgrammTemporaereReste() {
        const QString tempOrdner = inst + QStringLiteral("/temp");
        // The folder path as file-system bytes, as the laufliste calls take it.
        const std::string t = QFile::encodeName(tempOrdner).toStdString();
        QVERIFY(QDir().mkpath(tempOrdner + QStringLiteral("/Privat")));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/Privat/Kontoauszug.txt"), "geheim"));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/12-11-2002-18-42-05/a/b.txt"), "b"));
        QVERIFY(QFile::link(aussen + QStringLiteral("/geheim.txt"),
                            tempOrdner + QStringLiteral("/12-11-2002-18-42-05/verweis")));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/eigen.txt"), "vom Nutzer"));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/lebt.txt"), "offen"));
        {
            // Kinds used here: Ordner and Datei for single entries, and Baum for a whole folder
            // tree.
            laufliste::Lauf beendet(t); // killed: its list stays behind
            QVERIFY(beendet.Vermerken(laufliste::Art::Ordner, "Privat"));
            QVERIFY(beendet.Vermerken(laufliste::Art::Datei, "Privat/Kontoauszug.txt"));
            QVERIFY(beendet.Vermerken(laufliste::Art::Baum, "12-11-2002-18-42-05"));
        }
        // Held in a unique_ptr so the run can be ended partway through the test with reset().
        auto laufend = std::make_unique<laufliste::Lauf>(t);
        QVERIFY(laufend->Vermerken(laufliste::Art::Datei, "lebt.txt"));
        const QString log = inst + QStringLiteral("/ST5UNST.LOG");
        QVERIFY(Schreiben(log, QByteArray(abbau::Kennung) + "\n" +
                                   Einsetzen("Ordner\t{inst}/temp\n").toUtf8()));
        // Runs the built uninstaller on the log that lists only the temporary folder and returns
        // its standard output. The exit code is not checked here.
        const auto abbauen = [&] {
            QProcess prozess;
            prozess.start(QStringLiteral(ST5UNST_PROGRAMM), {QStringLiteral("-n"), log});
            prozess.waitForFinished(30000);
            return QString::fromUtf8(prozess.readAllStandardOutput());
        };
        // While a run is live, the program reports it. The ended run's entries are still removed:
        // Privat, its file, the whole tree, and the link as the link, so aussen is unchanged.
        QVERIFY(abbauen().contains(QStringLiteral("Quarnel läuft noch")));
        // The negative look-ahead hides the ".laeufe" entries, which hold the run lists.
        QCOMPARE(Baum(tempOrdner).filter(QRegularExpression("^(?!\\.laeufe)")),
                 (QStringList{"eigen.txt", "lebt.txt"}));
        QCOMPARE(Baum(aussen), (QStringList{"geheim.txt", "leer"}));

        laufend.reset(); // that run ends without its clean-up as well
        // With no live run, lebt.txt goes. eigen.txt stays because no list names it.
        QVERIFY(!abbauen().contains(QStringLiteral("Quarnel läuft noch")));
        QCOMPARE(Baum(tempOrdner), QStringList{"eigen.txt"});
        QVERIFY(QFile::remove(tempOrdner + QStringLiteral("/eigen.txt")));
        // A third run finds the temporary folder empty and removes it.
        abbauen();
        QVERIFY(!QFileInfo::exists(tempOrdner));
    }

    // A list is outside input as well: no line of it reaches out of the
    // temporary folder, by "..", an absolute path or a linked folder on the
    // way, and a line cut off by a kill is passed over.
    void feindlicheLaufliste() {
        const QString tempOrdner = inst + QStringLiteral("/temp");
        // The run lists lie in the hidden ".laeufe" folder; "hinaus" is a link from the temporary
        // folder to aussen.
        QVERIFY(QDir().mkpath(tempOrdner + QStringLiteral("/.laeufe")));
        QVERIFY(QFile::link(aussen, tempOrdner + QStringLiteral("/hinaus")));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/weg.txt"), "vom Lauf"));
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/halb.txt"), "vom Nutzer"));
        // The last line has no newline, so it counts as cut off: halb.txt must stay. Of the other
        // lines, only "+D weg.txt" and "+B hinaus", which removes the link itself, stay inside the
        // temporary folder.
        QVERIFY(Schreiben(tempOrdner + QStringLiteral("/.laeufe/4711-1.liste"),
                          Einsetzen("# Quarnel-Laufliste 1\n"
                                    "+D ../meins.txt\n"
                                    "+D {aussen}/geheim.txt\n"
                                    "+B ../../aussen\n"
                                    "+D hinaus/geheim.txt\n"
                                    "+B hinaus/leer\n"
                                    "+B hinaus\n"
                                    "+D weg.txt\n"
                                    "+D halb.txt")
                              .toUtf8()));
        // Called directly, with no run object open in this test.
        laufliste::VerwaisteAufraeumen(QFile::encodeName(tempOrdner).toStdString());
        QCOMPARE(Baum(aussen), (QStringList{"geheim.txt", "leer"}));
        QVERIFY(QFileInfo::exists(inst + QStringLiteral("/meins.txt")));
        // Besides weg.txt and the link, the list and its ".laeufe" folder are also gone.
        QCOMPARE(Baum(tempOrdner), QStringList{"halb.txt"}); // the link went as the link
    }

    // Each row is a bad call: no "-n", no arguments, a file without the log header, and a log that
    // does not exist.
    void echtesProgrammAufruf_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::newRow("ohne -n") << QStringList{"{inst}/ST5UNST.LOG"};
        QTest::newRow("nichts") << QStringList{};
        QTest::newRow("fremde Datei") << QStringList{"-n", "{inst}/quarnel32"};
        QTest::newRow("Log fehlt") << QStringList{"-n", "{inst}/fehlt.log"};
    }
    void echtesProgrammAufruf() {
        QFETCH(QStringList, argumente);
        for (QString& argument : argumente)
            argument = Einsetzen(argument);
        // A valid log is present, so the failure in the first two rows comes from the arguments
        // and not from a missing log.
        QVERIFY(Schreiben(inst + QStringLiteral("/ST5UNST.LOG"),
                          QByteArray(abbau::Kennung) + "\n" +
                              Einsetzen("Datei\t{inst}/meins.txt\n").toUtf8()));
        const QStringList vorher = Baum(wurzel);
        QProcess prozess;
        prozess.start(QStringLiteral(ST5UNST_PROGRAMM), argumente);
        QVERIFY(prozess.waitForFinished(30000));
        // Any nonzero exit code is accepted, and the tree must be exactly as it was before.
        QVERIFY(prozess.exitCode() != 0);
        QCOMPARE(Baum(wurzel), vorher);
    }
};

// Creates a QCoreApplication without a GUI. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDeinstall)
#include "test_deinstall.moc"
