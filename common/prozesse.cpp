/*
 * Gives the program one replaceable place to start programs and to open files or addresses.
 * Aktuell returns the object installed with Setzen, or else a DesktopProzesse that lives as long
 * as the program. DesktopProzesse opens files with xdg-open when it is found and reports a failure
 * through a callback; without xdg-open it falls back to Qt's desktop services.
 */
#include "prozesse.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Not owned; null selects the desktop implementation.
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
    // Only these four schemes count as addresses. Any other text, such as "a:b" or "/tmp/x.zip",
    // is taken as a local path.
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

void Prozesse::DateiOeffnen(const QString& pfad, const std::function<void()>& gescheitert) {
    if (!Oeffnen(ZielAusText(pfad)) && gescheitert)
        gescheitert();
}

void DesktopProzesse::DateiOeffnen(const QString& pfad, const std::function<void()>& gescheitert) {
    const QString oeffner = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (oeffner.isEmpty()) {
        Prozesse::DateiOeffnen(pfad, gescheitert);
        return;
    }
    // xdg-open may wait for the program it starts, so its end is taken
    // from the event loop; the process object goes with it.
    auto* prozess = new QProcess(QCoreApplication::instance());
    prozess->setStandardInputFile(QProcess::nullDevice());
    prozess->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(prozess, &QProcess::finished, prozess,
                     [prozess, gescheitert](int code, QProcess::ExitStatus art) {
                         prozess->deleteLater();
                         // xdg-open's exit codes 3 (a tool it needs is missing) and 4 (the action
                         // failed) count as failure. Any other outcome, a crash included, does not
                         // call the callback.
                         if (art == QProcess::NormalExit && (code == 3 || code == 4) && gescheitert)
                             gescheitert();
                     });
    QObject::connect(prozess, &QProcess::errorOccurred, prozess,
                     [prozess, pfad, gescheitert](QProcess::ProcessError fehler) {
                         // After other errors, finished still follows and deletes the process.
                         // Only after a failed start, when finished does not come, is it deleted
                         // here.
                         if (fehler != QProcess::FailedToStart)
                             return;
                         prozess->deleteLater();
                         if (gescheitert)
                             gescheitert();
                     });
    prozess->start(oeffner, {pfad});
}
