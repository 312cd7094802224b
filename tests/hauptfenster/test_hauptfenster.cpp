// Start-up, both presentations, view modes, layout, toolbar drawing and exit.
#include "archivzustand.h"
#include "beendenhinweis.h"
#include "common/einstellungen.h"
#include "common/twips.h"
#include "einlesen.h"
#include "eintragdelegat.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "programm.h"
#include "support/schrift.h"
#include "support/skript.h"
#include "symbolleiste.h"
#include "temporaer.h"
#include "vollbilddarstellung.h"
#include "zip/komponente/zipkomponente.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Button colour for the whole test run. The strip colour that leisteGezeichnet expects, 200 per
// channel, is this value with 8 added to each channel, the same sum farbrechnung checks for
// Kanaele. The strip's top shaded line, at y 345, is this value again (200 − 8).
const QColor Knopfflaeche(192, 192, 192);

// Names that a list of icons cuts easily: wide and narrow letters, pairs
// that kern, blanks, folders, one long name without a place to break, and
// scripts whose letters join, combine or come from another font.
const QStringList Schwierige = {
    QStringLiteral("a"),
    QStringLiteral("bri.txt"),
    QStringLiteral("brief an die Großmutter.txt"),
    QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW.doc"),
    QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiii.txt"),
    QStringLiteral("AVAVAVAVTeToTaYaWAVA.txt"),
    QStringLiteral("Bilder/Urlaub 2002/Strand am Meer bei Nacht.jpg"),
    QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789"),
    QString(180, QLatin1Char('x')) + QStringLiteral(".txt"),
    QStringLiteral("ملف عربي طويل للتجربة.txt"),
    QStringLiteral("日本語のとても長いファイル名です.txt"),
    QStringLiteral("e\u0301te\u0301 re\u0301sume\u0301.txt"),
    QStringLiteral("Gr\u00fc\u00dfe \U0001F600 \U0001F680.txt"),
};

// Serves events until the list of icons has laid out every item.
bool AlleAusgelegt(QAbstractItemView* ansicht) {
    // Pending events run first, so layout work the view has queued can finish before its timers
    // are checked.
    QCoreApplication::processEvents();
    // Any zero-interval timer still registered for the view is taken as layout not yet done.
    // Returning false makes the surrounding QTRY_VERIFY serve events and ask again.
    for (const auto& uhr : QAbstractEventDispatcher::instance()->registeredTimers(ansicht))
        if (uhr.interval == 0)
            return false;
    // Also true for a view that never registered a timer at all.
    return true;
}
} // namespace

// Test fixture for both presentations. installation is one temporary folder that init makes the
// program directory for every test. beendet records that the exit hook was reached.
class TestHauptfenster : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    // Set only by the ProzessBeenden hook installed in initTestCase, and cleared before each test
    // by init.
    bool beendet = false;

private slots:
    // A fixed palette makes drawn pixels predictable: 255, 128 and 250 are the colours the strip,
    // frame and grip checks in leisteGezeichnet and knopfrahmen compare against.
    void initTestCase() {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, Knopfflaeche);
        palette.setColor(QPalette::Light, QColor(255, 255, 255));
        palette.setColor(QPalette::Dark, QColor(128, 128, 128));
        palette.setColor(QPalette::Base, QColor(250, 250, 250));
        QApplication::setPalette(palette);
        // The exit path calls this hook. Replacing it lets a test see that the exit ran, by
        // reading beendet, and then go on to the next test.
        ProzessBeenden = [this] { beendet = true; };
    }

    // Runs before every test, so each starts from released windows and empty settings.
    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        // The program directory points at the fixture's temporary folder; startPraesentation
        // expects a temp folder to be created inside it.
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        // With showopen at 0 no open dialog is asked for after start (see startTimerUndShowopen),
        // so other tests are not interrupted by it.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        beendet = false;
    }

    void cleanupTestCase() { FensterFreigeben(); }

    // Any numeric value other than 0 (1, -1, 2) chooses full screen; absent or non-numeric text
    // falls back to the windowed presentation.
    void startPraesentation_data() {
        QTest::addColumn<QString>("wert"); // "-" = absent
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("fehlt") << "-" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("keine Zahl") << "abc" << false;
    }
    void startPraesentation() {
        QFETCH(QString, wert);
        QFETCH(bool, vollbild);
        if (wert != QLatin1String("-"))
            EinstellungSchreiben(QStringLiteral("fullscreen"), wert);
        // Exactly one of the two presentations may be visible afterwards.
        Programmstart();
        QCOMPARE(fensterdarstellung().isVisible(), !vollbild);
        QCOMPARE(vollbilddarstellung().isVisible(), vollbild);
        // The windowed presentation's Timer1 is the start timer and runs whichever presentation is
        // shown. The full-screen one's Timer1 runs only when that window is shown.
        QVERIFY(fensterdarstellung().Timer1.isActive()); // the start timer runs in both
        QCOMPARE(vollbilddarstellung().Timer1.isActive(), vollbild);
        // Both lists start in view 3, the details view, which matches the checked ansicht_details
        // item in menuetabelle.
        QCOMPARE(fensterdarstellung().ListView1()->Ansicht(), 3);
        QCOMPARE(vollbilddarstellung().ListView1()->Ansicht(), 3);
        QVERIFY(QFileInfo(installation.filePath(QStringLiteral("temp"))).isDir());
        // The directory keeps a trailing slash, so names can be appended directly, as
        // hoverUndDruck does with Programmverzeichnis + "quarnelhelp".
        QCOMPARE(Programmverzeichnis, installation.path() + QLatin1Char('/'));
    }

    // Only absent, "1" and non-numeric values ask for the open dialog; "0" and "2" do not.
    void startTimerUndShowopen_data() {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("fehlt") << "-" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("keine Zahl") << "x" << true;
    }
    void startTimerUndShowopen() {
        QFETCH(QString, wert);
        QFETCH(bool, dialog);
        // init already wrote showopen 0, so the settings are cleared again, leaving the row's
        // value, or none, in force.
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        if (wert != QLatin1String("-"))
            EinstellungSchreiben(QStringLiteral("showopen"), wert);
        // fragen collects in gestellt the dialogs the program asks for during this test.
        SkriptFragen fragen;
        Programmstart();
        // Programmstart itself asks nothing; the question waits for the start timer.
        QVERIFY(fragen.gestellt.isEmpty()); // nothing before the timer fires
        // Waits until the start timer has fired and stopped.
        QTRY_VERIFY(!fensterdarstellung().Timer1.isActive());
        // One more round of events before counting, so work that follows the timer tick is
        // included.
        QCoreApplication::processEvents();
        QCOMPARE(fragen.gestellt.size(), dialog ? 1 : 0);
        if (dialog) {
            QCOMPARE(fragen.gestellt[0].art, GestellteFrage::Oeffnen);
            QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Archiv öffnen"));
        }
    }

    // Start must still show the windowed presentation when the program directory is missing, or
    // when its temp entry is a plain file that no folder can be made at.
    void startTrotzSchlechterUmgebung_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("dir fehlt auf der Platte") << "fehlt";
        QTest::newRow("temp ist eine Datei") << "datei";
    }
    void startTrotzSchlechterUmgebung() {
        QFETCH(QString, fall);
        QTemporaryDir ort;
        if (fall == QLatin1String("fehlt")) {
            EinstellungSchreiben(QStringLiteral("dir"),
                                 ort.filePath(QStringLiteral("gibt/es/nicht")));
        } else {
            // An empty file named temp occupies the path where start would put its folder.
            QFile datei(ort.filePath(QStringLiteral("temp")));
            QVERIFY(datei.open(QIODevice::WriteOnly));
            datei.close();
            EinstellungSchreiben(QStringLiteral("dir"), ort.path());
        }
        // A fullscreen value that reads as no number, as in the "keine Zahl" row of
        // startPraesentation, must leave the windowed presentation shown.
        EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("\x01\xff"));
        Programmstart();
        QVERIFY(fensterdarstellung().isVisible());
    }

    // Each row names a menu item by object name and gives its text with mnemonic, its shortcut
    // (empty for none), whether it is enabled and whether it is checked. The two windows differ:
    // "&Neu..." against "&Neu", archiv_dateienentpacken against archiv_entpacken. Items that need
    // an archive are disabled.
    void menuetabelle_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("taste");
        QTest::addColumn<bool>("frei");
        QTest::addColumn<bool>("haken");
        QTest::newRow("1 neu") << false << "archiv_neu"
                               << "&Neu..."
                               << "Ctrl+N" << true << false;
        QTest::newRow("2 neu") << true << "archiv_neu"
                               << "&Neu"
                               << "Ctrl+N" << true << false;
        QTest::newRow("1 öffnen") << false << "archiv_öffnen"
                                  << "Ö&ffnen..."
                                  << "Ctrl+O" << true << false;
        QTest::newRow("1 schließen") << false << "archiv_schließen"
                                     << "&Schließen"
                                     << "" << false << false;
        QTest::newRow("1 entpacken") << false << "archiv_dateienentpacken"
                                     << "&Dateien entpacken..."
                                     << "" << false << false;
        QTest::newRow("2 entpacken") << true << "archiv_entpacken"
                                     << "Dateien &entpacken..."
                                     << "" << false << false;
        QTest::newRow("2 hinzufügen") << true << "archiv_hinzufügen"
                                      << "Dateien &hinzufügen..."
                                      << "" << false << false;
        QTest::newRow("1 temporär") << false << "archiv_temporär"
                                    << "&Temporär entpacken"
                                    << "" << false << false;
        QTest::newRow("2 beenden") << true << "archiv_beenden"
                                   << "&Beenden"
                                   << "" << true << false;
        QTest::newRow("1 details") << false << "ansicht_details"
                                   << "&Details"
                                   << "" << true << true;
        QTest::newRow("2 kleine") << true << "ansicht_kleine"
                                  << "&Kleine Symbole"
                                  << "" << true << false;
        QTest::newRow("1 alles") << false << "ansicht_allesauswählen"
                                 << "&Alles auswählen"
                                 << "Ctrl+A" << true << false;
        QTest::newRow("1 ganz") << false << "ansicht_ganzerbildschirm"
                                << "&Ganzer Bildschirm"
                                << "Ctrl+G" << true << false;
        // The full-screen window's ganzerbildschirm item is checked while the windowed one's is
        // not. vollbildUndZurueck checks that this stays so across a switch.
        QTest::newRow("2 ganz") << true << "ansicht_ganzerbildschirm"
                                << "&Ganzer Bildschirm"
                                << "Ctrl+G" << true << true;
        QTest::newRow("2 hilfe") << true << "hilfe_hilfe"
                                 << "&Hilfe"
                                 << "F1" << true << false;
    }
    void menuetabelle() {
        QFETCH(bool, vollbild);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, taste);
        QFETCH(bool, frei);
        QFETCH(bool, haken);
        // The two getters return different types. Casting one branch to Hauptfenster& gives the
        // conditional operator a common type, the base class.
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        QAction* punkt = fenster.Menuepunkt(name);
        // Fails on an unknown name before the null pointer is used.
        QVERIFY(punkt);
        QCOMPARE(punkt->text(), text);
        // An empty taste gives an empty QKeySequence, so those rows require the item to have no
        // shortcut.
        QCOMPARE(punkt->shortcut(), QKeySequence(taste));
        QCOMPARE(punkt->isEnabled(), frei);
        QCOMPARE(punkt->isChecked(), haken);
    }

    void form2FehlenPunkte() {
        // The names hold ß and ä, so they are read as UTF-8. Each name doubles as the failure
        // message.
        for (const char* name : {"archiv_schließen", "ansicht_gruppeauswählen",
                                 "ansicht_gruppeabwählen", "ansicht_allesauswählen"})
            QVERIFY2(!vollbilddarstellung().Menuepunkt(QString::fromUtf8(name)), name);
        // The windowed menu bar must have exactly these four top-level menus, in this order.
        QStringList menues;
        for (QAction* menue : fensterdarstellung().menuBar()->actions())
            menues << menue->text();
        QCOMPARE(menues, (QStringList{"&Archiv", "A&nsicht", "&Optionen", "&?"}));
    }

    // Views are numbered 0 to 3: large icons, small icons, list, details. The small-icon item is
    // ansicht_klein in the windowed menu but ansicht_kleine in the full-screen one. The last row
    // triggers details while it is already checked, and it must stay checked.
    void ansichtAufBeidenFenstern_data() {
        QTest::addColumn<bool>("aufForm2");
        QTest::addColumn<QString>("punkt");
        QTest::addColumn<int>("ansicht");
        QTest::newRow("1 groß") << false << "ansicht_große" << 0;
        QTest::newRow("1 klein") << false << "ansicht_klein" << 1;
        QTest::newRow("2 kleine") << true << "ansicht_kleine" << 1;
        QTest::newRow("2 liste") << true << "ansicht_liste" << 2;
        QTest::newRow("1 details erneut") << false << "ansicht_details" << 3;
    }
    void ansichtAufBeidenFenstern() {
        QFETCH(bool, aufForm2);
        QFETCH(QString, punkt);
        QFETCH(int, ansicht);
        Programmstart();
        Hauptfenster& fenster =
            aufForm2 ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        // Triggering the item in one window must change both lists and both menus.
        fenster.Menuepunkt(punkt)->trigger();
        const QStringList namen1 = {"ansicht_große", "ansicht_klein", "ansicht_liste",
                                    "ansicht_details"};
        const QStringList namen2 = {"ansicht_große", "ansicht_kleine", "ansicht_liste",
                                    "ansicht_details"};
        // In each menu exactly one of the four view items, the one for ansicht, is checked.
        for (int a = 0; a < 4; ++a) {
            QCOMPARE(fensterdarstellung().Menuepunkt(namen1[a])->isChecked(), a == ansicht);
            QCOMPARE(vollbilddarstellung().Menuepunkt(namen2[a])->isChecked(), a == ansicht);
        }
        QCOMPARE(fensterdarstellung().ListView1()->Ansicht(), ansicht);
        QCOMPARE(vollbilddarstellung().ListView1()->Ansicht(), ansicht);
    }

    void vollbildUndZurueck() {
        Programmstart();
        // List view is chosen first, so the switch can be shown to keep it.
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_liste"))->trigger();
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))->trigger();
        // The switch is stored in the settings, so the next start opens full screen.
        QCOMPARE(EinstellungLesen(QStringLiteral("fullscreen"), {}), QStringLiteral("1"));
        QVERIFY(!fensterdarstellung().isVisible());
        QVERIFY(vollbilddarstellung().isVisible());
        // The full-screen window has no title.
        QVERIFY(vollbilddarstellung().windowTitle().isEmpty());
        QVERIFY(!fensterdarstellung()
                     .Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))
                     ->isChecked());
        // The one-shot layout gives the full-screen list the maximised window's size.
        QTRY_VERIFY(!vollbilddarstellung().Timer1.isActive());
        // Compares against the inner area, not the screen, so menu bar height and frame do not
        // count.
        QCOMPARE(vollbilddarstellung().ListView1()->width(),
                 vollbilddarstellung().Innenflaeche()->width());
        // The way back goes through the full-screen window's own item and stores "0".
        vollbilddarstellung().Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))->trigger();
        QCOMPARE(EinstellungLesen(QStringLiteral("fullscreen"), {}), QStringLiteral("0"));
        QVERIFY(fensterdarstellung().isVisible());
        QVERIFY(!vollbilddarstellung().isVisible());
        QVERIFY(vollbilddarstellung()
                    .Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))
                    ->isChecked());
        // The list view chosen before both switches is still active in both lists.
        QCOMPARE(fensterdarstellung().ListView1()->Ansicht(), 2);
        QCOMPARE(vollbilddarstellung().ListView1()->Ansicht(), 2);
    }

    // The list keeps 660 of the inner height free: it starts at 405 and leaves 255 below, for the
    // strip and the status bar. Example: 2000 − 660 = 1340. At exactly 660 the list height becomes
    // 0; below 660 Anordnen leaves the height alone.
    void anordnen_data() {
        QTest::addColumn<int>("innenTwips");
        QTest::addColumn<int>("listeTwips"); // -1: height kept
        QTest::newRow("2000") << 2000 << 1340;
        QTest::newRow("genau 660") << 660 << 0;
        QTest::newRow("unter 660") << 600 << -1;
    }
    void anordnen() {
        QFETCH(int, innenTwips);
        QFETCH(int, listeTwips);
        Programmstart();
        EintragListe* liste = fensterdarstellung().ListView1();
        // An odd starting height of 77 lets the kept-height row tell "left alone" apart from "set
        // to some value".
        liste->resize(100, 77);
        // The difference between window and inner area (menu bar and the like) is added back, so
        // the resize gives the inner area exactly the wanted height.
        const int menue =
            fensterdarstellung().height() - fensterdarstellung().Innenflaeche()->height();
        // Lifts the minimum size so that heights as low as 600 can be reached.
        fensterdarstellung().setMinimumSize(0, 0);
        fensterdarstellung().resize(Px(9000), Px(innenTwips) + menue);
        // Lets the resize take effect before the inner height is checked.
        QCoreApplication::processEvents();
        QCOMPARE(fensterdarstellung().Innenflaeche()->height(), Px(innenTwips));
        // Called directly, so the rule is tested apart from any resize handling.
        Anordnen();
        QCOMPARE(liste->width(), fensterdarstellung().Innenflaeche()->width());
        QCOMPARE(liste->height(), listeTwips < 0 ? 77 : Px(listeTwips));
        QCOMPARE(liste->pos(), QPoint(0, Px(405)));
    }

    // Each list follows its window's size as it changes, by the rule of
    // Anordnen: a window manager that maximises the full-screen window after
    // the layout tick, or the user resizing the windowed one.
    void listeFolgtFenster_data() {
        // The windowed window is Form1, the full-screen one Form2.
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("Form1") << false;
        QTest::newRow("Form2") << true;
    }
    void listeFolgtFenster() {
        QFETCH(bool, vollbild);
        EinstellungSchreiben(QStringLiteral("fullscreen"), vollbild ? "1" : "0");
        Programmstart();
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        // Waits for the full-screen layout tick. In the windowed row that timer never runs (see
        // startPraesentation), so the wait ends at once.
        QTRY_VERIFY(!vollbilddarstellung().Timer1.isActive());
        QWidget* innen = fenster.Innenflaeche();
        EintragListe* liste = fenster.ListView1();
        // The window as it is shown: the list fills it between strip and
        // status bar.
        QCOMPARE(liste->geometry(),
                 QRect(0, Px(405), innen->width(), innen->height() - Px(405) - Px(255)));
        // The full-screen frame must contain the whole available screen area: the union with that
        // area adds nothing to the frame.
        if (vollbild) {
            const QRect flaeche = fenster.screen()->availableGeometry();
            QCOMPARE(fenster.frameGeometry().united(flaeche), fenster.frameGeometry());
        }
        // Lifts the minimum size so the window can be made smaller than its shown size.
        fenster.setMinimumSize(0, 0);
        // Measured after the window is shown, so the menu bar's real height is used.
        const int menue = fenster.height() - innen->height();
        fenster.resize(Px(9000), Px(2000) + menue);
        QTRY_COMPARE(innen->height(), Px(2000));
        // Worked case: an inner height of 2000 gives a list height of 2000 − 660 = 1340.
        QCOMPARE(liste->size(), QSize(innen->width(), Px(1340)));
        // Too low for the list: its height stays, its width follows.
        fenster.resize(Px(6000), Px(600) + menue);
        QTRY_COMPARE(innen->height(), Px(600));
        QCOMPARE(liste->size(), QSize(innen->width(), Px(1340)));
    }

    // In the three icon views every name shows whole: the item's text is the
    // entry's name, and its rectangle holds what Qt's style needs to draw
    // that text (under a large icon in lines that together give the name,
    // none wider than the room for them), in the font in use.
    void ganzeNamenInSymbolansichten_data() {
        // punkte is the font size in points in force while the names are laid out and measured.
        QTest::addColumn<int>("ansicht");
        QTest::addColumn<int>("punkte");
        QTest::newRow("Große Symbole") << 0 << 9;
        QTest::newRow("Kleine Symbole") << 1 << 9;
        QTest::newRow("Liste") << 2 << 9;
        QTest::newRow("Große Symbole, 16 pt") << 0 << 16;
        QTest::newRow("Liste, 16 pt") << 2 << 16;
    }
    void ganzeNamenInSymbolansichten() {
        QFETCH(int, ansicht);
        QFETCH(int, punkte);
        // groesse lives to the end of the test; the pointSize check below confirms the view's font
        // has that size.
        Schriftgroesse groesse(punkte);
        Programmstart();
        for (const QString& name : Schwierige) {
            ZipDateiInformation info;
            info.Filename = name;
            // ObenEinfuegen puts each entry in row 0, so rows come out in reverse. With the 13
            // names, row 0 holds the last name and row 12 the first.
            Eintraege().ObenEinfuegen(info);
        }
        // Large icons first, then the row's view, so the small-icon and list rows reach their view
        // by switching away from large icons.
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_große"))->trigger();
        if (ansicht != 0)
            fensterdarstellung()
                .Menuepunkt(ansicht == 1 ? QStringLiteral("ansicht_klein")
                                         : QStringLiteral("ansicht_liste"))
                ->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&fensterdarstellung()));
        QListView* symbole = fensterdarstellung().ListView1()->Symbole();
        // Retried until the view has no layout pending, so visualRect reports final rectangles.
        QTRY_VERIFY(AlleAusgelegt(symbole));
        const EintragDelegat* delegat = fensterdarstellung().ListView1()->Delegat();
        // The delegate is in its large mode only in the large-icon view.
        QCOMPARE(delegat->Gross(), ansicht == 0);
        const QFont schrift = symbole->font();
        const QFontMetrics masse(schrift);
        QCOMPARE(schrift.pointSize(), punkte);

        const int n = Eintraege().rowCount();
        QCOMPARE(n, Schwierige.size());
        for (int i = 0; i < n; ++i) {
            const QModelIndex index = Eintraege().index(i, 0);
            const QString name = index.data().toString();
            QCOMPARE(name, Schwierige[n - 1 - i]);
            QString gezeigt = name;
            if (ansicht == 0) {
                // Joining the lines without a separator must give back the name, so the split
                // loses and adds no character. No line may be wider than Zeilenbreite.
                const QStringList zeilen = delegat->Zeilen(name, schrift);
                QCOMPARE(zeilen.join(QString()), name);
                for (const QString& zeile : zeilen)
                    QVERIFY2(masse.horizontalAdvance(zeile) <=
                                 EintragDelegat::Zeilenbreite(schrift),
                             qPrintable(zeile));
                // Line separators make the style measure the name as the several lines the
                // delegate draws.
                gezeigt = zeilen.join(QChar::LineSeparator);
            }
            // What Qt's style needs for the item as the view draws it.
            QStyleOptionViewItem muster;
            // The option is built the way the view draws the item: icon above and centred text for
            // large icons, icon on the left otherwise.
            muster.initFrom(symbole);
            muster.widget = symbole;
            muster.font = schrift;
            muster.text = gezeigt;
            muster.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            muster.features =
                QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            muster.decorationSize = symbole->iconSize();
            muster.decorationPosition =
                ansicht == 0 ? QStyleOptionViewItem::Top : QStyleOptionViewItem::Left;
            muster.displayAlignment = ansicht == 0 ? (Qt::AlignHCenter | Qt::AlignTop)
                                                   : (Qt::AlignLeft | Qt::AlignVCenter);
            // ElideNone makes the style measure the whole text, not a shortened one.
            muster.textElideMode = Qt::ElideNone;
            const QSize noetig =
                symbole->style()->sizeFromContents(QStyle::CT_ItemViewItem, &muster, {}, symbole);
            // The item's rectangle must be at least as wide and as high as the style needs; the
            // message names the item and both sizes.
            const QRect ort = symbole->visualRect(index);
            QVERIFY2(ort.width() >= noetig.width() && ort.height() >= noetig.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 < %4x%5")
                                    .arg(name)
                                    .arg(ort.width())
                                    .arg(ort.height())
                                    .arg(noetig.width())
                                    .arg(noetig.height())));
        }
    }

    // Kanaele adds the amount to each channel and keeps the result within 0 to 255. For example
    // 250 + 8 gives 255, 0 + 8 gives 8, and 20 − 32 gives 0.
    void farbrechnung() {
        QCOMPARE(Kanaele(QColor(192, 192, 192), 8), QColor(200, 200, 200));
        QCOMPARE(Kanaele(QColor(250, 100, 0), 8), QColor(255, 108, 8));
        QCOMPARE(Kanaele(QColor(20, 40, 192), -32), QColor(0, 8, 160));
    }

    void leisteGezeichnet() {
        Programmstart();
        // 200 is the palette's button colour, 192, with 8 added to each channel.
        QCOMPARE(Leistenfarbe(), QColor(200, 200, 200));
        // The same checks run on the strip of each window.
        for (Hauptfenster* fenster : BeideFenster()) {
            Symbolleiste* leiste = fenster->Picture1();
            QCOMPARE(leiste->Sym1()->Hintergrund(), QColor(200, 200, 200));
            for (int i = 0; i < 6; ++i)
                QCOMPARE(leiste->Symb(i)->Hintergrund(), QColor(200, 200, 200));
            // The shaded edge: four lines, each 8 darker than the one above.
            QCOMPARE(leiste->Punkt(300, 360), QColor(184, 184, 184));
            QCOMPARE(leiste->Punkt(300, 375), QColor(176, 176, 176));
            QCOMPARE(leiste->Punkt(300, 390), QColor(168, 168, 168));
            QCOMPARE(leiste->Punkt(3000, 345), Knopfflaeche);
            // The grip: light on the left, dark on the right.
            QCOMPARE(leiste->Sym1()->Punkt(60, 150), QColor(250, 250, 250));
            QCOMPARE(leiste->Sym1()->Punkt(90, 150), QColor(128, 128, 128));
        }
        // Buttons 1 and 3 start disabled.
        QVERIFY(!fensterdarstellung().Picture1()->Symb(1)->isEnabled());
        QVERIFY(!fensterdarstellung().Picture1()->Symb(3)->isEnabled());
        QCOMPARE(fensterdarstellung().Picture1()->Symb(2)->toolTip(),
                 QStringLiteral("Neues Archiv erstellen"));
        // Button 2 sits at x 240 in the strip.
        QCOMPARE(fensterdarstellung().Picture1()->Symb(2)->x(), Px(240));
    }

    // Frames are drawn on the strip's background surface, Sym1, around button 4, whose left edge
    // SymbLinks gives.
    void knopfrahmen() {
        Programmstart();
        Bildflaeche* sym1 = fensterdarstellung().Picture1()->Sym1();
        const int l = SymbLinks(4);
        RahmenErhaben(*fensterdarstellung().Picture1(), 4);
        QCOMPARE(sym1->Punkt(l - 30, 30), QColor(255, 255, 255));        // top edge
        QCOMPARE(sym1->Punkt(l + 100, 60 + 255), QColor(128, 128, 128)); // bottom edge
        QCOMPARE(sym1->Punkt(l + 270, 100), QColor(128, 128, 128));      // right edge
        // Just outside the frame the strip colour stays.
        QCOMPARE(sym1->Punkt(l - 15, 100), QColor(200, 200, 200));       // ring between
        // A sunken frame swaps the edges: dark on top, light on the right.
        RahmenVertieft(*fensterdarstellung().Picture1(), 4);
        QCOMPARE(sym1->Punkt(l - 30, 30), QColor(128, 128, 128));
        QCOMPARE(sym1->Punkt(l + 270, 100), QColor(255, 255, 255));
        // Erasing brings back the strip colour, but the grip drawn on the same surface stays.
        RahmenLoeschen(*fensterdarstellung().Picture1());
        QCOMPARE(sym1->Punkt(l - 30, 30), QColor(200, 200, 200));
        QCOMPARE(sym1->Punkt(60, 150), QColor(250, 250, 250)); // the grip stays
    }

    void hoverUndDruck() {
        // prozesse collects in gestartet the programs the code starts, with their arguments.
        SkriptProzesse prozesse;
        Programmstart();
        Bildflaeche* sym1 = fensterdarstellung().Picture1()->Sym1();
        // Hovering the enabled help button raises its frame …
        QTest::mouseMove(fensterdarstellung().Picture1()->Symb(5), QPoint(3, 3));
        // Hovering is enough to draw the raised frame; no click is needed.
        QCOMPARE(sym1->Punkt(SymbLinks(5) - 30, 30), QColor(255, 255, 255));
        // … pressing it with the right button runs its command and erases.
        QTest::mousePress(fensterdarstellung().Picture1()->Symb(5), Qt::RightButton, {},
                          QPoint(3, 3));
        // Pressing erases the frame and runs the help command once, for the right button as well.
        QCOMPARE(sym1->Punkt(SymbLinks(5) - 30, 30), QColor(200, 200, 200));
        QCOMPARE(prozesse.gestartet.size(), 1);
        QCOMPARE(prozesse.gestartet[0].programm,
                 Programmverzeichnis + QStringLiteral("quarnelhelp"));
        QCOMPARE(prozesse.gestartet[0].argumente, QStringList{"01"});
    }

    // A double click is one press: the button's command runs once, on the
    // first click; the second click only arrives as a double click.
    void doppelklickEinDruck_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<Qt::MouseButton>("taste");
        QTest::newRow("Form1 links") << false << Qt::LeftButton;
        QTest::newRow("Form1 rechts") << false << Qt::RightButton;
        // The full-screen window is checked with the left button only.
        QTest::newRow("Form2 links") << true << Qt::LeftButton;
    }
    void doppelklickEinDruck() {
        QFETCH(bool, vollbild);
        QFETCH(Qt::MouseButton, taste);
        SkriptProzesse prozesse;
        Programmstart();
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        Bildflaeche* hilfe = fenster.Picture1()->Symb(5);
        // What a widget receives of a real double click.
        QTest::mousePress(hilfe, taste, {}, QPoint(3, 3));
        QTest::mouseRelease(hilfe, taste, {}, QPoint(3, 3));
        // A double click reaches the widget as press, release, double-click, release. Only the
        // first press may count.
        QTest::mouseDClick(hilfe, taste, {}, QPoint(3, 3));
        QTest::mouseRelease(hilfe, taste, {}, QPoint(3, 3));
        QCOMPARE(prozesse.gestartet.size(), 1);
        // A later press of its own is a press again.
        QTest::mousePress(hilfe, taste, {}, QPoint(3, 3));
        // After the double click, a plain press counts again, giving a second start.
        QCOMPARE(prozesse.gestartet.size(), 2);
    }

    // The help viewer can be started in three ways: menu, F1 and the help button. Each row uses
    // its way twice.
    void hilfeStartetBetrachter_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QString>("weg");
        QTest::newRow("Form1 Menü") << false << "menue";
        QTest::newRow("Form1 F1") << false << "taste";
        QTest::newRow("Form1 Knopf") << false << "knopf";
        QTest::newRow("Form2 Menü") << true << "menue";
        QTest::newRow("Form2 F1") << true << "taste";
        QTest::newRow("Form2 Knopf") << true << "knopf";
    }
    void hilfeStartetBetrachter() {
        QFETCH(bool, vollbild);
        QFETCH(QString, weg);
        if (vollbild)
            EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("1"));
        SkriptProzesse prozesse;
        Programmstart();
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        // F1 only reaches the window's shortcut while the window is active.
        QApplication::setActiveWindow(&fenster);
        for (int mal = 0; mal < 2; ++mal) { // each use starts one more viewer
            if (weg == QLatin1String("menue"))
                fenster.Menuepunkt(QStringLiteral("hilfe_hilfe"))->trigger();
            else if (weg == QLatin1String("taste"))
                QTest::keyClick(&fenster, Qt::Key_F1);
            else
                QTest::mousePress(fenster.Picture1()->Symb(5), Qt::LeftButton, {}, QPoint(2, 2));
        }
        // No use is swallowed: two uses give two starts.
        QCOMPARE(prozesse.gestartet.size(), 2);
        for (const GestarteterProzess& p : prozesse.gestartet) {
            // The same path as Programmverzeichnis with the helper's name, since the program
            // directory ends in a slash.
            QCOMPARE(p.programm, installation.path() + QStringLiteral("/quarnelhelp"));
            QCOMPARE(p.argumente, QStringList{"01"});
        }
    }

    // The exit removes what this run put into the temporary folder, a link
    // in it as the link; what the user put there stays, whatever it is.
    void beendenRaeumtAuf() {
        // The user's files in the temp folder (a.txt, a hidden .versteckt, unter/b.txt and a link
        // verweis to a file outside) must all survive the exit.
        Programmstart();
        const QDir temp(TemporaerVerzeichnis());
        QVERIFY(temp.mkpath(QStringLiteral("unter")));
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral(".versteckt"),
                                    QStringLiteral("unter/b.txt")}) {
            QFile datei(temp.filePath(name));
            QVERIFY(datei.open(QIODevice::WriteOnly));
        }
        QTemporaryDir aussen;
        const QString ziel = aussen.filePath(QStringLiteral("ziel.txt"));
        QFile zielDatei(ziel);
        QVERIFY(zielDatei.open(QIODevice::WriteOnly));
        zielDatei.close();
        QVERIFY(QFile::link(ziel, temp.filePath(QStringLiteral("verweis"))));
        // TemporaerOrdner gives this run's own folder. Nested folders, a file and a link inside it
        // must all be removed on exit.
        const QString eigen = TemporaerOrdner(QDateTime::currentDateTime());
        QVERIFY(!eigen.isEmpty());
        QVERIFY(QDir().mkpath(eigen + QStringLiteral("/tief/tiefer")));
        QFile eigeneDatei(eigen + QStringLiteral("/tief/tiefer/c.txt"));
        QVERIFY(eigeneDatei.open(QIODevice::WriteOnly));
        eigeneDatei.close();
        // The link points at a file outside. Removing the link must not remove the file it points
        // to.
        QVERIFY(QFile::link(ziel, eigen + QStringLiteral("/tief/verweis")));

        // Closing goes through the exit path, so beendet is set, both windows are hidden, and this
        // run's folder is deleted.
        fensterdarstellung().close(); // the frame's close box runs the exit command
        QVERIFY(beendet);
        QVERIFY(!fensterdarstellung().isVisible());
        QVERIFY(!vollbilddarstellung().isVisible());
        QVERIFY(!QFileInfo::exists(eigen));
        // The link's target survives, so the link was removed as a link.
        QVERIFY(QFileInfo::exists(ziel));
        QVERIFY(QFileInfo::exists(temp.filePath(QStringLiteral("a.txt"))));
        QVERIFY(QFileInfo::exists(temp.filePath(QStringLiteral(".versteckt"))));
        QVERIFY(QFileInfo::exists(temp.filePath(QStringLiteral("unter/b.txt"))));
        // The user's link is still there as a link.
        QVERIFY(QFileInfo(temp.filePath(QStringLiteral("verweis"))).isSymLink());
        QVERIFY(temp.exists());
    }

    // Esc and the window manager's close request leave the exit notice up;
    // the exit completes all the same.
    void hinweisBleibtBisZumEnde() {
        Programmstart();
        // A file left in this run's folder must be gone after the exit, which shows that cleanup
        // ran even though the notice stayed up.
        const QString eigen = TemporaerOrdner(QDateTime::currentDateTime());
        QFile rest(eigen + QStringLiteral("/rest.txt"));
        QVERIFY(rest.open(QIODevice::WriteOnly));
        rest.close();
        int gesehen = 0;
        // Polls every 5 ms for the exit notice. The trigger below returns only once the exit is
        // finished, so the checks must run from inside its event processing.
        QTimer warten;
        warten.setInterval(5);
        connect(&warten, &QTimer::timeout, [&] {
            auto* hinweis = qobject_cast<Beendenhinweis*>(QApplication::activeModalWidget());
            if (!hinweis)
                return;
            // Stopped at the first sight of the notice, so Esc and close are tried only once.
            warten.stop();
            QTest::keyClick(hinweis, Qt::Key_Escape);
            // After Esc the notice must still be visible; each time it is, gesehen goes up by one.
            gesehen += hinweis->isVisible();
            QVERIFY(!hinweis->close()); // what the window manager's close button asks
            gesehen += hinweis->isVisible();
        });
        warten.start();
        fensterdarstellung().Menuepunkt(QStringLiteral("datei_beenden"))->trigger();
        // 2 means the notice survived both Esc and close.
        QCOMPARE(gesehen, 2);
        QVERIFY(beendet);
        QVERIFY(!rest.exists());
    }

    // The notice widens to its sentence in the font in use; the drawn size
    // stays the least.
    void hinweisZeigtGanzenSatz_data() {
        // The notice is checked with a small, the normal and a large font.
        QTest::addColumn<int>("punkte");
        QTest::newRow("6 pt") << 6;
        QTest::newRow("9 pt") << 9;
        QTest::newRow("16 pt") << 16;
    }
    void hinweisZeigtGanzenSatz() {
        QFETCH(int, punkte);
        // An optional lets the font size end early: the notice is built with it and checked after
        // it ends, so what is checked is the geometry fixed when the notice was built.
        std::optional<Schriftgroesse> groesse(punkte);
        // Copied before the reset, so the sentence can be measured in the font the notice was
        // built with.
        const QFont schrift = groesse->schrift;
        Beendenhinweis hinweis;
        // Stops the notice's timer, so it cannot fire while the sizes are checked.
        hinweis.Timer1.stop();
        groesse.reset();
        const QString satz = QStringLiteral("Bitte warten Sie, während Quarnel beendet wird...");
        QCOMPARE(hinweis.Label1->text(), satz);
        // The label fits the whole sentence in that font and ends inside the notice.
        QVERIFY(hinweis.Label1->width() >= QFontMetrics(schrift).horizontalAdvance(satz));
        QVERIFY(hinweis.Label1->geometry().right() < hinweis.width());
        // The notice never shrinks below the drawn size, 4455 wide and exactly 720 high, even with
        // a small font.
        QVERIFY(hinweis.width() >= Px(4455));
        QCOMPARE(hinweis.height(), Px(720));
    }

    // The full-screen window's own archiv_beenden item leads to the same exit.
    void beendenUeberMenueVonForm2() {
        EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("1"));
        Programmstart();
        vollbilddarstellung().Menuepunkt(QStringLiteral("archiv_beenden"))->trigger();
        QVERIFY(beendet);
    }
};

// Creates the application object and runs every private slot. The class is declared in this .cpp,
// so the moc output included on the next line is needed for the build.
QTEST_MAIN(TestHauptfenster)
#include "test_hauptfenster.moc"
