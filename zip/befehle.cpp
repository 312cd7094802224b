#include "befehle.h"

#include "archivzustand.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/sanduhr.h"
#include "einlesen.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "hinzufuegendialog.h"
#include "komponentenbindung.h"
#include "ohnearchiv.h"
#include "steuerelemente.h"
#include "vollbilddarstellung.h"

#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QLocale>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Archivfilter = QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*");

// The caption for the archive at `pfad` whose file is named `datei`: marked
// when it is read from the entries found without its directory; the
// program's name alone where there is no archive at all.
void TitelSetzen(const QString& pfad, const QString& datei) {
    if (pfad.isEmpty()) {
        fensterdarstellung().setWindowTitle(Programmtitel);
        return;
    }
    QString marke = komponentenbindung().Zip1().Gerettet(pfad) && !datei.isEmpty()
                        ? QStringLiteral(" (beschädigt)")
                        : QString();
    // New entries are encrypted: the caption says so while it holds.
    if (komponentenbindung().Zip1().KennwortGesetzt())
        marke += QStringLiteral(" (mit Kennwort)");
    fensterdarstellung().setWindowTitle(datei + marke + QStringLiteral(" - ") + Programmtitel);
}

// Whether the open command's archive became the open one.
bool angenommen = false;

// The archive at `pfad` is shown in the lists: it becomes the open one.
void Annehmen(const QString& pfad) {
    angenommen = true;
    // A password holds for the archive it was chosen for.
    if (!ArchivDatei.isEmpty() && pfad != ArchivPfad())
        komponentenbindung().Zip1().KennwortSetzen(QString());
    NamensteileUebernehmen(pfad);
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(true);
}

// The directory cannot be read, but the local headers may still hold
// entries: the user is asked whether to show those. A scan the user
// stopped shows what it found up to there without asking (the component
// has said how many). False when none were found and nothing was said.
bool GefundeneAnbieten(const QString& pfad) {
    ZipKomponente& zip = komponentenbindung().Zip1();
    qint64 anzahl = 0;
    {
        Sanduhr sanduhr; // the scan reads the whole file
        anzahl = zip.EintraegeSuchen(pfad);
    }
    const bool abgebrochen = zip.SucheAbgebrochen();
    if (anzahl <= 0)
        return abgebrochen;
    const QString frage =
        QStringLiteral("Das Inhaltsverzeichnis des Archivs „%1“ fehlt oder ist beschädigt. %2")
            .arg(QFileInfo(pfad).fileName(),
                 anzahl == 1 ? QStringLiteral("Es wurde 1 Eintrag gefunden. Soll er angezeigt "
                                              "werden?")
                             : QStringLiteral("Es wurden %1 Einträge gefunden. Sollen sie "
                                              "angezeigt werden?")
                                   .arg(anzahl));
    if (!abgebrochen && !Fragen::Aktuell().JaNein(frage, Programmtitel, MeldungsSymbol::Frage))
        return true;
    zip.GefundeneNehmen(pfad);
    Einlesung ergebnis;
    {
        Sanduhr sanduhr;
        ergebnis = AnderesArchivEinlesen(pfad);
    }
    if (ergebnis == Einlesung::Gelesen)
        Annehmen(pfad);
    return true;
}

// Reads the archive at `pfad` and makes it the open one once it is shown.
// What keeps it from being opened, for the message; empty when it was
// opened or the user declined its damaged listing.
QString Einlesen(const QString& pfad) {
    Einlesung ergebnis;
    {
        Sanduhr sanduhr; // reading a large directory takes a moment
        ergebnis = AnderesArchivEinlesen(pfad);
    }
    switch (ergebnis) {
    case Einlesung::Gelesen:
        Annehmen(pfad);
        return {};
    case Einlesung::Fehlgeschlagen: {
        // The file begins like a ZIP archive, but its directory cannot be
        // read (cut off, damaged, one part of a split archive).
        const QString grund = komponentenbindung().Zip1().LeseFehler();
        return GefundeneAnbieten(pfad) ? QString() : grund;
    }
    case Einlesung::KeineDatei: // gone since the check
        break;
    }
    return QStringLiteral("Die Datei wurde nicht gefunden.");
}

} // namespace

QString ZipFormatPruefen(const QString& pfad) {
    const auto abgelehnt = [&pfad](const QString& grund) {
        return QStringLiteral("„%1“ kann nicht geöffnet werden.\n\n%2")
            .arg(QFileInfo(pfad).fileName(), grund);
    };
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return abgelehnt(datei.exists() ? QStringLiteral("Die Datei kann nicht gelesen werden.")
                                        : QStringLiteral("Die Datei wurde nicht gefunden."));
    const qint64 groesse = datei.size();
    if (groesse == 0)
        return abgelehnt(QStringLiteral("Die Datei ist leer (0 Bytes); sie enthält kein "
                                        "ZIP-Archiv."));
    // Info-ZIP writes this mark in front of the first part of an archive
    // split over several files; such a part has no end record of its own.
    const QByteArray anfang = datei.read(4);
    if (anfang == QByteArray("PK\x07\x08", 4))
        return abgelehnt(Gruende::Mehrteilig());
    // The end record lies within the last 22 + 65535 bytes (its comment is
    // at most that long). Whatever else is wrong, the reader says then.
    const qint64 schwanz = std::min<qint64>(groesse, Satzlaenge::Ende + 0xFFFF);
    if (!datei.seek(groesse - schwanz))
        return abgelehnt(QStringLiteral("Die Datei kann nicht gelesen werden."));
    if (datei.read(schwanz).contains(QByteArray("PK\x05\x06", 4)))
        return {};
    // Without an end record, a part of a split archive tells itself by its
    // name ("x.z01", "x.zip.002"); only the last part has the end record.
    static const QRegularExpression teil(QStringLiteral("\\.(z[0-9]{2,}|[0-9]{3})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (teil.match(pfad).hasMatch())
        return abgelehnt(Gruende::Mehrteilig());
    // A local header anywhere: the archive's end is cut off or damaged, and
    // the reader's scan may still find its entries.
    const QByteArray kopf("PK\x03\x04", 4);
    constexpr qint64 Stueck = qint64(1) << 20;
    qint64 stelle = 0;
    while (stelle < groesse && datei.seek(stelle)) {
        const QByteArray daten = datei.read(Stueck + kopf.size() - 1);
        if (daten.isEmpty())
            break;
        if (daten.contains(kopf))
            return {};
        stelle += Stueck;
    }
    return QStringLiteral("Das Format dieses ZIP-Archivs kann nicht gelesen werden.");
}

void TitelSetzen() {
    TitelSetzen(ArchivPfad(), ArchivDatei);
}

void ArchivOeffnen() {
    Dateiauswahl auswahl;
    auswahl.titel = QStringLiteral("Archiv öffnen");
    auswahl.filter = Archivfilter;
    auswahl.standardEndung = QStringLiteral("zip");
    auswahl.mussExistieren = true;
    const QString pfad = Fragen::Aktuell().DateiOeffnen(auswahl);
    if (pfad.isEmpty())
        return;
    ArchivOeffnenPfad(pfad);
}

void ArchivOeffnenPfad(const QString& pfad) {
    QString abgelehnt;
    {
        Sanduhr sanduhr; // a file without an end record is searched through
        abgelehnt = ZipFormatPruefen(pfad);
    }
    if (!abgelehnt.isEmpty()) {
        Fragen::Aktuell().Hinweis(abgelehnt, Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    // Every open reads the file as it is now: a damaged archive opened
    // before, at this path or another, is asked about again. When nothing
    // takes the place of the open archive, a damaged one stays what it was.
    ZipKomponente& zip = komponentenbindung().Zip1();
    const QString offen = ArchivPfad();
    const bool offenGerettet = zip.Gerettet(offen);
    zip.GerettetVergessen();
    angenommen = false;
    // While the archive is read, and while the question about a damaged one
    // is open, the caption names it.
    TitelSetzen(pfad, NamensteileVon(pfad).datei);
    const QString grund = Einlesen(pfad);
    if (!angenommen && offenGerettet)
        zip.GefundeneNehmen(offen);
    TitelSetzen(); // the archive open now, marked when it is the damaged one in use
    if (!grund.isEmpty())
        Fragen::Aktuell().Hinweis(QStringLiteral("„%1“ kann nicht geöffnet werden.\n\n%2")
                                      .arg(QFileInfo(pfad).fileName(), grund),
                                  Programmtitel, MeldungsSymbol::Fehler);
}

void ArchivSchliessen() {
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(false);
    for (Hauptfenster* fenster : BeideFenster())
        fenster->ArchivOffen(false);
    komponentenbindung().Zip1().GerettetVergessen();
    komponentenbindung().Zip1().KennwortSetzen(QString());
    ArchivDatei.clear();
    ArchivVerzeichnis.clear();
    Eintraege().Leeren();
    fensterdarstellung().setWindowTitle(Programmtitel);
}

void DateienHinzufuegen() {
    if (ArchivDatei.isEmpty()) {
        Fragen::Aktuell().Hinweis(KeinArchivHinzufuegen, Programmtitel,
                                  MeldungsSymbol::Information);
        return;
    }
    // Nothing is written into an archive whose structure was guessed.
    if (komponentenbindung().Zip1().HinzufuegenAbweisen(ArchivPfad()))
        return;
    // The dialog belongs to the main window in use, so it stays above it.
    QWidget* besitzer = vollbilddarstellung().isVisible()
                            ? static_cast<QWidget*>(&vollbilddarstellung())
                            : &fensterdarstellung();
    HinzufuegenDialog dialog(besitzer);
    DialogPlatzieren(dialog, fensterdarstellung());
    dialog.exec();
}

void ArchivNeu() {
    Dateiauswahl auswahl;
    auswahl.titel = QStringLiteral("Neues Archiv erstellen");
    auswahl.filter = Archivfilter;
    auswahl.standardEndung = QStringLiteral("zip");
    const QString pfad = Fragen::Aktuell().DateiSpeichern(auswahl);
    if (pfad.isEmpty())
        return;
    // A password set with "Kennwort festlegen..." holds for the new archive
    // too: it is set before "Neu" to encrypt the first files added, and the
    // caption says so while it holds.
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(true);
    // Until the first files are added there is no archive to change.
    for (Hauptfenster* fenster : BeideFenster())
        fenster->ArchivOffen(false);
    qint64 groesse = 0;
    {
        Sanduhr sanduhr;
        Eintraege().Leeren();
        groesse = QFileInfo(pfad).size();
    }
    if (groesse > 0 &&
        !Fragen::Aktuell().JaNein(QStringLiteral("Die angegebene Datei existiert bereits.") +
                                      QStringLiteral("\r\r") +
                                      QStringLiteral("Soll sie überschrieben werden ?"),
                                  QStringLiteral("Neu"), MeldungsSymbol::Frage))
        return;
    {
        Sanduhr sanduhr;
        // A name that is free is made once and removed again: that shows it
        // can be created and gives the name as the file system stores it. A
        // file that is there (or a link) is not touched now: the first files
        // added make the new archive beside it, which takes its place only
        // when complete (a link is replaced, never written through). Until
        // then the old file stays as it was.
        const QByteArray name = QFile::encodeName(pfad);
        struct stat st {};
        const bool da = ::lstat(name.constData(), &st) == 0;
        const int fd =
            da ? -1 : ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
        // The new archive is sound, whatever was read from this path before.
        komponentenbindung().Zip1().GerettetVergessen();
        NamensteileUebernehmen(pfad);
        if (fd >= 0)
            ::unlink(name.constData());
        komponentenbindung().Zip1().NeuAnlegen(ArchivPfad());
    }
    TitelSetzen();
    DateienHinzufuegen();
}

namespace {

// After a change the list shows the archive as it is now on disk, also
// when the change was refused because another program had changed it.
void NeuEinlesen() {
    Sanduhr sanduhr;
    ArchivEinlesen();
}

bool ArchivOffen() {
    return !ArchivDatei.isEmpty() && QFileInfo(ArchivPfad()).isFile();
}

} // namespace

void EintraegeLoeschen(Hauptfenster& fenster) {
    if (!ArchivOffen())
        return;
    const EintragListe& liste = *fenster.ListView1();
    QStringList alle, gewaehlt;
    for (int i = 0; i < liste.Anzahl(); ++i) {
        alle.append(liste.Text(i));
        if (liste.IstAusgewaehlt(i))
            gewaehlt.append(alle.last());
    }
    if (gewaehlt.isEmpty()) {
        Fragen::Aktuell().Hinweis(QStringLiteral("Es ist kein Eintrag ausgewählt."), Programmtitel,
                                  MeldungsSymbol::Information);
        return;
    }
    // A folder entry takes everything below it along: the question names
    // how many entries go.
    const qint64 anzahl = ZipKomponente::MitInhalt(alle, gewaehlt);
    const QString frage =
        anzahl == 1
            ? QStringLiteral("Soll der ausgewählte Eintrag „%1“ aus „%2“ gelöscht werden?")
                  .arg(gewaehlt.first(), ArchivDatei)
            : QStringLiteral("Sollen die %1 ausgewählten Einträge aus „%2“ gelöscht werden?")
                  .arg(QLocale(QLocale::German, QLocale::Germany).toString(anzahl), ArchivDatei);
    if (!Fragen::Aktuell().JaNein(frage, Programmtitel, MeldungsSymbol::Frage))
        return;
    komponentenbindung().Zip1().ZipDelete(ArchivPfad(), gewaehlt);
    NeuEinlesen();
}

void EintragUmbenennen(Hauptfenster& fenster) {
    if (!ArchivOffen())
        return;
    const EintragListe& liste = *fenster.ListView1();
    const int i = liste.AktuellerEintrag();
    if (i < 0) {
        Fragen::Aktuell().Hinweis(QStringLiteral("Es ist kein Eintrag zum Umbenennen gewählt."),
                                  Programmtitel, MeldungsSymbol::Information);
        return;
    }
    const QString alt = liste.Text(i);
    const std::optional<QString> neu = Fragen::Aktuell().Eingabe(
        QStringLiteral("Neuer Name für „%1“:").arg(alt), QStringLiteral("Umbenennen"), alt);
    if (!neu || *neu == alt)
        return;
    komponentenbindung().Zip1().ZipRename(ArchivPfad(), alt, *neu);
    NeuEinlesen();
}

void ArchivTesten() {
    if (!ArchivOffen())
        return;
    komponentenbindung().Zip1().ZipTest(ArchivPfad());
}

void KennwortFestlegen() {
    ZipKomponente& zip = komponentenbindung().Zip1();
    const QString titel = QStringLiteral("Kennwort festlegen");
    const std::optional<QString> erstes = Fragen::Aktuell().Eingabe(
        QStringLiteral("Kennwort für die Dateien, die Sie ab jetzt hinzufügen\n"
                       "(verschlüsselt mit AES-256, bis das Archiv geschlossen wird).\n"
                       "Leer lassen, um ohne Kennwort hinzuzufügen:"),
        titel, QString(), true);
    if (!erstes)
        return;
    if (erstes->isEmpty()) {
        // Left empty, as the prompt says: new files are added without a
        // password; one that was set is taken away.
        if (zip.KennwortGesetzt()) {
            zip.KennwortSetzen(QString());
            TitelSetzen();
        }
        return;
    }
    const std::optional<QString> zweites =
        Fragen::Aktuell().Eingabe(QStringLiteral("Kennwort wiederholen:"), titel, QString(), true);
    if (!zweites)
        return;
    if (*zweites != *erstes) {
        Fragen::Aktuell().Hinweis(QStringLiteral("Die beiden Kennwörter stimmen nicht überein. "
                                                 "Es wurde kein Kennwort festgelegt."),
                                  Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    zip.KennwortSetzen(*erstes);
    TitelSetzen();
}

void AnsichtSetzen(int ansicht) {
    for (Hauptfenster* fenster : BeideFenster())
        fenster->AnsichtHaken(ansicht);
    Sanduhr sanduhr;
    for (Hauptfenster* fenster : BeideFenster())
        fenster->ListView1()->AnsichtSetzen(ansicht);
}

void VollbildEin() {
    EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("1"));
    fensterdarstellung().hide();
    vollbilddarstellung().VollbildZeigen();
    vollbilddarstellung().Timer1.start();
}

void VollbildAus() {
    EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("0"));
    vollbilddarstellung().hide();
    fensterdarstellung().show();
    NachrichtenVerarbeiten();
    Anordnen();
}
