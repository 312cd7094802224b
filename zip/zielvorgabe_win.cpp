/*
 * Gives the Windows proposal base, a fixed folder on drive c.
 */
#include "zielvorgabe.h"

QString ZielBasis() {
    return QStringLiteral("c:\\Quarnel\\");
}
