/*
 * Formats byte counts for German messages and checks whether a needed size fits on the file system
 * of a target folder. The check learns the free space through QStorageInfo.
 */
#include "zip/komponente/system/platzpruefen.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

QString Bytezahl(std::uint64_t bytes) {
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    // Clamped to the largest qint64, because the QLocale calls take a signed count.
    const qint64 wert = bytes > std::uint64_t(std::numeric_limits<qint64>::max())
                            ? std::numeric_limits<qint64>::max()
                            : qint64(bytes);
    // Below one KiB the figure is the byte count itself, said once.
    if (wert < 1024)
        return wert == 1 ? QStringLiteral("1 Byte") : QStringLiteral("%1 Bytes").arg(wert);
    // For example, 1610612736 gives the IEC size with one decimal followed by the exact count with
    // German digit grouping.
    return QStringLiteral("%1 (%2 Bytes)")
        .arg(deutsch.formattedDataSize(wert, 1, QLocale::DataSizeIecFormat),
             deutsch.toString(wert));
}

std::optional<QString> PlatzFehlt(const QString& ziel, std::uint64_t benoetigt) {
    if (benoetigt == 0)
        return std::nullopt;
    QString ort = QDir::cleanPath(QDir(ziel).absolutePath());
    // Climbs to the nearest existing folder. When even the root is not a folder, no answer is
    // given instead of a false alarm.
    while (!QFileInfo(ort).isDir()) {
        const QString eltern = QFileInfo(ort).path();
        if (eltern == ort)
            return std::nullopt;
        ort = eltern;
    }
    const QStorageInfo speicher(ort);
    if (!speicher.isValid() || !speicher.isReady())
        return std::nullopt;
    const qint64 frei = speicher.bytesAvailable();
    // A negative figure means the free space is unknown, which is treated as enough.
    if (frei < 0 || benoetigt <= std::uint64_t(frei))
        return std::nullopt;
    return QStringLiteral("Im Zielordner „%1“ ist nicht genug Platz: Die Einträge brauchen %2, "
                          "auf dem Datenträger sind nur %3 frei.")
        .arg(ziel, Bytezahl(benoetigt), Bytezahl(std::uint64_t(frei)));
}
