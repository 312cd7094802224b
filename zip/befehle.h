#pragma once

#include <QString>

// Commands of the archive manager's menus and toolbar.

void ArchivOeffnen();
// The open command after its dialog: the format check and its message, the
// listing and the caption. The archive becomes the open one only once its
// listing could be read (or the entries found in a damaged one are taken);
// otherwise the archive before stays open. The command line and a dropped
// archive come here.
void ArchivOeffnenPfad(const QString& pfad);
void ArchivSchliessen();
// Opens the add-files dialog modally.
void DateienHinzufuegen();
// Names a new archive: its file is made only by the first files added.
void ArchivNeu();
// True when the file begins like a ZIP local file header ("PK" 3).
bool ZipFormatPruefen(const QString& pfad);
// The caption of the windowed main window for the open archive.
void TitelSetzen();

void AnsichtSetzen(int ansicht);
void VollbildEin();
void VollbildAus();

void AllesAuswaehlen();
void GruppeMarkieren(bool ausgewaehlt);
