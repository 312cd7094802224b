#pragma once

#include <QStringList>

// The volumes the drive lists offer: the roots of the mounted folders that
// can be listed, "/" first, the others by their root path. Bind-mounted
// single files (as containers have them) are not volumes to browse.
QStringList Laufwerke();
