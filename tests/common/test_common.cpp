/*
 * Qt Test suite for the shared code: the settings store, comparing text with numbers, finding the
 * program directory, turning text into URLs, converting filter strings, German labels in Qt
 * dialogs, converting between twips and pixels, the Qt input and message boxes, and starting
 * processes under a script. Before each test slot, init empties the settings, so every slot starts
 * with no stored values. Data-driven slots read the rows of their _data table with QFETCH. Modal
 * boxes are read by a zero-delay timer, which fires once the box's own event loop is running.
 */
#include "common/einstellungen.h"
#include "common/fragen_qt.h"
#include "common/prozesse.h"
#include "common/twips.h"
#include "common/uebersetzung.h"
#include "common/verzeichnis.h"
#include "support/skript.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so values such as showopen or dir written by
    // one slot never reach the next.
    void init() { EinstellungenLeeren(); }

    void einstellungVorgabeUndWert() {
        // With the key absent the default comes back; once a value is written, the stored value
        // wins over the default.
        QCOMPARE(EinstellungLesen(QStringLiteral("showopen"), QStringLiteral("1")),
                 QStringLiteral("1"));
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        QCOMPARE(EinstellungLesen(QStringLiteral("showopen"), QStringLiteral("1")),
                 QStringLiteral("0"));
        // Other applications and sections are kept apart.
        QCOMPARE(EinstellungLesen(QStringLiteral("Andere"), Abschnitt, QStringLiteral("showopen"),
                                  QStringLiteral("x")),
                 QStringLiteral("x"));
        // The four-argument overload names the application and section explicitly; changing either
        // one finds nothing and yields the default.
        QCOMPARE(EinstellungLesen(Anwendung, QStringLiteral("anders"), QStringLiteral("showopen"),
                                  QStringLiteral("x")),
                 QStringLiteral("x"));
    }

    void einstellungAlsTextGespeichert() {
        // The store is the INI file "Quarnel 4.0.conf" below XDG_CONFIG_HOME
        // with a [boot] group, readable by the installer's own writer.
        EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("1"));
        // The file is opened directly to check its raw text, bypassing the reading functions.
        const QString datei = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                                  .filePath(QStringLiteral("Quarnel 4.0.conf"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray inhalt = f.readAll();
        QVERIFY(inhalt.contains("[boot]"));
        QVERIFY(inhalt.contains("fullscreen=1"));
    }

    void wertMitKommaBleibtText() {
        {
            // The inner scope destroys the QSettings, which writes the value to disk before
            // EinstellungLesen reads it.
            QSettings speicher(QSettings::NativeFormat, QSettings::UserScope, Anwendung);
            speicher.setValue(QStringLiteral("boot/dir"), QStringList{"/a", "b"});
        }
        // A list stored natively reads back as one text with its items joined by commas: {"/a",
        // "b"} gives "/a,b".
        QCOMPARE(EinstellungLesen(QStringLiteral("dir"), QString()), QStringLiteral("/a,b"));
    }

    void zahlVergleich_data() {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<double>("zahl");
        QTest::addColumn<double>("nichtZahl");
        QTest::addColumn<bool>("gleich");
        // ZahlGleich compares the trimmed text as a number with zahl; text that is no number
        // counts as nichtZahl instead. For example, "abc" with nichtZahl 1.0 compared with 1.0
        // gives true, while "1x" counts as 0.0 and so differs from 1.0.
        QTest::newRow("1 gleich 1") << "1" << 1.0 << 0.0 << true;
        QTest::newRow("Blanks") << " 1 " << 1.0 << 0.0 << true;
        QTest::newRow("1.0") << "1.0" << 1.0 << 0.0 << true;
        QTest::newRow("-1 ist nicht 0") << "-1" << 0.0 << 0.0 << false;
        QTest::newRow("2 ist nicht 1") << "2" << 1.0 << 1.0 << false;
        QTest::newRow("abc zaehlt als 0") << "abc" << 0.0 << 0.0 << true;
        QTest::newRow("abc zaehlt als 1") << "abc" << 1.0 << 1.0 << true;
        QTest::newRow("leer zaehlt als 0") << "" << 0.0 << 0.0 << true;
        QTest::newRow("1x ist keine Zahl") << "1x" << 1.0 << 0.0 << false;
    }
    void zahlVergleich() {
        QFETCH(QString, wert);
        QFETCH(double, zahl);
        QFETCH(double, nichtZahl);
        QFETCH(bool, gleich);
        QCOMPARE(ZahlGleich(wert, zahl, nichtZahl), gleich);
    }

    void programmverzeichnis_data() {
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("erwartet");
        // A trailing "/" is added only when missing, so the root "/" stays as it is.
        QTest::newRow("ohne Trenner") << "/opt/Prog"
                                      << "/opt/Prog/";
        QTest::newRow("mit Trenner") << "/opt/Prog/"
                                     << "/opt/Prog/";
        QTest::newRow("Wurzel") << "/"
                                << "/";
        QTest::newRow("mit Blank") << "/opt/Mein Prog"
                                   << "/opt/Mein Prog/";
    }
    void programmverzeichnis() {
        QFETCH(QString, gespeichert);
        QFETCH(QString, erwartet);
        EinstellungSchreiben(QStringLiteral("dir"), gespeichert);
        QCOMPARE(ProgrammverzeichnisLesen(), erwartet);
    }

    void programmverzeichnisOhneEinstellung() {
        // With no dir setting (cleared by init), the current working directory plus "/" is
        // returned; at the root the separator is not doubled. The previous directory is restored
        // so that later slots are unaffected.
        QTemporaryDir ordner;
        const QString vorher = QDir::currentPath();
        QVERIFY(QDir::setCurrent(ordner.path()));
        QCOMPARE(ProgrammverzeichnisLesen(), QDir::currentPath() + QLatin1Char('/'));
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
        QCOMPARE(ProgrammverzeichnisLesen(), QStringLiteral("/"));
        QDir::setCurrent(vorher);
    }

    void ziele_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        // Local paths become file URLs, so blanks, quotes and "#" are encoded rather than read as
        // a fragment; text with a scheme is kept as a URL.
        QTest::newRow("Ordner mit Blank") << "/tmp/a b/" << QUrl::fromLocalFile("/tmp/a b/");
        QTest::newRow("Datei mit Anfuehrung")
            << "/tmp/\"x\".txt" << QUrl::fromLocalFile("/tmp/\"x\".txt");
        QTest::newRow("Datei mit Raute") << "/tmp/a#b" << QUrl::fromLocalFile("/tmp/a#b");
        QTest::newRow("Web") << "https://quarnel.example/" << QUrl("https://quarnel.example/");
        QTest::newRow("Mail") << "mailto:hilfe@quarnel.example"
                              << QUrl("mailto:hilfe@quarnel.example");
    }
    void ziele() {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QCOMPARE(ZielAusText(text), url);
    }

    void namensFilter() {
        // The pipe-separated label/pattern pairs become Qt filters of the form "label (pattern)",
        // with "*.*" turned into "*". For example, "Alle Dateien (*.*)" plus "*.*" gives "Alle
        // Dateien (*.*) (*)".
        QCOMPARE(NamensFilter(QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*")),
                 (QStringList{"ZIP-Archive (*.zip) (*.zip)", "Alle Dateien (*.*) (*)"}));
    }

    // Qt's own file dialog, as the programs show it where the desktop offers
    // none: German labels and buttons, the filters labelled as written, and
    // "Alle Dateien (*.*)" also showing names without a dot.
    void dateiDialogDeutsch() {
        // The translations must be loaded before the dialog is built, or its labels come out
        // untranslated.
        QVERIFY(QtUebersetzungLaden(*QCoreApplication::instance()));
        QTemporaryDir ordner;
        // Opening for writing creates each empty file; the QFile closes when it leaves scope.
        for (const char* name : {"post.zip", "ohnepunkt", "brief.txt"}) {
            QFile datei(ordner.filePath(QString::fromUtf8(name)));
            QVERIFY(datei.open(QIODevice::WriteOnly));
        }
        Dateiauswahl auswahl;
        auswahl.titel = QStringLiteral("Archiv öffnen");
        auswahl.filter = QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*");
        auswahl.mussExistieren = true;
        const auto dialog = DateiDialogBauen(auswahl, QFileDialog::AcceptOpen, nullptr);
        // Only Qt's widget dialog has child widgets that can be found by object name.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(ordner.path());
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Archiv öffnen"));

        // A missing label yields "(fehlt)", so the comparison fails with a message instead of
        // dereferencing null.
        const auto text = [&](const char* name) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QStringLiteral("(fehlt)");
        };
        QCOMPARE(text("lookInLabel"), QStringLiteral("Suchen in:"));
        QCOMPARE(text("fileNameLabel"), QStringLiteral("Datei&name:"));
        auto* knoepfe = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(knoepfe);
        QCOMPARE(knoepfe->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Öffnen"));
        QCOMPARE(knoepfe->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

        auto* typen = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(typen);
        // The combo shows the labels as written, without the pattern that NamensFilter appends.
        QCOMPARE(typen->count(), 2);
        QCOMPARE(typen->itemText(0), QStringLiteral("ZIP-Archive (*.zip)"));
        QCOMPARE(typen->itemText(1), QStringLiteral("Alle Dateien (*.*)"));

        auto* liste = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(liste);
        // The names under the view's current root are sorted, so the model's row order does not
        // matter.
        const auto gezeigt = [&] {
            QStringList namen;
            const QModelIndex wurzel = liste->rootIndex();
            for (int i = 0; i < liste->model()->rowCount(wurzel); ++i)
                namen << liste->model()->index(i, 0, wurzel).data().toString();
            namen.sort();
            return namen;
        };
        // QTRY_COMPARE retries while events are processed, because the file system model fills in
        // the background. The zip filter shows only post.zip; the second filter, "*", also shows
        // ohnepunkt.
        QTRY_COMPARE(gezeigt(), QStringList{"post.zip"});
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        QTRY_COMPARE(gezeigt(), (QStringList{"brief.txt", "ohnepunkt", "post.zip"}));

        // The input box ("Gruppe auswählen") takes the same translation.
        QInputDialog eingabe;
        // The box is shown before its button box is looked up, as with the file dialog.
        eingabe.show();
        auto* eingabeKnoepfe = eingabe.findChild<QDialogButtonBox*>();
        QVERIFY(eingabeKnoepfe);
        QCOMPARE(eingabeKnoepfe->button(QDialogButtonBox::Cancel)->text(),
                 QStringLiteral("Abbrechen"));
    }

    void twips() {
        // Px rounds twips/15 to the nearest pixel, halves away from zero: 7/15≈0.47 gives 0,
        // 8/15≈0.53 gives 1, and -30 gives -2. Tw multiplies by 15.
        QCOMPARE(Px(15), 1);
        QCOMPARE(Px(405), 27);
        QCOMPARE(Px(8805), 587);
        QCOMPARE(Px(7), 0);
        QCOMPARE(Px(8), 1);
        QCOMPARE(Px(-30), -2);
        QCOMPARE(Tw(27), 405);
    }

    // Every int converts without overflow (the sanitizer build aborts on
    // one), rounded as everywhere else; pixels beyond what twips can hold
    // give the largest value of their sign.
    void twipsGrenzen_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixel");
        constexpr int groesst = std::numeric_limits<int>::max();
        constexpr int kleinst = std::numeric_limits<int>::min();
        // 2147483647/15 = 143165576 remainder 7, so the result rounds down. 2147483648/15 leaves
        // remainder 8, so the negative value rounds to -143165577.
        QTest::newRow("größtes int") << groesst << 143165576;
        QTest::newRow("kleinstes int") << kleinst << -143165577;
        QTest::newRow("minus größtes int") << -groesst << -143165576;
    }
    void twipsGrenzen() {
        QFETCH(int, twips);
        QFETCH(int, pixel);
        QCOMPARE(Px(twips), pixel);
        // 15 times these values would exceed int, so Tw clamps to the limit of the matching sign.
        // These checks repeat for every row.
        QCOMPARE(Tw(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
        QCOMPARE(Tw(std::numeric_limits<int>::min() / 2), std::numeric_limits<int>::min());
    }

    // Names in the input box's prompt and in a message show as they are
    // written: "&" is no shortcut mark, "<b>" no markup. Read as the
    // accessibility bus reads them, which is what the label shows.
    void namenWieGeschrieben_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("&") << QStringLiteral("Hochzeit Anna & Jürgen.jpg");
        QTest::newRow("&&") << QStringLiteral("a && b.txt");
        QTest::newRow("Auszeichnung") << QStringLiteral("<b>fett</b>.zip");
    }
    void namenWieGeschrieben() {
        QFETCH(QString, name);
        const QString text = QStringLiteral("Neuer Name für „%1“:").arg(name);
        // The label of the modal box that is open, then the box closed.
        const auto ablesen = [](const char* labelName, QString* gezeigt) {
            // Eingabe and Zeigen block until their box closes, so the queued lambda runs inside
            // the box's event loop. It reads the label's accessible Name and then rejects the box
            // so the call returns. With no modal box it does nothing, and the placeholder text
            // makes the comparison fail.
            QTimer::singleShot(0, qApp, [labelName, gezeigt] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // A null name takes the first label of the input box; the message box label is
                // found by its object name "qt_msgbox_label".
                auto* label = labelName ? dialog->findChild<QLabel*>(QString::fromLatin1(labelName))
                                        : dialog->findChild<QLabel*>();
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label))
                    *gezeigt = a->text(QAccessible::Name);
                dialog->reject();
            });
        };
        QtFragen fragen;
        QString eingabe = QStringLiteral("(keine Eingabe)");
        ablesen(nullptr, &eingabe);
        // Rejecting the input box yields std::nullopt.
        QCOMPARE(fragen.Eingabe(text, QStringLiteral("Umbenennen"), name, false), std::nullopt);
        QCOMPARE(eingabe, text);
        QString meldung = QStringLiteral("(keine Meldung)");
        ablesen("qt_msgbox_label", &meldung);
        // The message has an empty second text, the information symbol and only an OK button.
        fragen.Zeigen({text, QString(), MeldungsSymbol::Information, {KnopfOk}});
        QCOMPARE(meldung, text);
    }

    void skriptProzesseZeichnetAuf() {
        // While the SkriptProzesse exists, the test expects each start through Prozesse::Aktuell()
        // to report success and be recorded with its arguments in gestartet.
        SkriptProzesse prozesse;
        QVERIFY(Prozesse::Aktuell().Starten(QStringLiteral("/opt/q/quarnelhelp"), {"01"}));
        QCOMPARE(prozesse.gestartet.size(), 1);
        QCOMPARE(prozesse.gestartet[0].argumente, QStringList{"01"});
    }
};

// QTEST_MAIN creates the application object the dialogs need and runs every private slot; the moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestCommon)
#include "test_common.moc"
