// The help viewer's readers over arbitrary bytes: the input as an RTF
// document, and the input as the help data file "quarnel.hlp" from which
// the lists are read and the first topic is shown.

#include "hilfedatei.h"
#include "rtfleser.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {
QString ordner;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    char vorlage[] = "/tmp/quarnel-fuzz-hilfe-XXXXXX";
    if (!::mkdtemp(vorlage))
        std::abort();
    ordner = QString::fromLocal8Bit(vorlage) + u'/';
    std::atexit([] { QDir(ordner).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const QByteArrayView eingabe(reinterpret_cast<const char*>(daten), qsizetype(groesse));
    {
        QTextDocument dokument;
        RtfLesen(eingabe, &dokument);
    }
    {
        QFile f(HilfedateiPfad(ordner));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(eingabe.data(), eingabe.size());
    }
    const QList<Themeneintrag> liste = ThemenlistenLesen(ordner);
    const QString kennung = KennungSuchen(
        ordner, liste.isEmpty() ? std::nullopt : std::optional<QString>(liste.first().titel));
    QTextDocument dokument;
    ThemaAnzeigen(ordner, kennung, &dokument);
    return 0;
}
