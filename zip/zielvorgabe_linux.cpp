/*
 * Gives the Linux proposal base: the home folder plus /Quarnel/.
 */
#include "zielvorgabe.h"

#include <QDir>

QString ZielBasis() {
    return QDir::homePath() + QStringLiteral("/Quarnel/");
}
