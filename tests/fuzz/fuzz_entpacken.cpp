// The whole extraction over arbitrary bytes: the input is written as an
// archive and extracted into a folder four levels below a scratch folder.
// Nothing may appear beside the target on any of those levels, whatever the
// archive holds. Questions get the cautious answer (keep, no password).

#include "zip/komponente/zipkomponente.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString arbeit;

// Each level holds exactly the one expected name (and the archive at the top).
void Pruefen() {
    const QStringList ebenen = {arbeit, arbeit + "/a", arbeit + "/a/b", arbeit + "/a/b/c"};
    const QStringList erwartet = {"a", "b", "c", "ziel"};
    for (int i = 0; i < ebenen.size(); ++i) {
        QStringList namen = QDir(ebenen[i]).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
        namen.removeAll(QStringLiteral("archiv.zip"));
        namen.removeAll(QStringLiteral("ziel"));
        namen.removeAll(erwartet[i]);
        if (!namen.isEmpty()) {
            std::fprintf(stderr, "außerhalb des Ziels geschrieben: %s/%s\n", qPrintable(ebenen[i]),
                         qPrintable(namen.join(u',')));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char vorlage[] = "/tmp/quarnel-fuzz-XXXXXX";
    if (!::mkdtemp(vorlage))
        std::abort();
    arbeit = QString::fromLocal8Bit(vorlage);
    QDir().mkpath(arbeit + "/a/b/c");
    // libFuzzer ends a bounded run through exit(): the scratch folder goes then.
    std::atexit([] { QDir(arbeit).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const QString archiv = arbeit + "/archiv.zip";
    {
        QFile f(archiv);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(daten), qint64(groesse));
    }
    const QString ziel = arbeit + "/a/b/c/ziel";
    ZipKomponente zip;
    zip.cpuusage = 1;
    zip.autoFortschritt = false;
    zip.ZipExtract(archiv, QStringLiteral("*.*"), ziel, QString());
    Pruefen();
    // Links in the target are removed as links, never followed.
    QDir(ziel).removeRecursively();
    return 0;
}
