/*
 * Proposes ZielBasis() plus the archive name before its last dot, closed by ZielBasis()'s final
 * separator.
 */
#include "zielvorgabe.h"

QString ZielVorgabe(const QString& archivDatei) {
    const qsizetype punkt = archivDatei.lastIndexOf(u'.');
    const QString basis = punkt < 0 ? QString() : archivDatei.left(punkt);
    const QString wurzel = ZielBasis();
    return wurzel + basis + wurzel.back();
}
