// The command-line modes without the main window: how the arguments are
// read, where archives are extracted to and what new archives are called,
// the exit status and the messages, on archives and folders made here.
#include "befehlszeile.h"
#include "support/skript.h"
#include "support/testarchiv.h"
#include "zip/komponente/zipkomponente.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using Baumbild = QMap<QString, QByteArray>;
using Modus = Befehlszeile::Modus;

namespace {

// Two entries side by side at the top, with no folder entry of their own; the "hier" rows expect
// such an archive to get a folder named after it ("Post"), since extracting it beside the archive
// would scatter two names.
const QList<TestEintrag> Zwei = {
    {QStringLiteral("a.txt"), "eins\n"},
    {QStringLiteral("docs/b.txt"), "zwei\n"},
};
// One top folder with its own entry (mode S_IFDIR | 0755) holding everything else; the "hier" rows
// expect it extracted straight beside the archive, unless a "docs" is already there.
const QList<TestEintrag> EinOrdner = {
    {QStringLiteral("docs/"), {}, S_IFDIR | 0755},
    {QStringLiteral("docs/b.txt"), "zwei\n"},
    {QStringLiteral("docs/tief/c.txt"), "drei\n"},
};
// A single file at the top: extracted beside the archive with "--hier-entpacken", but into its own
// folder with "--ordner-entpacken".
const QList<TestEintrag> EineDatei = {{QStringLiteral("nur.txt"), "allein\n"}};

// Writes the file anew; a QVERIFY or QCOMPARE failing here records the failure but returns only
// from this helper, so the calling test runs on.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile datei(pfad);
    // Truncate, so writing over an existing path leaves none of its old bytes behind.
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write counts as a failure, not only an error from write().
    QCOMPARE(datei.write(inhalt), inhalt.size());
}

// The entry names of an archive as the component lists them.
QStringList Eintraege(const QString& archiv) {
    // The component reports each entry through its ZipFileInformation signal; the lambda below
    // gathers the names into `namen`.
    ZipKomponente zip;
    QStringList namen;
    QObject::connect(&zip, &ZipKomponente::ZipFileInformation,
                     [&namen](const ZipDateiInformation& info) { namen.append(info.Filename); });
    // An archive that cannot be read yields one marker name instead of an empty list, so the
    // comparison in komprimieren shows what went wrong.
    if (!zip.ZipReadDirectory(archiv))
        return {QStringLiteral("<nicht lesbar>")};
    // Sorted so the result does not depend on the archive's order; the sort is case-sensitive, so
    // "Bericht.pdf" comes before "b.txt" and "Ablage/Bilder/" before "Ablage/b.txt", as the
    // expected lists are written.
    namen.sort();
    return namen;
}

// The messages and questions asked, "{d}" for the folder `d`.
QStringList Texte(const SkriptFragen& fragen, const QString& d) {
    // The inverse of Einsetzen: the case folder's path becomes "{d}", so the expected messages do
    // not depend on where the temporary folder lies.
    QStringList texte;
    for (const GestellteFrage& frage : fragen.gestellt)
        texte.append(QString(frage.text).replace(d, QStringLiteral("{d}")));
    return texte;
}

} // namespace

// Each test function and each data row works in a folder of its own under one QTemporaryDir, which
// is removed with the test object.
class BefehlszeileTest : public QObject {
    Q_OBJECT

    QTemporaryDir ort;
    // Set anew by init() before every row; the other helpers and the rows' "{d}" all refer to it.
    QString d; // this case's folder

    QString Pfad(const QString& name) const { return d + u'/' + name; }
    // Turns "{d}" in arguments and expected paths into this case's folder.
    QString Einsetzen(QString text) const { return text.replace(QStringLiteral("{d}"), d); }

private slots:
    // Runs before every data row; the folder name is made from the function and the data tag, so
    // no two rows share files.
    void init() {
        // Slashes in a tag would make nested folders, so they become underscores: the tag "./ und
        // / vorn" gives the folder "._ und _ vorn".
        d = ort.filePath(QString::fromUtf8(QTest::currentTestFunction()) + u'_' +
                         QString::fromUtf8(QTest::currentDataTag()).replace(u'/', u'_'));
        QVERIFY(QDir().mkpath(d));
        // canonicalFilePath() gives an empty string for a path that does not exist, so it comes
        // after mkpath; it resolves links in the temporary path so that "{d}" matches resolved
        // paths written out by the code under test.
        d = QFileInfo(d).canonicalFilePath();
    }

    // --- reading the arguments ----------------------------------------

    void lesen_data() {
        // Arguments as given on the command line, with "{d}" for the case folder.
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<int>("modus");
        QTest::addColumn<QStringList>("pfade"); // or, for Fehler, the message
        // The target folder, filled only for "--entpacken-nach"; "" otherwise.
        QTest::addColumn<QString>("ziel");

        // The modes are held as int because the data column is an int.
        const int oeffnen = int(Modus::Oeffnen), hier = int(Modus::HierEntpacken),
                  nach = int(Modus::EntpackenNach), ordner = int(Modus::OrdnerEntpacken),
                  packen = int(Modus::Komprimieren), hilfe = int(Modus::Hilfe),
                  fehler = int(Modus::Fehler);
        // The hint that every Fehler message in these rows ends with.
        const QString rat = QStringLiteral("\n\n„quarnel32 --hilfe“ zeigt alle Aufrufe.");
        // No arguments at all: the main window is opened with nothing.
        QTest::newRow("nichts") << QStringList{} << oeffnen << QStringList{} << "";
        QTest::newRow("nur ein Archiv zum Öffnen")
            << QStringList{"post.zip"} << oeffnen << QStringList{} << "";
        // A mode option counts only in first place; after an archive it is not read as a mode, and
        // the whole call stays Oeffnen.
        QTest::newRow("Modus erst nach einem Archiv")
            << QStringList{"post.zip", "--hier-entpacken"} << oeffnen << QStringList{} << "";
        QTest::newRow("--hilfe") << QStringList{"--hilfe"} << hilfe << QStringList{} << "";
        // Empty arguments are skipped before the option is looked at, so "--help" still counts as
        // the first.
        QTest::newRow("--help hinter leerem Argument")
            << QStringList{"", "--help"} << hilfe << QStringList{} << "";
        // The empty argument is dropped, relative names are resolved against the case folder, ".."
        // is folded away, and the order of the archives is kept.
        QTest::newRow("hier, mehrere, relativ und absolut")
            << QStringList{"--hier-entpacken", "a.zip", "", "{d}/Ablage/../b c ü.zip"} << hier
            << QStringList{"{d}/a.zip", "{d}/b c ü.zip"} << "";
        // A local file URL becomes a plain path with "%20" decoded to a blank.
        QTest::newRow("file-URL") << QStringList{"--ordner-entpacken", "file:///tmp/a%20b.zip"}
                                  << ordner << QStringList{"/tmp/a b.zip"} << "";
        // After "--" everything is a name, even "-x" and a second "--".
        QTest::newRow("Strich vorn nach --") << QStringList{"--komprimieren", "--", "-x", "--"}
                                             << packen << QStringList{"{d}/-x", "{d}/--"} << "";
        // With "--entpacken-nach" the first name is the target folder, resolved like the archives.
        QTest::newRow("nach: Ordner zuerst")
            << QStringList{"--entpacken-nach", "Ziel", "a.zip", "/b.zip"} << nach
            << QStringList{"{d}/a.zip", "/b.zip"} << "{d}/Ziel";

        // A name starting with "-" before "--" is an unknown option; the message shows how to
        // write it after "--".
        QTest::newRow("unbekannte Option")
            << QStringList{"--hier-entpacken", "-x.zip"} << fehler
            << QStringList{"Unbekannte Option „-x.zip“.\n\nEin Name, der mit „-“ beginnt, folgt "
                           "auf „--“: „quarnel32 --hier-entpacken -- -x.zip“." +
                           rat}
            << "";
        // An empty argument does not count as the archive the mode needs.
        QTest::newRow("hier ohne Archiv")
            << QStringList{"--hier-entpacken", ""} << fehler
            << QStringList{"Nach „--hier-entpacken“ fehlt das Archiv." + rat} << "";
        QTest::newRow("nach ohne Archiv")
            << QStringList{"--entpacken-nach", "Ziel"} << fehler
            << QStringList{"Nach „--entpacken-nach“ fehlen der Zielordner und mindestens ein "
                           "Archiv." +
                           rat}
            << "";
        QTest::newRow("komprimieren ohne Datei")
            << QStringList{"--komprimieren", "--"} << fehler
            << QStringList{"Nach „--komprimieren“ fehlt, was gepackt werden soll." + rat} << "";
        // A file URL with a host is refused rather than read as a local path.
        QTest::newRow("Adresse eines anderen Rechners")
            << QStringList{"--hier-entpacken", "file://server/a.zip"} << fehler
            << QStringList{"„file://server/a.zip“ ist keine Datei auf diesem Rechner." + rat} << "";
    }
    void lesen() {
        QFETCH(QStringList, argumente);
        QFETCH(int, modus);
        QFETCH(QStringList, pfade);
        QFETCH(QString, ziel);
        // "{d}" is put in on both sides, into the arguments and into what is expected.
        for (QString& a : argumente)
            a = Einsetzen(a);
        for (QString& p : pfade)
            p = Einsetzen(p);
        const Befehlszeile aufruf = BefehlszeileLesen(argumente, d);
        QCOMPARE(int(aufruf.modus), modus);
        // For Fehler the message is compared, as a one-element list taken from the "pfade" column;
        // otherwise the resolved paths.
        QCOMPARE(modus == int(Modus::Fehler) ? QStringList{aufruf.meldung} : aufruf.pfade, pfade);
        // An empty expected target passes through Einsetzen unchanged and matches an empty ziel.
        QCOMPARE(aufruf.ziel, Einsetzen(ziel));
    }

    // --- names ---------------------------------------------------------

    void stamm_data() {
        // Only the last extension is cut off ("a.tar.gz" gives "a.tar"), and a leading dot does
        // not start an extension.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stamm");
        QTest::newRow("zip") << "Post.zip"
                             << "Post";
        QTest::newRow("zwei Endungen") << "a.tar.gz"
                                       << "a.tar";
        QTest::newRow("Punkt vorn") << ".profile"
                                    << ".profile";
        QTest::newRow("ohne Endung") << "Post"
                                     << "Post";
        QTest::newRow("Blanks und Umlaute") << "Bericht für Jörg.pdf"
                                            << "Bericht für Jörg";
    }
    void stamm() {
        QFETCH(QString, name);
        QFETCH(QString, stamm);
        QCOMPARE(Stamm(name), stamm);
    }

    // Whether extracting beside the archive needs a folder of its own: one top name (file or
    // folder) does not, two or more do, as does a hidden top name, or a top name already taken
    // beside the archive by a folder or by a file where a folder would go.
    void brauchtOrdner_data() {
        QTest::addColumn<QStringList>("namen");
        // What is made in the case folder before the call; a name ending in "/" becomes a folder,
        // any other a file.
        QTest::addColumn<QStringList>("daneben"); // made beside: "name/" a folder
        QTest::addColumn<bool>("ordner");
        QTest::newRow("leer") << QStringList{} << QStringList{} << false;
        QTest::newRow("eine Datei") << QStringList{"a.txt"} << QStringList{} << false;
        QTest::newRow("ein Ordner mit Inhalt")
            << QStringList{"docs/", "docs/a.txt", "docs/tief/b.txt"} << QStringList{} << false;
        QTest::newRow("Ordner ohne eigenen Eintrag")
            << QStringList{"docs/a", "docs/b"} << QStringList{} << false;
        QTest::newRow("./ und / vorn")
            << QStringList{"./docs/a", "/docs/b", "docs"} << QStringList{} << false;
        QTest::newRow("Datei und Ordner")
            << QStringList{"docs/a", "b.txt"} << QStringList{} << true;
        QTest::newRow("zwei Dateien") << QStringList{"a", "b"} << QStringList{} << true;
        // Names differing only in case count as two top names.
        QTest::newRow("Groß und klein") << QStringList{"A", "a"} << QStringList{} << true;
        // Names that lead out of the target are left out of the count, leaving "a.txt" as the only
        // top name.
        QTest::newRow("Name nach oben zählt nicht")
            << QStringList{"a.txt", "../b", "x/../../c"} << QStringList{} << false;
        QTest::newRow("versteckter Ordner")
            << QStringList{".config/", ".config/autostart/x.desktop"} << QStringList{} << true;
        QTest::newRow("versteckter Ordner hinter ./")
            << QStringList{"./.config/autostart/x.desktop"} << QStringList{} << true;
        QTest::newRow("versteckte Datei") << QStringList{".profile"} << QStringList{} << true;
        QTest::newRow("Ordner gibt es schon")
            << QStringList{"docs/", "docs/a.txt"} << QStringList{"docs/"} << true;
        QTest::newRow("Datei des Ordnernamens gibt es schon")
            << QStringList{"docs/a.txt"} << QStringList{"docs"} << true;
        QTest::newRow("anderer Ordner daneben")
            << QStringList{"docs/a.txt"} << QStringList{"Docs/", "docs2/"} << false;
        // A file entry whose name is taken by a file is left to the replace question of
        // extraction, so no folder is needed.
        QTest::newRow("Datei gibt es schon: die Ersetzen-Frage")
            << QStringList{"a.txt"} << QStringList{"a.txt"} << false;
    }
    void brauchtOrdner() {
        QFETCH(QStringList, namen);
        QFETCH(QStringList, daneben);
        QFETCH(bool, ordner);
        // Folders are made with mkdir, files with the text "vorher".
        for (const QString& name : daneben) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir(d).mkdir(name));
            else
                Schreiben(Pfad(name), "vorher");
        }
        // The case folder is the place beside the archive that the decision looks at.
        QCOMPARE(BrauchtOrdner(namen, d), ordner);
    }

    // "Post" is taken by a folder, "Post (2)" by a file, "Post (3)" by a link to nothing, so the
    // first free name is "Post (4)"; numbering starts at 2.
    void freierName() {
        // Anything at a name takes it: a folder, a file, a link into nothing.
        QVERIFY(QDir(d).mkdir(QStringLiteral("Post")));
        Schreiben(Pfad(QStringLiteral("Post (2)")), "x");
        // QFile::link(target, link): "Post (3)" points at "weg", which does not exist, yet the
        // name still counts as taken.
        QVERIFY(QFile::link(Pfad(QStringLiteral("weg")), Pfad(QStringLiteral("Post (3)"))));
        QCOMPARE(FreierName(d, QStringLiteral("Post"), QString()), QStringLiteral("Post (4)"));
        // With an extension, the free bare name is returned as it is; once "Post.zip" exists the
        // number goes before the extension: "Post (2).zip".
        QCOMPARE(FreierName(d, QStringLiteral("Post"), QStringLiteral(".zip")),
                 QStringLiteral("Post.zip"));
        Schreiben(Pfad(QStringLiteral("Post.zip")), "x");
        QCOMPARE(FreierName(d, QStringLiteral("Post"), QStringLiteral(".zip")),
                 QStringLiteral("Post (2).zip"));
    }

    // --- extracting ----------------------------------------------------

    void entpacken_data() {
        QTest::addColumn<QStringList>("argumente");     // "{d}" for the case's folder
        QTest::addColumn<QList<TestEintrag>>("inhalt"); // of {d}/Post.zip
        QTest::addColumn<QStringList>("vorher");        // made before: "name/" a folder
        QTest::addColumn<Baumbild>("neu");              // what appeared in {d}
        // The exit status of BefehlszeileAusfuehren.
        QTest::addColumn<int>("status");
        // The start of each message shown, in order, with "{d}" for the working folder.
        QTest::addColumn<QStringList>("meldungen");

        // Arguments read relative to the working folder "arbeit", where Post.zip lies.
        const QStringList hier{"--hier-entpacken", "Post.zip"};
        QTest::newRow("hier: mehrere oben, eigener Ordner")
            << hier << Zwei << QStringList{}
            << Baumbild{{"Post", "<ordner>"},
                        {"Post/a.txt", "eins\n"},
                        {"Post/docs", "<ordner>"},
                        {"Post/docs/b.txt", "zwei\n"}}
            << 0 << QStringList{};
        QTest::newRow("hier: ein Ordner oben, daneben") << hier << EinOrdner << QStringList{}
                                                        << Baumbild{{"docs", "<ordner>"},
                                                                    {"docs/b.txt", "zwei\n"},
                                                                    {"docs/tief", "<ordner>"},
                                                                    {"docs/tief/c.txt", "drei\n"}}
                                                        << 0 << QStringList{};
        QTest::newRow("hier: versteckter Ordner oben, eigener Ordner")
            << hier
            << QList<TestEintrag>{{".config/", {}, S_IFDIR | 0755},
                                  {".config/autostart/a.desktop", "Exec=x\n"}}
            << QStringList{}
            << Baumbild{{"Post", "<ordner>"},
                        {"Post/.config", "<ordner>"},
                        {"Post/.config/autostart", "<ordner>"},
                        {"Post/.config/autostart/a.desktop", "Exec=x\n"}}
            << 0 << QStringList{};
        // The existing "docs" means the one top folder cannot go beside the archive, so it gets
        // "Post".
        QTest::newRow("hier: der eine Ordner oben gibt es, eigener Ordner")
            << hier << EinOrdner << QStringList{"docs/"}
            << Baumbild{{"Post", "<ordner>"},
                        {"Post/docs", "<ordner>"},
                        {"Post/docs/b.txt", "zwei\n"},
                        {"Post/docs/tief", "<ordner>"},
                        {"Post/docs/tief/c.txt", "drei\n"}}
            << 0 << QStringList{};
        QTest::newRow("hier: eine Datei, daneben")
            << hier << EineDatei << QStringList{} << Baumbild{{"nur.txt", "allein\n"}} << 0
            << QStringList{};
        // The folder "Post" is taken, so the archive's own folder becomes "Post (2)"; a file
        // "Post" in the next row has the same effect.
        QTest::newRow("hier: Ordner Post gibt es") << hier << Zwei << QStringList{"Post/"}
                                                   << Baumbild{{"Post", "<ordner>"},
                                                               {"Post (2)", "<ordner>"},
                                                               {"Post (2)/a.txt", "eins\n"},
                                                               {"Post (2)/docs", "<ordner>"},
                                                               {"Post (2)/docs/b.txt", "zwei\n"}}
                                                   << 0 << QStringList{};
        QTest::newRow("hier: Datei Post gibt es") << hier << Zwei << QStringList{"Post"}
                                                  << Baumbild{{"Post", "vorher"},
                                                              {"Post (2)", "<ordner>"},
                                                              {"Post (2)/a.txt", "eins\n"},
                                                              {"Post (2)/docs", "<ordner>"},
                                                              {"Post (2)/docs/b.txt", "zwei\n"}}
                                                  << 0 << QStringList{};
        QTest::newRow("ordner: auch bei einer Datei")
            << QStringList{"--ordner-entpacken", "Post.zip"} << EineDatei << QStringList{}
            << Baumbild{{"Post", "<ordner>"}, {"Post/nur.txt", "allein\n"}} << 0 << QStringList{};
        // An archive without entries leaves no empty folder behind; its message is shown but the
        // status stays 0.
        QTest::newRow("ordner: leeres Archiv lässt keinen Ordner")
            << QStringList{"--ordner-entpacken", "Post.zip"} << QList<TestEintrag>{}
            << QStringList{} << Baumbild{} << 0
            << QStringList{"Das Archiv „{d}/Post.zip“ ist leer; es enthält keine Einträge zum "
                           "Entpacken."};
        QTest::newRow("nach: neuer Ordner mit Blank, zwei Ebenen")
            << QStringList{"--entpacken-nach", "Ziel mit Blank/ü", "Post.zip"} << EineDatei
            << QStringList{}
            << Baumbild{{"Ziel mit Blank", "<ordner>"},
                        {"Ziel mit Blank/ü", "<ordner>"},
                        {"Ziel mit Blank/ü/nur.txt", "allein\n"}}
            << 0 << QStringList{};
        // The entry leading upward is not written, the rest is, and the status becomes 1; the
        // check that nothing appears beside "arbeit" catches a stray "oben.txt".
        QTest::newRow("hier: ein Name nach oben wird nicht geschrieben")
            << hier << QList<TestEintrag>{{"a.txt", "eins\n"}, {"../oben.txt", "böse\n"}}
            << QStringList{} << Baumbild{{"a.txt", "eins\n"}} << 1
            << QStringList{"Beim Entpacken aus „{d}/Post.zip“ sind nicht alle Einträge "
                           "geschrieben worden:"};
        // A missing second archive does not undo the first, already extracted.
        QTest::newRow("hier: zweites Archiv fehlt, erstes entpackt")
            << QStringList{"--hier-entpacken", "Post.zip", "fehlt.zip"} << EineDatei
            << QStringList{} << Baumbild{{"nur.txt", "allein\n"}} << 1
            << QStringList{"Die Datei „{d}/fehlt.zip“ gibt es nicht."};
        QTest::newRow("hier: Ordner statt Archiv")
            << QStringList{"--hier-entpacken", "Ablage"} << EineDatei << QStringList{"Ablage/"}
            << Baumbild{{"Ablage", "<ordner>"}} << 1
            << QStringList{"„{d}/Ablage“ ist ein Ordner und kein ZIP-Archiv."};
        QTest::newRow("hier: kein ZIP-Archiv")
            << QStringList{"--hier-entpacken", "Post"} << EineDatei << QStringList{"Post"}
            << Baumbild{{"Post", "vorher"}} << 1
            << QStringList{"„Post“ ist kein ZIP-Archiv und kann nicht entpackt werden."};
        // The target cannot be made under a file, so nothing is extracted and the file stays as it
        // was.
        QTest::newRow("nach: Ziel unter einer Datei")
            << QStringList{"--entpacken-nach", "Post/unter", "Post.zip"} << EineDatei
            << QStringList{"Post"} << Baumbild{{"Post", "vorher"}} << 1
            << QStringList{"Aus „{d}/Post.zip“ wurde nichts entpackt."};
    }
    void entpacken() {
        QFETCH(QStringList, argumente);
        QFETCH(QList<TestEintrag>, inhalt);
        QFETCH(QStringList, vorher);
        QFETCH(Baumbild, neu);
        QFETCH(int, status);
        QFETCH(QStringList, meldungen);

        // Everything happens in "arbeit" inside the case folder, so that anything written one
        // level up, as by "../oben.txt", lands in the case folder and is caught below.
        QVERIFY(QDir().mkpath(d + QStringLiteral("/arbeit")));
        const QString arbeit = Pfad(QStringLiteral("arbeit"));
        // libzip writes no file for an archive without entries: then only
        // the end record.
        if (inhalt.isEmpty())
            Schreiben(arbeit + QStringLiteral("/Post.zip"),
                      QByteArray("PK\x05\x06", 4) + QByteArray(18, 0));
        else
            QVERIFY(ArchivSchreiben(arbeit + QStringLiteral("/Post.zip"), inhalt));
        // Things made before the run: "name/" a folder, other names a file holding "vorher".
        for (const QString& name : vorher) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir(arbeit).mkdir(name));
            else
                Schreiben(arbeit + u'/' + name, "vorher");
        }
        // Collects the messages and questions of the run, read back by Texte below.
        SkriptFragen fragen;
        const int ergebnis = BefehlszeileAusfuehren(BefehlszeileLesen(argumente, arbeit));

        // The expected tree is the new part plus everything made before, each unchanged, so a row
        // also proves that nothing that was there got overwritten.
        Baumbild erwartet = neu;
        for (const QString& name : vorher) {
            QString n = name;
            if (n.endsWith(u'/'))
                n.chop(1);
            erwartet.insert(n, name.endsWith(u'/') ? QByteArray("<ordner>") : "vorher");
        }
        // The archive itself is not part of "neu", so it is taken out of the tree found.
        Baumbild gefunden = Baum(arbeit);
        gefunden.remove(QStringLiteral("Post.zip"));
        QCOMPARE(gefunden, erwartet);
        // Nothing beside the working folder.
        QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"arbeit"});
        // The trees are compared first, so a wrong tree is the failure reported even if the status
        // is wrong too.
        QCOMPARE(ergebnis, status);
        const QStringList texte = Texte(fragen, arbeit);
        // Only the start of each message is compared, since some go on with a list of entries, as
        // "nicht alle Einträge geschrieben worden:".
        QCOMPARE(texte.size(), meldungen.size());
        for (qsizetype i = 0; i < texte.size(); ++i)
            QVERIFY2(texte[i].startsWith(meldungen[i]), qPrintable(texte[i]));
    }

    // Two archives side by side whose folders clash with each other's name
    // ("Post" of Post.zip and of Post.jar) get one folder each.
    void entpackenZweiGleicheOrdner() {
        // Both archives have two top names, so each needs a folder named "Post"; the second gets
        // "Post (2)".
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("Post.zip")), Zwei));
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("Post.jar")), Zwei));
        SkriptFragen fragen;
        QCOMPARE(BefehlszeileAusfuehren(
                     BefehlszeileLesen({QStringLiteral("--hier-entpacken"),
                                        QStringLiteral("Post.zip"), QStringLiteral("Post.jar")},
                                       d)),
                 0);
        QCOMPARE(Baum(Pfad(QStringLiteral("Post"))), Erwartet(Zwei));
        QCOMPARE(Baum(Pfad(QStringLiteral("Post (2)"))), Erwartet(Zwei));
        // Neither archive raises a question or message.
        QVERIFY(fragen.gestellt.isEmpty());
    }

    // A file that exists beside the archive: the replace question of
    // extraction, and "Behalten" keeps it (and counts as done).
    void entpackenVorhandeneDatei() {
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("Post.zip")), EineDatei));
        Schreiben(Pfad(QStringLiteral("nur.txt")), "mein eigener Text");
        SkriptFragen fragen;
        // The answer to the first button question; index 1 is the second button, "Behalten".
        fragen.knopfAntworten.enqueue(1); // Behalten
        const int status = BefehlszeileAusfuehren(
            BefehlszeileLesen({QStringLiteral("--hier-entpacken"), QStringLiteral("Post.zip")}, d));
        QCOMPARE(Texte(fragen, d),
                 QStringList{"Die Datei „nur.txt“ ist schon vorhanden.\n\nSoll sie ersetzt "
                             "werden?"});
        // Keeping the existing file counts as done, so the status is 0.
        QCOMPARE(status, 0);
        QCOMPARE(Baum(d).value(QStringLiteral("nur.txt")), QByteArray("mein eigener Text"));
    }

    // An archive cut off before its directory: the question about the
    // entries found; "Ja" extracts them, "Nein" writes nothing and ends with 1.
    void entpackenBeschaedigt_data() {
        QTest::addColumn<bool>("ja");
        QTest::newRow("ja") << true;
        QTest::newRow("nein") << false;
    }
    void entpackenBeschaedigt() {
        QFETCH(bool, ja);
        const QString archiv = Pfad(QStringLiteral("Post.zip"));
        QVERIFY(ArchivSchreiben(archiv, Zwei));
        QFile datei(archiv);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        // The first central-directory signature marks where the local entries end; cutting the
        // file there removes the directory and the end record but keeps every local header.
        const qsizetype verzeichnis = datei.readAll().indexOf(QByteArray("PK\x01\x02", 4));
        // Greater than 0, since the local header of the first entry comes before the directory.
        QVERIFY(verzeichnis > 0);
        QVERIFY(datei.resize(verzeichnis));
        datei.close();

        SkriptFragen fragen;
        // Button 0 answers "Ja", button 1 "Nein".
        fragen.knopfAntworten.enqueue(ja ? 0 : 1);
        const int status = BefehlszeileAusfuehren(
            BefehlszeileLesen({QStringLiteral("--hier-entpacken"), QStringLiteral("Post.zip")}, d));
        QCOMPARE(Texte(fragen, d),
                 QStringList{"Das Inhaltsverzeichnis des Archivs „Post.zip“ fehlt oder ist "
                             "beschädigt. Es wurden 2 Einträge gefunden. Sollen sie entpackt "
                             "werden?"});
        QCOMPARE(status, ja ? 0 : 1);
        Baumbild erwartet;
        // With "Ja" the two top names of Zwei go into a folder "Post", as for an intact archive;
        // with "Nein" only the archive remains.
        if (ja)
            for (auto [name, inhalt] : Erwartet(Zwei).asKeyValueRange())
                erwartet.insert(QStringLiteral("Post/") + name, inhalt);
        if (ja)
            erwartet.insert(QStringLiteral("Post"), "<ordner>");
        Baumbild gefunden = Baum(d);
        gefunden.remove(QStringLiteral("Post.zip"));
        QCOMPARE(gefunden, erwartet);
    }

    // The first part of a split archive: its own message, and nothing
    // offered from the entries its local headers name.
    void entpackenTeilarchiv() {
        const QString ganz = Pfad(QStringLiteral("ganz.zip"));
        QVERIFY(ArchivSchreiben(ganz, Zwei));
        QFile datei(ganz);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        const QByteArray inhalt = datei.readAll();
        datei.close();
        QVERIFY(QFile::remove(ganz));
        // Only the first half of an intact archive is left, under a name ending in ".001"; the
        // whole archive is removed first so it cannot be found beside it.
        Schreiben(Pfad(QStringLiteral("Post.zip.001")), inhalt.left(inhalt.size() / 2));

        SkriptFragen fragen;
        QCOMPARE(BefehlszeileAusfuehren(BefehlszeileLesen(
                     {QStringLiteral("--hier-entpacken"), QStringLiteral("Post.zip.001")}, d)),
                 1);
        QCOMPARE(Texte(fragen, d), QStringList{"„Post.zip.001“ kann nicht entpackt werden.\n\n"
                                               "Mehrteilige Archive werden nicht unterstützt."});
        // Nothing is made next to the part, not even an empty folder.
        QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Post.zip.001"});
    }

    // Encrypted archives: the password question once for each archive,
    // however many entries it has; cancelled, that archive's entries are
    // named as left out and the next archive still asks.
    void entpackenKennwort_data() {
        QTest::addColumn<bool>("ersteAbbrechen");
        QTest::newRow("beide mit Kennwort") << false;
        QTest::newRow("erstes abgebrochen") << true;
    }
    void entpackenKennwort() {
        QFETCH(bool, ersteAbbrechen);
        // Both archives are copies of one encrypted fixture from the source tree.
        const QString vorlage =
            QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/zipcrypto_infozip.zip");
        for (const QString& name : {QStringLiteral("A.zip"), QStringLiteral("B.zip")})
            QVERIFY(QFile::copy(vorlage, Pfad(name)));
        SkriptFragen fragen;
        // The first input answer: std::nullopt cancels the password question of A.zip; otherwise
        // "geheim".
        fragen.eingabeAntworten.enqueue(ersteAbbrechen ? std::nullopt
                                                       : std::optional(QStringLiteral("geheim")));
        // The second answer, always given, is for B.zip.
        fragen.eingabeAntworten.enqueue(QStringLiteral("geheim"));
        const int status = BefehlszeileAusfuehren(BefehlszeileLesen(
            {QStringLiteral("--hier-entpacken"), QStringLiteral("A.zip"), QStringLiteral("B.zip")},
            d));
        QList<int> arten;
        for (const GestellteFrage& frage : fragen.gestellt)
            arten.append(int(frage.art));
        const int eingabe = int(GestellteFrage::Eingabe), meldung = int(GestellteFrage::Meldung);
        // One password question per archive; a cancel puts one message between them, and no more
        // questions follow for A.zip's other entries.
        const QList<int> erwartet =
            ersteAbbrechen ? QList<int>{eingabe, meldung, eingabe} : QList<int>{eingabe, eingabe};
        QCOMPARE(arten, erwartet);
        QCOMPARE(status, ersteAbbrechen ? 1 : 0);
        if (ersteAbbrechen)
            QVERIFY2(
                fragen.gestellt[1].text.contains(QStringLiteral("Ohne Kennwort nicht entpackt")),
                qPrintable(fragen.gestellt[1].text));
        // A cancelled A.zip leaves no folder "A" at all.
        QCOMPARE(QFileInfo::exists(Pfad(QStringLiteral("A"))), !ersteAbbrechen);
        const QStringList namen{QStringLiteral("eins.txt"), QStringLiteral("zwei.txt")};
        // B.zip is extracted in both rows, into its own folder "B" with its two files.
        QCOMPARE(QDir(Pfad(QStringLiteral("B"))).entryList(QDir::Files), namen);
        if (!ersteAbbrechen)
            QCOMPARE(QDir(Pfad(QStringLiteral("A"))).entryList(QDir::Files), namen);
    }

    // --- packing -------------------------------------------------------

    void komprimieren_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QStringList>("vorher"); // files made first; "name/" a folder
        QTest::addColumn<QString>("archiv");     // the new archive, "" for none
        QTest::addColumn<QStringList>("eintraege");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("meldung");

        // The tree made for most rows; each file holds its own name as content.
        const QStringList bericht{"Ablage/", "Ablage/Bericht.pdf", "Ablage/b.txt", "Ablage/Bilder/",
                                  "Ablage/Bilder/x.jpg"};
        QTest::newRow("eine Datei")
            << QStringList{"--komprimieren", "Ablage/Bericht.pdf"} << bericht
            << "Ablage/Bericht.zip" << QStringList{"Bericht.pdf"} << 0 << "";
        QTest::newRow("ein Ordner, mit Schrägstrich")
            << QStringList{"--komprimieren", "Ablage/Bilder/"} << bericht << "Ablage/Bilder.zip"
            << QStringList{"Bilder/", "Bilder/x.jpg"} << 0 << "";
        QTest::newRow("mehrere: nach ihrem Ordner")
            << QStringList{"--komprimieren", "Ablage/b.txt", "Ablage/Bericht.pdf"} << bericht
            << "Ablage/Ablage.zip" << QStringList{"Bericht.pdf", "b.txt"} << 0 << "";
        QTest::newRow("Name vergeben: (2)")
            << QStringList{"--komprimieren", "Ablage/Bericht.pdf"}
            << bericht + QStringList{"Ablage/Bericht.zip"} << "Ablage/Bericht (2).zip"
            << QStringList{"Bericht.pdf"} << 0 << "";
        QTest::newRow("Strich vorn, Umlaute, Blank")
            << QStringList{"--komprimieren", "--", "-Ärger mit Ö.txt"}
            << QStringList{"-Ärger mit Ö.txt"} << "-Ärger mit Ö.zip"
            << QStringList{"-Ärger mit Ö.txt"} << 0 << "";
        // The new archive is written inside the folder being packed, yet its entries do not
        // include "Ablage/Ablage.zip" itself.
        QTest::newRow("das neue Archiv im gepackten Ordner")
            << QStringList{"--komprimieren", "Ablage/b.txt", "Ablage"} << bericht
            << "Ablage/Ablage.zip" << QStringList{"Ablage/",        "Ablage/Bericht.pdf",
                                                  "Ablage/Bilder/", "Ablage/Bilder/x.jpg",
                                                  "Ablage/b.txt",   "b.txt"}
            << 0 << "";
        QTest::newRow("fehlt: kein Archiv")
            << QStringList{"--komprimieren", "Ablage/b.txt", "Ablage/fehlt.txt"} << bericht << ""
            << QStringList{} << 1 << "Die Datei „{d}/Ablage/fehlt.txt“ gibt es nicht.";
        // Two files named "b.txt" would clash at the top of the archive, so none is written and
        // the message says the archive was not changed.
        QTest::newRow("zweimal derselbe Name: kein Archiv")
            << QStringList{"--komprimieren", "Ablage/b.txt", "Ablage/Bilder/b.txt"}
            << bericht + QStringList{"Ablage/Bilder/b.txt"} << "" << QStringList{} << 1
            << "Das Archiv „{d}/Ablage/Ablage.zip“ wurde nicht verändert:";
    }
    void komprimieren() {
        QFETCH(QStringList, argumente);
        QFETCH(QStringList, vorher);
        QFETCH(QString, archiv);
        QFETCH(QStringList, eintraege);
        QFETCH(int, status);
        QFETCH(QString, meldung);
        for (const QString& name : vorher) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir(d).mkdir(name));
            else
                Schreiben(Pfad(name), name.toUtf8());
        }
        // A picture of the whole case folder before the run, to compare with after.
        const Baumbild davor = Baum(d);
        SkriptFragen fragen;
        QCOMPARE(BefehlszeileAusfuehren(BefehlszeileLesen(argumente, d)), status);
        // At most one message, and none when a row expects none.
        QCOMPARE(Texte(fragen, d).size(), meldung.isEmpty() ? 0 : 1);
        if (!meldung.isEmpty())
            QVERIFY2(Texte(fragen, d).first().startsWith(meldung),
                     qPrintable(Texte(fragen, d).first()));

        // Only the new archive appeared, and nothing that was there changed.
        Baumbild danach = Baum(d);
        // The new archive must exist; the failure message lists every path found instead.
        if (!archiv.isEmpty()) {
            QVERIFY2(danach.contains(archiv), qPrintable(danach.keys().join(u' ')));
            danach.remove(archiv);
            // The entries are compared sorted, as Eintraege returns them.
            QCOMPARE(Eintraege(Pfad(archiv)), eintraege);
        }
        // With the new archive taken out, the folder must be exactly as before: no other file
        // made, none changed.
        QCOMPARE(danach, davor);
    }
};

// A full QApplication is made before the tests run, unlike the QTEST_GUILESS_MAIN of the archive
// tests; qExec still reads the test options from argc and argv.
int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    BefehlszeileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_befehlszeile.moc"
