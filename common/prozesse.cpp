#include "prozesse.h"

#include <QDesktopServices>
#include <QProcess>

namespace {
Prozesse* eingesetzt = nullptr;
} // namespace

Prozesse& Prozesse::Aktuell() {
    static DesktopProzesse desktop;
    return eingesetzt ? *eingesetzt : desktop;
}

void Prozesse::Setzen(Prozesse* neu) {
    eingesetzt = neu;
}

QUrl ZielAusText(const QString& pfadOderAdresse) {
    const QUrl adresse(pfadOderAdresse);
    const QString schema = adresse.scheme().toLower();
    if (schema == QLatin1String("http") || schema == QLatin1String("https") ||
        schema == QLatin1String("mailto") || schema == QLatin1String("file"))
        return adresse;
    return QUrl::fromLocalFile(pfadOderAdresse);
}

bool DesktopProzesse::Starten(const QString& programm, const QStringList& argumente) {
    if (programm.isEmpty())
        return false;
    return QProcess::startDetached(programm, argumente);
}

bool DesktopProzesse::Oeffnen(const QUrl& ziel) {
    return QDesktopServices::openUrl(ziel);
}
