// The entry list's context menu in both presentations and its commands:
// deleting, renaming and testing entries of the open archive, by menu and
// by the keys Entf and F2.
#include "archivzustand.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "komponentenbindung.h"
#include "programm.h"
#include "support/skript.h"
#include "support/testarchiv.h"
#include "vollbilddarstellung.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Returns the file's whole contents, or the marker text "<fehlt>" when it cannot be opened. A
// before/after comparison then still fails if the file disappears, unless both reads failed.
QByteArray Lesen(const QString& pfad) {
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

// The names the list shows, sorted.
QStringList Zeilen() {
    // Reads the names from the model that Eintraege() returns, not from a view, so both
    // presentations are checked against the same data. Sorting makes the comparison independent of
    // row order, which is why each test also sorts its expected list.
    QStringList namen;
    for (int i = 0; i < Eintraege().rowCount(); ++i)
        namen << Eintraege().Name(i);
    namen.sort();
    return namen;
}

// Both presentations are handled through their common Hauptfenster base, so one test body and one
// data column can drive either of them.
Hauptfenster& Fenster(bool vollbild) {
    return vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung())
                    : static_cast<Hauptfenster&>(fensterdarstellung());
}

// The texts of a menu's items in order, "-" for a separator.
QStringList Punkte(const QMenu* menue) {
    // A separator has no useful text, so it is shown as "-", which lets a single list comparison
    // check both the item order and the grouping.
    QStringList texte;
    for (const QAction* a : menue->actions())
        texte << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texte;
}

// Selects exactly the rows of `namen` in the list of `fenster`, the first
// one current.
void Waehlen(Hauptfenster& fenster, const QStringList& namen) {
    // Clearing first keeps an earlier selection from adding rows. Names must match a row's text
    // exactly, so "Bilder/" picks only the folder row and none of the entries below it. The first
    // match goes through AktuellSetzen and every later one is added with Auswaehlen(i, true). If
    // no name matches, the selection stays empty.
    EintragListe& liste = *fenster.ListView1();
    liste.Auswahl()->clearSelection();
    bool erste = true;
    for (int i = 0; i < liste.Anzahl(); ++i) {
        if (!namen.contains(liste.Text(i)))
            continue;
        if (erste)
            liste.AktuellSetzen(i);
        else
            liste.Auswaehlen(i, true);
        erste = false;
    }
}

} // namespace

// Each test function and data row runs against a fresh five-entry archive that init() writes. The
// presentation is chosen per row, and the program's questions are captured by a SkriptFragen
// object that the test creates before it acts.
class TestKontextmenue : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    // Parent of the per-test archive directories; archiv is set in init() to a path below it.
    QTemporaryDir ort;
    QString archiv;

    // When fullscreen is wanted, it is switched on before opening, so the archive is loaded into
    // that presentation. Opening must not ask anything. If it does, the text of the first question
    // becomes the failure message.
    void Oeffnen(bool vollbild) {
        if (vollbild)
            VollbildEin();
        SkriptFragen still;
        ArchivOeffnenPfad(archiv);
        QVERIFY2(still.gestellt.isEmpty(), qPrintable(still.gestellt.value(0).text));
        QCOMPARE(ArchivDatei, QStringLiteral("Post.zip"));
    }

    // A key on the list of `fenster`, delivered as the window system would.
    static void Taste(Hauptfenster& fenster, Qt::Key taste, Qt::KeyboardModifiers mit = {}) {
        // Activating the window and focusing the active view first makes the key arrive where a
        // real key press would, in the view that is currently shown.
        QAbstractItemView* ansicht = fenster.ListView1()->AktiveAnsicht();
        fenster.activateWindow();
        ansicht->setFocus();
        QTest::keyClick(ansicht, taste, mit);
    }

private slots:
    void initTestCase() {
        // The hook is replaced by a lambda that does nothing, so a call to it from the program
        // under test leaves the test run going.
        ProzessBeenden = [] {};
    }

    // Runs before every test function and every data row. Windows and settings are reset before
    // the program starts, so it reads only the two settings written here.
    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        // Test name plus data tag, with spaces replaced by underscores, gives each row its own
        // directory. For example, loeschen with row "zwei, Entf, Nein" becomes
        // "loeschenzwei,_Entf,_Nein/Post.zip".
        archiv = ort.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') +
                              QStringLiteral("/Post.zip"));
        QDir().mkpath(QFileInfo(archiv).path());
        // Five entries, including an explicit directory entry with mode S_IFDIR | 0755 and two
        // files below it. Later tests count and name these entries.
        QVERIFY(ArchivSchreiben(archiv, {{QStringLiteral("brief.txt"), "Hallo"},
                                         {QStringLiteral("karte.txt"), "Gruß"},
                                         {QStringLiteral("Bilder/"), {}, S_IFDIR | 0755},
                                         {QStringLiteral("Bilder/foto.jpg"), "JPEG"},
                                         {QStringLiteral("Bilder/see.jpg"), "SEE"}}));
        // Started last, after the settings and the archive exist.
        Programmstart();
    }

    // Frees the windows left by the last row, since init() frees them only before each test.
    void cleanupTestCase() { FensterFreigeben(); }

    void punkteUndFreigabe_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("Fenster") << false;
        QTest::newRow("ganzer Bildschirm") << true;
    }
    // The shortcuts are checked on the actions themselves, and their enabled state is followed
    // through three phases: before any archive is open, while one is open, and after it is closed.
    void punkteUndFreigabe() {
        QFETCH(bool, vollbild);
        Hauptfenster& f = Fenster(vollbild);
        QMenu* menue = f.Kontextmenue();
        QCOMPARE(Punkte(menue), (QStringList{"&Dateien entpacken...", "&Temporär entpacken", "-",
                                             "&Löschen", "&Umbenennen", "-", "Archiv &prüfen", "-",
                                             "&Kennwort festlegen..."}));
        QCOMPARE(f.Menuepunkt("kontext_löschen")->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(f.Menuepunkt("kontext_umbenennen")->shortcut(), QKeySequence(Qt::Key_F2));
        // The menu bar keeps its items: the new commands live only here.
        for (const QAction* a : f.menuBar()->actions())
            for (const QAction* p : a->menu()->actions())
                QVERIFY2(!p->text().contains("Löschen") && !p->text().contains("prüfen"),
                         qPrintable(p->text()));
        const QStringList neue{"kontext_löschen", "kontext_umbenennen", "kontext_prüfen"};
        for (const QString& n : neue)
            QVERIFY2(!f.Menuepunkt(n)->isEnabled(), qPrintable(n)); // no archive yet
        Oeffnen(vollbild);
        for (const QString& n : neue)
            QVERIFY2(f.Menuepunkt(n)->isEnabled(), qPrintable(n));
        ArchivSchliessen();
        for (const QString& n : neue)
            QVERIFY2(!f.Menuepunkt(n)->isEnabled(), qPrintable(n));
    }

    // Two presentations times three ways of opening the menu give six rows, tagged like "Fenster,
    // Maus".
    void aufrufen_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QString>("wie");
        for (const bool vollbild : {false, true})
            for (const char* wie : {"Maus", "Menütaste", "Umschalt+F10"})
                QTest::addRow("%s, %s", vollbild ? "ganzer Bildschirm" : "Fenster", wie)
                    << vollbild << QString::fromUtf8(wie);
    }
    // The mouse case sends a QContextMenuEvent to the viewport, with the row's centre as the local
    // position and that point mapped to global coordinates. The other cases press the context-menu
    // key or Shift+F10.
    void aufrufen() {
        QFETCH(bool, vollbild);
        QFETCH(QString, wie);
        Oeffnen(vollbild);
        Hauptfenster& f = Fenster(vollbild);
        Waehlen(f, {"karte.txt"});
        QAbstractItemView* ansicht = f.ListView1()->AktiveAnsicht();
        QVERIFY(!f.Kontextmenue()->isVisible());
        if (wie == "Maus") {
            const QPoint ort = ansicht->visualRect(Eintraege().index(1, 0)).center();
            QContextMenuEvent ereignis(QContextMenuEvent::Mouse, ort,
                                       ansicht->viewport()->mapToGlobal(ort));
            QApplication::sendEvent(ansicht->viewport(), &ereignis);
        } else if (wie == "Menütaste") {
            Taste(f, Qt::Key_Menu);
        } else {
            Taste(f, Qt::Key_F10, Qt::ShiftModifier);
        }
        // QTRY_VERIFY keeps spinning the event loop until the menu shows, because it may open only
        // after the event has been processed.
        QTRY_VERIFY(f.Kontextmenue()->isVisible());
        QVERIFY(f.Menuepunkt("kontext_entpacken")->isEnabled());
        // Hidden so that the open menu does not carry over into the next row.
        f.Kontextmenue()->hide();
    }

    // In the folder row only "Bilder/" is selected, yet the question counts 3 entries: the folder
    // and its two files. That leaves brief.txt and karte.txt. In the "Nein" row the list must
    // still hold all five entries.
    void loeschen_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<bool>("taste"); // Entf rather than the menu item
        QTest::addColumn<QStringList>("gewaehlt");
        QTest::addColumn<int>("antwort"); // 0 Ja, 1 Nein
        QTest::addColumn<QString>("frage");
        QTest::addColumn<QStringList>("danach");
        const QStringList alle{"brief.txt", "karte.txt", "Bilder/", "Bilder/foto.jpg",
                               "Bilder/see.jpg"};
        QTest::newRow("einer, Menü")
            << false << false << QStringList{"karte.txt"} << 0
            << "Soll der ausgewählte Eintrag „karte.txt“ aus „Post.zip“ gelöscht werden?"
            << QStringList{"brief.txt", "Bilder/", "Bilder/foto.jpg", "Bilder/see.jpg"};
        QTest::newRow("Ordner, Entf, ganzer Bildschirm")
            << true << true << QStringList{"Bilder/"} << 0
            << "Sollen die 3 ausgewählten Einträge aus „Post.zip“ gelöscht werden?"
            << QStringList{"brief.txt", "karte.txt"};
        QTest::newRow("zwei, Entf, Nein")
            << false << true << QStringList{"brief.txt", "karte.txt"} << 1
            << "Sollen die 2 ausgewählten Einträge aus „Post.zip“ gelöscht werden?" << alle;
    }
    // Exactly one question with the buttons Ja and Nein in that order. The queued answer picks the
    // button by index.
    void loeschen() {
        QFETCH(bool, vollbild);
        QFETCH(bool, taste);
        QFETCH(QStringList, gewaehlt);
        QFETCH(int, antwort);
        QFETCH(QString, frage);
        QFETCH(QStringList, danach);
        danach.sort();
        Oeffnen(vollbild);
        Hauptfenster& f = Fenster(vollbild);
        // The other presentation's selection does not count.
        Waehlen(Fenster(!vollbild), {"brief.txt"});
        Waehlen(f, gewaehlt);
        const QByteArray vorher = Lesen(archiv);
        SkriptFragen fragen;
        fragen.knopfAntworten.enqueue(antwort);
        if (taste)
            Taste(f, Qt::Key_Delete);
        else
            f.Menuepunkt("kontext_löschen")->trigger();
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text, frage);
        QCOMPARE(fragen.gestellt[0].knoepfe, (QStringList{KnopfJa, KnopfNein}));
        QCOMPARE(Zeilen(), danach);
        // After a refusal the archive bytes must be unchanged, not just the list.
        if (antwort == 1)
            QCOMPARE(Lesen(archiv), vorher);
    }

    // With nothing selected, Entf gives one message and leaves the archive bytes as they were.
    void loeschenOhneAuswahl() {
        Oeffnen(false);
        fensterdarstellung().ListView1()->Auswahl()->clearSelection();
        const QByteArray vorher = Lesen(archiv);
        SkriptFragen fragen;
        Taste(fensterdarstellung(), Qt::Key_Delete);
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text, QStringLiteral("Es ist kein Eintrag ausgewählt."));
        QCOMPARE(Lesen(archiv), vorher);
    }

    void loeschenVeraltet() {
        // Another program rewrote the archive after it was listed: nothing
        // is written from the old offsets, and the list shows the new state.
        Oeffnen(false);
        Waehlen(fensterdarstellung(), {"brief.txt"});
        QVERIFY(ArchivSchreiben(archiv, {{QStringLiteral("brief.txt"), "Hallo, neu und länger"},
                                         {QStringLiteral("neu.txt"), "neu"}}));
        // Read after the rewrite, so the comparison shows that the delete left the newer file
        // alone.
        const QByteArray vorher = Lesen(archiv);
        SkriptFragen fragen;
        fragen.knopfAntworten.enqueue(0);
        fensterdarstellung().Menuepunkt("kontext_löschen")->trigger();
        // The first question is the confirmation, answered Ja from the queue. The second is the
        // warning about the changed archive. Afterwards the list holds the two entries of the
        // rewritten file.
        QCOMPARE(fragen.gestellt.size(), 2);
        QVERIFY2(fragen.gestellt[1].text.contains("von einem anderen Programm verändert"),
                 qPrintable(fragen.gestellt[1].text));
        QCOMPARE(Lesen(archiv), vorher);
        QCOMPARE(Zeilen(), (QStringList{"brief.txt", "neu.txt"}));
    }

    // An empty optional stands for a cancelled input box. The meldungen column lists texts that
    // must appear, in order, in the questions that follow the box. Renaming "Bilder/" to "Fotos"
    // also moves both files below it, and the list shows the folder as "Fotos/".
    void umbenennen_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QStringList>("gewaehlt");
        QTest::addColumn<std::optional<QString>>("antwort");
        QTest::addColumn<QStringList>("meldungen"); // after the input box
        QTest::addColumn<QStringList>("danach");
        QTest::newRow("Datei, F2") << false << QStringList{"karte.txt"}
                                   << std::optional<QString>("Postkarte.txt") << QStringList{}
                                   << QStringList{"brief.txt", "Postkarte.txt", "Bilder/",
                                                  "Bilder/foto.jpg", "Bilder/see.jpg"};
        QTest::newRow("Ordner, ganzer Bildschirm")
            << true << QStringList{"Bilder/"} << std::optional<QString>("Fotos") << QStringList{}
            << QStringList{"brief.txt", "karte.txt", "Fotos/", "Fotos/foto.jpg", "Fotos/see.jpg"};
        QTest::newRow("abgebrochen")
            << false << QStringList{"karte.txt"} << std::optional<QString>() << QStringList{}
            << QStringList{"brief.txt", "karte.txt", "Bilder/", "Bilder/foto.jpg",
                           "Bilder/see.jpg"};
        QTest::newRow("Name vergeben")
            << false << QStringList{"karte.txt"} << std::optional<QString>("brief.txt")
            << QStringList{"Im Archiv gibt es schon einen Eintrag „brief.txt“."}
            << QStringList{"brief.txt", "karte.txt", "Bilder/", "Bilder/foto.jpg",
                           "Bilder/see.jpg"};
    }
    // The input box is asked first, and its proposal is the first selected name, including the
    // trailing slash for a folder. The number of questions must equal one plus the expected
    // messages, so any extra message fails the test.
    void umbenennen() {
        QFETCH(bool, vollbild);
        QFETCH(QStringList, gewaehlt);
        QFETCH(std::optional<QString>, antwort);
        QFETCH(QStringList, meldungen);
        QFETCH(QStringList, danach);
        danach.sort();
        Oeffnen(vollbild);
        Hauptfenster& f = Fenster(vollbild);
        Waehlen(f, gewaehlt);
        const QByteArray vorher = Lesen(archiv);
        SkriptFragen fragen;
        fragen.eingabeAntworten.enqueue(antwort);
        Taste(f, Qt::Key_F2);
        QVERIFY(!fragen.gestellt.isEmpty());
        QCOMPARE(fragen.gestellt[0].art, GestellteFrage::Eingabe);
        QCOMPARE(fragen.gestellt[0].vorgabe, gewaehlt.first());
        QCOMPARE(fragen.gestellt.size(), 1 + meldungen.size());
        for (qsizetype i = 0; i < meldungen.size(); ++i)
            QVERIFY2(fragen.gestellt[i + 1].text.contains(meldungen[i]),
                     qPrintable(fragen.gestellt[i + 1].text));
        QCOMPARE(Zeilen(), danach);
        // Rows that succeed check only the list. The others also require byte-identical archives.
        if (!antwort || !meldungen.isEmpty()) // cancelled or refused: the archive untouched
            QCOMPARE(Lesen(archiv), vorher);
    }

    // With no current entry, F2 produces only a message and no input box.
    void umbenennenOhneEintrag() {
        Oeffnen(false);
        fensterdarstellung().ListView1()->Auswahl()->clearSelection();
        SkriptFragen fragen;
        Taste(fensterdarstellung(), Qt::Key_F2);
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text,
                 QStringLiteral("Es ist kein Eintrag zum Umbenennen gewählt."));
    }

    // Each row queues the answers for the input boxes in order. Equal entries set the password.
    // Different entries give one message containing "stimmen nicht überein". An empty string or a
    // cancel each queue one answer and set nothing.
    void kennwort_data() {
        QTest::addColumn<QList<std::optional<QString>>>("antworten");
        QTest::addColumn<bool>("gesetzt");
        QTest::addColumn<QString>("meldung");
        using Antworten = QList<std::optional<QString>>;
        QTest::newRow("zweimal gleich")
            << Antworten{QString("Steuer 2026"), QString("Steuer 2026")} << true << "";
        QTest::newRow("verschieden") << Antworten{QString("Steuer 2026"), QString("Steuer 2025")}
                                     << false << "stimmen nicht überein";
        // Left empty, as the prompt offers: no password, and nothing to complain about.
        QTest::newRow("leer") << Antworten{QString()} << false << "";
        QTest::newRow("abgebrochen") << Antworten{std::nullopt} << false << "";
    }
    // Every input box must be hidden and must have no proposal. There is at most one message. The
    // password state is read from the zip component and is also shown in the window title.
    void kennwort() {
        QFETCH(QList<std::optional<QString>>, antworten);
        QFETCH(bool, gesetzt);
        QFETCH(QString, meldung);
        Oeffnen(false);
        SkriptFragen fragen;
        for (const auto& a : antworten)
            fragen.eingabeAntworten.enqueue(a);
        fensterdarstellung().Menuepunkt("kontext_kennwort")->trigger();
        // Asked hidden, never with a proposal.
        for (const auto& g : fragen.gestellt)
            if (g.art == GestellteFrage::Eingabe) {
                QVERIFY(g.verdeckt);
                QVERIFY(g.vorgabe.isEmpty());
            }
        QStringList meldungen;
        for (const auto& g : fragen.gestellt)
            if (g.art == GestellteFrage::Meldung)
                meldungen << g.text;
        QCOMPARE(meldungen.size(), meldung.isEmpty() ? 0 : 1);
        if (!meldung.isEmpty())
            QVERIFY2(meldungen[0].contains(meldung), qPrintable(meldungen[0]));
        ZipKomponente& zip = komponentenbindung().Zip1();
        QCOMPARE(zip.KennwortGesetzt(), gesetzt);
        QCOMPARE(fensterdarstellung().windowTitle(),
                 gesetzt ? QStringLiteral("Post.zip (mit Kennwort) - Quarnel 4.0")
                         : QStringLiteral("Post.zip - Quarnel 4.0"));
        if (!gesetzt)
            return;
        // What a drop adds now is encrypted; 7-Zip opens it with the password.
        const QString datei = QFileInfo(archiv).path() + "/geheim.txt";
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("nur für das Finanzamt");
        f.close();
        // A file is added through the component, relative to the archive's folder. The external
        // extractor must print its contents with the right password and must exit with a non-zero
        // code for a wrong one. waitForFinished(-1) waits without a time limit.
        QVERIFY(zip.ZipCompressPfade({datei}, QFileInfo(archiv).path(), "Post.zip"));
        QProcess p;
        p.start("7zz", {"x", "-so", "-pSteuer 2026", archiv, "geheim.txt"});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.readAllStandardOutput(), QByteArray("nur für das Finanzamt"));
        p.start("7zz", {"t", "-pfalsch", archiv, "geheim.txt"});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY(p.exitCode() != 0);
        // Closing the archive forgets it.
        ArchivSchliessen();
        QVERIFY(!zip.KennwortGesetzt());
    }

    // Checks in fullscreen that the test reports all five entries written by init(), the directory
    // entry included, in a single message.
    void pruefen() {
        Oeffnen(true);
        SkriptFragen fragen;
        vollbilddarstellung().Menuepunkt("kontext_prüfen")->trigger();
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text,
                 QStringLiteral("Alle 5 Einträge von „Post.zip“ sind in Ordnung."));
    }
};

// The class is declared in this .cpp file, so the moc output is included below for its Q_OBJECT
// code.
QTEST_MAIN(TestKontextmenue)
#include "test_kontextmenue.moc"
