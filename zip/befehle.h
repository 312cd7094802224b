#pragma once

#include <QString>

class Hauptfenster;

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
// Whether the open command hands `pfad` to the archive reader: a file with
// an end record in its last 64 KiB (bytes in front of the archive, a
// damaged first local header or no entries at all do not matter), or one
// where a local header can be found, whose entries the rescue question then
// offers. Empty then; otherwise the message that says why not: an empty
// file, a part of a split archive, a file that cannot be read, or not a ZIP
// archive at all.
QString ZipFormatPruefen(const QString& pfad);
// The caption of the windowed main window for the open archive.
void TitelSetzen();

// The commands of the list's context menu on the list of `fenster`: delete
// the selected entries (after a question), rename the current one, test
// the whole archive. The list is read again after a change.
void EintraegeLoeschen(Hauptfenster& fenster);
void EintragUmbenennen(Hauptfenster& fenster);
void ArchivTesten();
// Asks twice, hidden, for the password that adding encrypts new entries
// with until the archive is closed; an empty answer takes a set one away.
void KennwortFestlegen();

void AnsichtSetzen(int ansicht);
void VollbildEin();
void VollbildAus();

void AllesAuswaehlen();
void GruppeMarkieren(bool ausgewaehlt);
