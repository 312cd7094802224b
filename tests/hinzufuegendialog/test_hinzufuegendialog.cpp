// The add-files dialog and the new-archive command: listing the current
// folder, the "&Hinzufügen" button by focus, the stop request, the
// recursive add, adding into an archive made by another tool, new archives.
#include "archivzustand.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "einlesen.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "hinzufuegendialog.h"
#include "komponentenbindung.h"
#include "programm.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <zip.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <map>
#include <unistd.h>

namespace {

// Builds its 256-entry lookup table once, through a static local filled by a lambda. It then folds
// in one byte at a time: the table is indexed by the low byte of crc xor the byte, and crc is
// shifted right by 8. The value starts as all ones and is inverted at the end. For empty input the
// loop never runs and the result is 0xFFFFFFFF ^ 0xFFFFFFFF = 0, which is what the empty
// gamma/leer.txt in rekursiv must match against libzip's stored CRC.
quint32 Crc32(const QByteArray& daten) {
    static const std::array<quint32, 256> tabelle = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : daten)
        crc = tabelle[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Creates the parent folders first, so callers can name deep paths such as
// gamma/tief/tiefer/unten.bin without making them. A failed open or a short write ends the whole
// test run through qFatal, rather than failing only the current case.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).path());
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size())
        qFatal("kann %s nicht schreiben", qPrintable(pfad));
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal here. Tests that need to tell them apart also check QFile::exists.
QByteArray Lesen(const QString& pfad) {
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// One entry of an archive as libzip reads it; `roh` is the stored
// (compressed) data, for byte-for-byte comparisons.
struct Eintrag {
    quint64 groesse = 0;
    quint64 komprimiert = 0;
    quint32 crc = 0;
    int methode = 0;
    QByteArray roh;
    // The defaulted comparison covers all five fields, roh included. Equality in insFremdeArchiv
    // therefore means the same sizes, CRC, method and stored bytes.
    bool operator==(const Eintrag&) const = default;
};
using Inhalt = std::map<QString, Eintrag>;

// Opens the archive read-only with libzip's consistency check. If the open fails, the map comes
// back empty, so a missing file or a non-ZIP file reads as having no entries. That is how the rows
// expecting no archive compare Namen with an empty list.
Inhalt ArchivLesen(const QString& pfad) {
    Inhalt inhalt;
    int fehler = 0;
    zip_t* za = zip_open(QFile::encodeName(pfad).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &fehler);
    if (!za)
        return inhalt;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        // An entry whose stat fails is skipped, so it is simply absent from the result.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            continue;
        // roh starts empty and stays empty when zip_fopen_index fails. ZIP_FL_COMPRESSED then
        // reads the stored bytes without decompressing them.
        Eintrag e{st.size, st.comp_size, st.crc, st.comp_method, {}};
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), ZIP_FL_COMPRESSED)) {
            e.roh.resize(qsizetype(st.comp_size));
            // A short read replaces the buffer with a marker string, so a partial read cannot
            // compare equal to the same partial read of another archive.
            if (zip_fread(f, e.roh.data(), st.comp_size) != zip_int64_t(st.comp_size))
                e.roh = "<unvollständig>";
            zip_fclose(f);
        }
        // Entries are keyed by name, so a duplicate name keeps only the last one. The std::map
        // orders keys by QString's code-unit comparison, which puts upper case first: "C.txt"
        // before "a.txt" before "b.TXT", and "Beta/" before "Beta/innen.txt".
        inhalt[QString::fromUtf8(st.name)] = e;
    }
    zip_close(za);
    return inhalt;
}

// Returns the names in map order, that is sorted as described above and not in archive order,
// which is why every expected list in the tests is written sorted.
QStringList Namen(const Inhalt& inhalt) {
    QStringList namen;
    for (const auto& [name, e] : inhalt)
        namen.append(name);
    return namen;
}

// What the list shows, "O:" for a folder and "D:" for a file, in list order.
QStringList Liste(const HinzufuegenDialog& dialog) {
    QStringList zeilen;
    for (int i = 0; i < dialog.ListView1->count(); ++i) {
        const QListWidgetItem* e = dialog.ListView1->item(i);
        // The kind of each row is read from Qt::UserRole. Any value other than "Ordner" or "Datei"
        // yields "?:", so an unexpected kind makes list comparisons fail visibly.
        const QString bild = e->data(Qt::UserRole).toString();
        const QString art = bild == QLatin1String("Ordner")  ? "O:"
                            : bild == QLatin1String("Datei") ? "D:"
                                                             : "?:";
        zeilen.append(art + e->text());
    }
    return zeilen;
}

// Looks for an exact text match. Zero or several hits end the run, so tests only name rows they
// know are unique.
QListWidgetItem* Zeile(const HinzufuegenDialog& dialog, const QString& name) {
    const auto treffer = dialog.ListView1->findItems(name, Qt::MatchExactly);
    if (treffer.size() != 1)
        qFatal("%s nicht genau einmal in der Liste", qPrintable(name));
    return treffer.first();
}

// Clears the selection first. NoUpdate moves the current item without selecting it, so the current
// row and the selected rows can differ, as in the row where ohnepunkt is current but only b.TXT is
// selected. An empty aktuell leaves the current item as it was.
void Waehlen(HinzufuegenDialog& dialog, const QString& aktuell, const QStringList& ausgewaehlt) {
    dialog.ListView1->clearSelection();
    if (!aktuell.isEmpty())
        dialog.ListView1->setCurrentItem(Zeile(dialog, aktuell), QItemSelectionModel::NoUpdate);
    for (const QString& name : ausgewaehlt)
        Zeile(dialog, name)->setSelected(true);
}

// The tree most cases list and add.
void BaumAnlegen(const QString& wurzel) {
    // The hidden folder and the hidden file check that hidden names never list but are still added
    // by the recursive add.
    for (const char* ordner : {"alpha", "Beta", "gamma", ".versteckt"})
        QDir(wurzel).mkpath(QLatin1String(ordner));
    Schreiben(wurzel + "/a.txt", "erste Datei\n");
    Schreiben(wurzel + "/b.TXT", "zweite Datei\n");
    Schreiben(wurzel + "/C.txt", "dritte Datei\n");
    Schreiben(wurzel + "/d.doc", QByteArray(3000, 'd'));
    // A name without a dot checks how the masks "*" and "*.*" treat it.
    Schreiben(wurzel + "/ohnepunkt", "ohne Punkt");
    Schreiben(wurzel + "/.versteckt.txt", "versteckt");
    Schreiben(wurzel + "/Beta/innen.txt", "in Beta");
    Schreiben(wurzel + "/.versteckt/drin.txt", "drin");
    // A name that cannot be entered as root either: a link to nowhere.
    QFile::link(wurzel + "/gibtesnicht", wurzel + "/insleere");
}

// Runs `schritt` on the add-files dialog once it is open (modal), then
// closes it if the step left it open. Returns whether it opened.
class BeimOeffnen {
public:
    // The zero-interval single-shot timer fires at the first pass of an event loop, which is the
    // modal dialog's own loop when the command opens one. So the object must be built before the
    // command runs. If no HinzufuegenDialog is the active modal widget when the timer fires,
    // nothing happens and geoeffnet stays false; neuesArchivAbgebrochen relies on this. The timer
    // fires only once.
    explicit BeimOeffnen(std::function<void(HinzufuegenDialog&)> schritt)
        : schritt_(std::move(schritt)) {
        uhr_.setSingleShot(true);
        uhr_.setInterval(0);
        QObject::connect(&uhr_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<HinzufuegenDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Set before the step runs, so it records the opening even if a check inside the step
            // returns early.
            geoeffnet = true;
            schritt_(*dialog);
            // The step may already have closed the dialog itself, for example through Command2.
            // Clicking only while it is visible avoids a second click on a closed dialog.
            if (dialog->isVisible())
                dialog->Command2->click();
        });
        uhr_.start();
    }
    bool geoeffnet = false;

private:
    std::function<void(HinzufuegenDialog&)> schritt_;
    // The timer is a member, so it is destroyed with the object and cannot fire after the
    // BeimOeffnen is gone.
    QTimer uhr_;
};

// Puts one row into the main list, as if an archive had been listed.
void EineZeile() {
    // A default ZipDateiInformation with only a name is enough for the row counts. neuesArchiv
    // expects 0 afterwards because the list was cleared, and neuesArchivAbgebrochen expects it to
    // stay at 1.
    ZipDateiInformation info;
    info.Filename = QStringLiteral("x.txt");
    Eintraege().ObenEinfuegen(info);
}

} // namespace

class TestHinzufuegenDialog : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    // The current folder at the start of the run. The tests change the current folder, and cleanup
    // restores it from here.
    QString anfang;
    // A fresh temporary folder for each test. Held by pointer so init can create it and cleanup
    // can delete it, with everything in it, before the next test.
    std::unique_ptr<QTemporaryDir> ort;
    QString baum;   // the prepared tree
    QString ablage; // a folder for archives, outside the tree

private slots:
    // Replaced by a lambda that does nothing, so any call to it during the tests has no effect on
    // the test process.
    void initTestCase() {
        anfang = QDir::currentPath();
        ProzessBeenden = [] {};
    }

    // The order matters: windows are released, then settings are cleared and written, and only
    // then does Programmstart run, so it starts with these settings. The tree becomes the current
    // folder because the dialog lists the current folder. The archive folder sits outside the
    // tree, so adding the tree does not add the archive itself.
    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ort = std::make_unique<QTemporaryDir>();
        baum = ort->filePath(QStringLiteral("baum"));
        ablage = ort->filePath(QStringLiteral("ablage"));
        QDir().mkpath(ablage);
        BaumAnlegen(baum);
        // A failing QVERIFY in init fails the test before it runs, instead of letting it list some
        // other folder.
        QVERIFY(QDir::setCurrent(baum));
        ArchivVerzeichnis = ablage + QLatin1Char('/');
        ArchivDatei = QStringLiteral("neu.zip");
    }

    // Gives the owner's rights back to "gesperrt" before the temporary folder is deleted, since a
    // folder with no permissions cannot be emptied. When that folder does not exist,
    // setPermissions only returns false, which is ignored.
    void cleanup() {
        QDir::setCurrent(anfang);
        QFile::setPermissions(baum + "/gesperrt",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ort.reset();
    }

    void cleanupTestCase() { FensterFreigeben(); }

    void einlesen_data() {
        QTest::addColumn<QString>("ordner"); // below the tree, or absolute
        QTest::addColumn<QString>("maske");
        QTest::addColumn<QString>("vorbereitung");
        QTest::addColumn<QStringList>("erwartet");
        QTest::addColumn<bool>("ganz"); // the whole list, or these among others
        // Every listing of the tree's top starts with ".." and the three visible folders, sorted
        // without regard to case (alpha, Beta, gamma). The same case-blind order holds for the
        // files. Neither .versteckt nor the dangling link insleere appears.
        const QStringList ordner = {"O:..", "O:alpha", "O:Beta", "O:gamma"};
        QTest::newRow("alles") << ""
                               << "*.*"
                               << ""
                               << ordner + QStringList{"D:a.txt", "D:b.TXT", "D:C.txt", "D:d.doc",
                                                       "D:ohnepunkt"}
                               << true;
        // b.TXT matches *.txt, so matching ignores case.
        QTest::newRow("Maske ohne Rücksicht auf Groß und klein")
            << ""
            << "*.txt"
            << "" << ordner + QStringList{"D:a.txt", "D:b.TXT", "D:C.txt"} << true;
        // ? stands for exactly one character, and the upper-case mask still finds d.doc.
        QTest::newRow("Fragezeichen") << ""
                                      << "?.DOC"
                                      << "" << ordner + QStringList{"D:d.doc"} << true;
        // "*" lists exactly what "*.*" lists in the first row, ohnepunkt included, so "*.*" also
        // matches names without a dot.
        QTest::newRow("Stern ohne Punkt")
            << ""
            << "*"
            << "" << ordner + QStringList{"D:a.txt", "D:b.TXT", "D:C.txt", "D:d.doc", "D:ohnepunkt"}
            << true;
        // Folders are listed whatever the mask; only files are filtered.
        QTest::newRow("Maske ohne Treffer: nur Ordner") << ""
                                                        << "*.xyz"
                                                        << "" << ordner << true;
        // An empty folder lists only "..".
        QTest::newRow("leerer Unterordner") << "alpha"
                                            << "*.*"
                                            << "" << QStringList{"O:.."} << true;
        // Inside a hidden folder its own files show, since drin.txt is not itself hidden.
        QTest::newRow("versteckter Ordner von innen")
            << ".versteckt"
            << "*.*"
            << "" << QStringList{"O:..", "D:drin.txt"} << true;
        // The expected list is the same as without it, so a folder that cannot be entered is left
        // out of the listing.
        QTest::newRow("Ordner ohne Zutritt") << ""
                                             << "*.xyz"
                                             << "gesperrt" << ordner << true;
        // At "/" there is no "..". ganz is false because the root's contents depend on the system;
        // only "usr" must be among them.
        QTest::newRow("Wurzel ohne ..") << "/"
                                        << "*.*"
                                        << "" << QStringList{"O:usr"} << false;
    }
    void einlesen() {
        QFETCH(QString, ordner);
        QFETCH(QString, maske);
        QFETCH(QString, vorbereitung);
        QFETCH(QStringList, erwartet);
        QFETCH(bool, ganz);
        if (vorbereitung == QLatin1String("gesperrt")) {
            if (::geteuid() == 0)
                QSKIP("Als root lässt sich jeder Ordner betreten, auch mit Rechten 000; "
                      "den Fall eines nicht betretbaren Namens deckt der Verweis ins Leere ab.");
            QVERIFY(QDir(baum).mkdir(QStringLiteral("gesperrt")));
            // An empty Permissions value removes every right, owner's included.
            QVERIFY(QFile::setPermissions(baum + "/gesperrt", QFileDevice::Permissions()));
        }
        // An absolute ordner is used as it is; anything else is taken below the tree.
        QVERIFY(QDir::setCurrent(ordner.startsWith(u'/') ? ordner : baum + u'/' + ordner));
        const QString vorher = QDir::currentPath();
        HinzufuegenDialog dialog;
        dialog.Text1->setText(maske);
        dialog.Einlesen();
        const QStringList liste = Liste(dialog);
        QCOMPARE(QDir::currentPath(), vorher); // reading never moves
        if (ganz) {
            QCOMPARE(liste, erwartet);
        } else {
            for (const QString& zeile : erwartet)
                QVERIFY2(liste.contains(zeile), qPrintable(zeile));
        }
        // "." is never listed, in any folder.
        QVERIFY(!liste.contains(QStringLiteral("O:.")));
        if (ordner == QLatin1String("/"))
            QVERIFY(!liste.contains(QStringLiteral("O:..")));
        // Folders come before files, and no hidden name shows.
        const qsizetype ersteDatei = liste.indexOf(QRegularExpression(QStringLiteral("^D:")));
        if (ersteDatei >= 0)
            for (qsizetype i = ersteDatei; i < liste.size(); ++i)
                QVERIFY2(liste[i].startsWith(QLatin1String("D:")), qPrintable(liste[i]));
        // mid(2) strips the "O:" or "D:" prefix. Only ".." may start with a dot.
        for (const QString& zeile : liste)
            QVERIFY2(!zeile.mid(2).startsWith(u'.') || zeile == QLatin1String("O:.."),
                     qPrintable(zeile));
    }

    // The constructor already lists the current folder with the mask "*.*", without a call to
    // Einlesen, and the first entry of Drive1 carries "/" as its data.
    void oeffnenListetAktuellenOrdner() {
        HinzufuegenDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dateien hinzufügen"));
        QCOMPARE(dialog.Text1->text(), QStringLiteral("*.*"));
        QVERIFY(Liste(dialog).contains(QStringLiteral("D:a.txt")));
        QCOMPARE(dialog.Drive1->itemData(0).toString(), QStringLiteral("/"));
    }

    // Fokus follows the focus: the list first (it leads the tab order), the
    // mask box while it has it, 0 once it lost it, and the list losing the
    // focus changes nothing.
    void fokusFolgtDemFokus() {
        HinzufuegenDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // QTRY_COMPARE waits, because the list receives the focus through events after the window
        // becomes active.
        QTRY_COMPARE(dialog.Fokus, 2);
        dialog.Text1->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialog.Fokus, 1);
        dialog.Command2->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialog.Fokus, 0);
        dialog.ListView1->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialog.Fokus, 2);
        dialog.Command1->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialog.Fokus, 2);
        // Enter in the mask box is the default button with Fokus 1: it lists
        // again with the typed mask.
        dialog.Text1->setFocus(Qt::TabFocusReason);
        dialog.Text1->setText(QStringLiteral("*.doc"));
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
        QVERIFY(Liste(dialog).contains(QStringLiteral("D:d.doc")));
        QVERIFY(!Liste(dialog).contains(QStringLiteral("D:a.txt")));
        // Listing again writes nothing, and the dialog stays open.
        QVERIFY(!QFile::exists(ArchivPfad()));
        QVERIFY(dialog.isVisible());
    }

    void hinzufuegenNachFokus_data() {
        QTest::addColumn<QString>("weg"); // "Knopf" or "Doppelklick"
        QTest::addColumn<int>("fokus");
        QTest::addColumn<QString>("aktuell");
        QTest::addColumn<QStringList>("ausgewaehlt");
        QTest::addColumn<QString>("ordnerDanach"); // relative to the tree
        QTest::addColumn<QStringList>("imArchiv"); // empty: no archive file
        // Fokus 0: the button does nothing at all, so there is no folder change and no archive.
        QTest::newRow("0: nichts")
            << "Knopf" << 0 << "a.txt" << QStringList{"a.txt"} << "" << QStringList{};
        // Fokus 1: the button only lists again with the typed mask, which is checked further down.
        QTest::newRow("1: nur neu lesen")
            << "Knopf" << 1 << "a.txt" << QStringList{"a.txt"} << "" << QStringList{};
        // With a folder as the current item, that folder is entered even though a file is also
        // selected, and nothing is added.
        QTest::newRow("2: Ordner wird betreten")
            << "Knopf" << 2 << "Beta" << QStringList{"Beta", "a.txt"} << "Beta" << QStringList{};
        // ".." as the current item climbs to the tree's parent, the temporary folder.
        QTest::newRow("2: .. geht hinauf")
            << "Knopf" << 2 << ".." << QStringList{".."} << ".." << QStringList{};
        // With a file as the current item, everything selected is added. The folder Beta comes
        // with its own "Beta/" entry and its contents; the expected names are in Namen's sorted
        // order.
        QTest::newRow("2: Datei fügt alles Ausgewählte hinzu")
            << "Knopf" << 2 << "a.txt" << QStringList{"d.doc", "a.txt", "Beta"} << ""
            << QStringList{"Beta/", "Beta/innen.txt", "a.txt", "d.doc"};
        // The current item does not have to be selected: only the selection, b.TXT, is added.
        QTest::newRow("2: aktuelle Datei nicht ausgewählt")
            << "Knopf" << 2 << "ohnepunkt" << QStringList{"b.TXT"} << "" << QStringList{"b.TXT"};
        QTest::newRow("Doppelklick auf Ordner")
            << "Doppelklick" << 2 << "gamma" << QStringList{"gamma", "a.txt"} << "gamma"
            << QStringList{};
        QTest::newRow("Doppelklick auf Datei")
            << "Doppelklick" << 2 << "C.txt" << QStringList{"C.txt", "a.txt"} << ""
            << QStringList{"C.txt", "a.txt"};
    }
    void hinzufuegenNachFokus() {
        QFETCH(QString, weg);
        QFETCH(int, fokus);
        QFETCH(QString, aktuell);
        QFETCH(QStringList, ausgewaehlt);
        QFETCH(QString, ordnerDanach);
        QFETCH(QStringList, imArchiv);
        SkriptFragen fragen;
        HinzufuegenDialog dialog;
        Waehlen(dialog, aktuell, ausgewaehlt);
        // The mask is set but not applied, so the list still shows all files unless the click
        // lists again. With Fokus 1 it does, and only d.doc remains.
        dialog.Text1->setText(QStringLiteral("*.doc")); // takes effect only when re-listed
        dialog.Fokus = fokus;
        if (weg == QLatin1String("Knopf"))
            dialog.Command1->click();
        else
            emit dialog.ListView1->itemDoubleClicked(dialog.ListView1->currentItem());

        // Compared with the canonical path because the current folder is reported with links
        // resolved. With "..", baum + "/.." resolves to the temporary folder.
        QCOMPARE(QDir::currentPath(), QDir(baum + u'/' + ordnerDanach).canonicalPath());
        // Both comparisons hold when nothing is added: the file is absent and ArchivLesen returns
        // an empty map.
        QCOMPARE(QFile::exists(ArchivPfad()), !imArchiv.isEmpty());
        QCOMPARE(Namen(ArchivLesen(ArchivPfad())), imArchiv);
        QVERIFY(fragen.gestellt.isEmpty()); // no complaint from the component
        QVERIFY(dialog.Command1->isEnabled());
        QVERIFY(dialog.Command4->isEnabled());
        if (fokus == 1) {
            QCOMPARE(Liste(dialog).filter(QRegularExpression("^D:")), QStringList{"D:d.doc"});
        }
        if (!ordnerDanach.isEmpty()) {
            // The folder entered is listed.
            QVERIFY(Liste(dialog).contains(QStringLiteral("O:..")));
            QVERIFY(!Liste(dialog).contains(QStringLiteral("D:a.txt")));
        }
        if (!imArchiv.isEmpty()) {
            // The main list was read again; the dialog's own list stays.
            QCOMPARE(Eintraege().rowCount(), imArchiv.size());
            QVERIFY(fensterdarstellung()
                        .Menuepunkt(QStringLiteral("archiv_dateienhinzufügen"))
                        ->isEnabled());
            QVERIFY(Liste(dialog).contains(QStringLiteral("D:a.txt")));
        }
    }

    // Ctrl+A with a file as the current item selects ".." with the rest;
    // "&Hinzufügen" adds every selected entry but "..": nothing of the
    // parent folder (which holds the tree and the archive's folder), no
    // name that climbs, and no complaint from the component.
    void allesAuswaehlenOhnePunktPunkt_data() {
        QTest::addColumn<QString>("weg"); // "Knopf" or "Doppelklick"
        QTest::newRow("Knopf") << "Knopf";
        QTest::newRow("Doppelklick auf Datei") << "Doppelklick";
    }
    void allesAuswaehlenOhnePunktPunkt() {
        QFETCH(QString, weg);
        SkriptFragen fragen;
        HinzufuegenDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.ListView1->setFocus(Qt::TabFocusReason);
        dialog.ListView1->setCurrentItem(Zeile(dialog, QStringLiteral("a.txt")),
                                         QItemSelectionModel::NoUpdate);
        // Ctrl+A selects every row, ".." included, while the current item stays on a.txt.
        QTest::keyClick(dialog.ListView1, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(Zeile(dialog, QStringLiteral(".."))->isSelected());
        QCOMPARE(dialog.ListView1->selectedItems().size(), dialog.ListView1->count());
        QCOMPARE(dialog.Fokus, 2);
        if (weg == QLatin1String("Knopf"))
            dialog.Command1->click();
        else
            emit dialog.ListView1->itemDoubleClicked(dialog.ListView1->currentItem());

        // The current item is a file, so the click adds instead of climbing, and the current
        // folder stays the tree.
        QCOMPARE(QDir::currentPath(), QDir(baum).canonicalPath());
        const QStringList namen = Namen(ArchivLesen(ArchivPfad()));
        QVERIFY(!namen.isEmpty());
        QStringList oben; // what the list showed, but ".."
        for (const QString& zeile : Liste(dialog))
            if (zeile != QLatin1String("O:.."))
                oben.append(zeile.mid(2));
        for (const QString& name : namen) {
            // No entry may climb out of the tree or be absolute.
            QVERIFY2(!name.startsWith(QLatin1String("..")) && !name.startsWith(u'/'),
                     qPrintable(name));
            // The first path segment of each entry must be one of the listed top-level names, so
            // nothing from the parent folder slipped in.
            QVERIFY2(oben.contains(name.section(u'/', 0, 0)), qPrintable(name));
        }
        // Each listed name is in the archive, either as a file entry or as a folder entry with a
        // trailing slash.
        for (const QString& zeile : oben)
            QVERIFY2(namen.contains(zeile) || namen.contains(zeile + u'/'), qPrintable(zeile));
        QVERIFY(!namen.contains(QStringLiteral("baum/")));
        QVERIFY(!namen.contains(QStringLiteral("ablage/")));
        QVERIFY2(fragen.gestellt.isEmpty(), qPrintable(fragen.gestellt.value(0).text));
    }

    // Enter runs the button that has the focus; in the list or the mask box
    // it runs "&Hinzufügen", which adds or (from the mask box) lists again.
    void eingabetaste_data() {
        QTest::addColumn<QString>("fokus");
        QTest::addColumn<QStringList>("imArchiv"); // empty: no archive file
        QTest::addColumn<bool>("offen");
        // From the list, with a.txt current and selected, Enter adds a.txt. From the mask box it
        // only lists again, so no archive appears. Only "&Fertig" closes the dialog.
        QTest::newRow("Liste") << "ListView1" << QStringList{"a.txt"} << true;
        QTest::newRow("Maske") << "Text1" << QStringList{} << true;
        QTest::newRow("Hinzufügen") << "Command1" << QStringList{"a.txt"} << true;
        // Command4 adds the whole tree, so this row lists only some of the names that must be
        // among the entries.
        QTest::newRow("Mit Unterverzeichnissen")
            << "Command4" << QStringList{"Beta/innen.txt", "a.txt", "ohnepunkt"} << true;
        QTest::newRow("Fertig") << "Command2" << QStringList{} << false;
    }
    void eingabetaste() {
        QFETCH(QString, fokus);
        QFETCH(QStringList, imArchiv);
        QFETCH(bool, offen);
        SkriptFragen fragen;
        HinzufuegenDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Waehlen(dialog, QStringLiteral("a.txt"), {"a.txt"});
        dialog.ListView1->setFocus(Qt::TabFocusReason);
        // The mask is typed but not applied; only the Text1 row lists again, which is checked at
        // the end.
        dialog.Text1->setText(QStringLiteral("*.doc"));
        // Looks up the widget by its object name, which matches the member names used in the data
        // rows.
        QWidget* ziel = dialog.findChild<QWidget*>(fokus);
        QVERIFY(ziel);
        ziel->setFocus(Qt::TabFocusReason);
        // Makes sure the focus really moved, since otherwise the key press would test a different
        // widget.
        QCOMPARE(QApplication::focusWidget(), ziel);
        QTest::keyClick(ziel, Qt::Key_Return);

        QCOMPARE(dialog.isVisible(), offen);
        const QStringList namen = Namen(ArchivLesen(ArchivPfad()));
        QCOMPARE(QFile::exists(ArchivPfad()), !imArchiv.isEmpty());
        if (fokus == QLatin1String("Command4")) { // the whole tree, these among it
            for (const QString& name : imArchiv)
                QVERIFY2(namen.contains(name), qPrintable(name));
        } else {
            QCOMPARE(namen, imArchiv);
        }
        if (fokus == QLatin1String("Text1"))
            QCOMPARE(Liste(dialog).filter(QRegularExpression("^D:")), QStringList{"D:d.doc"});
        QVERIFY(fragen.gestellt.isEmpty());
    }

    // A stop request arrives while the run serves the window's events (its
    // progress window is up): the whole run stops, the archive stays as it
    // was, byte for byte, and the dialog stays open.
    void haltZwischenDenEintraegen_data() {
        QTest::addColumn<QString>("wie");
        QTest::newRow("Fertig") << "Fertig";
        QTest::newRow("Schließfeld") << "Schließen";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Abbrechen im Fortschrittsfenster") << "Abbrechen";
    }
    void haltZwischenDenEintraegen() {
        QFETCH(QString, wie);
        SkriptFragen fragen;
        // alt.txt is written next to the archive, in the archive folder, and not inside the tree.
        const QString alt = QFileInfo(ArchivPfad()).path() + QStringLiteral("/alt.txt");
        Schreiben(alt, "alt");
        QVERIFY(
            komponentenbindung().Zip1().ZipCompressPfade({alt}, ArchivVerzeichnis, ArchivDatei));
        const QByteArray vorher = Lesen(ArchivPfad());
        HinzufuegenDialog dialog;
        dialog.show();
        Waehlen(dialog, QStringLiteral("a.txt"), {"a.txt", "b.TXT", "C.txt"});
        dialog.Fokus = 2;
        // Set to 0 for this run and back to 400 right after the click, before any check can return
        // early.
        komponentenbindung().anzeigeNach = 0;
        // Becomes true only when the stop request is made while both add buttons are disabled.
        // That proves the request came during the run, and it stops the lambda from acting a
        // second time.
        bool gesehen = false;
        const auto verbindung =
            connect(&komponentenbindung().Zip1(), &ZipKomponente::Fortschritt, &dialog, [&] {
                Fortschrittsdialog* fenster = komponentenbindung().Fortschrittsfenster();
                if (gesehen || !fenster || !fenster->isVisible())
                    return;
                gesehen = !dialog.Command1->isEnabled() && !dialog.Command4->isEnabled();
                if (wie == QLatin1String("Fertig"))
                    dialog.Command2->click();
                else if (wie == QLatin1String("Schließen"))
                    dialog.close();
                else if (wie == QLatin1String("Esc")) // where the keyboard is while it is up
                    QTest::keyClick(fenster, Qt::Key_Escape);
                else
                    fenster->Abbrechenknopf()->click();
            });
        dialog.Command1->click();
        // Disconnected before the checks, so later progress signals from other runs cannot trigger
        // the stop.
        disconnect(verbindung);
        komponentenbindung().anzeigeNach = 400;
        QVERIFY(gesehen);
        // Compared byte for byte, so even a rewrite with identical entries would fail.
        QCOMPARE(Lesen(ArchivPfad()), vorher);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dateien hinzufügen"));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Command1->isEnabled());
        QVERIFY(fragen.gestellt.isEmpty());
        // Idle again: "&Fertig" closes.
        dialog.Command2->click();
        QVERIFY(!dialog.isVisible());
        // Once the dialog is idle, "&Fertig" closes it with Accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Every selected name goes into the archive in one writing of it.
    void alleAuswahlEinLauf() {
        SkriptFragen fragen;
        HinzufuegenDialog dialog;
        dialog.show();
        Waehlen(dialog, QStringLiteral("a.txt"), {"a.txt", "b.TXT", "C.txt"});
        dialog.Fokus = 2;
        int laeufe = 0;
        // ArbeitBeginnt is counted, so a count of 1 shows that all three files went through a
        // single run.
        const auto verbindung = connect(&komponentenbindung().Zip1(), &ZipKomponente::ArbeitBeginnt,
                                        &dialog, [&] { ++laeufe; });
        dialog.Command1->click();
        disconnect(verbindung);
        QCOMPARE(laeufe, 1);
        // Expected in Namen's order, not in the order the names were selected.
        QCOMPARE(Namen(ArchivLesen(ArchivPfad())), (QStringList{"C.txt", "a.txt", "b.TXT"}));
        QVERIFY(fragen.gestellt.isEmpty());
    }

    // Should the window go away while the run serves its events, the run
    // ends without touching it again.
    void fensterWegWaehrendDesLaufs() {
        // Created on the heap so the lambda can delete it in the middle of the run.
        auto* dialog = new HinzufuegenDialog;
        dialog->show();
        Waehlen(*dialog, QStringLiteral("a.txt"), {"a.txt", "b.TXT"});
        dialog->Fokus = 2;
        komponentenbindung().anzeigeNach = 0;
        QPointer<HinzufuegenDialog> weg(dialog);
        // The context object is komponentenbindung rather than the dialog, so the connection
        // outlives the dialog's deletion. Later Fortschritt signals then delete a null QPointer,
        // which does nothing.
        const auto verbindung = connect(&komponentenbindung().Zip1(), &ZipKomponente::Fortschritt,
                                        &komponentenbindung(), [&] { delete weg; });
        dialog->Command1->click();
        disconnect(verbindung);
        komponentenbindung().anzeigeNach = 400;
        QVERIFY(!weg);
        // Deleting the window does not stop the run: both files still reach the archive.
        QCOMPARE(Namen(ArchivLesen(ArchivPfad())), (QStringList{"a.txt", "b.TXT"}));
    }

    void rekursiv_data() {
        QTest::addColumn<bool>("archivImOrdner");
        QTest::newRow("Archiv außerhalb") << false;
        QTest::newRow("Archiv im Ordner selbst") << true;
    }
    void rekursiv() {
        QFETCH(bool, archivImOrdner);
        SkriptFragen fragen;
        // More depth, an empty file, an empty folder, bytes that do not compress.
        Schreiben(baum + "/gamma/tief/tiefer/unten.bin", QByteArray(70000, '\x5a'));
        Schreiben(baum + "/gamma/leer.txt", QByteArray());
        // The buffer is left uninitialized because the loop right after overwrites every byte.
        QByteArray zufall(50000, Qt::Uninitialized);
        quint32 x = 12345;
        for (char& c : zufall)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        Schreiben(baum + "/Beta/zufall.dat", zufall);
        if (archivImOrdner)
            ArchivVerzeichnis = baum + u'/';
        // The dangling link is removed because the iterator below, which includes QDir::System,
        // would report it and put an entry into the expected set.
        QFile::remove(baum + "/insleere");

        HinzufuegenDialog dialog;
        // Neither the mask nor the selection is meant to limit Command4; the expected set is built
        // from the whole folder.
        dialog.Text1->setText(QStringLiteral("*.doc")); // the recursive add ignores the mask
        dialog.ListView1->clearSelection();             // and the selection
        dialog.Command4->click();

        Inhalt erwartet;
        // Walks every entry below the tree, hidden and system ones included, without "." and "..".
        // A folder gives a name with a trailing slash; a file gives its size and CRC. komprimiert
        // and methode stay 0 and are never compared.
        QDirIterator gang(baum,
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (gang.hasNext()) {
            const QFileInfo info(gang.next());
            const QString name = QDir(baum).relativeFilePath(info.filePath());
            if (info.filePath() == ArchivPfad())
                continue;
            if (info.isDir()) {
                erwartet[name + u'/'] = {};
            } else {
                const QByteArray daten = Lesen(info.filePath());
                erwartet[name] = {quint64(daten.size()), 0, Crc32(daten), 0, {}};
            }
        }
        const Inhalt inhalt = ArchivLesen(ArchivPfad());
        // Both maps sort the same way, so equal name lists mean equal name sets.
        QCOMPARE(Namen(inhalt), Namen(erwartet));
        for (const auto& [name, e] : erwartet) {
            if (name.endsWith(u'/'))
                continue;
            QCOMPARE(inhalt.at(name).groesse, e.groesse);
            QCOMPARE(inhalt.at(name).crc, e.crc);
        }
        // A file in a hidden folder never lists, yet the recursive add includes it.
        QVERIFY(inhalt.count(QStringLiteral(".versteckt/drin.txt")));
        QVERIFY(fragen.gestellt.isEmpty());
        // One row in the main list for each archive entry, folder entries included.
        QCOMPARE(Eintraege().rowCount(), int(inhalt.size()));
        QVERIFY(dialog.Command1->isEnabled());
        QVERIFY(dialog.Command4->isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dateien hinzufügen"));

        // Another tool reads it whole and finds every CRC right.
        QProcess unzip;
        // If unzip is not installed, waitForStarted fails and this check is skipped without a
        // failure.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), ArchivPfad()});
        if (unzip.waitForStarted()) {
            QVERIFY(unzip.waitForFinished(60000));
            QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
        }
    }

    // Adding to an archive that Info-ZIP made keeps every other entry as it
    // was stored, bytes and all; an entry of the same name is replaced.
    void insFremdeArchiv() {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QSKIP("Info-ZIP zip fehlt");
        SkriptFragen fragen;
        const QString quelle = ort->filePath(QStringLiteral("quelle"));
        Schreiben(quelle + "/eins.txt", QByteArray(5000, 'e'));
        Schreiben(quelle + "/unter/zwei.txt", "zwei");
        Schreiben(quelle + "/a.txt", "die alte Fassung");
        QProcess zip;
        zip.setWorkingDirectory(quelle);
        // -r recurses; -X leaves out extra file attributes. The working folder is quelle and the
        // argument ".", so the entry names carry no prefix.
        zip.start(QStringLiteral("zip"), {"-q", "-X", "-r", ablage + "/fremd.zip", "."});
        QVERIFY(zip.waitForFinished(60000));
        QCOMPARE(zip.exitCode(), 0);
        ArchivDatei = QStringLiteral("fremd.zip");
        const Inhalt vorher = ArchivLesen(ArchivPfad());
        // zip stores a separate "unter/" entry for the folder.
        QCOMPARE(Namen(vorher), (QStringList{"a.txt", "eins.txt", "unter/", "unter/zwei.txt"}));

        HinzufuegenDialog dialog;
        // d.doc is current, and both d.doc and a.txt are selected, so a.txt collides with the
        // existing entry of the same name.
        Waehlen(dialog, QStringLiteral("d.doc"), {"d.doc", "a.txt"});
        dialog.Fokus = 2;
        dialog.Command1->click();

        const Inhalt nachher = ArchivLesen(ArchivPfad());
        QCOMPARE(Namen(nachher),
                 (QStringList{"a.txt", "d.doc", "eins.txt", "unter/", "unter/zwei.txt"}));
        // Each untouched entry must match field by field, raw stored bytes included.
        for (const char* name : {"eins.txt", "unter/", "unter/zwei.txt"})
            QVERIFY2(nachher.at(QLatin1String(name)) == vorher.at(QLatin1String(name)), name);
        // The CRC of a.txt now matches the tree's a.txt, not the old text from the source folder.
        QCOMPARE(nachher.at(QStringLiteral("a.txt")).crc, Crc32(Lesen(baum + "/a.txt")));
        QVERIFY(fragen.gestellt.isEmpty());
    }

    // A file that is not a ZIP archive is never written: the component
    // refuses and says so.
    void keinZipBleibtUnberuehrt() {
        SkriptFragen fragen;
        Schreiben(ablage + "/brief.zip", "Sehr geehrte Damen und Herren,\n");
        ArchivDatei = QStringLiteral("brief.zip");
        HinzufuegenDialog dialog;
        Waehlen(dialog, QStringLiteral("a.txt"), {"a.txt"});
        dialog.Fokus = 2;
        // Both ways of adding are tried, and each must be refused.
        dialog.Command1->click();
        dialog.Command4->click();
        QCOMPARE(Lesen(ablage + "/brief.zip"), QByteArray("Sehr geehrte Damen und Herren,\n"));
        // Two messages, one per attempt; the first carries the error symbol.
        QCOMPARE(fragen.gestellt.size(), 2);
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Fehler);
    }

    void laufwerkWechseln() {
        HinzufuegenDialog dialog;
        // A volume that cannot be entered leaves the folder where it was.
        dialog.Drive1->addItem(QStringLiteral("/gibt/es/nicht"), QStringLiteral("/gibt/es/nicht"));
        const int vorherIndex = dialog.Drive1->currentIndex();
        // Selecting the last entry triggers the change; afterwards both the folder and the chosen
        // index are back where they were.
        dialog.Drive1->setCurrentIndex(dialog.Drive1->count() - 1);
        QCOMPARE(QDir::currentPath(), QDir(baum).canonicalPath());
        QVERIFY(Liste(dialog).contains(QStringLiteral("D:a.txt")));
        QCOMPARE(dialog.Drive1->currentIndex(), vorherIndex);
        // Choosing "/" always starts at its root.
        if (dialog.Drive1->currentIndex() == 0)
            dialog.Drive1_Change();
        else
            dialog.Drive1->setCurrentIndex(0);
        QCOMPARE(QDir::currentPath(), QStringLiteral("/"));
        QVERIFY(!Liste(dialog).contains(QStringLiteral("O:..")));
        QCOMPARE(HinzufuegenDialog::Quellordner(), QStringLiteral("/"));
    }

    void oeffnenBefehl() {
        // The dialog starts in Beta, so its first listing is Beta's.
        QVERIFY(QDir::setCurrent(baum + "/Beta"));
        QString quellordner;
        QStringList liste;
        BeimOeffnen schritt([&](HinzufuegenDialog& dialog) {
            liste = Liste(dialog);
            // Entering a folder moves the process's current folder...
            Waehlen(dialog, QStringLiteral(".."), {});
            dialog.ListView1_DblClick();
            quellordner = HinzufuegenDialog::Quellordner();
        });
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_dateienhinzufügen"));
        QVERIFY(schritt.geoeffnet);
        QCOMPARE(liste, (QStringList{"O:..", "D:innen.txt"}));
        // Quellordner reports the folder with native separators; after the climb that is the tree
        // itself.
        QCOMPARE(quellordner, QDir::toNativeSeparators(QDir(baum).canonicalPath()));
        // ...and it stays there once the dialog has closed.
        QCOMPARE(QDir::currentPath(), QDir(baum).canonicalPath());
    }

    void neuesArchiv_data() {
        QTest::addColumn<QString>("vorhanden"); // "keine", "leer", "voll"
        QTest::addColumn<int>("antwort");       // 0 Ja, 1 Nein
        QTest::addColumn<bool>("gefragt");
        QTest::addColumn<bool>("weiter"); // goes on to the add dialog
        // No file at the path: no overwrite question, and the add dialog opens.
        QTest::newRow("neuer Name") << "keine" << 0 << false << true;
        // An empty file raises no question either, so the queued Nein is never used.
        QTest::newRow("leere Datei") << "leer" << 1 << false << true;
        // Only a non-empty file asks; Ja goes on and Nein stops before the dialog.
        QTest::newRow("volle Datei, Ja") << "voll" << 0 << true << true;
        QTest::newRow("volle Datei, Nein") << "voll" << 1 << true << false;
    }
    void neuesArchiv() {
        QFETCH(QString, vorhanden);
        QFETCH(int, antwort);
        QFETCH(bool, gefragt);
        QFETCH(bool, weiter);
        const QString pfad = ablage + "/Neu.zip";
        // Text that is not a ZIP archive, so the check at the end shows it was left unwritten.
        const QByteArray alt("alter Inhalt, kein Archiv");
        if (vorhanden == QLatin1String("leer"))
            Schreiben(pfad, {});
        else if (vorhanden == QLatin1String("voll"))
            Schreiben(pfad, alt);
        ArchivVerzeichnis = ablage + "/";
        ArchivDatei = QStringLiteral("vorher.zip");
        // The caption is set by hand, so whether it changes or stays can be checked.
        fensterdarstellung().setWindowTitle(QStringLiteral("vorher.zip - Quarnel 4.0"));
        EineZeile();
        // Closing the archive is disabled before the command runs and must be enabled afterwards.
        QVERIFY(!fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());

        SkriptFragen fragen;
        // The queued path answers the save dialog, and the queued button index answers the
        // overwrite question if one is asked.
        fragen.dateiAntworten.enqueue(pfad);
        fragen.knopfAntworten.enqueue(antwort);
        bool dateiDaBeimOeffnen = true;
        QString titelBeimOeffnen;
        BeimOeffnen schritt([&](HinzufuegenDialog&) {
            dateiDaBeimOeffnen = QFile::exists(pfad);
            titelBeimOeffnen = fensterdarstellung().windowTitle();
        });
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_neu"));

        QCOMPARE(fragen.gestellt[0].art, GestellteFrage::Speichern);
        QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Neues Archiv erstellen"));
        // The filter is given as pairs of description and pattern separated by "|".
        QCOMPARE(fragen.gestellt[0].auswahl.filter,
                 QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*"));
        QCOMPARE(fragen.gestellt[0].auswahl.standardEndung, QStringLiteral("zip"));
        QCOMPARE(fragen.gestellt.size(), gefragt ? 2 : 1);
        if (gefragt) {
            const GestellteFrage& frage = fragen.gestellt[1];
            QCOMPARE(frage.text, QStringLiteral("Die angegebene Datei existiert bereits.\r\r"
                                                "Soll sie überschrieben werden ?"));
            QCOMPARE(frage.titel, QStringLiteral("Neu"));
            QCOMPARE(frage.symbol, MeldungsSymbol::Frage);
            QCOMPARE(frage.knoepfe, (QStringList{KnopfJa, KnopfNein}));
        }
        // The main list is empty in every row, the Nein row included, and closing is enabled there
        // too.
        QCOMPARE(Eintraege().rowCount(), 0);
        QVERIFY(fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());
        QCOMPARE(schritt.geoeffnet, weiter);
        // No override cursor may be left behind, whatever the answer.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        if (weiter) {
            QCOMPARE(ArchivDatei, QStringLiteral("Neu.zip"));
            QCOMPARE(ArchivVerzeichnis, ablage + "/");
            QCOMPARE(titelBeimOeffnen, QStringLiteral("Neu.zip - Quarnel 4.0"));
            // Nothing is written before the first files are added: a file
            // that was there is still there as it was, a free name stays free.
            const bool da = vorhanden != QLatin1String("keine");
            QCOMPARE(dateiDaBeimOeffnen, da);
            // Closed without adding: the same, and the caption stays.
            QCOMPARE(QFile::exists(pfad), da);
            if (da)
                QCOMPARE(Lesen(pfad), vorhanden == QLatin1String("voll") ? alt : QByteArray());
            QCOMPARE(fensterdarstellung().windowTitle(), QStringLiteral("Neu.zip - Quarnel 4.0"));
        } else {
            // After Nein the file, the archive name and the caption all stay as they were.
            QCOMPARE(Lesen(pfad), alt);
            QCOMPARE(ArchivDatei, QStringLiteral("vorher.zip"));
            QCOMPARE(fensterdarstellung().windowTitle(),
                     QStringLiteral("vorher.zip - Quarnel 4.0"));
        }
    }

    // "Neu" over a file that is there, or over a link: the old file (the
    // link's target) is not touched; once files are added, the new archive
    // takes the name's place whole, a link replaced as a link. A password
    // set before "Neu" encrypts the new archive's entries.
    void neuesArchivErsetzt_data() {
        QTest::addColumn<bool>("verknuepft");
        QTest::addColumn<bool>("kennwort");
        QTest::newRow("Datei") << false << false;
        QTest::newRow("Verknüpfung") << true << false;
        QTest::newRow("Datei, Kennwort vorher festgelegt") << false << true;
    }
    void neuesArchivErsetzt() {
        QFETCH(bool, verknuepft);
        QFETCH(bool, kennwort);
        const QString pfad = ablage + "/Neu.zip";
        const QString wichtig = ablage + "/wichtig.txt";
        const QByteArray alt("wichtige Daten!\n");
        // With a link, the real data lives in wichtig.txt and Neu.zip is a symbolic link to it.
        Schreiben(verknuepft ? wichtig : pfad, alt);
        if (verknuepft)
            QVERIFY(QFile::link(wichtig, pfad));
        if (kennwort)
            komponentenbindung().Zip1().KennwortSetzen(QStringLiteral("geheim"));
        SkriptFragen fragen;
        fragen.dateiAntworten.enqueue(pfad);
        fragen.knopfAntworten.enqueue(0); // Ja, überschreiben
        QString titel;
        BeimOeffnen schritt([&](HinzufuegenDialog& dialog) {
            titel = fensterdarstellung().windowTitle();
            // Before anything is added the old file is as it was.
            QCOMPARE(Lesen(verknuepft ? wichtig : pfad), alt);
            // Beta is made current and listed again, so Command4 adds only Beta's contents, which
            // is innen.txt.
            QDir::setCurrent(baum + "/Beta");
            dialog.Einlesen();
            dialog.Command4->click();
        });
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_neu"));
        QVERIFY(schritt.geoeffnet);
        QCOMPARE(titel, kennwort ? QStringLiteral("Neu.zip (mit Kennwort) - Quarnel 4.0")
                                 : QStringLiteral("Neu.zip - Quarnel 4.0"));
        // Once files are added the name is a regular file, no longer a link.
        QVERIFY(!QFileInfo(pfad).isSymLink());
        if (verknuepft)
            QCOMPARE(Lesen(wichtig), alt);
        const Inhalt inhalt = ArchivLesen(pfad);
        QCOMPARE(Namen(inhalt), QStringList{QStringLiteral("innen.txt")});
        // 7-Zip reads the new archive; with the password only, where one was set.
        QProcess sieben;
        // 7zz "t" tests the archive. A "-p" with nothing after it gives an empty password, so
        // without a set password the test passes only if the entries are not encrypted.
        QStringList argumente{QStringLiteral("t"), pfad};
        if (kennwort)
            argumente << QStringLiteral("-pgeheim");
        else
            argumente << QStringLiteral("-p");
        sieben.start(QStringLiteral("7zz"), argumente);
        QVERIFY(sieben.waitForFinished(60000));
        QCOMPARE(sieben.exitCode(), 0);
        if (kennwort) {
            // A wrong password must make the test fail, which shows the entries really are
            // encrypted.
            sieben.start(QStringLiteral("7zz"),
                         {QStringLiteral("t"), pfad, QStringLiteral("-pfalsch")});
            QVERIFY(sieben.waitForFinished(60000));
            QVERIFY(sieben.exitCode() != 0);
        }
        komponentenbindung().Zip1().KennwortSetzen(QString());
    }

    void neuesArchivAbgebrochen() {
        SkriptFragen fragen;
        // An empty string as the answer cancels the save dialog.
        fragen.dateiAntworten.enqueue(QString());
        EineZeile();
        BeimOeffnen schritt([](HinzufuegenDialog&) {});
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_neu"));
        QCOMPARE(fragen.gestellt.size(), 1);
        QVERIFY(!schritt.geoeffnet);
        QCOMPARE(Eintraege().rowCount(), 1);
        QVERIFY(!fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());
        // The archive name is still the one from init, and the existing row stays in the main
        // list.
        QCOMPARE(ArchivDatei, QStringLiteral("neu.zip"));
    }

    // The whole way: name a new archive, add the folder with everything
    // below it, and the main list shows the new archive.
    void neuesArchivFuellen() {
        SkriptFragen fragen;
        const QString pfad = ablage + "/Sammlung.zip";
        fragen.dateiAntworten.enqueue(pfad);
        // The step only clicks Command4, which adds the current folder, the tree, with everything
        // below it. The file does not exist yet, so no overwrite question is queued.
        BeimOeffnen schritt([](HinzufuegenDialog& dialog) { dialog.Command4->click(); });
        BefehlAusfuehren(fensterdarstellung(), QStringLiteral("archiv_neu"));
        QVERIFY(schritt.geoeffnet);
        const Inhalt inhalt = ArchivLesen(pfad);
        QVERIFY(inhalt.count(QStringLiteral("Beta/innen.txt")));
        QVERIFY(inhalt.count(QStringLiteral("a.txt")));
        QCOMPARE(Eintraege().rowCount(), int(inhalt.size()));
        // After the add, the main list shows the new archive and extracting is enabled.
        QVERIFY(fensterdarstellung()
                    .Menuepunkt(QStringLiteral("archiv_dateienentpacken"))
                    ->isEnabled());
    }
};

QTEST_MAIN(TestHinzufuegenDialog)
#include "test_hinzufuegendialog.moc"
