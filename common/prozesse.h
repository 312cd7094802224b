#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Starting other programs and handing paths and addresses to the desktop.
// Programs are always started with a program path and an argument list,
// detached and never through a shell, so that a blank or a quote in a path can
// neither break nor extend the command. Tests install a stand-in that records
// what would have been started.
class Prozesse {
public:
    virtual ~Prozesse() = default;

    // Starts `programm` with `argumente` without waiting; false when it could
    // not be started.
    virtual bool Starten(const QString& programm, const QStringList& argumente) = 0;

    // Hands a folder, a file, a web address or a mailto: address to the
    // desktop, which opens it with the program registered for it.
    virtual bool Oeffnen(const QUrl& ziel) = 0;

    // Hands the local file `pfad` to the desktop as Oeffnen does;
    // `gescheitert` runs (now or later, on the event loop) when no program
    // could open it.
    virtual void DateiOeffnen(const QString& pfad, const std::function<void()>& gescheitert);

    // The instance in use; the desktop's own unless a test installed another.
    static Prozesse& Aktuell();
    // Installs `neu` (not owned); nullptr goes back to the desktop's own.
    static void Setzen(Prozesse* neu);
};

// A local path becomes a file URL; "mailto:" and web addresses stay addresses.
QUrl ZielAusText(const QString& pfadOderAdresse);

// The desktop's own implementation.
class DesktopProzesse : public Prozesse {
public:
    bool Starten(const QString& programm, const QStringList& argumente) override;
    bool Oeffnen(const QUrl& ziel) override;
    // Runs the desktop's opener xdg-open and reads its exit status: 3 (no
    // way to open the file) or 4 (the program for it failed).
    void DateiOeffnen(const QString& pfad, const std::function<void()>& gescheitert) override;
};
