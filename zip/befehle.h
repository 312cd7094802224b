#pragma once

#include <QString>

class EintragListe;
class Hauptfenster;

// Commands of the archive manager's menus and toolbar.

void ArchivOeffnen();
// The open command after its dialog: the format check and its message, the
// caption and the listing. The command line and a dropped archive come here.
void ArchivOeffnenPfad(const QString& pfad);
void ArchivSchliessen();
// Opens the add-files dialog HinzufuegenDialog modally.
void DateienHinzufuegen();
// Names a new archive: its file is made only by the first files added.
void ArchivNeu();
// Takes the name parts of a path into ArchivDatei and ArchivVerzeichnis: the
// file's name as the file system lists it (empty when there is no such file),
// and the path without that name.
void NamensteileUebernehmen(const QString& pfad);
// True when the file begins like a ZIP local file header ("PK" 3).
bool ZipFormatPruefen(const QString& pfad);
// The caption of Fensterdarstellung for the open archive.
void TitelSetzen();

void AnsichtSetzen(int ansicht);
void VollbildEin();
void VollbildAus();
void HilfeStarten(const QString& thema);

void AllesAuswaehlen();
void GruppeMarkieren(bool ausgewaehlt);
void AuswahlUebernehmen();
