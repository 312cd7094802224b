// The extract dialog, the temporary extract, the view command, the double
// click on the lists and the selection commands, run on real archives and
// real folders.
#include "archivzustand.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "einlesen.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "entpackendialog.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "komponentenbindung.h"
#include "programm.h"
#include "support/skript.h"
#include "support/testarchiv.h"
#include "temporaer.h"
#include "vollbilddarstellung.h"
#include "zielvorgabe.h"
#include "zip/komponente/zipkomponente.h"

#include "fortschrittsdialog.h"
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using Baumbild = QMap<QString, QByteArray>;

namespace {

// Exact text of the notice shown after a temporary extract. The tests compare questions against
// it, and doppelklickFrage uses it to tell the notice apart from the yes/no question before it.
const QString Hinweistext = QStringLiteral(
    "Wenn Sie 'Ok' wählen wird die das temporäre Verzeichnis, in das die Datei(en) entpackt "
    "wurde(n), wieder gelöscht.");

// The row of entry `name` in the lists, -1 when absent.
int Zeile(const QString& name) {
    // Searches only the windowed list. The tests also pass this row to the full-screen list, which
    // relies on both lists showing the same rows in the same order.
    EintragListe* liste = fensterdarstellung().ListView1();
    for (int i = 0; i < liste->Anzahl(); ++i)
        if (liste->Text(i) == name)
            return i;
    // Callers pass -1 on to Auswaehlen or AktuellSetzen when a name is missing, so a typo in a
    // test name shows up as a failed comparison later rather than here.
    return -1;
}

// Collects the selected names and sorts them, so a comparison does not depend on row order. The
// sort is case-sensitive, so "docs/Readme.TXT" comes before "docs/readme.txt".
QStringList Ausgewaehlt(EintragListe* liste) {
    QStringList namen;
    for (int i = 0; i < liste->Anzahl(); ++i)
        if (liste->IstAusgewaehlt(i))
            namen << liste->Text(i);
    namen.sort();
    return namen;
}

// Truncate replaces any earlier content. A failed open or a short write is recorded as a test
// failure and returns from this helper only; the calling test goes on and fails at its own checks.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(datei.write(inhalt), inhalt.size());
}

QByteArray Lesen(const QString& pfad) {
    QFile datei(pfad);
    // A missing or unreadable file yields the marker "<fehlt>" instead of an empty array, so a
    // comparison failure tells a missing file apart from an empty one.
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

// The temporary extract's folders below temp.
QStringList TempOrdner() {
    // Only subfolders, without "." and "..". Tests take this list before and after an action to
    // find the one folder the action created and to check that it is gone again.
    return QDir(TemporaerVerzeichnis()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Mixes a top-level file, nested files, an empty folder given by its S_IFDIR mode, and a name with
// an umlaut and a blank. The binary entry passes its length of 10 because the literal starts with
// a zero byte, which would otherwise end the data at once.
const QList<TestEintrag> Standard = {
    {QStringLiteral("a.txt"), "erste Datei\n"},
    {QStringLiteral("docs/b.txt"), "zweite\n"},
    {QStringLiteral("docs/tief/c.bin"), QByteArray("\x00\x01\x02 binär", 10)},
    {QStringLiteral("leer"), {}, S_IFDIR | 0755},
    {QStringLiteral("Groß Ä.txt"), "Umlaute und Blank\n"},
};

} // namespace

// Each test starts from init(), which rebuilds the window state and the settings. The two
// temporary folders live for the whole run; installation is given to the program as its "dir"
// setting.
class TestEntpackenDialog : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    // Holds the written archives, the extract targets and the outside files that links point to.
    QTemporaryDir arbeit;

    // Writes `eintraege` as `datei` and opens it as the current archive.
    void Oeffnen(const QList<TestEintrag>& eintraege,
                 const QString& datei = QStringLiteral("probe.zip")) {
        // Writes the archive into the work folder, so the name given also becomes the archive
        // name. oeffnenBefehlBeiderFenster, for example, expects "probe" from the default
        // "probe.zip".
        const QString pfad = arbeit.filePath(datei);
        QVERIFY(ArchivSchreiben(pfad, eintraege));
        // Hands the path over before reading. The reading step then loads the archive into the
        // shared list.
        NamensteileUebernehmen(pfad);
        ArchivEinlesen();
        // One row per entry, folders included; an entry that the reading dropped or merged fails
        // here, before the test itself starts.
        QCOMPARE(fensterdarstellung().ListView1()->Anzahl(), int(eintraege.size()));
    }

    // Fills the shared model directly (no archive) with `namen` in list order.
    static void Liste(const QStringList& namen) {
        // Walks from the last name to the first. Each entry is inserted at the top, so the first
        // name ends up first: for {x, y} it inserts y, then x, giving x, y.
        for (qsizetype i = namen.size() - 1; i >= 0; --i) {
            ZipDateiInformation info;
            info.Filename = namen[i];
            Eintraege().ObenEinfuegen(info);
        }
    }

private slots:
    void initTestCase() {
        // Replaced with a callable that does nothing, so program code that calls it cannot end the
        // test process.
        ProzessBeenden = [] {};
        QVERIFY(installation.isValid());
        QVERIFY(arbeit.isValid());
    }

    // Releases the windows left by the previous test and clears the settings. The settings are
    // written before Programmstart so that the start reads them.
    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        // A test that changes the default locale must not leak its date or digit format into the
        // next test.
        QLocale::setDefault(QLocale::c());
        Programmstart();
        // Stopped so the timer cannot fire in the middle of a test and change the list or the
        // windows.
        fensterdarstellung().Timer1.stop();
    }

    // ordnerNameOhneGebietsschema and temporaerEntpackenUndLoeschen change the default locale;
    // this puts it back even when they fail halfway.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cleanupTestCase() { FensterFreigeben(); }

    // --- selection commands ------------------------------------------------

    void gruppenMasken_data() {
        // auswaehlen picks the select or the deselect command. vorher is the selection before the
        // command, antwort is what the input box returns, and nachher is the expected sorted
        // selection afterwards.
        QTest::addColumn<bool>("auswaehlen");
        QTest::addColumn<QStringList>("vorher");
        // An empty optional stands for the input box being cancelled (row "abgebrochen"); the
        // empty string in row "leer" is a confirmed but blank answer.
        QTest::addColumn<std::optional<QString>>("antwort");
        QTest::addColumn<QStringList>("nachher");
        const QStringList alle = {".txt",      "a.doc",           "a.txt.bak",
                                  "data.doc",  "docs/Readme.TXT", "docs/readme.txt",
                                  "ohnepunkt", "readme.txt"};
        // Selecting adds to the selection already there: data.doc stays selected next to the names
        // the mask picks.
        QTest::newRow("*.txt") << true << QStringList{"data.doc"} << std::optional<QString>("*.txt")
                               << QStringList{"a.txt.bak", "data.doc", "docs/Readme.TXT",
                                              "docs/readme.txt", "readme.txt"};
        QTest::newRow("read*") << true << QStringList{} << std::optional<QString>("read*")
                               << QStringList{"docs/Readme.TXT", "docs/readme.txt"};
        QTest::newRow("a*.doc") << true << QStringList{} << std::optional<QString>("a*.doc")
                                << QStringList{"data.doc"};
        // Neither a mask of stars only, nor a cancelled box, nor an empty answer changes the
        // selection (rows "nur Sterne", "abgebrochen" and "leer").
        QTest::newRow("nur Sterne")
            << true << QStringList{"a.doc"} << std::optional<QString>("**") << QStringList{"a.doc"};
        QTest::newRow("*.* auswählen")
            << true << QStringList{} << std::optional<QString>("*.*") << alle;
        // With deselecting, "*.*" leaves ".txt" and "ohnepunkt" selected, while selecting with
        // "*.*" takes every name.
        QTest::newRow("*.* abwählen")
            << false << alle << std::optional<QString>("*.*") << QStringList{".txt", "ohnepunkt"};
        QTest::newRow("*.txt abwählen") << false << alle << std::optional<QString>("*.txt")
                                        << QStringList{".txt", "a.doc", "data.doc", "ohnepunkt"};
        QTest::newRow("?.txt") << true << QStringList{"a.doc"} << std::optional<QString>("?.txt")
                               << QStringList{"a.doc"};
        QTest::newRow("abgebrochen")
            << true << QStringList{"a.doc"} << std::optional<QString>() << QStringList{"a.doc"};
        QTest::newRow("leer") << false << QStringList{"a.doc"} << std::optional<QString>("")
                              << QStringList{"a.doc"};
    }
    // The list is filled without an archive, so only the mask matching is tested here, not
    // reading.
    void gruppenMasken() {
        QFETCH(bool, auswaehlen);
        QFETCH(QStringList, vorher);
        QFETCH(std::optional<QString>, antwort);
        QFETCH(QStringList, nachher);
        Liste({"readme.txt", "docs/Readme.TXT", "a.txt.bak", ".txt", "docs/readme.txt", "data.doc",
               "a.doc", "ohnepunkt"});
        // Both lists are selected by hand, because a selection made in the windowed list is never
        // copied to the full-screen one.
        for (const QString& name : vorher) {
            fensterdarstellung().ListView1()->Auswaehlen(Zeile(name), true);
            vollbilddarstellung().ListView1()->Auswaehlen(Zeile(name), true);
        }
        SkriptFragen fragen;
        // Exactly one answer is queued; the check on gestellt below shows the command asked once.
        fragen.eingabeAntworten.enqueue(antwort);
        fensterdarstellung()
            .Menuepunkt(auswaehlen ? QStringLiteral("ansicht_gruppeauswählen")
                                   : QStringLiteral("ansicht_gruppeabwählen"))
            ->trigger();
        // Both commands show the same prompt: title "Gruppe auswählen" and default mask "*.*",
        // even when deselecting.
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].art, GestellteFrage::Eingabe);
        QCOMPARE(fragen.gestellt[0].text, QStringLiteral("Maske:"));
        QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Gruppe auswählen"));
        QCOMPARE(fragen.gestellt[0].vorgabe, QStringLiteral("*.*"));
        QCOMPARE(Ausgewaehlt(fensterdarstellung().ListView1()), nachher);
        // The command must act on both lists alike.
        QCOMPARE(Ausgewaehlt(vollbilddarstellung().ListView1()), nachher);
    }

    // The window is shown and exposed first, because a key event only reaches the window's
    // shortcut once the window is on screen.
    void allesAuswaehlenMitStrgA() {
        Liste({"x", "y.txt", "z/"});
        fensterdarstellung().show();
        QVERIFY(QTest::qWaitForWindowExposed(&fensterdarstellung()));
        QTest::keyClick(&fensterdarstellung(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Ausgewaehlt(fensterdarstellung().ListView1()), (QStringList{"x", "y.txt", "z/"}));
        QCOMPARE(Ausgewaehlt(vollbilddarstellung().ListView1()), (QStringList{"x", "y.txt", "z/"}));
    }

    // The full-screen list's selection reaches the windowed one on a mouse
    // or key release in the full-screen list, never the other way round; the
    // extract dialog reads the windowed list.
    void vollbildAuswahlUndEntpacken() {
        // a.txt is selected in the windowed list before switching, so the full-screen list starts
        // with no selection of its own.
        Oeffnen(Standard);
        fensterdarstellung().ListView1()->Auswaehlen(Zeile(QStringLiteral("a.txt")), true);
        fensterdarstellung().Menuepunkt(QStringLiteral("ansicht_ganzerbildschirm"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&vollbilddarstellung()));
        QCOMPARE(Ausgewaehlt(vollbilddarstellung().ListView1()), QStringList{});

        // Before any click in the full-screen list, the windowed list's selection counts.
        const QString ziel1 = arbeit.filePath(QStringLiteral("vollbild1"));
        {
            // Scoped so that the dialog is destroyed before the list is clicked. Parenting it on
            // the full-screen window shows that the owner does not decide which list is read.
            EntpackenDialog dialog(&vollbilddarstellung());
            dialog.Text1->setText(ziel1);
            dialog.Option2->setChecked(true);
            dialog.Command1->click();
        }
        // Only a.txt: the empty full-screen selection was ignored and the windowed one was used.
        QCOMPARE(Baum(ziel1), (Baumbild{{"a.txt", "erste Datei\n"}}));

        // A click on a row of the full-screen list hands its selection over.
        QTreeView* ansicht = vollbilddarstellung().ListView1()->Details();
        const int zeile = Zeile(QStringLiteral("docs/b.txt"));
        // The click goes to the centre of the row's drawn rectangle. The validity check makes sure
        // the row is laid out, or the click would land nowhere.
        const QRect ort = ansicht->visualRect(ansicht->model()->index(zeile, 0));
        QVERIFY(ort.isValid());
        QTest::mouseClick(ansicht->viewport(), Qt::LeftButton, {}, ort.center());
        QCOMPARE(Ausgewaehlt(vollbilddarstellung().ListView1()), QStringList{"docs/b.txt"});
        QCOMPARE(Ausgewaehlt(fensterdarstellung().ListView1()), QStringList{"docs/b.txt"});
        // Selecting in the windowed list leaves the full-screen one alone.
        fensterdarstellung().ListView1()->Auswaehlen(Zeile(QStringLiteral("a.txt")), true);
        // The full-screen list keeps its own selection, so the windowed list now differs from it
        // until the next release event.
        QCOMPARE(Ausgewaehlt(vollbilddarstellung().ListView1()), QStringList{"docs/b.txt"});
        // A key release copies again (full-screen → windowed).
        QTest::keyRelease(ansicht, Qt::Key_Shift);
        QCOMPARE(Ausgewaehlt(fensterdarstellung().ListView1()), QStringList{"docs/b.txt"});

        const QString ziel2 = arbeit.filePath(QStringLiteral("vollbild2"));
        {
            EntpackenDialog dialog(&vollbilddarstellung());
            dialog.Text1->setText(ziel2);
            dialog.Option2->setChecked(true);
            dialog.Command1->click();
        }
        // The docs folder is created for the nested entry even though only docs/b.txt was
        // selected.
        QCOMPARE(Baum(ziel2), (Baumbild{{"docs", "<ordner>"}, {"docs/b.txt", "zweite\n"}}));
    }

    // --- extract dialog ----------------------------------------------------

    void dialogAufbau() {
        // Builds the dialog without an archive; only its widgets and their layout are checked.
        EntpackenDialog dialog(&fensterdarstellung());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dateien entpacken"));
        QCOMPARE(dialog.size(), QSize(408, 234));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        // The window type is compared through the mask, because Tool shares bits with other types
        // and a plain bit test would also accept them.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("In Pfad:"));
        QCOMPARE(dialog.Text1->geometry(), QRect(8, 24, 193, 21));
        QCOMPARE(dialog.Dir1->geometry(), QRect(216, 32, 185, 156));
        QCOMPARE(dialog.Drive1->geometry(), QRect(216, 8, 185, 21));
        QCOMPARE(dialog.Command1->text(), QStringLiteral("Ok"));
        QVERIFY(dialog.Command1->isDefault());
        QCOMPARE(dialog.Command2->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.Command3->text(), QStringLiteral("&Hilfe"));
        QCOMPARE(dialog.Frame1->title(), QStringLiteral("Entpacken"));
        QCOMPARE(dialog.Option1->parentWidget(), dialog.Frame1);
        QCOMPARE(dialog.Option1->text(), QStringLiteral("&Alle Dateien"));
        QCOMPARE(dialog.Option2->text(), QStringLiteral("&Nur ausgewählte Dateien"));
        // Placed as drawn; wide enough for its caption in this font, and
        // still inside its frame, left of the folder tree.
        QCOMPARE(dialog.Option2->pos(), QPoint(8, 40));
        QCOMPARE(dialog.Option2->height(), 17);
        // At least 153 pixels wide and never narrower than Qt's size hint for the caption in the
        // current font.
        QVERIFY(dialog.Option2->width() >= std::max(153, dialog.Option2->sizeHint().width()));
        QVERIFY(dialog.Frame1->geometry().right() < dialog.Dir1->x());
        QVERIFY(dialog.Option2->geometry().right() < dialog.Frame1->width());
        QVERIFY(dialog.Option1->isChecked());
        // Tab order: Text1, Dir1, Drive1, the three buttons, the options.
        const QList<QWidget*> reihe = {dialog.Text1,    dialog.Dir1,     dialog.Drive1,
                                       dialog.Command1, dialog.Command2, dialog.Command3,
                                       dialog.Option1,  dialog.Option2};
        // For each neighbouring pair, the loop follows the focus chain and skips widgets without
        // focus and widgets outside the list, such as the frame or the tree's inner parts. The
        // first focusable member reached must be the next one in the list.
        for (qsizetype i = 0; i + 1 < reihe.size(); ++i) {
            QWidget* naechstes = reihe[i]->nextInFocusChain();
            while (naechstes->focusPolicy() == Qt::NoFocus || !reihe.contains(naechstes))
                naechstes = naechstes->nextInFocusChain();
            QCOMPARE(naechstes, reihe[i + 1]);
        }
    }

    // basis is the part of the file name before its last dot. "Daten.2002.zip" loses only ".zip".
    // A name without a dot, an empty name and ".zip" all give an empty basis.
    void vorgabeZiel_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("basis");
        QTest::newRow("mehrere Punkte") << "Daten.2002.zip"
                                        << "Daten.2002";
        QTest::newRow("ohne Punkt") << "Daten"
                                    << "";
        QTest::newRow("kein Archiv") << ""
                                     << "";
        QTest::newRow("Punkt am Anfang") << ".zip"
                                         << "";
        QTest::newRow("Blank") << "Meine Fotos.zip"
                               << "Meine Fotos";
    }
    void vorgabeZiel() {
        QFETCH(QString, datei);
        QFETCH(QString, basis);
        // Sets the archive name directly; no archive is read, so only the name feeds the default
        // target.
        ArchivDatei = datei;
        EntpackenDialog dialog(&fensterdarstellung());
        // An empty basis gives home + "/Quarnel//", with two separators;
        // ordnerbaumZeigtAktuellenOrdner relies on that form too.
        QCOMPARE(dialog.Text1->text(), QDir::homePath() + "/Quarnel/" + basis + "/");
        // The tree shows the process's current folder, not the target.
        QCOMPARE(dialog.Dir1Pfad(), QDir::currentPath());
    }

    void ordnerUndLaufwerkWaehlen() {
        // Shown, so that the combo box and the tree are fully set up before they are driven.
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.show();
        QCOMPARE(dialog.Drive1->itemText(0), QStringLiteral("/"));
        QDir(arbeit.path()).mkpath(QStringLiteral("gewählt/unter"));
        const QString ordner = arbeit.filePath(QStringLiteral("gewählt/unter"));
        // Moving the tree to a folder writes that folder into the text box.
        dialog.Dir1Setzen(ordner);
        QCOMPARE(dialog.Text1->text(), ordner); // no trailing separator
        // Picking a drive moves the tree to its root, which keeps its "/".
        dialog.Drive1->setCurrentIndex(-1);
        dialog.Drive1->setCurrentIndex(0);
        QCOMPARE(dialog.Dir1Pfad(), QStringLiteral("/"));
        QCOMPARE(dialog.Text1->text(), QStringLiteral("/"));
    }

    // The tree opens on the process's current folder and, once its folders
    // have loaded, shows it: a folder deep below many siblings, which the
    // loading pushes down, is still in view at the end.
    void ordnerbaumZeigtAktuellenOrdner() {
        // Names are zero-padded to three digits (o000 to o199), so name order matches number order
        // and o180 lies near the end of 200 siblings.
        const QString basis = arbeit.filePath(QStringLiteral("baum"));
        for (int i = 0; i < 200; ++i)
            QVERIFY(QDir().mkpath(basis + QStringLiteral("/o%1").arg(i, 3, 10, QLatin1Char('0'))));
        const QString aktuell = basis + QStringLiteral("/o180/tief");
        QVERIFY(QDir().mkpath(aktuell));
        const QString vorher = QDir::currentPath();
        // The dialog reads the current folder while it is being built, so the folder is changed
        // just for the constructor and put back at once; other tests see the old one.
        QVERIFY(QDir::setCurrent(aktuell));
        EntpackenDialog dialog(&fensterdarstellung());
        QDir::setCurrent(vorher);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Dir1Pfad(), aktuell);
        // True when the current folder's row lies fully inside the tree's visible area.
        const auto sichtbar = [&] {
            return dialog.Dir1->viewport()->rect().contains(
                dialog.Dir1->visualRect(dialog.Dir1->currentIndex()));
        };
        // Every sibling is there, sorted, and the folder is still shown.
        const QModelIndex eltern = dialog.Dir1->currentIndex().parent();
        // The tree's model fills in later, so QTRY waits until all 200 siblings have loaded before
        // the visibility is judged.
        QTRY_COMPARE(dialog.Dir1->model()->rowCount(eltern.parent()), 200);
        QTRY_VERIFY(sichtbar());
        // Waits and checks again, to catch a scroll that the late loading could cause after the
        // first success.
        QTest::qWait(200);
        QVERIFY(sichtbar());
        // Keeping it in view never picks a folder for the text box.
        QCOMPARE(dialog.Text1->text(), QDir::homePath() + QStringLiteral("/Quarnel//"));
    }

    void entpackenAlle() {
        // Option1 is checked by default, so clicking Ok extracts every entry.
        Oeffnen(Standard);
        SkriptProzesse prozesse;
        SkriptFragen fragen;
        // "alle/unter" does not exist yet; the extract has to create both levels.
        const QString ziel = arbeit.filePath(QStringLiteral("alle/unter"));
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.Text1->setText(ziel);
        dialog.Command1->click();
        QCOMPARE(Baum(ziel), Erwartet(Standard));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A fresh target has nothing to replace, so no question may be asked.
        QVERIFY(fragen.gestellt.isEmpty());
        // With showexplorer unset, the target folder is handed to the desktop (see row "fehlt" in
        // showexplorer).
        QCOMPARE(prozesse.geoeffnet, QList<QUrl>{QUrl::fromLocalFile(ziel)});
    }

    // "Nur ausgewählte Dateien" through the dialog: an entry named "*.*"
    // selected alone is that entry only; "Alle ersetzen" answers for every
    // selected entry; a stopped run stops the whole selection.
    void ausgewaehlteInEinemLauf_data() {
        // auswahl lists the entries to select, and antworten the button indexes queued for the
        // questions. fragen is the expected number of questions, and baum the expected target
        // tree.
        QTest::addColumn<QStringList>("auswahl");
        QTest::addColumn<bool>("vorhanden"); // each target there already, "alt"
        QTest::addColumn<QList<int>>("antworten");
        QTest::addColumn<int>("fragen");
        QTest::addColumn<Baumbild>("baum");
        // Although "*.*" is the mask that stands for all entries in
        // fortschrittSichtbarUndAbbrechbar, selecting the entry named "*.*" alone extracts only
        // that entry.
        QTest::newRow("Stern allein")
            << QStringList{"*.*"} << false << QList<int>{} << 0 << Baumbild{{"*.*", "Stern"}};
        // Three existing targets and one answer with button index 2: a single question covers all
        // three, and every file gets the archive's content.
        QTest::newRow("Alle ersetzen")
            << QStringList{"a.txt", "Groß Ä.txt", "*.*"} << true << QList<int>{2} << 1
            << Baumbild{{"*.*", "Stern"},
                        {"Groß Ä.txt", "Umlaute und Blank\n"},
                        {"a.txt", "erste Datei\n"}};
        // Button index 3 keeps every existing file, so all three still read "alt" after one
        // question.
        QTest::newRow("Alle behalten")
            << QStringList{"a.txt", "Groß Ä.txt", "*.*"} << true << QList<int>{3} << 1
            << Baumbild{{"*.*", "alt"}, {"Groß Ä.txt", "alt"}, {"a.txt", "alt"}};
    }
    void ausgewaehlteInEinemLauf() {
        QFETCH(QStringList, auswahl);
        QFETCH(bool, vorhanden);
        QFETCH(QList<int>, antworten);
        QFETCH(int, fragen);
        QFETCH(Baumbild, baum);
        QList<TestEintrag> eintraege = Standard;
        eintraege.append({QStringLiteral("*.*"), "Stern"});
        Oeffnen(eintraege);
        EintragListe* liste = fensterdarstellung().ListView1();
        for (const QString& name : auswahl)
            liste->Auswaehlen(Zeile(name), true);
        const QString ziel = arbeit.filePath(QStringLiteral("lauf"));
        // Every row uses the same "lauf" folder, so it is emptied first and each row starts from
        // an empty target.
        QDir(ziel).removeRecursively();
        QVERIFY(QDir().mkpath(ziel));
        if (vorhanden)
            for (const QString& name : auswahl)
                Schreiben(ziel + QLatin1Char('/') + name, "alt");
        int laeufe = 0;
        // Counts the component's work starts, to show that the whole selection goes through one
        // run.
        connect(&komponentenbindung().Zip1(), &ZipKomponente::ArbeitBeginnt, this,
                [&] { ++laeufe; });
        SkriptFragen skript;
        // Only the queued answers are given; if more questions came than the row expects, the
        // count check below fails.
        skript.knopfAntworten.append(antworten);
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.Text1->setText(ziel);
        dialog.Option2->setChecked(true);
        dialog.Command1->click();
        // Cuts every link from the component to this object, because the lambda refers to locals
        // of this test that are gone once it returns.
        disconnect(&komponentenbindung().Zip1(), nullptr, this, nullptr);
        QCOMPARE(laeufe, 1);
        QCOMPARE(skript.gestellt.size(), fragen);
        QCOMPARE(Baum(ziel), baum);
    }

    void entpackenAusgewaehlte() {
        QList<TestEintrag> eintraege = Standard;
        eintraege.append({QStringLiteral("d.txt"), "vierte\n"});
        Oeffnen(eintraege);
        EintragListe* liste = fensterdarstellung().ListView1();
        // Selected out of list order on purpose: the questions must follow list order, not the
        // order of selection.
        for (const char* name : {"d.txt", "docs/tief/c.bin", "a.txt"})
            liste->Auswaehlen(Zeile(QString::fromUtf8(name)), true);
        // One run over the selected entries, in list order: each target file
        // is there already, so each entry is asked about, and the questions
        // come in list order.
        int anzahl = 0;
        connect(&komponentenbindung().Zip1(), &ZipKomponente::ArbeitBeginnt, this,
                [&] { ++anzahl; });
        // The expected order is read back from the list itself, so it is the list's order whatever
        // the entry names are.
        QStringList erwartet;
        for (int i = 0; i < liste->Anzahl(); ++i)
            if (liste->IstAusgewaehlt(i))
                erwartet << liste->Text(i);
        const QString ziel = arbeit.filePath(QStringLiteral("ausgewählt"));
        // docs/tief is made first, so that the "alt" file for docs/tief/c.bin can be written.
        QVERIFY(QDir().mkpath(ziel + QStringLiteral("/docs/tief")));
        for (const QString& name : erwartet) {
            QFile alt(ziel + QLatin1Char('/') + name);
            QVERIFY(alt.open(QIODevice::WriteOnly));
            alt.write("alt");
        }
        SkriptFragen fragen;
        // One answer per selected entry; each existing file is replaced.
        fragen.knopfAntworten << 0 << 0 << 0; // "&Ersetzen" each time
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.Text1->setText(ziel);
        dialog.Option2->setChecked(true);
        dialog.Command1->click();
        disconnect(&komponentenbindung().Zip1(), nullptr, this, nullptr);
        QCOMPARE(anzahl, 1);
        QCOMPARE(fragen.gestellt.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Only the last path part is looked for in the question; "docs/tief/c.bin" is checked
            // as "c.bin".
            const QString datei = erwartet[i].section(QLatin1Char('/'), -1);
            QVERIFY2(fragen.gestellt[i].text.contains(datei), qPrintable(fragen.gestellt[i].text));
        }
        // d.txt, c.bin and a.txt now have the archive's content. Unselected b.txt and the other
        // entries are not extracted; docs and docs/tief exist only because the test made them.
        QCOMPARE(Baum(ziel), (Baumbild{{"a.txt", "erste Datei\n"},
                                       {"d.txt", "vierte\n"},
                                       {"docs", "<ordner>"},
                                       {"docs/tief", "<ordner>"},
                                       {"docs/tief/c.bin", QByteArray("\x00\x01\x02 binär", 10)}}));
    }

    void showexplorer_data() {
        // "-" is a marker for leaving the setting unwritten. Only "1", "1.0" and the missing
        // setting open the folder; "0", "2" and "ja" do not.
        QTest::addColumn<QString>("wert"); // "-": absent
        QTest::addColumn<bool>("oeffnen");
        QTest::newRow("fehlt") << "-" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("keine Zahl") << "ja" << false;
    }
    void showexplorer() {
        QFETCH(QString, wert);
        QFETCH(bool, oeffnen);
        if (wert != QLatin1String("-"))
            EinstellungSchreiben(QStringLiteral("showexplorer"), wert);
        Oeffnen(Standard);
        SkriptProzesse prozesse;
        int aufrufe = 0;
        connect(&komponentenbindung().Zip1(), &ZipKomponente::ArbeitBeginnt, this,
                [&] { ++aufrufe; });
        // Selected entries only, with none selected: no extract call, but the
        // dialog still closes and hands the folder over as the setting says.
        EntpackenDialog dialog(&fensterdarstellung());
        // A folder that does not exist, with a blank after the slash, to show the path is passed
        // on as given without being checked.
        dialog.Text1->setText(QStringLiteral("/irgendwo/ Ziel"));
        dialog.Option2->setChecked(true);
        dialog.show();
        dialog.Command1->click();
        disconnect(&komponentenbindung().Zip1(), nullptr, this, nullptr);
        // With no entry selected the component is never started, yet the dialog still closes and
        // the setting alone decides about opening the folder.
        QCOMPARE(aufrufe, 0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(prozesse.geoeffnet.size(), oeffnen ? 1 : 0);
        if (oeffnen)
            QCOMPARE(prozesse.geoeffnet[0], QUrl::fromLocalFile(QStringLiteral("/irgendwo/ Ziel")));
    }

    void tastenEnterUndEsc_data() {
        QTest::addColumn<int>("taste");
        QTest::addColumn<int>("ergebnis");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void tastenEnterUndEsc() {
        QFETCH(int, taste);
        QFETCH(int, ergebnis);
        Oeffnen(Standard);
        SkriptProzesse prozesse;
        // The key code is put in the folder name, so the two rows never share a target.
        const QString ziel = arbeit.filePath(QStringLiteral("taste%1").arg(taste));
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.Text1->setText(ziel);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.Text1->setFocus();
        // Return reaches the Ok button because it is the default button (see dialogAufbau); Esc
        // rejects the dialog.
        QTest::keyClick(dialog.Text1, Qt::Key(taste));
        QCOMPARE(dialog.result(), ergebnis);
        QVERIFY(!dialog.isVisible());
        const bool entpackt = ergebnis == QDialog::Accepted;
        // Only the accepted dialog extracts and hands the folder to the desktop.
        QCOMPARE(QFileInfo::exists(ziel + "/a.txt"), entpackt);
        QCOMPARE(prozesse.geoeffnet.size(), entpackt ? 1 : 0);
    }

    void hilfeKnopf() {
        SkriptProzesse prozesse;
        EntpackenDialog dialog(&fensterdarstellung());
        dialog.show();
        // The help button starts a separate program and leaves the dialog open.
        dialog.Command3->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(prozesse.gestartet.size(), 1);
        QCOMPARE(prozesse.gestartet[0].programm,
                 Programmverzeichnis + QStringLiteral("quarnelhelp"));
        QCOMPARE(prozesse.gestartet[0].argumente, QStringList{"02"});
        // No wait cursor may stay set after the help program is started.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void oeffnenBefehlBeiderFenster_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("Form1") << false;
        QTest::newRow("Form2") << true;
    }
    void oeffnenBefehlBeiderFenster() {
        QFETCH(bool, vollbild);
        Oeffnen(Standard);
        // Picks the window whose own menu item is triggered; the two windows use different item
        // names for the same command.
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        QAction* punkt = fenster.Menuepunkt(vollbild ? QStringLiteral("archiv_entpacken")
                                                     : QStringLiteral("archiv_dateienentpacken"));
        QVERIFY(punkt->isEnabled());
        bool gesehen = false;
        // trigger() blocks while the dialog runs its own event loop, so the checks run from a
        // zero-delay timer that fires inside that loop. gesehen proves the timer ran.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<EntpackenDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            gesehen = true;
            // The dialog belongs to the window whose item was triggered.
            QCOMPARE(dialog->parentWidget(), &fenster);
            QCOMPARE(dialog->Text1->text(), QDir::homePath() + "/Quarnel/probe/");
            // Cancel closes the dialog and lets trigger() return.
            dialog->Command2->click();
        });
        punkt->trigger();
        QVERIFY(gesehen);
        const QWidgetList fenster2 = QApplication::topLevelWidgets();
        // After the command returns, no top-level widget named "Form7" may be left behind.
        QVERIFY(std::none_of(fenster2.begin(), fenster2.end(),
                             [](QWidget* w) { return w->objectName() == QLatin1String("Form7"); }));
    }

    // A long extraction shows the component's progress window and repaints
    // it while it runs; its cancel button stops the work.
    void fortschrittSichtbarUndAbbrechbar() {
        // 1 MiB of pseudo-random bytes from a fixed seed: each step of the linear congruential
        // formula gives one byte from the top of the state, so every run writes the same data.
        QByteArray gross(1024 * 1024, Qt::Uninitialized);
        quint32 x = 12345;
        for (char& c : gross) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        // Many entries and one worker, so that a stop leaves some unbegun.
        QList<TestEintrag> teile;
        // 32 entries of 1 MiB each give the work enough time to be seen, painted and stopped.
        for (int i = 0; i < 32; ++i)
            teile.append({QStringLiteral("teil%1.bin").arg(i), gross});
        Oeffnen(teile);
        // These two fields are changed for this test only and are not set back here.
        komponentenbindung().anzeigeNach = 0;
        komponentenbindung().Zip1().cpuusage = 1;
        Fortschrittsdialog* gesehen = nullptr;
        int bemalt = 0;
        bool abgebrochen = false;
        // Counts paint events on the progress window. It returns false so that painting still
        // happens.
        struct Maler : QObject {
            int* zaehler;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    ++*zaehler;
                return false;
            }
        } maler;
        maler.zaehler = &bemalt;
        // The progress window is looked up when the work starts and watched from then on.
        connect(&komponentenbindung().Zip1(), &ZipKomponente::ArbeitBeginnt, this, [&] {
            gesehen = komponentenbindung().Fortschrittsfenster();
            if (gesehen)
                gesehen->installEventFilter(&maler);
        });
        // The first progress report after at least one paint clicks the window's cancel button.
        // The flag makes sure it is clicked only once.
        connect(&komponentenbindung().Zip1(), &ZipKomponente::Fortschritt, this,
                [&](qint64 erledigt, qint64 gesamt, const QString&) {
                    Fortschrittsdialog* fenster = komponentenbindung().Fortschrittsfenster();
                    if (!fenster)
                        return;
                    Q_UNUSED(erledigt);
                    Q_UNUSED(gesamt);
                    if (!abgebrochen && bemalt > 0) {
                        QVERIFY(fenster->isVisible());
                        auto* knopf = fenster->findChild<QPushButton*>();
                        QVERIFY(knopf);
                        QCOMPARE(knopf->text(), QStringLiteral("Abbrechen"));
                        knopf->click();
                        abgebrochen = true;
                    }
                });
        SkriptFragen fragen;
        const QString ziel = arbeit.filePath(QStringLiteral("fortschritt"));
        // Called on the component directly, without the dialog, with "*.*" as the mask for every
        // entry.
        komponentenbindung().Zip1().ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ziel,
                                               QString());
        disconnect(&komponentenbindung().Zip1(), nullptr, this, nullptr);
        QVERIFY(gesehen);
        QVERIFY(bemalt > 0);
        QVERIFY(abgebrochen);
        // Once the work is stopped, the progress window no longer exists.
        QVERIFY(!komponentenbindung().Fortschrittsfenster());
        // Stopped before the end: no incomplete file is left; whatever was
        // written is whole, and not every entry was written.
        const Baumbild geschrieben = Baum(ziel);
        // Fewer files than entries proves the stop cut the run short. Each file that is there must
        // equal the full 1 MiB of data, so no partly written file is left.
        QVERIFY(geschrieben.size() < teile.size());
        for (auto it = geschrieben.cbegin(); it != geschrieben.cend(); ++it) {
            QVERIFY(it.key().startsWith(QLatin1String("teil")));
            QVERIFY(it.value() == gross);
        }
    }

    // A question during the work (here: replace an existing file) makes the
    // progress window go away for as long as it is open: the question has
    // the input alone.
    void frageVerdecktFortschritt() {
        // Eight 2 MiB entries with pseudo-random data keep the work running long enough for the
        // progress window to appear before the question.
        QByteArray gross(2 * 1024 * 1024, Qt::Uninitialized);
        quint32 x = 777;
        for (char& c : gross)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        QList<TestEintrag> teile;
        for (int i = 0; i < 8; ++i)
            teile.append({QStringLiteral("teil%1.bin").arg(i), gross});
        Oeffnen(teile);
        const QString ziel = arbeit.filePath(QStringLiteral("verdeckt"));
        QVERIFY(QDir().mkpath(ziel));
        // Only teil0.bin exists beforehand, so exactly one replace question is asked.
        Schreiben(ziel + "/teil0.bin", "alt");
        komponentenbindung().anzeigeNach = 0;
        komponentenbindung().Zip1().cpuusage = 1;
        bool vorherSichtbar = false;
        int sichtbarBeiFrage = 0, fragen_ = 0;
        // The link is kept so that only this one is cut later; a lambda without parameters may be
        // connected to a signal with parameters.
        const auto verbindung =
            connect(&komponentenbindung().Zip1(), &ZipKomponente::Fortschritt, this, [&] {
                Fortschrittsdialog* f = komponentenbindung().Fortschrittsfenster();
                const bool sichtbar = f && f->isVisible();
                // Visibility is recorded only before the first question, which proves the window
                // was up before it was hidden.
                if (fragen_ == 0)
                    vorherSichtbar = vorherSichtbar || sichtbar;
            });
        SkriptFragen fragen;
        fragen.knopfAntworten << 0; // Ersetzen
        // Runs while the question is open. The progress window must not be visible at that moment,
        // and the component must report an open question.
        fragen.beimFragen = [&](const GestellteFrage&) {
            ++fragen_;
            Fortschrittsdialog* f = komponentenbindung().Fortschrittsfenster();
            if (f && f->isVisible())
                ++sichtbarBeiFrage;
            QVERIFY(Fragen::FrageOffen());
        };
        komponentenbindung().Zip1().ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ziel,
                                               QString());
        disconnect(verbindung);
        // Set back to 400 so that later tests do not show the progress window at once.
        komponentenbindung().anzeigeNach = 400;
        QCOMPARE(fragen_, 1);
        QVERIFY(vorherSichtbar);
        QCOMPARE(sichtbarBeiFrage, 0);
        QVERIFY(!Fragen::FrageOffen());
        // The answer "Ersetzen" replaced the "alt" content with the full 2 MiB entry.
        QCOMPARE(Lesen(ziel + "/teil0.bin"), gross);
    }

    // --- temporary extract -------------------------------------------------

    void ordnerNameOhneGebietsschema_data() {
        QTest::addColumn<QLocale>("gebiet");
        // Locales whose date order or digits differ from the fixed name format; the name must not
        // change with any of them.
        QTest::newRow("deutsch") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("englisch USA") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("arabisch") << QLocale(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("persisch") << QLocale(QLocale::Persian, QLocale::Iran);
    }
    void ordnerNameOhneGebietsschema() {
        QFETCH(QLocale, gebiet);
        QLocale::setDefault(gebiet);
        // Month, day, four-digit year, hour, minute and second, each zero-padded and joined by
        // "-": 2024-01-02 03:04:00 gives "01-02-2024-03-04-00".
        QCOMPARE(TemporaerOrdnerName(QDateTime(QDate(2002, 12, 11), QTime(18, 42, 5))),
                 QStringLiteral("12-11-2002-18-42-05"));
        QCOMPARE(TemporaerOrdnerName(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 0))),
                 QStringLiteral("01-02-2024-03-04-00"));
    }

    // Two extracts in one second: the second never takes (and so never
    // deletes) the folder of the first, nor anything a link there points to.
    void ordnerNameSchonVorhanden() {
        const QDateTime zeit(QDate(2003, 4, 5), QTime(6, 7, 8));
        // The name for 2003-04-05 06:07:08 is "04-05-2003-06-07-08"; the folder is made
        // beforehand, as a first extract in that same second would leave it.
        const QString basis = TemporaerVerzeichnis() + "/04-05-2003-06-07-08";
        QVERIFY(QDir().mkdir(basis));
        Schreiben(basis + "/erster.txt", "vom ersten");
        // The base is taken, so "-2" is returned. Because the next call skips "-2", the call must
        // create the folder it returns.
        QCOMPARE(TemporaerOrdner(zeit), basis + "-2");
        // "-3" is a link to an existing folder. It counts as taken, so the next call gives "-4"
        // instead of using the link.
        QVERIFY(QFile::link(arbeit.path(), basis + "-3"));
        QCOMPARE(TemporaerOrdner(zeit), basis + "-4");
        QCOMPARE(Lesen(basis + "/erster.txt"), QByteArray("vom ersten"));
        // The folders are removed by the test itself; the check on arbeit below proves the link's
        // target survived.
        for (const char* rest : {"", "-2", "-4"})
            QVERIFY(BaumLoeschen(basis + QString::fromLatin1(rest)));
        QVERIFY(QFile::remove(basis + "-3"));
        QVERIFY(QFileInfo(arbeit.path()).isDir());
    }

    void ordnerOhneTemp() {
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        Oeffnen(Standard);
        // The temp folder is replaced by a plain file of the same name, so the temporary folder
        // cannot be created under it.
        QVERIFY(QDir(TemporaerVerzeichnis()).removeRecursively());
        Schreiben(TemporaerVerzeichnis(), "eine Datei statt des Ordners");
        fensterdarstellung().Menuepunkt(QStringLiteral("archiv_temporär"))->trigger();
        // The folder is put back before the checks, so a failed check cannot leave later tests
        // without a temp folder.
        QVERIFY(QFile::remove(TemporaerVerzeichnis()));
        QVERIFY(QDir().mkdir(TemporaerVerzeichnis()));
        // The failure is reported as one error message, and nothing is handed to the desktop.
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Fehler);
        QVERIFY(prozesse.geoeffnet.isEmpty());
    }

    // The whole round under a day-month-year locale: a folder named
    // month-day-year with every entry, handed to the desktop, then removed
    // completely after the notice, links removed as links.
    void temporaerEntpackenUndLoeschen() {
        // German writes day before month; the folder name must still put the month first.
        QLocale::setDefault(QLocale(QLocale::German));
        QList<TestEintrag> eintraege = Standard;
        // The entry's content is the link target, made into a link by its S_IFLNK mode.
        eintraege.append({QStringLiteral("verweis"), "docs/b.txt", S_IFLNK | 0777});
        // A folder without write permission holding a read-only file: deleting the tree has to
        // cope with both.
        eintraege.append({QStringLiteral("fest/"), {}, S_IFDIR | 0555});
        eintraege.append(
            {QStringLiteral("fest/drin.txt"), "im schreibgeschützten Ordner", S_IFREG | 0444});
        Oeffnen(eintraege, QStringLiteral("temporär.zip"));
        // Outside the folder: a file and a folder that links will point to.
        const QString aussenDatei = arbeit.filePath(QStringLiteral("bleibt.txt"));
        Schreiben(aussenDatei, "draußen");
        QVERIFY(QDir(arbeit.path()).mkpath(QStringLiteral("bleibt/innen")));
        Schreiben(arbeit.filePath(QStringLiteral("bleibt/innen/x.txt")), "auch draußen");
        const QStringList vorher = TempOrdner();

        SkriptFragen fragen;
        SkriptProzesse prozesse;
        QString ordner;
        Baumbild gesehen;
        // Runs while the notice is open, between the extract and the deletion. It finds the one
        // new folder, records its tree, and places a link to an outside file and one to an outside
        // folder inside it.
        fragen.beimFragen = [&](const GestellteFrage&) {
            QStringList neu = TempOrdner();
            neu.removeIf([&](const QString& name) { return vorher.contains(name); });
            QCOMPARE(neu.size(), 1);
            ordner = TemporaerVerzeichnis() + u'/' + neu[0];
            gesehen = Baum(ordner);
            QVERIFY(QFile::link(aussenDatei, ordner + "/zur_datei"));
            QVERIFY(QFile::link(arbeit.filePath(QStringLiteral("bleibt")),
                                ordner + "/docs/zum_ordner"));
        };
        // The times before and after the command bound the second the folder name can carry.
        const QDateTime vorBeginn = QDateTime::currentDateTime();
        fensterdarstellung().Menuepunkt(QStringLiteral("archiv_temporär"))->trigger();
        const QDateTime nachEnde = QDateTime::currentDateTime();

        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text, Hinweistext);
        QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Temporär entpacken"));
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Warnung);
        QCOMPARE(fragen.gestellt[0].knoepfe, QStringList{KnopfOk});
        // The name is the time of the call, month first.
        QStringList moeglich;
        // Builds one possible name per second in that range, because the command can run across a
        // second boundary.
        for (QDateTime t = vorBeginn; t.toSecsSinceEpoch() <= nachEnde.toSecsSinceEpoch();
             t = t.addSecs(1))
            moeglich << QString::asprintf("%02d-%02d-%04d-%02d-%02d-%02d", t.date().month(),
                                          t.date().day(), t.date().year(), t.time().hour(),
                                          t.time().minute(), t.time().second());
        QVERIFY2(moeglich.contains(QFileInfo(ordner).fileName()), qPrintable(ordner));
        // The folder is handed over with a trailing separator.
        QCOMPARE(prozesse.geoeffnet, QList<QUrl>{QUrl::fromLocalFile(ordner + u'/')});
        Baumbild erwartet = Erwartet(Standard);
        // The link is expected to point to docs/b.txt inside the new folder, written as a full
        // path.
        erwartet.insert(QStringLiteral("verweis"),
                        "-> " + QFile::encodeName(ordner) + "/docs/b.txt");
        erwartet.insert(QStringLiteral("fest"), "<ordner>");
        erwartet.insert(QStringLiteral("fest/drin.txt"), "im schreibgeschützten Ordner");
        QCOMPARE(gesehen, erwartet);

        // The folder is gone, and not left behind as a link either.
        QVERIFY(!QFileInfo::exists(ordner));
        QVERIFY(!QFileInfo(ordner).isSymLink());
        // The planted links were removed as links; the files and folders they pointed to are
        // untouched.
        QCOMPARE(Lesen(aussenDatei), QByteArray("draußen"));
        QCOMPARE(Lesen(arbeit.filePath(QStringLiteral("bleibt/innen/x.txt"))),
                 QByteArray("auch draußen"));
        QCOMPARE(TempOrdner(), vorher);
    }

    // --- view ----------------------------------------------------------------

    void dateiBetrachten() {
        // The first entry carries executable bits, the second a backslash in its name. The third,
        // "../x", is only present and is tested in betrachtenBoeserName.
        Oeffnen({{QStringLiteral("docs/readme.txt"), "aus dem Archiv", S_IFREG | 0755},
                 {QStringLiteral("docs\\win.txt"), "Windows-Trenner", S_IFREG | 0644},
                 {QStringLiteral("../x"), "böse", S_IFREG | 0644}});
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        // The copy goes to the temp folder under the entry's own path.
        const QString lokal = TemporaerVerzeichnis() + "/docs/readme.txt";
        fensterdarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("docs/readme.txt")));
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        QCOMPARE(prozesse.geoeffnet, QList<QUrl>{QUrl::fromLocalFile(lokal)});
        QCOMPARE(Lesen(lokal), QByteArray("aus dem Archiv"));
        // The mode stored in the archive is 0755, yet the copy has no execute bit for anyone.
        QCOMPARE(QFileInfo(lokal).permissions() &
                     (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());

        // A second view replaces the copy without asking about it.
        Schreiben(lokal, "verändert");
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        // The copy changed on disk is overwritten by the archive's content, without a question.
        QCOMPARE(Lesen(lokal), QByteArray("aus dem Archiv"));
        // A link standing at the copy's place goes as a link.
        const QString aussen = arbeit.filePath(QStringLiteral("ziel_des_links.txt"));
        Schreiben(aussen, "unberührt");
        QVERIFY(QFile::remove(lokal));
        // A link now stands where the copy goes, pointing to a file outside the temp folder.
        QVERIFY(QFile::link(aussen, lokal));
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        // The link itself is replaced by a real file; the file it pointed to keeps its own
        // content.
        QVERIFY(!QFileInfo(lokal).isSymLink());
        QCOMPARE(Lesen(lokal), QByteArray("aus dem Archiv"));
        QCOMPARE(Lesen(aussen), QByteArray("unberührt"));
        QVERIFY(fragen.gestellt.isEmpty());

        // "\" counts as a folder separator.
        prozesse.geoeffnet.clear();
        // The entry "docs\win.txt" is stored with a backslash and lands at docs/win.txt.
        fensterdarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("docs\\win.txt")));
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        QCOMPARE(prozesse.geoeffnet,
                 QList<QUrl>{QUrl::fromLocalFile(TemporaerVerzeichnis() + "/docs/win.txt")});
        QCOMPARE(Lesen(TemporaerVerzeichnis() + "/docs/win.txt"), QByteArray("Windows-Trenner"));
    }

    void betrachtenBoeserName() {
        Oeffnen({{QStringLiteral("../x"), "böse"}, {QStringLiteral("gut.txt"), "gut"}});
        // The file placed at Programmverzeichnis + "x" must still read "draußen" after viewing
        // "../x", showing that the entry was not written there.
        const QString aussen = Programmverzeichnis + "x";
        Schreiben(aussen, "draußen");
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        fensterdarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("../x")));
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        QCOMPARE(Lesen(aussen), QByteArray("draußen"));
        QVERIFY(prozesse.geoeffnet.isEmpty());
        // The name is refused with one error message that names the entry; nothing is opened.
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Fehler);
        QVERIFY(fragen.gestellt[0].text.contains(QStringLiteral("../x")));
        QVERIFY(!QFileInfo::exists(TemporaerVerzeichnis() + "/x"));
    }

    void betrachtenOhneAktuellen() {
        Oeffnen(Standard);
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        // Clears the selection model, leaving the list with no current entry.
        fensterdarstellung().ListView1()->Auswahl()->clear();
        fensterdarstellung().Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        QVERIFY(prozesse.geoeffnet.isEmpty());
        // With no current entry the command does nothing at all: no file is opened and no message
        // is shown.
        QVERIFY(fragen.gestellt.isEmpty());
    }

    // The full-screen menu item and each window's toolbar button view the current
    // entry of that window's own list.
    void betrachtenJeFenster_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<bool>("knopf");
        // The windowed menu item is left out here; dateiBetrachten already covers it.
        QTest::newRow("Form1 Knopf") << false << true;
        QTest::newRow("Form2 Menü") << true << false;
        QTest::newRow("Form2 Knopf") << true << true;
    }
    void betrachtenJeFenster() {
        QFETCH(bool, vollbild);
        QFETCH(bool, knopf);
        Oeffnen(Standard);
        SkriptProzesse prozesse;
        // Each list gets a different current entry, so the opened file shows which list the
        // command read.
        fensterdarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("a.txt")));
        vollbilddarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("docs/b.txt")));
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        if (knopf)
            BefehlAusfuehren(fenster, QStringLiteral("optionen_dateibetrachten"));
        else
            fenster.Menuepunkt(QStringLiteral("optionen_dateibetrachten"))->trigger();
        const QString erwartet =
            vollbild ? QStringLiteral("/docs/b.txt") : QStringLiteral("/a.txt");
        QCOMPARE(prozesse.geoeffnet,
                 QList<QUrl>{QUrl::fromLocalFile(TemporaerVerzeichnis() + erwartet)});
    }

    // --- double click --------------------------------------------------------

    void doppelklickLeereListe_data() {
        // Run without an archive: init leaves both lists empty.
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("Form1") << false;
        QTest::newRow("Form2") << true;
    }
    void doppelklickLeereListe() {
        QFETCH(bool, vollbild);
        Hauptfenster& fenster =
            vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung()) : fensterdarstellung();
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        SkriptFragen fragen;
        // (20, 20) lies inside the empty list area, away from the header.
        QTest::mouseDClick(fenster.ListView1()->Details()->viewport(), Qt::LeftButton, {},
                           QPoint(20, 20));
        // QTRY allows the question to come from the event loop rather than during the click.
        QTRY_COMPARE(fragen.gestellt.size(), 1);
        // On an empty list the double click asks for an archive to open.
        QCOMPARE(fragen.gestellt[0].art, GestellteFrage::Oeffnen);
        QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Archiv öffnen"));
    }

    void doppelklickFrage_data() {
        QTest::addColumn<int>("antwort");
        QTest::newRow("Ja") << 0;
        QTest::newRow("Nein") << 1;
    }
    void doppelklickFrage() {
        QFETCH(int, antwort);
        Oeffnen(Standard);
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        // The first answer is for the yes/no question; the second, 0, confirms the notice if the
        // answer was yes.
        fragen.knopfAntworten.enqueue(antwort);
        fragen.knopfAntworten.enqueue(0);
        Baumbild gesehen;
        const QStringList vorher = TempOrdner();
        // Acts only on the notice, which comes while the temporary folder still exists, and
        // records the tree of the one new folder.
        fragen.beimFragen = [&](const GestellteFrage& frage) {
            if (frage.text != Hinweistext)
                return;
            const QStringList jetzt = TempOrdner();
            for (const QString& name : jetzt)
                if (!vorher.contains(name))
                    gesehen = Baum(TemporaerVerzeichnis() + u'/' + name);
        };
        // The double click works on the whole archive, whichever row it hit.
        fensterdarstellung().ListView1()->AktuellSetzen(Zeile(QStringLiteral("a.txt")));
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("ListView1_DblClick"));
        QVERIFY(fragen.gestellt.size() >= 1);
        QCOMPARE(fragen.gestellt[0].text,
                 QStringLiteral("Möchten Sie diese Datei temporär entpacken ?"));
        QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Quarnel 4.0"));
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Frage);
        QCOMPARE(fragen.gestellt[0].knoepfe, (QStringList{KnopfJa, KnopfNein}));
        if (antwort == 0) {
            // Yes: the notice follows, the folder had every entry, and it was handed to the
            // desktop once.
            QCOMPARE(fragen.gestellt.size(), 2);
            QCOMPARE(gesehen, Erwartet(Standard));
            QCOMPARE(prozesse.geoeffnet.size(), 1);
        } else {
            QCOMPARE(fragen.gestellt.size(), 1);
            QVERIFY(prozesse.geoeffnet.isEmpty());
        }
        // Either way, the temp folder ends with the same subfolders as before.
        QCOMPARE(TempOrdner(), vorher);
    }
};

// Creates the application object, runs every private slot as a test with init() and cleanup()
// around each one, and exits with the failure count.
QTEST_MAIN(TestEntpackenDialog)
#include "test_entpackendialog.moc"
