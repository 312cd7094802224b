// The help viewer's window on the offscreen platform.

#include "hilfedatei.h"
#include "hilfefenster.h"
#include "hilfetest.h"

#include "common/einstellungen.h"
#include "common/twips.h"
#include "support/skript.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using Aussehen = Symbolknopf::Aussehen;

// Each test function gets a fresh window from Starten; the temporary directory ordner lives as
// long as the test object, so every test function shares it and init rewrites the help file in it
// before each one.
class TestHilfefenster : public QObject {
    Q_OBJECT

    QTemporaryDir ordner;

    // Runs the program's start path for a topic code. When it yields a window, the window is shown
    // and the test waits until the platform reports it exposed. A window that never gets exposed
    // only logs a warning, so the test goes on. A null result is passed back unchanged.
    std::unique_ptr<Hilfefenster> Starten(const QString& kennung) {
        auto form = Programmstart(kennung);
        if (form) {
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                qWarning("window not exposed");
        }
        return form;
    }
    // The text box's plain text is what every test compares against, so formatting never enters
    // those comparisons.
    static QString Text(const Hilfefenster& form) { return form.RichTextBox1->toPlainText(); }
    // ClearAndSelect makes the row both the current row and the only selected one, which is the
    // state a user's click would leave.
    static void Auswaehlen(Hilfefenster& form, int zeile) {
        form.ListView1->setCurrentRow(zeile, QItemSelectionModel::ClearAndSelect);
    }

private slots:
    // QtTest calls this before every test function, so each test starts from empty settings and an
    // unchanged sample help file, even after fehlendeHilfedatei has deleted it.
    void init() {
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), ordner.path()); // without a trailing "/"
        // The help file path is built from the directory with a slash appended, while the setting
        // holds it without one, so both spellings have to lead to the same file.
        QVERIFY(DateiSchreiben(HilfedateiPfad(ordner.path() + QLatin1Char('/')), Beispieldatei()));
    }

    void leeresArgumentZeigtKeinFenster() {
        // An empty topic code must give no window at all, not even a hidden top-level widget.
        QCOMPARE(Programmstart(QString()), nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void programmOhneArgumentEndet_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::newRow("kein Argument") << QStringList{};
        QTest::newRow("leeres Argument") << QStringList{QString()};
    }
    // The real program is started as a separate process, once with no argument and once with an
    // empty one. Both runs must end normally with exit code 0 within 60 seconds.
    void programmOhneArgumentEndet() {
        QFETCH(QStringList, argumente);
        QProcess programm;
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        // Without a display a window could not even be tried; the program
        // must end before it would need one.
        umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kein-display"));
        programm.setProcessEnvironment(umgebung);
        programm.start(QStringLiteral(QUARNEL_BAU "/ochelp/quarnelhelp"), argumente);
        QVERIFY(programm.waitForFinished(60000));
        QCOMPARE(programm.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programm.exitCode(), 0);
    }

    // Runs checks on a fresh start with topic "01".
    void startZeigtThemaUndListe() {
        auto form = Starten(QStringLiteral("01"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Hilfethemen zu Quarnel"));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        // The directory was stored without a trailing slash in init and must come back with one.
        QCOMPARE(form->Programmverzeichnis, ordner.path() + QLatin1Char('/'));
        QCOMPARE(Text(*form), QStringLiteral("Eins fett Ende"));
        const QStringList titel = {"Erstes",    "Copyright-Informationen", "Doppelt", "Doppelt",
                                   "Übersicht", "Copyright-Informationen", "Glossar"};
        QCOMPARE(form->ListView1->count(), titel.size());
        for (int i = 0; i < titel.size(); ++i) {
            QCOMPARE(form->ListView1->item(i)->text(), titel[i]);
            // Only row 1 expects the note image; every other row expects the book image. QIcon
            // offers no equality test, so both sides are compared as 16-pixel images.
            const QString bild = i == 1 ? BildNotiz : BildBuch;
            QCOMPARE(form->ListView1->item(i)->icon().pixmap(16).toImage(),
                     form->ImageList1.value(bild).pixmap(16).toImage());
        }
        // After start, no row is selected and the hover timer is not yet running.
        QVERIFY(form->ListView1->selectedItems().isEmpty());
        QVERIFY(!form->Timer1->isActive());
    }

    void unbekannteKennungLaesstTextLeer_data() {
        QTest::addColumn<QString>("kennung");
        // A code is matched exactly, so "01 " with a trailing space finds no topic, just as "77"
        // does.
        QTest::newRow("unbekannt") << "77";
        QTest::newRow("mit Leerzeichen") << "01 ";
    }
    void unbekannteKennungLaesstTextLeer() {
        QFETCH(QString, kennung);
        auto form = Starten(kennung);
        // An unknown code still fills the list with all seven titles; only the text stays empty.
        QCOMPARE(form->ListView1->count(), 7);
        QCOMPARE(Text(*form), QString());
    }

    void fehlendeHilfedatei() {
        // Without the help file the window is still shown, but with an empty list and an empty
        // text.
        QVERIFY(QFile::remove(HilfedateiPfad(ordner.path() + QLatin1Char('/'))));
        auto form = Starten(QStringLiteral("01"));
        QVERIFY(form->isVisible());
        QCOMPARE(form->ListView1->count(), 0);
        QCOMPARE(Text(*form), QString());
    }

    // The frame is 8400 × 6600 twips and is centred, then raised by 120 twips. On a screen 1920 px
    // wide at 15 twips per pixel, 28800 / 2 − 4200 = 10200 twips, which is 680 px from the left.
    void groesseUndPlatz() {
        auto form = Starten(QStringLiteral("01"));
        QCOMPARE(form->frameGeometry().size(), PxSize(8400, 6600));
        const QRect schirm = QGuiApplication::primaryScreen()->geometry();
        const QPoint erwartet = schirm.topLeft() + PxPoint(Tw(schirm.width()) / 2 - 4200,
                                                           Tw(schirm.height()) / 2 - 3300 - 120);
        QCOMPARE(form->frameGeometry().topLeft(), erwartet);
        // The inner area is what the frame leaves of 8400 × 6600.
        const int breite = Tw(form->width()), hoehe = Tw(form->height());
        QVERIFY(breite <= 8400 && hoehe <= 6600);
        // The list starts 600 twips down and stops 120 twips above the inner bottom edge. The text
        // box runs from (3600, 480) to the inner right and bottom edges.
        QCOMPARE(form->ListView1->geometry(), PxRect(60, 600, 3495, hoehe - 600 - 120));
        QCOMPARE(form->RichTextBox1->geometry(), PxRect(3600, 480, breite - 3600, hoehe - 480));
        QCOMPARE(form->sym[0]->geometry(), PxRect(120, 60, 1215, 360));
        QCOMPARE(form->sym[1]->geometry(), PxRect(1440, 60, 1215, 360));
        QCOMPARE(form->Label1->text(), QStringLiteral("Kopieren"));
        QCOMPARE(form->Label3->text(), QStringLiteral("Drucken"));
        // Each caption fits inside its button.
        QVERIFY(form->sym[0]->rect().contains(form->Label1->geometry()));
        QVERIFY(form->sym[1]->rect().contains(form->Label3->geometry()));
        QCOMPARE(form->sym[0]->toolTip(), QStringLiteral("Kopieren"));
        QCOMPARE(form->sym[1]->toolTip(), QStringLiteral("Drucken"));
    }

    // Worked case for "größer": 600 × 500 px is 9000 × 7500 twips, so the list gets 7500 − 720 =
    // 6780, and the text box gets 5400 × 7020. For 300 × 40 px the list would get 600 − 720 =
    // −120.
    void anordnen_data() {
        QTest::addColumn<QSize>("groesse");
        // Expected sizes in twips; -1: the control keeps its previous size.
        QTest::addColumn<int>("listeHoehe");
        QTest::addColumn<int>("textBreite");
        QTest::addColumn<int>("textHoehe");
        // 600 × 500 px = 9000 × 7500 twips inside.
        QTest::newRow("größer") << QSize(600, 500) << 7500 - 720 << 9000 - 3600 << 7500 - 480;
        // 40 px = 600 twips high: the list would get a negative height and
        // keeps its old one; the text box still fits.
        QTest::newRow("zu niedrig für die Liste")
            << QSize(300, 40) << -1 << 4500 - 3600 << 600 - 480;
        // 3000 × 300 twips: the text box keeps its old size in both directions.
        QTest::newRow("zu klein für alles") << QSize(200, 20) << -1 << -1 << -1;
    }
    // Geometries are taken before the resize. Afterwards only the sizes may change: every control
    // keeps its top-left corner. The header strip Picture1 must always span the full new width at
    // 480 twips high.
    void anordnen() {
        QFETCH(QSize, groesse);
        QFETCH(int, listeHoehe);
        QFETCH(int, textBreite);
        QFETCH(int, textHoehe);
        auto form = Starten(QStringLiteral("01"));
        const QRect liste = form->ListView1->geometry();
        const QRect text = form->RichTextBox1->geometry();
        form->resize(groesse);
        QCOMPARE(form->size(), groesse);
        QCOMPARE(form->ListView1->geometry(),
                 QRect(liste.topLeft(),
                       QSize(liste.width(), listeHoehe < 0 ? liste.height() : Px(listeHoehe))));
        QCOMPARE(form->RichTextBox1->geometry(),
                 QRect(text.topLeft(), QSize(textBreite < 0 ? text.width() : Px(textBreite),
                                             textHoehe < 0 ? text.height() : Px(textHoehe))));
        QCOMPARE(form->Picture1->geometry(), QRect(0, 0, groesse.width(), Px(480)));
    }

    void pfeiltastenWechselnDasThema() {
        auto form = Starten(QStringLiteral("01"));
        form->ListView1->setFocus();
        Auswaehlen(*form, 0);
        QTest::keyClick(form->ListView1, Qt::Key_Down);
        QCOMPARE(form->ListView1->currentRow(), 1);
        QCOMPARE(Text(*form), QStringLiteral("Rechte"));
        QTest::keyClick(form->ListView1, Qt::Key_Down);
        QCOMPARE(Text(*form), QStringLiteral("Zwei")); // "Doppelt": the first one's code
        QTest::keyClick(form->ListView1, Qt::Key_Down);
        QCOMPARE(Text(*form), QStringLiteral("Zwei"));
        QTest::keyClick(form->ListView1, Qt::Key_End);
        QCOMPARE(Text(*form), QStringLiteral("Vier\nZeile")); // "Glossar" in the second list
        QTest::keyClick(form->ListView1, Qt::Key_Up);
        QCOMPARE(Text(*form), QStringLiteral("Rechte"));
    }

    void enterUndDoppelklick_data() {
        QTest::addColumn<int>("zeile"); // -1: nothing selected
        QTest::addColumn<bool>("doppelklick");
        QTest::addColumn<QString>("text");
        QTest::newRow("Enter auf Glossar") << 6 << false << "Vier\nZeile";
        // A row of −1 leaves nothing selected. Enter or a double-click then falls back to the
        // first entry's topic.
        QTest::newRow("Enter ohne Auswahl: erster Eintrag") << -1 << false << "Eins fett Ende";
        QTest::newRow("Doppelklick auf Übersicht") << 4 << true << "Vier\nZeile";
        QTest::newRow("Doppelklick ohne Auswahl: erster Eintrag") << -1 << true << "Eins fett Ende";
    }
    void enterUndDoppelklick() {
        QFETCH(int, zeile);
        QFETCH(bool, doppelklick);
        QFETCH(QString, text);
        // Topic "33" shows "Drei", which differs from every expected result, so a missing update
        // cannot pass by chance.
        auto form = Starten(QStringLiteral("33")); // starts on another topic
        QCOMPARE(Text(*form), QStringLiteral("Drei"));
        QWidget* flaeche = form->ListView1->viewport();
        if (doppelklick) {
            // On an entry, or below the last one where nothing is hit.
            const QPoint stelle =
                zeile >= 0 ? form->ListView1->visualItemRect(form->ListView1->item(zeile)).center()
                           : QPoint(flaeche->width() / 2, flaeche->height() - 3);
            QTest::mouseDClick(flaeche, Qt::LeftButton, {}, stelle);
            // QTRY_COMPARE keeps processing events until the double-click has taken effect, or
            // until its timeout runs out.
            QTRY_COMPARE(Text(*form), text);
        } else {
            if (zeile >= 0)
                Auswaehlen(*form, zeile);
            form->ListView1->setFocus();
            // The press alone shows the topic; the release shows it again.
            QTest::keyPress(form->ListView1, Qt::Key_Return);
            QCOMPARE(Text(*form), text);
            QTest::keyRelease(form->ListView1, Qt::Key_Return);
            QCOMPARE(Text(*form), text);
        }
    }

    // Switching topic must drop the old selection and put the cursor at the start.
    void neuesThemaOhneAlteAuswahl() {
        auto form = Starten(QStringLiteral("04"));
        form->RichTextBox1->selectAll();
        form->ThemaAnzeigen(QStringLiteral("01"));
        QVERIFY(!form->RichTextBox1->textCursor().hasSelection());
        QCOMPARE(form->RichTextBox1->textCursor().position(), 0);
        // An unknown code keeps the topic and the selection in it.
        form->RichTextBox1->selectAll();
        form->ThemaAnzeigen(QStringLiteral("77"));
        // Drucktext returns the selection, so getting the full "Eins fett Ende" shows that both
        // the topic and its select-all survived the unknown code.
        QCOMPARE(form->Drucktext(), QStringLiteral("Eins fett Ende"));
    }

    void escSchliesst_data() {
        QTest::addColumn<bool>("imText");
        QTest::newRow("in der Liste") << false;
        QTest::newRow("im Textfeld") << true;
    }
    void escSchliesst() {
        QFETCH(bool, imText);
        auto form = Starten(QStringLiteral("01"));
        // The cast gives both branches of the conditional a common pointer type, since QTextEdit
        // and QListWidget differ.
        QWidget* ziel = imText ? static_cast<QWidget*>(form->RichTextBox1) : form->ListView1;
        // An ordinary key must not close the window; only Escape does, whether the list or the
        // text box has the key.
        QTest::keyClick(ziel, Qt::Key_A);
        QVERIFY(form->isVisible());
        QTest::keyClick(ziel, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    void kopieren_data() {
        QTest::addColumn<int>("von"); // -1: no selection
        QTest::addColumn<int>("bis");
        QTest::addColumn<Qt::MouseButton>("knopf");
        QTest::addColumn<QString>("ablage");
        // Positions index "Eins fett Ende": 5..9 selects "fett" and 0..4 selects "Eins".
        QTest::newRow("Auswahl, linke Taste") << 5 << 9 << Qt::LeftButton << "fett";
        QTest::newRow("Auswahl, rechte Taste") << 0 << 4 << Qt::RightButton << "Eins";
        QTest::newRow("ohne Auswahl der ganze Text")
            << -1 << -1 << Qt::LeftButton << "Eins fett Ende";
    }
    // The clipboard is first set to "alt", so a press that copies nothing fails. Only a press is
    // sent, with no release, and any mouse button must copy. The copy must hold no HTML, and the
    // button stays in its pressed look.
    void kopieren() {
        QFETCH(int, von);
        QFETCH(int, bis);
        QFETCH(Qt::MouseButton, knopf);
        QFETCH(QString, ablage);
        auto form = Starten(QStringLiteral("01"));
        QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
        if (von >= 0) {
            QTextCursor auswahl(form->RichTextBox1->document());
            auswahl.setPosition(von);
            auswahl.setPosition(bis, QTextCursor::KeepAnchor);
            form->RichTextBox1->setTextCursor(auswahl);
        }
        QTest::mousePress(form->sym[0], knopf, {}, QPoint(5, 5));
        const QMimeData* daten = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(daten->text(), ablage);
        QVERIFY(!daten->hasHtml()); // plain text only
        QCOMPARE(form->sym[0]->aussehen(), Aussehen::Vertieft);
    }

    void druckenOhneDrucker() {
        // The test runs only where no default printer exists, so the press cannot produce a real
        // print job.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a default printer is set up; the test prints nothing");
        auto form = Starten(QStringLiteral("01"));
        // After a middle-button press, any busy cursor must be gone and the button must show its
        // pressed look.
        QTest::mousePress(form->sym[1], Qt::MiddleButton, {}, QPoint(5, 5));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // the pointer is back
        QCOMPARE(form->sym[1]->aussehen(), Aussehen::Vertieft);
    }

    void drucktextNurAuswahl() {
        auto form = Starten(QStringLiteral("04"));
        QCOMPARE(form->Drucktext(), QString()); // nothing selected: one empty line
        form->RichTextBox1->selectAll();
        QCOMPARE(form->Drucktext(), QStringLiteral("Vier\nZeile"));
    }

    // Hovering a button must swap in its raised look and its symc image, and start Timer1. Moving
    // onto the other button's caption must hover that button and return the first one to its
    // normal look and sym image.
    void knopfAussehen() {
        auto form = Starten(QStringLiteral("01"));
        QCOMPARE(form->sym[0]->aussehen(), Aussehen::Normal);
        QCOMPARE(form->sym[0]->bild().toImage(), form->symbolvorrat.sym(0).toImage());

        // Moves through the window, so that the widget under the pointer gets them.
        QWindow* fenster = form->windowHandle();
        // mapTo(form) yields window coordinates, because the form is the top-level widget behind
        // windowHandle().
        QTest::mouseMove(fenster, form->sym[0]->mapTo(form.get(), QPoint(3, 3)));
        QTRY_COMPARE(form->sym[0]->aussehen(), Aussehen::Erhaben);
        QCOMPARE(form->sym[0]->bild().toImage(), form->symbolvorrat.symc(0).toImage());
        QVERIFY(form->Timer1->isActive());

        // Over the caption the button is still the one hovered.
        QTest::mouseMove(fenster, form->Label3->mapTo(form.get(), QPoint(2, 2)));
        QTRY_COMPARE(form->sym[1]->aussehen(), Aussehen::Erhaben);
        QCOMPARE(form->sym[0]->aussehen(), Aussehen::Normal);
        QCOMPARE(form->sym[0]->bild().toImage(), form->symbolvorrat.sym(0).toImage());
        QCOMPARE(form->sym[1]->bild().toImage(), form->symbolvorrat.symc(1).toImage());
    }

    // Timer1 is a 3-second single shot started by Schweben. When it fires, the hovered button and
    // the other one both return to normal, and the timer stops.
    void timerSetztKnoepfeZurueck() {
        auto form = Starten(QStringLiteral("01"));
        QCOMPARE(form->Timer1->interval(), 3000);
        QVERIFY(form->Timer1->isSingleShot());
        form->Schweben(1);
        QVERIFY(form->Timer1->isActive());
        // Let the running timer fire at once instead of waiting 3 s.
        form->Timer1->start(0);
        QTRY_COMPARE(form->sym[1]->aussehen(), Aussehen::Normal);
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->sym[1]->bild().toImage(), form->symbolvorrat.sym(1).toImage());
        QCOMPARE(form->sym[0]->aussehen(), Aussehen::Normal);
    }

    // The list uses Arial at 8.25 pt, and its background takes the application palette's button
    // colour. The text box is read-only.
    void listeAussehen() {
        auto form = Starten(QStringLiteral("01"));
        const QFont schrift = form->ListView1->font();
        QCOMPARE(schrift.family(), QStringLiteral("Arial"));
        QCOMPARE(schrift.pointSizeF(), 8.25);
        QCOMPARE(form->ListView1->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Button));
        QVERIFY(form->RichTextBox1->isReadOnly());
    }
};

// QTEST_MAIN builds the application object and then runs every private slot in the order declared.
QTEST_MAIN(TestHilfefenster)
#include "test_hilfefenster.moc"
