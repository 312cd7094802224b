#pragma once

#include "zip/komponente/zipfehler.h"

#include <QByteArray>
#include <cstdint>

// Opens the archive `archiv` for libzip with `flags` as zip_open takes them,
// through a source of our own: libzip reads the old archive from it, and the
// new archive that zip_close writes goes into a NeuesArchiv beside it
// (unnamed while written, in the archive's place only when complete).
// `modus` is the mode of the new file. nullptr with `fehler` set when libzip
// cannot open it.
zip_t* ArchivZumSchreibenOeffnen(const QByteArray& archiv, int flags, std::uint32_t modus,
                                 ZipFehler* fehler);
