// A child process for the tests that must kill the component or limit the
// file size: runs one add or extract and prints every message it would show.
//
//   archiv_helfer packen <quelle> <angabe> <archivordner> <archivdatei> [fsize N] [anhalten]
//   archiv_helfer entpacken <archiv> <angabe> <ziel> [fsize N] [ohnerechte]
//   archiv_helfer loeschen <archiv> <eintrag> [fsize N] [anhalten]
//   archiv_helfer rest <archiv>
//
// "anhalten": on the first progress inside the rewrite, print "MITTEN" and
// wait to be killed. "warten": print "MITTEN" there and go on once a line
// arrives on the standard input. "fortschritt": print "FORTSCHRITT <text>"
// for each progress that names no entry's bytes (a wait, say). "fsize N":
// limit written files to N bytes (a full disk). "ohnerechte": run as the
// user nobody when started as root, so that file modes deny access as they
// do for everyone else. "rest": leave what a change killed between
// completing its new file and putting it in the archive's place leaves:
// the file under its temporary name.

#include "common/fragen.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/zipkomponente.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
class DruckFragen : public Fragen {
public:
    int Zeigen(const Meldung& m) override {
        std::printf("MELDUNG %s\n", qPrintable(m.text));
        std::fflush(stdout);
        return m.abbruch >= 0 ? m.abbruch : int(m.knoepfe.size()) - 1;
    }
    std::optional<QString> Eingabe(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString DateiOeffnen(const Dateiauswahl&) override { return {}; }
    QString DateiSpeichern(const Dateiauswahl&) override { return {}; }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("rest") && a.size() >= 3) {
        NeuesArchiv neu;
        if (!neu.Anlegen(QFile::encodeName(a[2]), 0644, false) ||
            ::write(neu.fd(), "PK\x05\x06", 4) != 4)
            return 1;
        std::_Exit(0); // as killed: no cleanup
    }
    DruckFragen fragen;
    Fragen::Setzen(&fragen);
    ZipKomponente zip;
    const qsizetype extra = a.value(1) == QLatin1String("packen")     ? 6
                            : a.value(1) == QLatin1String("loeschen") ? 4
                                                                      : 5;
    for (qsizetype i = extra; i < a.size(); ++i) {
        if (a[i] == QLatin1String("fsize") && i + 1 < a.size()) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t grenze = a[i + 1].toULongLong();
            rlimit r{grenze, grenze};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        if (a[i] == QLatin1String("ohnerechte") && ::geteuid() == 0) {
            constexpr uid_t Niemand = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(Niemand) != 0 || ::setuid(Niemand) != 0) {
                std::printf("OHNERECHTE FEHLGESCHLAGEN\n");
                return 2;
            }
        }
        if (a[i] == QLatin1String("warten")) {
            QObject::connect(
                &zip, &ZipKomponente::Fortschritt,
                [gemeldet = false](qint64 erledigt, qint64 gesamt, const QString&) mutable {
                    if (!gemeldet && erledigt > 0 && erledigt < gesamt) {
                        gemeldet = true;
                        std::printf("MITTEN\n");
                        std::fflush(stdout);
                        char zeile[16];
                        if (!std::fgets(zeile, sizeof zeile, stdin))
                            std::printf("KEINE EINGABE\n");
                    }
                });
        }
        if (a[i] == QLatin1String("fortschritt")) {
            QObject::connect(&zip, &ZipKomponente::Fortschritt,
                             [](qint64, qint64 gesamt, const QString& text) {
                                 if (gesamt == 0) {
                                     std::printf("FORTSCHRITT %s\n", qPrintable(text));
                                     std::fflush(stdout);
                                 }
                             });
        }
        if (a[i] == QLatin1String("anhalten")) {
            QObject::connect(&zip, &ZipKomponente::Fortschritt,
                             [](qint64 erledigt, qint64 gesamt, const QString&) {
                                 if (erledigt > 0 && erledigt < gesamt) {
                                     std::printf("MITTEN\n");
                                     std::fflush(stdout);
                                     for (;;)
                                         pause();
                                 }
                             });
        }
    }
    bool ok = false;
    if (a.value(1) == QLatin1String("packen") && a.size() >= 6)
        ok = zip.ZipCompress(a[2], a[3], a[4], a[5], QString());
    else if (a.value(1) == QLatin1String("entpacken") && a.size() >= 5)
        ok = zip.ZipExtract(a[2], a[3], a[4], QString());
    else if (a.value(1) == QLatin1String("loeschen") && a.size() >= 4)
        ok = zip.ZipDelete(a[2], {a[3]});
    std::printf("ERGEBNIS %d\n", ok ? 1 : 0);
    return ok ? 0 : 1;
}
