// Opening archives the way people do on a desktop: the command-line
// argument, files dropped onto either main window, entries dragged out of
// the list.
#include "ablegen.h"
#include "archivzustand.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "einlesen.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "herausziehen.h"
#include "komponentenbindung.h"
#include "programm.h"
#include "startargument.h"
#include "support/skript.h"
#include "support/testarchiv.h"
#include "vollbilddarstellung.h"

#include "fortschrittsdialog.h"
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile datei(pfad);
    return datei.open(QIODevice::WriteOnly) && datei.write(inhalt) == inhalt.size();
}

// An unopenable or missing file yields the marker "<fehlt>" instead of an error, so an absent file
// can be compared like content. An existing empty file yields an empty array, not the marker.
QByteArray Lesen(const QString& pfad) {
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

// Every entry of an archive: name → data ("<ordner>" for a folder entry).
QMap<QString, QByteArray> Inhalt(const QString& archiv) {
    QMap<QString, QByteArray> inhalt;
    int fehler = 0;
    // A failed open returns a one-entry map with the key "<kein Archiv>" and the libzip error code
    // as its value. A comparison against an expected map then fails and shows the code.
    zip_t* za = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY, &fehler);
    if (!za)
        return {{QStringLiteral("<kein Archiv>"), QByteArray::number(fehler)}};
    // The entry count is fetched with flags 0 on each pass. Indices are converted to libzip's
    // unsigned index type for every call.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        // Names ending in '/' are folder entries. They get the "<ordner>" marker and no data is
        // read for them.
        if (name.endsWith(u'/')) {
            inhalt.insert(name, "<ordner>");
            continue;
        }
        zip_stat_t st;
        // The stat size is the uncompressed size, so the zero-filled buffer is exactly as long as
        // the entry's data.
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray daten(qsizetype(st.size), '\0');
        zip_file_t* datei = zip_fopen_index(za, zip_uint64_t(i), 0);
        // A missing file handle or a read shorter than the stat size replaces the data with
        // "<unlesbar>". A failing entry then shows up by name in a map comparison.
        if (!datei || zip_fread(datei, daten.data(), st.size) != zip_int64_t(st.size))
            daten = "<unlesbar>";
        if (datei)
            zip_fclose(datei);
        inhalt.insert(name, daten);
    }
    // zip_discard closes the archive without writing anything back, since it was only read.
    zip_discard(za);
    return inhalt;
}

// Collects the Name of every row of the shared entry model in row order. Tests compare this order
// directly, e.g. post.zip lists karte.txt before brief.txt.
QStringList Zeilen() {
    QStringList namen;
    for (int i = 0; i < Eintraege().rowCount(); ++i)
        namen << Eintraege().Name(i);
    return namen;
}

// Both presentations are cast to their common Hauptfenster base, so drops and checks can target
// either one through one reference.
Hauptfenster& Fenster(bool vollbild) {
    return vollbild ? static_cast<Hauptfenster&>(vollbilddarstellung())
                    : static_cast<Hauptfenster&>(fensterdarstellung());
}

// A drag over `fenster` that is let go there, as the window system delivers
// it: enter, then drop. True when the window took the drop. The drop's work
// runs once the drop has been answered, so the events are served afterwards.
bool Fallenlassen(Hauptfenster& fenster, const QStringList& pfade,
                  Qt::KeyboardModifiers tasten = Qt::NoModifier) {
    // The mime data lives on the stack; it is only needed while the two events below are sent
    // synchronously.
    QMimeData daten;
    QList<QUrl> adressen;
    // A string containing "://" is taken as a URL exactly as given, so foreign schemes stay
    // foreign. Anything else is a local path turned into a file URL, which percent-encodes blanks
    // and umlauts.
    for (const QString& pfad : pfade)
        adressen << (pfad.contains(QLatin1String("://")) ? QUrl(pfad) : QUrl::fromLocalFile(pfad));
    daten.setUrls(adressen);
    // The event position is the centre of the window's own rectangle, in window coordinates.
    const QPointF mitte = QRectF(fenster.rect()).center();
    // Copy and move are both offered with the left button. `tasten` carries Ctrl, which the drop
    // code uses to choose opening over adding.
    QDragEnterEvent hinein(mitte.toPoint(), Qt::CopyAction | Qt::MoveAction, &daten, Qt::LeftButton,
                           tasten);
    QApplication::sendEvent(&fenster, &hinein);
    // A refused enter ends here without a drop event, as a window system would not deliver a drop
    // to a window that refused the drag.
    if (!hinein.isAccepted())
        return false;
    QDropEvent ab(mitte, Qt::CopyAction | Qt::MoveAction, &daten, Qt::LeftButton, tasten);
    QApplication::sendEvent(&fenster, &ab);
    // The window must accept and settle on CopyAction. A drop accepted with any other action is
    // reported as refused.
    if (!ab.isAccepted() || ab.dropAction() != Qt::CopyAction)
        return false;
    // Two passes of the event loop, so that events queued while the first pass runs are also
    // served before the caller checks the outcome.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

// StartargumentLesen as another user would run it (uid 65534): a file
// without read permission is readable to root, so root runs the check in a
// child process that gives up its rights first.
QPair<int, QString> AlsNiemand(const QStringList& argumente, const QString& arbeitsordner) {
    // Without root rights the caller's own permissions already apply, so the check runs in this
    // process and the Art is returned as an int.
    if (::geteuid() != 0) {
        const Startargument s = StartargumentLesen(argumente, arbeitsordner);
        return {int(s.art), s.meldung};
    }
    // The pipe carries the child's answer back to the parent.
    int rohr[2];
    if (::pipe(rohr) != 0)
        return {-1, QStringLiteral("pipe")};
    // The child runs the check after giving up root. The parent only reads the answer and reaps
    // the child.
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::close(rohr[0]);
        // -1 and an empty message remain when either rights change fails, so the parent can tell
        // that case from a real Art.
        int art = -1;
        QByteArray meldung;
        // The group is changed before the user because, once setuid has dropped root, the process
        // may no longer change its group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const Startargument s = StartargumentLesen(argumente, arbeitsordner);
            art = int(s.art);
            meldung = s.meldung.toUtf8();
        }
        // The answer is the Art number, one newline, then the UTF-8 message. For example, -1 with
        // no message becomes "-1\n".
        const QByteArray antwort = QByteArray::number(art) + '\n' + meldung;
        // _exit ends the child without running atexit handlers or flushing stdio buffers inherited
        // from the test process.
        [[maybe_unused]] const ssize_t n = ::write(rohr[1], antwort.constData(), antwort.size());
        ::_exit(0);
    }
    ::close(rohr[1]);
    // The write end was closed just above, so read returns 0 once the child has exited and closed
    // its copy. The loop appends chunks of up to 4096 bytes until then.
    QByteArray antwort;
    char puffer[4096];
    for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) > 0;)
        antwort.append(puffer, n);
    ::close(rohr[0]);
    // waitpid reaps the child so no zombie is left behind. The exit status is not examined.
    int status = 0;
    ::waitpid(kind, &status, 0);
    // The answer is split at the first newline only. The part before it is parsed as the Art
    // number; everything after it is the message, which may itself contain newlines.
    const qsizetype zeile = antwort.indexOf('\n');
    return {antwort.left(zeile).toInt(), QString::fromUtf8(antwort.mid(zeile + 1))};
}

// The error text expected whenever a file that is no ZIP archive, such as notiz.txt, is opened by
// start argument or by drop.
const QString FormatMeldung =
    QStringLiteral("Das Format dieses ZIP-Archivs kann nicht gelesen werden.");

} // namespace

// Each test starts from freed windows and empty settings in its own freshly filled folder, then
// drives the program through its start argument, simulated drops or drag extraction. Results are
// checked against the archive's bytes, the list rows, window titles and the messages collected by
// SkriptFragen.
class TestOeffnen : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    // Parent of the per-test folders. installation is written as the "dir" setting in init, and
    // its temp subfolder receives the copies made for drags out of the list.
    QTemporaryDir ort;
    QString dateien; // files to drop and archives to open, made afresh per test

    // Names may contain subfolders, e.g. "Bilder/foto.jpg", since the name is simply appended
    // after a '/'.
    QString Pfad(const QString& name) const { return dateien + u'/' + name; }
    // Replaces every "{d}" with the canonical test folder. Data tables can then spell expected
    // paths and messages once, for folders that differ per row.
    QString Einsetzen(QString text) const { return text.replace(QStringLiteral("{d}"), dateien); }

    // post.zip with two entries, and the files and folders the drops take.
    void Vorrat() {
        // post.zip is written with brief.txt before karte.txt; the list tests nevertheless expect
        // karte.txt in the first row.
        QVERIFY(ArchivSchreiben(
            Pfad(QStringLiteral("post.zip")),
            {{QStringLiteral("brief.txt"), "Hallo"}, {QStringLiteral("karte.txt"), "Gruß"}}));
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("andere.zip")),
                                {{QStringLiteral("anderes.txt"), "x"}}));
        // notiz.txt and the file with a blank and an umlaut serve as plain files to drop.
        // notiz.txt also serves as the non-ZIP file to open.
        QVERIFY(Schreiben(Pfad(QStringLiteral("notiz.txt")), "Notiz"));
        QVERIFY(Schreiben(Pfad(QStringLiteral("mit Blank ü.txt")), "Umlaut"));
        // A two-level tree, so dropping Bilder must bring nested folders along.
        QVERIFY(Schreiben(Pfad(QStringLiteral("Bilder/foto.jpg")), "JPEG"));
        QVERIFY(Schreiben(Pfad(QStringLiteral("Bilder/Urlaub/see.jpg")), "SEE"));
        // An empty folder: a drop of Bilder must still produce the entry "Bilder/leer/".
        QVERIFY(QDir().mkpath(Pfad(QStringLiteral("Bilder/leer"))));
    }

    // Opens a file of the test folder the way the program does. It requires that no question or
    // message came up and that ArchivDatei holds only the bare name, e.g. "post.zip".
    void ArchivOffen(const QString& name) {
        // `still` collects every question or message raised while it exists. The check below
        // requires that opening raised none.
        SkriptFragen still;
        ArchivOeffnenPfad(Pfad(name));
        QVERIFY(still.gestellt.isEmpty());
        QCOMPARE(ArchivDatei, name);
    }

private slots:
    void initTestCase() {
        // Set to a lambda that does nothing, once for the whole run. The drag tests call Beenden
        // and then keep checking, so the run must go on afterwards.
        ProzessBeenden = [] {};
    }

    void init() {
        // Freed windows and cleared settings before every test function and data row, so each one
        // starts the program from scratch.
        FensterFreigeben();
        EinstellungenLeeren();
        // The "dir" setting points at the installation folder, whose temp subfolder is checked by
        // the drag tests.
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        // The open dialog would be offered half a second after a start
        // without argument; a start with one must not ask for it.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("1"));
        // The folder is named by function plus data tag, e.g. "argumentrelativ" for the row
        // "relativ", so rows never share files.
        dateien = ort.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                               QString::fromLatin1(QTest::currentDataTag()));
        // The folder is removed before it is made, so it always starts empty.
        QDir(dateien).removeRecursively();
        QVERIFY(QDir().mkpath(dateien));
        // Resolved only after mkpath, because canonicalFilePath of a missing path is empty. Links
        // in the temporary location are resolved, so expected paths match the canonical paths the
        // program reports.
        dateien = QFileInfo(dateien).canonicalFilePath();
        Vorrat();
    }

    // Frees the windows of the last test before the application object goes away.
    void cleanupTestCase() { FensterFreigeben(); }

    // --- the command line ---------------------------------------------

    void argument_data() {
        // Each row gives the arguments, the expected Art, and either the expected path or the
        // expected message.
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<int>("art");          // Startargument::Art
        QTest::addColumn<QString>("erwartet"); // the path, or the message

        // Stored as int because the column type is int; argument() casts the result back the same
        // way.
        const int keines = int(Startargument::Art::Keines);
        const int archiv = int(Startargument::Art::Archiv);
        const int meldung = int(Startargument::Art::Meldung);
        // An empty list, a single empty string and a lone "--" all count as no archive, with an
        // empty expected path.
        QTest::newRow("keines") << QStringList{} << keines << "";
        QTest::newRow("leer") << QStringList{""} << keines << "";
        QTest::newRow("nur --") << QStringList{"--"} << keines << "";
        QTest::newRow("absolut") << QStringList{"{d}/post.zip"} << archiv << "{d}/post.zip";
        // Relative names are resolved against the working folder passed to StartargumentLesen,
        // here the test folder.
        QTest::newRow("relativ") << QStringList{"post.zip"} << archiv << "{d}/post.zip";
        // "." and ".." are resolved by name: ./Bilder/../post.zip becomes {d}/post.zip.
        QTest::newRow("relativ mit . und ..")
            << QStringList{"./Bilder/../post.zip"} << archiv << "{d}/post.zip";
        QTest::newRow("Blanks und Umlaute")
            << QStringList{"{d}/mit Blank ü.zip"} << archiv << "{d}/mit Blank ü.zip";
        // The percent-encoded file URL must be decoded to the same local name as the previous row.
        QTest::newRow("file-URL mit Prozentzeichen")
            << QStringList{"file://{d}/mit%20Blank%20%C3%BC.zip"} << archiv
            << "{d}/mit Blank ü.zip";
        // A file URL naming localhost as its host is treated as local.
        QTest::newRow("file-URL über localhost")
            << QStringList{"file://localhost{d}/post.zip"} << archiv << "{d}/post.zip";
        // After "--", a name starting with a dash is a file name, not an option.
        QTest::newRow("-- und Strich vorn")
            << QStringList{"--", "-x.zip"} << archiv << "{d}/-x.zip";
        QTest::newRow("./ und Strich vorn") << QStringList{"./-x.zip"} << archiv << "{d}/-x.zip";
        // Only the first of several arguments is taken; the second is ignored.
        QTest::newRow("das erste von mehreren")
            << QStringList{"post.zip", "andere.zip"} << archiv << "{d}/post.zip";
        // A symbolic link is opened under its own name and is not replaced by its target's path.
        QTest::newRow("Verknüpfung behält ihren Namen")
            << QStringList{"verweis.zip"} << archiv << "{d}/verweis.zip";
        // A colon without "//" does not make an address; "http:post.zip" is a relative file name.
        QTest::newRow("Datei, die wie eine Adresse heißt")
            << QStringList{"http:post.zip"} << archiv << "{d}/http:post.zip";

        // Without "--" a leading dash is read as an unknown option. The message shows both ways to
        // open such a file.
        QTest::newRow("Strich vorn ohne --")
            << QStringList{"-x.zip"} << meldung
            << "Unbekannte Option „-x.zip“.\n\nEin Archiv, dessen Name mit „-“ beginnt, öffnen "
               "Sie mit „quarnel32 -- -x.zip“ oder „quarnel32 ./-x.zip“.";
        // A missing first argument yields a message even though the second one exists.
        QTest::newRow("fehlt") << QStringList{"fehlt.zip", "post.zip"} << meldung
                               << "Die Datei „{d}/fehlt.zip“ gibt es nicht.";
        // leer.zip is a link whose target is never created; this case has its own message.
        QTest::newRow("Verknüpfung ins Leere")
            << QStringList{"leer.zip"} << meldung
            << "Die Verknüpfung „{d}/leer.zip“ zeigt auf keine vorhandene Datei.";
        // Folders are refused with a message of their own.
        QTest::newRow("Ordner") << QStringList{"{d}/Bilder"} << meldung
                                << "„{d}/Bilder“ ist ein Ordner und kein ZIP-Archiv.";
        // Devices and FIFOs share the "no ordinary file" message; the FIFO is made in argument().
        QTest::newRow("Gerät") << QStringList{"/dev/null"} << meldung
                               << "„/dev/null“ ist keine gewöhnliche Datei und kann nicht als "
                                  "ZIP-Archiv geöffnet werden.";
        QTest::newRow("FIFO") << QStringList{"rohr.zip"} << meldung
                              << "„{d}/rohr.zip“ ist keine gewöhnliche Datei und kann nicht als "
                                 "ZIP-Archiv geöffnet werden.";
        // Any scheme other than a local file URL is refused, with the address quoted as given.
        QTest::newRow("andere Adresse")
            << QStringList{"https://example.org/post.zip"} << meldung
            << "„https://example.org/post.zip“ ist keine Datei auf diesem Rechner. Quarnel öffnet "
               "nur Archive, die als lokale Datei vorliegen.";
        // A file URL with a host other than localhost is refused like any other address.
        QTest::newRow("file-URL eines anderen Rechners")
            << QStringList{"file://server/freigabe/post.zip"} << meldung
            << "„file://server/freigabe/post.zip“ ist keine Datei auf diesem Rechner. Quarnel "
               "öffnet nur Archive, die als lokale Datei vorliegen.";
    }
    // Each row runs in a fresh folder from init, so the copies, links and FIFO below are made
    // again for every row.
    void argument() {
        QFETCH(QStringList, argumente);
        QFETCH(int, art);
        QFETCH(QString, erwartet);
        // Copies of post.zip under the names with a blank and umlaut, a leading dash, and a colon,
        // for the rows that open them.
        for (const QString& name : {QStringLiteral("mit Blank ü.zip"), QStringLiteral("-x.zip"),
                                    QStringLiteral("http:post.zip")})
            QVERIFY(QFile::copy(Pfad(QStringLiteral("post.zip")), Pfad(name)));
        // verweis.zip is a working link to post.zip.
        QVERIFY(QFile::link(Pfad(QStringLiteral("post.zip")), Pfad(QStringLiteral("verweis.zip"))));
        // weg.zip is never created, so leer.zip is a dangling link.
        QVERIFY(QFile::link(Pfad(QStringLiteral("weg.zip")), Pfad(QStringLiteral("leer.zip"))));
        // mkfifo creates a named pipe at rohr.zip with mode 0644; 0 means success.
        QCOMPARE(::mkfifo(QFile::encodeName(Pfad(QStringLiteral("rohr.zip"))).constData(), 0644),
                 0);
        // Replaced in place through the reference, so "{d}" in the arguments becomes the canonical
        // test folder.
        for (QString& argument : argumente)
            argument = Einsetzen(argument);

        // The test folder is the working folder, so relative arguments resolve inside it.
        const Startargument start = StartargumentLesen(argumente, dateien);
        QCOMPARE(int(start.art), art);
        // Message rows compare the message; all other rows compare the path, which is empty for
        // rows without an archive.
        QCOMPARE(art == int(Startargument::Art::Meldung) ? start.meldung : start.pfad,
                 Einsetzen(erwartet));
    }

    void argumentUnlesbar() {
        // The folders open to everyone, the file to no one.
        for (const QString& ordner : {ort.path(), dateien})
            QVERIFY(QFile::setPermissions(
                ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                            QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        // No permission bits at all on the file, while the folders above were opened so the other
        // user can reach it.
        QVERIFY(QFile::setPermissions(Pfad(QStringLiteral("post.zip")), QFile::Permissions()));
        // Runs the check without root rights, since root would read the file despite its
        // permissions.
        const auto [art, meldung] = AlsNiemand({QStringLiteral("post.zip")}, dateien);
        // Owner access is restored before the comparisons, because a failed comparison leaves the
        // test at once.
        QVERIFY(QFile::setPermissions(Pfad(QStringLiteral("post.zip")),
                                      QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(art, int(Startargument::Art::Meldung));
        // The reason part of the message is the system's permission error text in German.
        QCOMPARE(meldung, QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Keine "
                                         "Berechtigung.")
                              .arg(Pfad(QStringLiteral("post.zip"))));
    }

    // Each row gives the argument, the window setting, the expected windowed title, the list rows,
    // and the expected message ("" for none).
    void startMitArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("vollbild");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("meldung");

        // The list order for post.zip, karte.txt before brief.txt, is shared by both archive rows.
        const QStringList post{"karte.txt", "brief.txt"};
        // An open archive puts its name in front of the program title; the failure rows keep the
        // bare program title.
        QTest::newRow("Archiv") << "post.zip" << false << "post.zip - Quarnel 4.0" << post << "";
        QTest::newRow("Archiv, Vollbild")
            << "post.zip" << true << "post.zip - Quarnel 4.0" << post << "";
        // A file that exists but is no ZIP archive yields FormatMeldung and an empty list.
        QTest::newRow("kein ZIP-Archiv")
            << "notiz.txt" << false << "Quarnel 4.0" << QStringList{} << FormatMeldung;
        // A missing file is also tried with the full-screen window, to show that the message does
        // not depend on the presentation.
        QTest::newRow("fehlt") << "fehlt.zip" << true << "Quarnel 4.0" << QStringList{}
                               << "Die Datei „{d}/fehlt.zip“ gibt es nicht.";
    }
    void startMitArgument() {
        QFETCH(QString, argument);
        QFETCH(bool, vollbild);
        QFETCH(QString, titel);
        QFETCH(QStringList, zeilen);
        QFETCH(QString, meldung);
        // The "fullscreen" setting decides which presentation the start shows.
        EinstellungSchreiben(QStringLiteral("fullscreen"), vollbild ? "1" : "0");
        // For a missing file this reads "<fehlt>", as does the read at the end, so the final
        // comparison also holds there.
        const QByteArray vorher = Lesen(Pfad(argument));
        // Collects every question and message raised during the start.
        SkriptFragen fragen;
        // The argument is parsed first, and Programmstart receives the result.
        Programmstart(StartargumentLesen({argument}, dateien));

        // The full-screen presentation is visible exactly when the setting asked for it.
        QCOMPARE(vollbilddarstellung().isVisible(), vollbild);
        // The windowed title and the shared rows are checked even in full-screen rows; both
        // presentations carry the archive state.
        QCOMPARE(fensterdarstellung().windowTitle(), titel);
        QCOMPARE(Zeilen(), zeilen);
        // The full-screen list must show as many items as the model has rows.
        QCOMPARE(vollbilddarstellung().ListView1()->Anzahl(), int(zeilen.size()));
        if (meldung.isEmpty()) {
            QVERIFY(fragen.gestellt.isEmpty());
            QVERIFY(
                fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled());
            QVERIFY(fensterdarstellung()
                        .Menuepunkt(QStringLiteral("archiv_dateienhinzufügen"))
                        ->isEnabled());
            // With post.zip open, the status text starts with the file count, here 2.
            QVERIFY(fensterdarstellung().Statustext()->text().startsWith(
                QStringLiteral(" 2 Datei(en), Größe komprimiert:")));
        } else {
            // A failed start shows exactly one error with the program title, and no archive is
            // left open.
            QCOMPARE(fragen.gestellt.size(), 1);
            QCOMPARE(fragen.gestellt[0].text, Einsetzen(meldung));
            QCOMPARE(fragen.gestellt[0].titel, QStringLiteral("Quarnel 4.0"));
            QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Fehler);
            QVERIFY(ArchivDatei.isEmpty());
        }
        // The argument takes the place of the open dialog: "showopen" is 1,
        // yet the start timer that would offer it does not run.
        QVERIFY(!fensterdarstellung().Timer1.isActive());
        QCOMPARE(Lesen(Pfad(argument)), vorher); // nothing was written
    }

    // --- dropping onto the main windows ---------------------------------

    void ablageArt_data() {
        // Each row gives the archive open before, the dropped names (relative or as URLs), whether
        // Ctrl is held, and the expected Ablage.
        QTest::addColumn<QString>("offen"); // archive open before, "" for none
        QTest::addColumn<QStringList>("pfade");
        QTest::addColumn<bool>("strg");
        QTest::addColumn<int>("art");
        // Stored as int because the column type is int; ablageArt() casts the result back the same
        // way.
        const int keine = int(Ablage::Keine), oeffnen = int(Ablage::Oeffnen),
                  hinzu = int(Ablage::Hinzufuegen);
        // With no archive open, a single file of any kind means opening; its format is only
        // checked when it is opened.
        QTest::newRow("ein Archiv, keins offen")
            << "" << QStringList{"post.zip"} << false << oeffnen;
        QTest::newRow("irgendeine Datei, keins offen")
            << "" << QStringList{"notiz.txt"} << false << oeffnen;
        // With no archive open, more than one file, or a folder, means no action.
        QTest::newRow("zwei Dateien, keins offen")
            << "" << QStringList{"post.zip", "notiz.txt"} << false << keine;
        QTest::newRow("ein Ordner, keins offen") << "" << QStringList{"Bilder"} << false << keine;
        // With an archive open, a drop adds, even when the dropped file is itself an archive.
        QTest::newRow("Archiv offen: hinzufügen")
            << "post.zip" << QStringList{"andere.zip"} << false << hinzu;
        QTest::newRow("Archiv offen, Ordner: hinzufügen")
            << "post.zip" << QStringList{"Bilder", "notiz.txt"} << false << hinzu;
        // Ctrl turns a single dropped file into opening, but with two files nothing happens.
        QTest::newRow("Archiv offen, Strg: öffnen")
            << "post.zip" << QStringList{"andere.zip"} << true << oeffnen;
        QTest::newRow("Archiv offen, Strg, zwei Dateien")
            << "post.zip" << QStringList{"andere.zip", "notiz.txt"} << true << keine;
        // A file that is not local refuses the whole drop, even next to a local file.
        QTest::newRow("keine lokale Datei")
            << "post.zip" << QStringList{"https://example.org/a.zip"} << false << keine;
        QTest::newRow("lokal und fremd gemischt")
            << "post.zip" << QStringList{"notiz.txt", "https://example.org/a.zip"} << false
            << keine;
    }
    void ablageArt() {
        QFETCH(QString, offen);
        QFETCH(QStringList, pfade);
        QFETCH(bool, strg);
        QFETCH(int, art);
        // "showopen" is 0 in the drop and drag tests, so the start offers no open dialog.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        if (!offen.isEmpty())
            ArchivOffen(offen);
        // The same URL rule as Fallenlassen, but relative names go through Pfad first.
        QList<QUrl> adressen;
        for (const QString& pfad : pfade)
            adressen << (pfad.contains(QLatin1String("://")) ? QUrl(pfad)
                                                             : QUrl::fromLocalFile(Pfad(pfad)));
        // Decides the kind of drop without dropping, so no window or archive state changes.
        QCOMPARE(int(AblageBestimmen(adressen, strg)), art);
    }

    void ablegenFuegtHinzu_data() {
        QTest::addColumn<bool>("vollbild");
        QTest::newRow("Form1") << false;
        QTest::newRow("Form2") << true;
    }
    // Runs once per presentation, so both windows accept drops for adding.
    void ablegenFuegtHinzu() {
        QFETCH(bool, vollbild);
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("post.zip"));
        SkriptFragen fragen;
        // Drops a plain file, a folder with nested and empty subfolders, and a name with a blank
        // and an umlaut.
        QVERIFY(Fallenlassen(Fenster(vollbild),
                             {Pfad(QStringLiteral("notiz.txt")), Pfad(QStringLiteral("Bilder")),
                              Pfad(QStringLiteral("mit Blank ü.txt"))}));
        QVERIFY(fragen.gestellt.isEmpty());
        // The dropped names keep their own names; a folder comes with
        // everything below it, empty folders included.
        const QMap<QString, QByteArray> erwartet{
            {"brief.txt", "Hallo"},          {"karte.txt", "Gruß"},
            {"notiz.txt", "Notiz"},          {"mit Blank ü.txt", "Umlaut"},
            {"Bilder/", "<ordner>"},         {"Bilder/foto.jpg", "JPEG"},
            {"Bilder/leer/", "<ordner>"},    {"Bilder/Urlaub/", "<ordner>"},
            {"Bilder/Urlaub/see.jpg", "SEE"}};
        // The expected map has 9 entries: 2 old, 2 dropped files, and 5 from the Bilder tree,
        // including 3 folder entries.
        QCOMPARE(Inhalt(Pfad(QStringLiteral("post.zip"))), erwartet);
        // unzip -tqq tests every entry quietly; exit status 0 means an independent reader accepts
        // the written archive.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"),
                                   {QStringLiteral("-tqq"), Pfad(QStringLiteral("post.zip"))}),
                 0);
        // The list is read again, in both windows.
        QCOMPARE(Eintraege().rowCount(), int(erwartet.size()));
        // The reread list includes the deepest file.
        QVERIFY(Zeilen().contains(QStringLiteral("Bilder/Urlaub/see.jpg")));
        // The status count is 9, the same as the map above, so folder entries are counted too.
        QVERIFY(
            fensterdarstellung().Statustext()->text().startsWith(QStringLiteral(" 9 Datei(en)")));
    }

    void ablegenInNeuesArchiv() {
        // A new archive has no file until the first files arrive; a drop
        // makes it.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        // The program starts with no archive; ArchivNeu below only names one.
        Programmstart();
        SkriptFragen fragen;
        // The next file question is answered with the path of neu.zip.
        fragen.dateiAntworten.enqueue(Pfad(QStringLiteral("neu.zip")));
        // Runs on every question. The close is queued with a zero timer, so it fires once the
        // dialog's own event loop is running, after the dialog has opened.
        fragen.beimFragen = [](const GestellteFrage&) {
            // The add-files dialog that follows is closed at once.
            QTimer::singleShot(0, [] {
                if (QWidget* dialog = QApplication::activeModalWidget())
                    dialog->close();
            });
        };
        // Afterwards ArchivDatei holds the bare name, but the file does not exist yet.
        ArchivNeu();
        QCOMPARE(ArchivDatei, QStringLiteral("neu.zip"));
        QVERIFY(!QFileInfo::exists(Pfad(QStringLiteral("neu.zip"))));
        // The drop creates neu.zip with the dropped file as its only entry, and the list is
        // reread.
        QVERIFY(Fallenlassen(fensterdarstellung(), {Pfad(QStringLiteral("notiz.txt"))}));
        QCOMPARE(Inhalt(Pfad(QStringLiteral("neu.zip"))),
                 (QMap<QString, QByteArray>{{"notiz.txt", "Notiz"}}));
        QCOMPARE(Zeilen(), QStringList{QStringLiteral("notiz.txt")});
    }

    void ablegenOeffnet_data() {
        QTest::addColumn<QString>("offen");
        QTest::addColumn<QString>("datei");
        QTest::addColumn<bool>("strg");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("meldung");
        // Each row gives the archive open before, the dropped file, Ctrl, the expected title and
        // rows, and the expected message.
        QTest::newRow("keins offen") << ""
                                     << "post.zip" << false << "post.zip - Quarnel 4.0"
                                     << QStringList{"karte.txt", "brief.txt"} << "";
        QTest::newRow("Strg öffnet ein anderes")
            << "post.zip"
            << "andere.zip" << true << "andere.zip - Quarnel 4.0" << QStringList{"anderes.txt"}
            << "";
        // A failed Ctrl drop leaves the open archive as it was: same title, same rows, one
        // FormatMeldung.
        QTest::newRow("kein ZIP-Archiv") << "post.zip"
                                         << "notiz.txt" << true << "post.zip - Quarnel 4.0"
                                         << QStringList{"karte.txt", "brief.txt"} << FormatMeldung;
    }
    void ablegenOeffnet() {
        QFETCH(QString, offen);
        QFETCH(QString, datei);
        QFETCH(bool, strg);
        QFETCH(QString, titel);
        QFETCH(QStringList, zeilen);
        QFETCH(QString, meldung);
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        if (!offen.isEmpty())
            ArchivOffen(offen);
        // The bytes of post.zip are read before the drop, to show afterwards that opening changed
        // nothing.
        const QByteArray vorher = Lesen(Pfad(QStringLiteral("post.zip")));
        SkriptFragen fragen;
        // Ctrl is passed as the drop's key modifier.
        QVERIFY(Fallenlassen(fensterdarstellung(), {Pfad(datei)},
                             strg ? Qt::ControlModifier : Qt::NoModifier));
        QCOMPARE(fensterdarstellung().windowTitle(), titel);
        QCOMPARE(Zeilen(), zeilen);
        // Exactly one message when one is expected, otherwise none.
        QCOMPARE(fragen.gestellt.size(), meldung.isEmpty() ? 0 : 1);
        if (!meldung.isEmpty())
            QCOMPARE(fragen.gestellt[0].text, meldung);
        QCOMPARE(Lesen(Pfad(QStringLiteral("post.zip"))), vorher); // opening writes nothing
    }

    void ablegenVerweigert_data() {
        QTest::addColumn<QString>("archiv"); // below {d}
        QTest::addColumn<QStringList>("fallen");
        QTest::addColumn<QString>("meldung");
        // The open archive itself among the dropped files refuses the whole drop, including
        // notiz.txt.
        QTest::newRow("das Archiv selbst")
            << "post.zip" << QStringList{"notiz.txt", "post.zip"}
            << "Das geöffnete Archiv „{d}/post.zip“ kann nicht in sich selbst aufgenommen werden. "
               "Es wurde nichts hinzugefügt.";
        // A dropped folder holding the open archive two levels down is refused with a message
        // naming both.
        QTest::newRow("der Ordner, der es enthält")
            << "Bilder/Urlaub/ferien.zip" << QStringList{"notiz.txt", "Bilder"}
            << "Der Ordner „{d}/Bilder“ enthält das geöffnete Archiv „{d}/Bilder/Urlaub/"
               "ferien.zip“, und ein Archiv kann nicht in sich selbst aufgenommen werden. Es wurde "
               "nichts hinzugefügt.";
        // A path through Bilder/leer/.. reaches the same file, and the message names it by its
        // resolved path.
        QTest::newRow("über einen anderen Weg")
            << "Bilder/Urlaub/ferien.zip" << QStringList{"Bilder/leer/../Urlaub/ferien.zip"}
            << "Das geöffnete Archiv „{d}/Bilder/Urlaub/ferien.zip“ kann nicht in sich selbst "
               "aufgenommen werden. Es wurde nichts hinzugefügt.";
    }
    void ablegenVerweigert() {
        QFETCH(QString, archiv);
        QFETCH(QStringList, fallen);
        QFETCH(QString, meldung);
        // post.zip already exists; the short-circuit skips the copy for it. Other archives are
        // copied from it into the existing Bilder/Urlaub.
        QVERIFY(archiv == QLatin1String("post.zip") ||
                QFile::copy(Pfad(QStringLiteral("post.zip")), Pfad(archiv)));
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        {
            // Scoped, so questions raised while opening are not counted by `fragen` below.
            SkriptFragen still;
            ArchivOeffnenPfad(Pfad(archiv));
        }
        // Read after opening, so the comparison shows only that the refused drop wrote nothing.
        const QByteArray vorher = Lesen(Pfad(archiv));
        SkriptFragen fragen;
        QStringList pfade;
        for (const QString& name : fallen)
            pfade << Pfad(name);
        QVERIFY(Fallenlassen(fensterdarstellung(), pfade));
        // One error message, and the archive bytes must be unchanged.
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text, Einsetzen(meldung));
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Fehler);
        QCOMPARE(Lesen(Pfad(archiv)), vorher);
    }

    void gleicheNamenAusZweiOrdnern() {
        // Two dropped files of one name would be one entry: nothing is added.
        QVERIFY(Schreiben(Pfad(QStringLiteral("Bilder/notiz.txt")), "zweite"));
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("post.zip"));
        const QByteArray vorher = Lesen(Pfad(QStringLiteral("post.zip")));
        SkriptFragen fragen;
        // Both files are dropped together with post.zip open, which would add them.
        QVERIFY(Fallenlassen(fensterdarstellung(), {Pfad(QStringLiteral("notiz.txt")),
                                                    Pfad(QStringLiteral("Bilder/notiz.txt"))}));
        QCOMPARE(fragen.gestellt.size(), 1);
        // Only part of the message is required; QVERIFY2 prints the full text if it is missing.
        QVERIFY2(fragen.gestellt[0].text.contains(
                     QStringLiteral("Der Name „notiz.txt“ kommt zweimal vor; im Archiv kann ihn "
                                    "nur ein Eintrag tragen.")),
                 qPrintable(fragen.gestellt[0].text));
        // The clash refuses the whole drop, so post.zip is unchanged.
        QCOMPARE(Lesen(Pfad(QStringLiteral("post.zip"))), vorher);
    }

    void zehntausendDateien() {
        const QString viele = Pfad(QStringLiteral("viele"));
        QVERIFY(QDir().mkpath(viele));
        QStringList pfade;
        for (int i = 0; i < 10000; ++i) {
            // Names are zero-padded to five digits, e.g. i = 42 gives d00042.txt, so name order
            // matches number order.
            const QString pfad = viele + QStringLiteral("/d%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            // The content is the number repeated 8 times, e.g. 7 gives "77777777".
            QVERIFY(Schreiben(pfad, QByteArray::number(i).repeated(8)));
            pfade << pfad;
        }
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("post.zip"));
        const QByteArray vorher = Lesen(Pfad(QStringLiteral("post.zip")));

        // Stopped through the progress window's button at its first report:
        // the archive and the list stay as they were.
        komponentenbindung().anzeigeNach = 0;
        bool gesehen = false;
        // Connected to Zip1's progress signal for the first run only. `gesehen`, captured by
        // reference, makes the click happen once, at the first report while the progress window is
        // visible.
        const QMetaObject::Connection halt =
            connect(&komponentenbindung().Zip1(), &ZipKomponente::Fortschritt, this, [&] {
                Fortschrittsdialog* fenster = komponentenbindung().Fortschrittsfenster();
                if (fenster && fenster->isVisible() && !gesehen) {
                    gesehen = true;
                    // The window's push button must say "Abbrechen" before it is clicked.
                    QPushButton* knopf = fenster->findChild<QPushButton*>();
                    QVERIFY(knopf);
                    QCOMPARE(knopf->text(), QStringLiteral("Abbrechen"));
                    knopf->click();
                }
            });
        {
            // Scoped, so its questions are checked before the second run. A cancelled run must ask
            // nothing.
            SkriptFragen fragen;
            QVERIFY(Fallenlassen(fensterdarstellung(), pfade));
            QVERIFY(fragen.gestellt.isEmpty());
        }
        // Disconnected before the second drop, so that run is not cancelled too.
        disconnect(halt);
        QVERIFY(gesehen);
        // After the cancel, the archive bytes and the two list rows are as they were.
        QCOMPARE(Lesen(Pfad(QStringLiteral("post.zip"))), vorher);
        QCOMPARE(Eintraege().rowCount(), 2);

        // Let run, all of them arrive.
        SkriptFragen fragen;
        // The same 10000 paths dropped again, now without interruption.
        QVERIFY(Fallenlassen(fensterdarstellung(), pfade));
        QVERIFY(fragen.gestellt.isEmpty());
        const QMap<QString, QByteArray> inhalt = Inhalt(Pfad(QStringLiteral("post.zip")));
        // 10002 entries: the 10000 new files plus brief.txt and karte.txt.
        QCOMPARE(inhalt.size(), 10002);
        // The last file, d09999.txt, holds "9999" eight times.
        QCOMPARE(inhalt.value(QStringLiteral("d09999.txt")), QByteArray("9999").repeated(8));
        QCOMPARE(Eintraege().rowCount(), 10002);
    }

    // --- dragging entries out of the list -------------------------------

    void listeBietetZiehenAn() {
        // Drag support is checked on both list views of both presentations, with post.zip open.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("post.zip"));
        for (Hauptfenster* fenster : BeideFenster())
            for (QAbstractItemView* ansicht :
                 {static_cast<QAbstractItemView*>(fenster->ListView1()->Details()),
                  static_cast<QAbstractItemView*>(fenster->ListView1()->Symbole())}) {
                // Both the detail and the symbol view start drags.
                QVERIFY(ansicht->dragEnabled());
                QVERIFY(!ansicht->acceptDrops()); // drops go to the window
            }
        // The first row's flags allow dragging.
        QVERIFY(Eintraege().flags(Eintraege().index(0, 0)) & Qt::ItemIsDragEnabled);
        // Only "text/uri-list" is offered, so a drag carries file URLs.
        QCOMPARE(Eintraege().mimeTypes(), QStringList{QStringLiteral("text/uri-list")});
        // Entries are only copied out, never moved.
        QCOMPARE(Eintraege().supportedDragActions(), Qt::CopyAction);
    }

    void herausziehen_data() {
        QTest::addColumn<QStringList>("auswahl");
        QTest::addColumn<QStringList>("oben"); // what the drag carries, below its folder
        QTest::addColumn<QStringList>("baum"); // what was extracted there
        // Each row gives the selected entry names, the top-level names the drag must carry in
        // order, and the sorted tree extracted below the drag's folder.
        QTest::newRow("eine Datei")
            << QStringList{"c.doc"} << QStringList{"c.doc"} << QStringList{"c.doc"};
        // Selecting only files inside "bilder" hands over the folder "bilder" itself, with all its
        // subfolders.
        QTest::newRow("aus einem Ordner")
            << QStringList{"bilder/urlaub/see.jpg", "bilder/foto.jpg"} << QStringList{"bilder"}
            << QStringList{"bilder", "bilder/foto.jpg", "bilder/urlaub", "bilder/urlaub/see.jpg"};
        // With all entries selected, three top-level names are carried, in the order c.doc,
        // bilder, a.txt.
        QTest::newRow("alle")
            << QStringList{"a.txt", "bilder/foto.jpg", "bilder/urlaub/see.jpg", "c.doc"}
            << QStringList{"c.doc", "bilder", "a.txt"}
            << QStringList{
                   "a.txt", "bilder", "bilder/foto.jpg", "bilder/urlaub", "bilder/urlaub/see.jpg",
                   "c.doc"};
    }
    void herausziehen() {
        QFETCH(QStringList, auswahl);
        QFETCH(QStringList, oben);
        QFETCH(QStringList, baum);
        // An archive with top-level files and a two-level folder, written fresh for each row.
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("ziehen.zip")),
                                {{QStringLiteral("a.txt"), "A"},
                                 {QStringLiteral("bilder/foto.jpg"), "FOTO"},
                                 {QStringLiteral("bilder/urlaub/see.jpg"), "SEE"},
                                 {QStringLiteral("c.doc"), "C"}}));
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("ziehen.zip"));
        // Rows are chosen by name, so the selection does not depend on the list's row order.
        QList<int> zeilen;
        for (int i = 0; i < Eintraege().rowCount(); ++i)
            if (auswahl.contains(Eintraege().Name(i)))
                zeilen << i;

        SkriptFragen fragen;
        // The unique_ptr takes ownership of the returned mime data; a null result means no drag.
        std::unique_ptr<QMimeData> daten(Herausziehen(zeilen));
        QVERIFY(daten);
        QVERIFY(fragen.gestellt.isEmpty());
        const QList<QUrl> adressen = daten->urls();
        QVERIFY(!adressen.isEmpty());
        // A fresh folder below the temporary folder, named as the temporary
        // extract names its folders.
        const QString ordner = QFileInfo(adressen[0].toLocalFile()).absolutePath();
        // The extraction folder lies directly in installation/temp, compared by canonical path.
        QCOMPARE(QFileInfo(ordner).absolutePath(),
                 QFileInfo(installation.filePath(QStringLiteral("temp"))).canonicalFilePath());
        // The folder name is six groups of 2, 2, 4, 2, 2 and 2 digits joined by dashes, optionally
        // followed by a dash and more digits.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d(-\\d+)?$"))
                    .match(QFileInfo(ordner).fileName())
                    .hasMatch());
        // Every URL must be local and lie directly in that one folder; only their file names are
        // collected.
        QStringList gereicht;
        for (const QUrl& adresse : adressen) {
            QVERIFY(adresse.isLocalFile());
            QCOMPARE(QFileInfo(adresse.toLocalFile()).absolutePath(), ordner);
            gereicht << QFileInfo(adresse.toLocalFile()).fileName();
        }
        QCOMPARE(gereicht, oben);
        // Baum's keys are the relative paths of everything extracted, sorted, including folders.
        QCOMPARE(Baum(ordner).keys(), baum);
        // see.jpg is checked for content where the row extracts it, and for absence ("<fehlt>")
        // where it does not.
        QCOMPARE(Lesen(ordner + QStringLiteral("/bilder/urlaub/see.jpg")),
                 baum.contains(QStringLiteral("bilder/urlaub/see.jpg")) ? QByteArray("SEE")
                                                                        : QByteArray("<fehlt>"));

        // The copy stays until the program ends; the exit clean-up takes it.
        Beenden();
        // Beenden removed the extraction folder but kept temp itself.
        QVERIFY(!QFileInfo::exists(ordner));
        QVERIFY(QFileInfo(installation.filePath(QStringLiteral("temp"))).isDir());
    }

    void herausziehenAnhalten() {
        // Many selected entries, one extraction run under the component's
        // progress window; its "Abbrechen" ends the run at once and no drag
        // follows.
        QList<TestEintrag> viele;
        // 300 entries e000.txt to e299.txt, each holding "x".
        for (int i = 0; i < 300; ++i)
            viele.append({QStringLiteral("e%1.txt").arg(i, 3, 10, QLatin1Char('0')), "x"});
        QVERIFY(ArchivSchreiben(Pfad(QStringLiteral("viele.zip")), viele));
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("viele.zip"));
        QList<int> zeilen;
        // Rows 0 to 298, so 299 entries are extracted in one run.
        for (int i = 0; i < 299; ++i)
            zeilen << i;

        // 0 so that the progress window appears before the queued timer below fires.
        komponentenbindung().anzeigeNach = 0;
        QString titel;
        // Queued before extraction starts, so it fires in the first pass of the progress window's
        // loop, records its title and clicks its button.
        QTimer::singleShot(0, this, [&] {
            // Runs in the first pass of events the open progress window serves.
            for (QWidget* fenster : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<Fortschrittsdialog*>(fenster);
                    dialog && dialog->isVisible()) {
                    titel = dialog->windowTitle();
                    dialog->findChild<QPushButton*>()->click();
                }
        });
        SkriptFragen fragen;
        // Blocks until the run ends. With the cancel the result must be null.
        std::unique_ptr<QMimeData> daten(Herausziehen(zeilen));
        // Restored right after the call and before any check can leave the test, so later tests
        // get 400.
        komponentenbindung().anzeigeNach = 400;
        QVERIFY(!daten);
        QCOMPARE(titel, QStringLiteral("Dateien werden entpackt …"));
        // Exactly one extraction folder was made, with fewer than 10 files in it; QVERIFY2 prints
        // the count on failure.
        QDir temp(installation.filePath(QStringLiteral("temp")));
        const QStringList ordner = temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(ordner.size(), 1);
        const qsizetype entpackt = QDir(temp.filePath(ordner[0])).entryList(QDir::Files).size();
        QVERIFY2(entpackt < 10, qPrintable(QString::number(entpackt)));
        // The program's end removes the partial extraction folder as well.
        Beenden();
        QVERIFY(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void herausziehenUnsichererName() {
        // An entry whose name climbs out is refused by the component and
        // not handed over; the others go.
        QVERIFY(ArchivSchreiben(
            Pfad(QStringLiteral("boese.zip")),
            {{QStringLiteral("../boese.txt"), "B"}, {QStringLiteral("gut.txt"), "G"}}));
        // post.zip is not involved; boese.zip holds one entry whose name climbs out with "../" and
        // one plain entry.
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        Programmstart();
        ArchivOffen(QStringLiteral("boese.zip"));
        SkriptFragen fragen;
        // Both rows are selected for one drag.
        std::unique_ptr<QMimeData> daten(Herausziehen({0, 1}));
        QVERIFY(daten);
        // Only gut.txt is carried.
        QCOMPARE(daten->urls().size(), 1);
        QCOMPARE(QFileInfo(daten->urls()[0].toLocalFile()).fileName(), QStringLiteral("gut.txt"));
        // The component reports the refused entry in one message.
        QCOMPARE(fragen.gestellt.size(), 1); // the component names what it refused
        // Nothing named boese.txt appears in the installation folder.
        QVERIFY(!QFileInfo::exists(installation.filePath(QStringLiteral("boese.txt"))));
        Beenden();
    }
};

QTEST_MAIN(TestOeffnen)
#include "test_oeffnen.moc"
