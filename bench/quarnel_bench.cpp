// Driver of the benchmark: one call of the archive component per run, so the
// script can time it as a process beside the peers.
//
//   quarnel_bench liste <archiv>              ZipReadDirectory, events counted
//   quarnel_bench fenster <archiv>            ArchivEinlesen into both windows
//   quarnel_bench oeffnen <archiv>            the open command on the shown window:
//                                             prints TITEL when the caption names
//                                             the archive, then the list is filled
//   quarnel_bench ansichten <archiv>          the shown window: listing, each
//                                             view mode, listing in an icon view
//   quarnel_bench entpacken <archiv> <ziel>   ZipExtract "*.*"
//   quarnel_bench auswahl <archiv> <ziel>     every entry as a selection:
//                                             the names listed, in list order,
//                                             then ZipExtractAuswahl
//   quarnel_bench packen <quelle> <archiv>    ZipCompress "*.*" "-r"
//   quarnel_bench testen <archiv>             ZipTest, its result the one message
//   quarnel_bench loeschen <archiv> <eintrag> ZipDelete of one entry
//   quarnel_bench umbenennen <archiv> <alt> <neu>  ZipRename of one entry
//   quarnel_bench deflate64 <archiv>          Deflate64 decoding against libdeflate
//   quarnel_bench dekodieren <archiv>         every entry decoded on one thread, not written
//   quarnel_bench suchen <archiv>             the scan of local headers of a damaged archive
//   quarnel_bench plan <archiv>               the plan of extracting "*.*", nothing written
//                                             (the memory of the per-entry state)
//   quarnel_bench inflategrenze <archiv>      libdeflate inflating every entry on all cores
//   quarnel_bench deflategrenze <ordner>      libdeflate level 6 of every file on all cores
//
// Prints one line "OK <figure>" (entries listed, rows shown; for deflate64
// the ratio of the times in hundredths, for dekodieren MB/s, after lines
// with the rates; for suchen the entries found; for the bounds the wall time
// in milliseconds) or "FEHLER ..."; the exit code is 0 only when the call
// succeeded. `ansichten` first prints one line
// "ZEIT <step> <seconds> <processor seconds>" per step, each timed until the
// lists have laid out every item and painted.

#include "common/fragen.h"
#include "durchsatz.h"
#include "grenzen.h"
#include "zip/archivzustand.h"
#include "zip/befehle.h"
#include "zip/einlesen.h"
#include "zip/eintragliste.h"
#include "zip/eintragmodell.h"
#include "zip/fenster.h"
#include "zip/fensterdarstellung.h"
#include "zip/hauptfenster.h"
#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/zipkomponente.h"
#include "zip/programm.h"
#include "zip/vollbilddarstellung.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

namespace {

// Every message the component would show goes to stderr; questions take the
// cautious answer.
class DruckFragen : public Fragen {
public:
    int Zeigen(const Meldung& m) override {
        std::fprintf(stderr, "MELDUNG %s\n", qPrintable(m.text));
        ++anzahl;
        return m.abbruch >= 0 ? m.abbruch : int(m.knoepfe.size()) - 1;
    }
    std::optional<QString> Eingabe(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString DateiOeffnen(const Dateiauswahl&) override { return {}; }
    QString DateiSpeichern(const Dateiauswahl&) override { return {}; }
    int anzahl = 0;
};

// Serves events until no list of either window has a layout step pending,
// then paints the visible one.
void AusgelegtWarten() {
    auto* verteiler = QAbstractEventDispatcher::instance();
    for (bool offen = true; offen;) {
        QCoreApplication::processEvents();
        offen = false;
        for (Hauptfenster* fenster : BeideFenster())
            for (QObject* ansicht : {static_cast<QObject*>(fenster->ListView1()->Symbole()),
                                     static_cast<QObject*>(fenster->ListView1()->Details())})
                for (const auto& uhr : verteiler->registeredTimers(ansicht))
                    offen = offen || uhr.interval == 0;
    }
    fensterdarstellung().ListView1()->AktiveAnsicht()->viewport()->repaint();
}

double Rechenzeit() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times `schritt` until the lists are laid out and painted: wall time, and
// the processor time of the process, which a busy machine disturbs less.
void Zeit(const char* name, const std::function<void()>& schritt) {
    QElapsedTimer uhr;
    uhr.start();
    const double rechnen = Rechenzeit();
    schritt();
    AusgelegtWarten();
    std::printf("ZEIT %s %.3f %.3f\n", name, double(uhr.nsecsElapsed()) / 1e9,
                Rechenzeit() - rechnen);
    std::fflush(stdout);
}

int Benutzung() {
    std::fprintf(stderr, "quarnel_bench liste|fenster|oeffnen|ansichten <archiv> | "
                         "entpacken|auswahl <archiv> <ziel> | "
                         "packen <quelle> <archiv> | testen <archiv> | "
                         "loeschen <archiv> <eintrag> | umbenennen <archiv> <alt> <neu> | "
                         "deflate64|dekodieren|suchen|plan|inflategrenze "
                         "<archiv> | deflategrenze <ordner>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Benutzung();
    const QByteArray art = argv[1];
    // The decoder measurements need no application object: its start-up
    // is not part of what they time.
    if (art == "suchen") {
        const SuchErgebnis e = LokaleKoepfeLesen(QFile::decodeName(argv[2]), [](const auto&) {});
        const bool ok = e.status != VerzeichnisStatus::Unlesbar && e.vollstaendig;
        std::printf("%s %llu\n", ok ? "OK" : "FEHLER", static_cast<unsigned long long>(e.anzahl));
        return ok ? 0 : 1;
    }
    if (art == "plan") {
        const EntpackPlan plan = PlanErstellen(QFile::decodeName(argv[2]), QStringLiteral("*.*"));
        const bool ok = plan.verzeichnis.ok() && plan.auswahl.size() == plan.Eintraege().size();
        std::fprintf(stderr, "TABELLE %zu bytes\n", plan.Eintraege().Belegt());
        std::printf("%s %zu\n", ok ? "OK" : "FEHLER", plan.auswahl.size());
        return ok ? 0 : 1;
    }
    if (art == "deflate64" || art == "dekodieren") {
        const QString archiv = QFile::decodeName(argv[2]);
        double wert = 0;
        const bool ok =
            art == "deflate64" ? Deflate64Durchsatz(archiv, wert) : AllesDekodieren(archiv, wert);
        const qint64 zahl = qint64(wert * (art == "deflate64" ? 100 : 1) + 0.5);
        std::printf("%s %lld\n", ok ? "OK" : "FEHLER", static_cast<long long>(zahl));
        return ok ? 0 : 1;
    }
    if (art == "inflategrenze" || art == "deflategrenze") {
        const QString pfad = QFile::decodeName(argv[2]);
        const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
        double sekunden = 0;
        const bool ok = art == "inflategrenze" ? InflateGrenze(pfad, threads, sekunden)
                                               : DeflateGrenze(pfad, threads, sekunden);
        std::printf("%s %lld\n", ok ? "OK" : "FEHLER", static_cast<long long>(sekunden * 1000));
        return ok ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    DruckFragen fragen;
    Fragen::Setzen(&fragen);

    bool ok = false;
    qint64 zahl = 0;
    if (art == "liste") {
        ZipKomponente zip;
        QObject::connect(&zip, &ZipKomponente::ZipFileInformation,
                         [&](const ZipDateiInformation&) { ++zahl; });
        ok = zip.ZipReadDirectory(a[2]) && zahl == zip.ZipFileCount();
    } else if (art == "fenster") {
        const QFileInfo archiv(a[2]);
        ArchivVerzeichnis = archiv.absolutePath() + u'/';
        ArchivDatei = archiv.fileName();
        ArchivEinlesen();
        zahl = Eintraege().rowCount();
        const QString text1 = fensterdarstellung().Statustext()->text();
        ok = zahl > 0 && !text1.isEmpty() && text1 == vollbilddarstellung().Statustext()->text() &&
             text1.startsWith(QStringLiteral(" %1 Datei(en)").arg(zahl));
    } else if (art == "oeffnen") {
        // What the user waits for when opening an archive: the caption that
        // names it (after the check of its first bytes), then both lists
        // filled and the shown one painted. The line goes out at once, so
        // that the caller can time it.
        fensterdarstellung().resize(1024, 720);
        fensterdarstellung().show();
        AusgelegtWarten();
        const QString datei = QFileInfo(a[2]).fileName();
        bool titel = false;
        QObject::connect(&fensterdarstellung(), &QWidget::windowTitleChanged,
                         [&](const QString& text) {
                             if (titel || !text.startsWith(datei))
                                 return;
                             titel = true;
                             std::printf("TITEL\n");
                             std::fflush(stdout);
                         });
        ArchivOeffnenPfad(QFileInfo(a[2]).absoluteFilePath());
        AusgelegtWarten();
        zahl = Eintraege().rowCount();
        ok = titel && zahl > 0;
    } else if (art == "ansichten") {
        const QFileInfo archiv(a[2]);
        ArchivVerzeichnis = archiv.absolutePath() + u'/';
        ArchivDatei = archiv.fileName();
        fensterdarstellung().resize(1024, 720);
        fensterdarstellung().show();
        AusgelegtWarten();
        Zeit("liste_details", [] { ArchivEinlesen(); });
        const char* const namen[] = {"ansicht_gross", "ansicht_klein", "ansicht_liste",
                                     "ansicht_details"};
        for (int ansicht : {0, 1, 2, 3})
            Zeit(namen[ansicht], [ansicht] { AnsichtSetzen(ansicht); });
        AnsichtSetzen(0);
        AusgelegtWarten();
        Zeit("liste_gross", [] { ArchivEinlesen(); });
        zahl = Eintraege().rowCount();
        ok = zahl > 0 && fensterdarstellung().ListView1()->Ansicht() == 0;
    } else if (art == "entpacken" && argc >= 4) {
        ZipKomponente zip;
        ok = zip.ZipExtract(a[2], QStringLiteral("*.*"), a[3], QString());
    } else if (art == "auswahl" && argc >= 4) {
        // What "Nur ausgewählte Dateien" does with every row selected: the
        // names as the list shows them (the last entry first), one run.
        ZipKomponente zip;
        QStringList namen;
        QObject::connect(&zip, &ZipKomponente::ZipFileInformation,
                         [&](const ZipDateiInformation& i) { namen.append(i.Filename); });
        ok = zip.ZipReadDirectory(a[2]);
        std::reverse(namen.begin(), namen.end());
        zahl = namen.size();
        ok = ok && zip.ZipExtractAuswahl(a[2], namen, a[3]);
    } else if (art == "packen" && argc >= 4) {
        ZipKomponente zip;
        const QFileInfo archiv(a[3]);
        ok = zip.ZipCompress(a[2], QStringLiteral("*.*"), archiv.absolutePath(), archiv.fileName(),
                             QStringLiteral("-r"));
    } else if (art == "testen") {
        // The result window is the one message a test shows.
        ZipKomponente zip;
        ok = zip.ZipTest(a[2]) && fragen.anzahl == 1;
        fragen.anzahl = 0;
    } else if (art == "loeschen" && argc >= 4) {
        ZipKomponente zip;
        ok = zip.ZipDelete(a[2], {a[3]});
    } else if (art == "umbenennen" && argc >= 5) {
        ZipKomponente zip;
        ok = zip.ZipRename(a[2], a[3], a[4]);
    } else {
        return Benutzung();
    }
    ok = ok && fragen.anzahl == 0;
    std::printf("%s %lld\n", ok ? "OK" : "FEHLER", static_cast<long long>(zahl));
    std::fflush(stdout);
    // Leave without tearing down the windows: their teardown is not part of
    // what is measured.
    std::_Exit(ok ? 0 : 1);
}
