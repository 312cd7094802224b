#pragma once

#include <QString>

// The open archive and the installation this run works with, shared by every
// command for the whole run. Folders end in the separator; the open archive's
// path is always ArchivVerzeichnis immediately followed by ArchivDatei.
namespace Archivzustand {

inline QString Programmverzeichnis;
inline QString ArchivVerzeichnis;
inline QString ArchivDatei;

} // namespace Archivzustand

using Archivzustand::ArchivDatei;
using Archivzustand::ArchivVerzeichnis;
using Archivzustand::Programmverzeichnis;

// ArchivVerzeichnis + ArchivDatei.
QString ArchivPfad();
// The temporary folder below the installation folder (no trailing separator).
QString TemporaerVerzeichnis();

// The name parts of a path: the file's name as the file system lists it
// (empty when there is no such file), and the path without that name.
struct Namensteile {
    QString verzeichnis;
    QString datei;
};
Namensteile NamensteileVon(const QString& pfad);
// Takes the name parts of `pfad` into ArchivVerzeichnis and ArchivDatei.
void NamensteileUebernehmen(const QString& pfad);
