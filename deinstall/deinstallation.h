#pragma once

#include <QString>
#include <QStringList>

// The uninstall launcher: starts the uninstaller that the installation put
// into the folder stored as "windir", handing it this installation's log.

// Program and arguments that start the uninstaller for the installation in
// `Programmverzeichnis` with the uninstaller in `Windowsverzeichnis`; both
// folders end in the separator.
struct Deinstallationsaufruf {
    QString programm;
    QStringList argumente;
};
Deinstallationsaufruf DeinstallationsaufrufBilden(const QString& Programmverzeichnis,
                                                  const QString& Windowsverzeichnis);

// Reads "dir" and "windir" from the settings store (default: the current
// folder, a separator appended when missing) and starts the uninstaller
// without waiting for it. False when it could not be started; nobody is told.
bool DeinstallationStarten();
