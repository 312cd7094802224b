// Driver of the benchmark: one call of the archive component per run, so the
// script can time it as a process beside the peers.
//
//   quarnel_bench liste <archiv>              ZipReadDirectory, events counted
//   quarnel_bench fenster <archiv>            ArchivEinlesen into both windows
//   quarnel_bench entpacken <archiv> <ziel>   ZipExtract "*.*"
//   quarnel_bench packen <quelle> <archiv>    ZipCompress "*.*" "-r"
//   quarnel_bench deflate64 <archiv>          Deflate64 decoding against libdeflate
//   quarnel_bench dekodieren <archiv>         every entry decoded on one thread, not written
//
// Prints one line "OK <figure>" (entries listed, rows shown; for deflate64
// the ratio of the times in hundredths, for dekodieren MB/s, after lines
// with the rates) or "FEHLER ...";
// the exit code is 0 only when the call succeeded.

#include "common/fragen.h"
#include "durchsatz.h"
#include "zip/eintragmodell.h"
#include "zip/form1.h"
#include "zip/form2.h"
#include "zip/hauptfenster.h"
#include "zip/komponente/zipkomponente.h"
#include "zip/module1.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>

#include <cstdio>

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

int Benutzung() {
    std::fprintf(stderr, "quarnel_bench liste|fenster <archiv> | entpacken <archiv> <ziel> | "
                         "packen <quelle> <archiv> | deflate64|dekodieren <archiv>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Benutzung();
    const QByteArray art = argv[1];
    // The decoder measurements need no application object: its start-up
    // is not part of what they time.
    if (art == "deflate64" || art == "dekodieren") {
        const QString archiv = QFile::decodeName(argv[2]);
        double wert = 0;
        const bool ok =
            art == "deflate64" ? Deflate64Durchsatz(archiv, wert) : AllesDekodieren(archiv, wert);
        const qint64 zahl = qint64(wert * (art == "deflate64" ? 100 : 1) + 0.5);
        std::printf("%s %lld\n", ok ? "OK" : "FEHLER", static_cast<long long>(zahl));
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
        const QString text1 = form1().Statustext()->text();
        ok = zahl > 0 && !text1.isEmpty() && text1 == form2().Statustext()->text() &&
             text1.startsWith(QStringLiteral(" %1 Datei(en)").arg(zahl));
    } else if (art == "entpacken" && argc >= 4) {
        ZipKomponente zip;
        ok = zip.ZipExtract(a[2], QStringLiteral("*.*"), a[3], QString());
    } else if (art == "packen" && argc >= 4) {
        ZipKomponente zip;
        const QFileInfo archiv(a[3]);
        ok = zip.ZipCompress(a[2], QStringLiteral("*.*"), archiv.absolutePath(), archiv.fileName(),
                             QStringLiteral("-r"));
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
