/*
 * Qt Test suite for the settings dialog, the info dialog and the program icon. All tests share one
 * visible main window, which initTestCase places away from the screen's middle, and every dialog
 * is built as its child. init clears the stored settings before each test and each data row. The
 * settings tests seed "showexplorer" and "showopen", open the dialog, read both check states,
 * close it by a chosen path and read back what was stored, with Fehlt marking an absent key. The
 * info dialog tests use a temporary logo folder and a recording process object to check layout,
 * logo loading and what clicking a link does.
 */
#include "common/einstellungen.h"
#include "common/twips.h"
#include "support/skript.h"
#include "zip/einstellungsdialog.h"
#include "zip/infodialog.h"
#include "zip/programmsymbol.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returned by Gespeichert for a key that is not stored, and used in the data tables to mean "write
// nothing", so it must not equal any real value used in the tables.
const QString Fehlt = QStringLiteral("<fehlt>");

// Reads a setting back with Fehlt as the fallback, so an absent key can be told apart from a
// stored empty string, which the "leer" row needs.
QString Gespeichert(const QString& schluessel) {
    return EinstellungLesen(schluessel, Fehlt);
}

// Looks a child up by object name and ends the whole run with qFatal if none is found, so callers
// never dereference null; a renamed widget shows up as this message instead of a crash.
template <typename T> T* Kind(QWidget& fenster, const char* name) {
    T* kind = fenster.findChild<T*>(QLatin1String(name));
    if (!kind)
        qFatal("kein %s", name);
    return kind;
}

// Records the pointer in use while an address is handed to the desktop.
class ZeigerProzesse : public SkriptProzesse {
public:
    // One entry per Oeffnen call, in call order: the override cursor shape at that moment, or
    // ArrowCursor when no override is active.
    QList<Qt::CursorShape> zeiger;
    // Records the cursor before delegating, so the shape captured is the one in force while the
    // address is being opened.
    bool Oeffnen(const QUrl& ziel) override {
        const QCursor* aktuell = QGuiApplication::overrideCursor();
        zeiger.append(aktuell ? aktuell->shape() : Qt::ArrowCursor);
        return SkriptProzesse::Oeffnen(ziel);
    }
};

// True only when the window type is exactly Qt::Tool, compared after masking off hint bits, and
// neither the minimize nor the maximize hint is set.
bool WerkzeugfensterOhneMinMax(const QWidget& fenster) {
    const Qt::WindowFlags flags = fenster.windowFlags();
    return (flags & Qt::WindowType_Mask) == Qt::Tool && !(flags & Qt::WindowMinimizeButtonHint) &&
           !(flags & Qt::WindowMaximizeButtonHint);
}

} // namespace

class TestDialoge : public QObject {
    Q_OBJECT
    QWidget hauptfenster;

private slots:
    void initTestCase() {
        // The main window away from the screen's middle, so that "centred on
        // the main window" and "centred on the screen" differ.
        hauptfenster.setGeometry(100, 60, 320, 220);
        hauptfenster.show();
        // Waiting until the window is exposed gives frameGeometry real values, which the later
        // centring checks compare against.
        QVERIFY(QTest::qWaitForWindowExposed(&hauptfenster));
    }

    // Runs before every test function and every data row, so a value written by one row never
    // leaks into the next; several tests rely on "showopen" being absent unless they write it.
    void init() { EinstellungenLeeren(); }

    // --- EinstellungsDialog --------------------------------------------------

    void einstellungen_data() {
        QTest::addColumn<QString>("wert"); // stored for both keys; Fehlt: absent
        QTest::addColumn<QString>("knopf");
        QTest::addColumn<int>("zustand1");
        QTest::addColumn<int>("zustand2");
        QTest::addColumn<QString>("nachher1"); // "showexplorer" afterwards
        QTest::addColumn<QString>("nachher2"); // "showopen" afterwards

        // Kept as int so the rows compare directly with int(checkState()) in einstellungen.
        const int aus = Qt::Unchecked, an = Qt::Checked, grau = Qt::PartiallyChecked;
        struct Fall {
            const char* name;
            QString wert;
            int zustand1, zustand2;
            QString ok1, ok2;
        };
        // Check1 clears only for "0", Check2 is checked only when the key is absent or holds "1"
        // or "1.0", and both go grey for "2", even with blanks around it. For example, "abc" gives
        // Check1 checked and Check2 unchecked, and Ok then writes "1" and "0".
        const QList<Fall> faelle{
            {"fehlt", Fehlt, an, an, "1", "1"},
            {"0", "0", aus, aus, "0", "0"},
            {"1", "1", an, an, "1", "1"},
            {"2 grau", "2", grau, grau, "0", "0"},
            {"abc", "abc", an, aus, "1", "0"},
            {"1.0", "1.0", an, an, "1", "1"},
            {"Blanks um 2", " 2 ", grau, grau, "0", "0"},
            {"1.5", "1.5", an, aus, "1", "0"},
            {"3", "3", an, aus, "1", "0"},
            {"-1", "-1", an, aus, "1", "0"},
            {"leer", "", an, aus, "1", "0"},
        };
        // Each case yields two rows. The Ok row (Command1) expects "0" or "1" to be written, with
        // grey stored as "0". The Abbrechen row (Command2) expects the stored value unchanged, and
        // a Fehlt key stays absent.
        for (const Fall& fall : faelle) {
            QTest::addRow("%s, Ok", fall.name) << fall.wert << "Command1" << fall.zustand1
                                               << fall.zustand2 << fall.ok1 << fall.ok2;
            QTest::addRow("%s, Abbrechen", fall.name) << fall.wert << "Command2" << fall.zustand1
                                                      << fall.zustand2 << fall.wert << fall.wert;
        }
    }
    void einstellungen() {
        QFETCH(QString, wert);
        QFETCH(QString, knopf);
        QFETCH(int, zustand1);
        QFETCH(int, zustand2);
        QFETCH(QString, nachher1);
        QFETCH(QString, nachher2);
        // Fehlt rows write nothing, so they test the defaults for absent keys.
        if (wert != Fehlt) {
            EinstellungSchreiben(QStringLiteral("showexplorer"), wert);
            EinstellungSchreiben(QStringLiteral("showopen"), wert);
        }
        EinstellungsDialog form(&hauptfenster);
        // open() returns at once with the dialog shown, so the test can inspect and click it while
        // it is up.
        form.open();
        QCOMPARE(int(Kind<QCheckBox>(form, "Check1")->checkState()), zustand1);
        QCOMPARE(int(Kind<QCheckBox>(form, "Check2")->checkState()), zustand2);
        // knopf holds the button's object name, Command1 or Command2.
        QTest::mouseClick(Kind<QPushButton>(form, qPrintable(knopf)), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(),
                 knopf == QLatin1String("Command1") ? QDialog::Accepted : QDialog::Rejected);
        QCOMPARE(Gespeichert(QStringLiteral("showexplorer")), nachher1);
        QCOMPARE(Gespeichert(QStringLiteral("showopen")), nachher2);
    }

    void ohneOkNichtsGespeichert_data() {
        QTest::addColumn<QString>("weg");
        QTest::newRow("Abbrechen") << "Abbrechen";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Schliessfeld") << "Schliessen";
    }
    // Starting with showexplorer "1" and showopen absent, both boxes open checked and one click
    // each clears them. Every closing path other than Ok must leave storage as it was, including
    // not creating showopen.
    void ohneOkNichtsGespeichert() {
        QFETCH(QString, weg);
        EinstellungSchreiben(QStringLiteral("showexplorer"), QStringLiteral("1"));
        EinstellungsDialog form(&hauptfenster);
        form.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Both boxes changed; showopen was never stored.
        QTest::mouseClick(Kind<QCheckBox>(form, "Check1"), Qt::LeftButton);
        QTest::mouseClick(Kind<QCheckBox>(form, "Check2"), Qt::LeftButton);
        QCOMPARE(Kind<QCheckBox>(form, "Check1")->checkState(), Qt::Unchecked);
        QCOMPARE(Kind<QCheckBox>(form, "Check2")->checkState(), Qt::Unchecked);
        if (weg == QLatin1String("Abbrechen"))
            QTest::mouseClick(Kind<QPushButton>(form, "Command2"), Qt::LeftButton);
        else if (weg == QLatin1String("Esc"))
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(Gespeichert(QStringLiteral("showexplorer")), QStringLiteral("1"));
        QCOMPARE(Gespeichert(QStringLiteral("showopen")), Fehlt);
    }

    // With showexplorer absent, Check1 starts checked and the click clears it; Return must then
    // act as Ok, writing "0" for showexplorer and keeping "0" for showopen.
    void enterIstOk() {
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        EinstellungsDialog form(&hauptfenster);
        form.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(Kind<QCheckBox>(form, "Check1"), Qt::LeftButton);
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(Gespeichert(QStringLiteral("showexplorer")), QStringLiteral("0"));
        QCOMPARE(Gespeichert(QStringLiteral("showopen")), QStringLiteral("0"));
    }

    // The grey state is reachable only from the stored value: clicks from grey go to checked, then
    // unchecked, then checked, then unchecked, and never back to PartiallyChecked.
    void grauNurAusDerEinstellung() {
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("2"));
        EinstellungsDialog form(&hauptfenster);
        form.open();
        QCheckBox* box = Kind<QCheckBox>(form, "Check2");
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QList<Qt::CheckState> folge;
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(box, Qt::LeftButton);
            folge << box->checkState();
        }
        QCOMPARE(folge,
                 (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    }

    void einstellungenFenster() {
        EinstellungsDialog form(&hauptfenster);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Einstellungen"));
        QVERIFY(WerkzeugfensterOhneMinMax(form));
        QCOMPARE(form.height(), Px(1425));
        // Only a lower bound on the width; the sizeHint loop below is what demands that the
        // captions fit.
        QVERIFY(form.width() >= Px(4290));
        // Equal minimum and maximum size means the dialog cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        auto* check1 = Kind<QCheckBox>(form, "Check1");
        auto* check2 = Kind<QCheckBox>(form, "Check2");
        QCOMPARE(check1->text(), QStringLiteral("Nach dem Entpacken Explorer-Fenster öffnen"));
        // The ampersand gives Check2 a mnemonic, while Check1's caption has none.
        QCOMPARE(check2->text(),
                 QStringLiteral("&Nach dem Start 'Archiv öffnen'-Dialogfenster anzeigen"));
        QCOMPARE(check1->geometry(), PxRect(120, 180, 5655, 255));
        QCOMPARE(check2->geometry(), PxRect(120, 420, 5655, 255));
        // Whole captions in view, whatever the font.
        for (const QCheckBox* box : {check1, check2})
            QVERIFY2(box->x() + box->sizeHint().width() <= form.width(), qPrintable(box->text()));
        auto* ok = Kind<QPushButton>(form, "Command1");
        auto* abbrechen = Kind<QPushButton>(form, "Command2");
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QCOMPARE(abbrechen->text(), QStringLiteral("Abbrechen"));
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->size(), PxSize(975, 360));
        QCOMPARE(abbrechen->y(), Px(960));
        QCOMPARE(abbrechen->x() - ok->x(), Px(2220) - Px(1140));
        // The midpoint between Ok's left edge and Abbrechen's right edge must lie within 3 pixels
        // of the form's middle, so the pair of buttons sits centred; integer division allows for
        // rounding.
        QVERIFY(qAbs((ok->x() + abbrechen->geometry().right()) / 2 - form.width() / 2) <= 3);
        // Centred on the main window.
        const QPoint abstand =
            form.frameGeometry().center() - hauptfenster.frameGeometry().center();
        // A Manhattan tolerance of 4 pixels allows for rounding, and the failure message prints
        // the measured offset.
        QVERIFY2(abstand.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(abstand.x()).arg(abstand.y())));
    }

    // --- InfoDialog ----------------------------------------------------------

    void infoLogo_data() {
        QTest::addColumn<QString>("logo"); // "gebaut", "fehlt" or "kaputt"
        QTest::newRow("das gebaute Logo") << "gebaut";
        QTest::newRow("fehlt") << "fehlt";
        QTest::newRow("unlesbar") << "kaputt";
        // A directory carrying the logo's file name, so the path exists but cannot be read as an
        // image.
        QTest::newRow("ein Ordner") << "ordner";
    }
    void infoLogo() {
        QFETCH(QString, logo);
        QTemporaryDir ordner;
        QVERIFY(ordner.isValid());
        // InfoDialog is given this folder with a trailing slash, and only the "gebaut" row expects
        // a picture, so this is the file name the dialog reads.
        const QString datei = ordner.filePath(QStringLiteral("quarnellogo.ico"));
        if (logo == QLatin1String("gebaut")) {
            QVERIFY(QFile::copy(QStringLiteral(QUARNEL_BAU "/kunst/quarnellogo.ico"), datei));
        } else if (logo == QLatin1String("kaputt")) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The explicit length keeps the embedded zero bytes, which the constructor without a
            // length would stop at. The first four bytes match the ones gebautesLogoIstIco checks
            // in the built logo, and they are followed by text that is no image.
            f.write(QByteArray("\0\0\1\0 kein Bild", 15));
        } else if (logo == QLatin1String("ordner")) {
            QVERIFY(QDir().mkpath(datei));
        }
        InfoDialog form(ordner.path() + QLatin1Char('/'), &hauptfenster);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* bild = Kind<QLabel>(form, "Image2");
        // The label keeps its place whether or not a logo could be loaded.
        QCOMPARE(bild->pos(), PxPoint(840, 1320));
        if (logo == QLatin1String("gebaut")) {
            QVERIFY(!bild->pixmap().isNull());
            // Shown at its own size, which fills the place drawn for it.
            QCOMPARE(bild->pixmap().size(), PxSize(1455, 735));
            QCOMPARE(bild->size(), PxSize(1455, 735));
        } else {
            QVERIFY(bild->pixmap().isNull());
        }
        QVERIFY(form.isVisible());
    }

    // Checks the built files directly: the logo's first four bytes, and that quarnel.png loads at
    // 256 by 256.
    void gebautesLogoIstIco() {
        QFile datei(QStringLiteral(QUARNEL_BAU "/kunst/quarnellogo.ico"));
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(datei.read(4), QByteArray("\0\0\1\0", 4));
        QImage bild;
        QVERIFY(bild.load(QStringLiteral(QUARNEL_BAU "/kunst/quarnel.png")));
        QCOMPARE(bild.size(), QSize(256, 256));
    }

    void infoVerweise_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("ziel");
        QTest::newRow("Internet") << "Label12"
                                  << QUrl(QStringLiteral("https://www.quarnel.example/"));
        QTest::newRow("Support") << "Label13"
                                 << QUrl(QStringLiteral("mailto:support@quarnel.example"));
    }
    void infoVerweise() {
        QFETCH(QString, label);
        QFETCH(QUrl, ziel);
        ZeigerProzesse prozesse;
        // A folder that does not exist, so the links are tested without any logo.
        InfoDialog form(QStringLiteral("/gibt/es/nicht/"), &hauptfenster);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* verweis = Kind<QLabel>(form, qPrintable(label));
        // Links must be drawn in pure blue, underlined and with a pointing hand cursor.
        QCOMPARE(verweis->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(verweis->font().underline());
        QCOMPARE(verweis->cursor().shape(), Qt::PointingHandCursor);
        // Whole in the window.
        QVERIFY(verweis->geometry().right() < form.width());
        QTest::mouseClick(verweis, Qt::LeftButton);
        // One click must hand exactly this URL over once, with the wait cursor set during the call
        // and removed afterwards. It must start no program and must leave the dialog open.
        QCOMPARE(prozesse.geoeffnet, QList<QUrl>{ziel});
        QCOMPARE(prozesse.zeiger, QList<Qt::CursorShape>{Qt::WaitCursor});
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(prozesse.gestartet.isEmpty());
        QVERIFY(form.isVisible());
    }

    void infoFenster() {
        InfoDialog form(QStringLiteral("/gibt/es/nicht/"), &hauptfenster);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Info über Quarnel"));
        QVERIFY(WerkzeugfensterOhneMinMax(form));
        // Fixed size: it must match exactly, and equal minimum and maximum sizes forbid resizing.
        QCOMPARE(form.size(), PxSize(5130, 3690));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(Kind<QLabel>(form, "Label6")->text(),
                 QStringLiteral("Quarnel, Version 4.0  (Build: 1533)"));
        QCOMPARE(Kind<QLabel>(form, "Label3")->text(), QStringLiteral("Alle Rechte vorbehalten"));
        QCOMPARE(Kind<QLabel>(form, "Label4")->text(), QStringLiteral("Internet:"));
        QCOMPARE(Kind<QLabel>(form, "Label5")->text(), QStringLiteral("Support:"));
        // Only checked for being non-empty; its wording is not pinned.
        QVERIFY(!Kind<QLabel>(form, "Label2")->text().isEmpty());
        QCOMPARE(Kind<QLabel>(form, "Label6")->pos(), PxPoint(840, 240));
        QCOMPARE(Kind<QLabel>(form, "Label13")->pos(), PxPoint(2880, 2700));
        auto* symbol = Kind<QLabel>(form, "Image1");
        QCOMPARE(symbol->geometry(), PxRect(160, 240, 480, 480));
        QVERIFY(!symbol->pixmap().isNull());
        auto* ok = Kind<QPushButton>(form, "Command1");
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->geometry(), PxRect(3960, 3240, 975, 345));
        // Centred on the screen, not on the main window in its corner.
        const QRect schirm = form.screen()->availableGeometry();
        const QPoint abstand = form.frameGeometry().center() - schirm.center();
        QVERIFY2(abstand.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(abstand.x()).arg(abstand.y())));
    }

    void infoSchliessen_data() {
        // perTaste chooses a key press over the button; taste holds a Qt::Key as int and is unused
        // for the Ok row.
        QTest::addColumn<bool>("perTaste");
        QTest::addColumn<int>("taste");
        QTest::newRow("Ok") << false << 0;
        QTest::newRow("Enter") << true << int(Qt::Key_Return);
        QTest::newRow("Esc") << true << int(Qt::Key_Escape);
    }
    void infoSchliessen() {
        QFETCH(bool, perTaste);
        QFETCH(int, taste);
        SkriptProzesse prozesse;
        InfoDialog form(QStringLiteral("/gibt/es/nicht/"), &hauptfenster);
        form.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (perTaste)
            QTest::keyClick(&form, Qt::Key(taste));
        else
            QTest::mouseClick(Kind<QPushButton>(form, "Command1"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // Closing, by any of the three paths, must not open an address.
        QVERIFY(prozesse.geoeffnet.isEmpty());
    }

    // --- program icon ----------------------------------------------------

    void programmsymbol() {
        // Exactly these four sizes, in this order.
        const QIcon symbol = Programmsymbol();
        QCOMPARE(symbol.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {256, 256}}));
        for (const QSize& groesse : symbol.availableSizes()) {
            const QImage bild = symbol.pixmap(groesse).toImage();
            QCOMPARE(bild.size(), groesse);
            // Drawn, with a transparent corner around the box.
            int deckend = 0;
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x)
                    deckend += qAlpha(bild.pixel(x, y)) == 255;
            QVERIFY2(deckend > bild.width() * bild.height() / 3,
                     qPrintable(QString::number(deckend)));
            QCOMPARE(qAlpha(bild.pixel(0, bild.height() - 1)), 0);
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDialoge)
#include "test_dialoge.moc"
