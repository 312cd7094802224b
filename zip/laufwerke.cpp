/*
 * Lists the roots of mounted, ready volumes that are folders, each once, sorted by path with the
 * system root always first.
 */
#include "laufwerke.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

QStringList Laufwerke() {
    QStringList wurzeln;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString wurzel = volume.rootPath();
        if (!QFileInfo(wurzel).isDir() || wurzeln.contains(wurzel))
            continue;
        wurzeln.append(wurzel);
    }
    // The system root is removed wherever it appeared and then put in front, so it shows once even
    // when no volume reported it.
    const QString system = QDir::rootPath();
    wurzeln.removeAll(system);
    std::sort(wurzeln.begin(), wurzeln.end());
    wurzeln.prepend(system);
    return wurzeln;
}
