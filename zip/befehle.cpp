#include "befehle.h"

#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/prozesse.h"
#include "common/sanduhr.h"
#include "einstellungsdialog.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "entpackendialog.h"
#include "fensterdarstellung.h"
#include "hinzufuegendialog.h"
#include "infodialog.h"
#include "komponentenbindung.h"
#include "module1.h"
#include "temporaer.h"
#include "vollbilddarstellung.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

const QString Archivfilter = QStringLiteral("ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*");

using Befehl = std::function<void(Hauptfenster&)>;

const QHash<QString, Befehl>& Befehle() {
    static const QHash<QString, Befehl> tabelle = {
        {"archiv_öffnen", [](Hauptfenster&) { ArchivOeffnen(); }},
        {"archiv_schließen", [](Hauptfenster&) { ArchivSchliessen(); }},

        // Adding files and new archives.
        {"archiv_neu", [](Hauptfenster&) { ArchivNeu(); }},
        {"archiv_dateienhinzufügen", [](Hauptfenster&) { DateienHinzufuegen(); }},

        // Extracting, temporary extract and viewing.
        {"archiv_dateienentpacken", [](Hauptfenster& f) { DateienEntpacken(&f); }},
        {"archiv_temporär", [](Hauptfenster&) { TemporaerEntpacken(); }},
        {"optionen_dateibetrachten", [](Hauptfenster& f) { DateiBetrachten(f); }},
        {"ListView1_DblClick", [](Hauptfenster& f) { ListeDoppelklick(f); }},

        {"datei_beenden", [](Hauptfenster&) { Beenden(); }},
        {"ansicht_große", [](Hauptfenster&) { AnsichtSetzen(0); }},
        {"ansicht_klein", [](Hauptfenster&) { AnsichtSetzen(1); }},
        {"ansicht_liste", [](Hauptfenster&) { AnsichtSetzen(2); }},
        {"ansicht_details", [](Hauptfenster&) { AnsichtSetzen(3); }},
        {"ansicht_allesauswählen", [](Hauptfenster&) { AllesAuswaehlen(); }},
        {"ansicht_gruppeauswählen", [](Hauptfenster&) { GruppeMarkieren(true); }},
        {"ansicht_gruppeabwählen", [](Hauptfenster&) { GruppeMarkieren(false); }},
        {"ansicht_ganzerbildschirm",
         [](Hauptfenster& f) { f.IstVollbild() ? VollbildAus() : VollbildEin(); }},
        {"hilfe_hilfe", [](Hauptfenster&) { HilfeStarten(QStringLiteral("01")); }},
        {"hilfe_info",
         [](Hauptfenster& f) {
             InfoDialog info(Programmverzeichnis, &f);
             info.exec();
         }},
        {"optionen_einstellungen",
         [](Hauptfenster& f) {
             EinstellungsDialog einstellungen(&f);
             einstellungen.exec();
         }},
    };
    return tabelle;
}

} // namespace

void BefehlAusfuehren(Hauptfenster& fenster, const QString& befehl) {
    const auto it = Befehle().constFind(befehl);
    if (it != Befehle().constEnd())
        (*it)(fenster);
}

void NamensteileUebernehmen(const QString& pfad) {
    // A leading dot is only a naming habit here, not an attribute that keeps
    // the file from being found.
    const QFileInfo datei(pfad);
    ArchivDatei = datei.isFile() ? datei.fileName() : QString();
    ArchivVerzeichnis = pfad.left(pfad.size() - ArchivDatei.size());
}

bool ZipFormatPruefen(const QString& pfad) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return false;
    // The first line up to its carriage return must begin with "PK" 3.
    const QByteArray anfang = datei.read(3);
    return anfang == QByteArray("PK\x03", 3);
}

void TitelSetzen() {
    // An archive read from the entries found without its directory is
    // marked as damaged.
    const QString marke =
        komponentenbindung().Zip1().Gerettet(ArchivPfad()) && !ArchivDatei.isEmpty()
            ? QStringLiteral(" (beschädigt)")
            : QString();
    fensterdarstellung().setWindowTitle(ArchivDatei + marke + QStringLiteral(" - ") +
                                        Programmtitel);
}

namespace {

// What the windows show of the open archive before the open command takes
// another: it comes back when the chosen file is refused, so that a file
// that failed is never the one a later command works on.
struct OffenesArchiv {
    QString verzeichnis = ArchivVerzeichnis;
    QString datei = ArchivDatei;
    QString titel = fensterdarstellung().windowTitle();
    bool schliessen =
        fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->isEnabled();
    bool befehle = fensterdarstellung().ArchivBefehleFrei();

    void NamenZurueck() const {
        ArchivVerzeichnis = verzeichnis;
        ArchivDatei = datei;
        fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(schliessen);
    }
    // Names, caption, commands and the rows shown before.
    void AllesZurueck(EintragModell::Stand&& zeilen) const {
        NamenZurueck();
        fensterdarstellung().setWindowTitle(titel);
        for (Hauptfenster* fenster : BeideFenster())
            fenster->ArchivBefehleFreigeben(befehle);
        Eintraege().Zuruecknehmen(std::move(zeilen));
    }
};

// The chosen file begins like a ZIP archive, but its directory cannot be
// read (cut off, damaged, one part of a split archive): the archive before
// stays open as after a failed format check, and the message says why.
void LesenFehlgeschlagen(const OffenesArchiv& vorher, EintragModell::Stand&& zeilen,
                         const QString& pfad, const QString& grund) {
    vorher.AllesZurueck(std::move(zeilen));
    Fragen::Aktuell().Hinweis(QStringLiteral("„%1“ kann nicht geöffnet werden.\n\n%2")
                                  .arg(QFileInfo(pfad).fileName(), grund),
                              Programmtitel, MeldungsSymbol::Fehler);
}

enum class Rettung { NichtsGefunden, Abgelehnt, Gezeigt };

// The directory cannot be read, but the local headers may still hold
// entries: the user is asked whether to show those.
Rettung GefundeneAnbieten(const QString& pfad) {
    ZipKomponente& zip = komponentenbindung().Zip1();
    qint64 anzahl = 0;
    {
        Sanduhr sanduhr; // the scan reads the whole file
        anzahl = zip.EintraegeSuchen(ArchivPfad());
    }
    if (anzahl <= 0)
        return Rettung::NichtsGefunden;
    const QString frage = QStringLiteral("Das Verzeichnis des Archivs „%1“ fehlt oder ist "
                                         "beschädigt. Es wurden %2 Einträge gefunden. Sollen sie "
                                         "angezeigt werden?")
                              .arg(QFileInfo(pfad).fileName())
                              .arg(anzahl);
    if (!Fragen::Aktuell().JaNein(frage, Programmtitel, MeldungsSymbol::Frage))
        return Rettung::Abgelehnt;
    zip.GefundeneNehmen(ArchivPfad());
    {
        Sanduhr sanduhr;
        ArchivEinlesen();
    }
    TitelSetzen();
    return Rettung::Gezeigt;
}

} // namespace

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
    const OffenesArchiv vorher;
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(true);
    bool bestanden = false;
    {
        Sanduhr sanduhr;
        NamensteileUebernehmen(pfad);
        bestanden = ZipFormatPruefen(ArchivPfad());
    }
    if (!bestanden) {
        vorher.NamenZurueck();
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Das Format dieses ZIP-Archivs kann nicht gelesen werden."),
            Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    TitelSetzen();
    EintragModell::Stand zeilen = Eintraege().Abgeben();
    Einlesung ergebnis;
    {
        Sanduhr sanduhr; // reading a large directory takes a moment
        ergebnis = ArchivEinlesen();
    }
    if (ergebnis == Einlesung::Gelesen) {
        TitelSetzen(); // marked when this is the damaged archive in use
    } else if (ergebnis == Einlesung::Fehlgeschlagen) {
        const QString grund = komponentenbindung().Zip1().LeseFehler();
        switch (GefundeneAnbieten(pfad)) {
        case Rettung::NichtsGefunden:
            LesenFehlgeschlagen(vorher, std::move(zeilen), pfad, grund);
            break;
        case Rettung::Abgelehnt: // the archive before stays, as after a failed format check
            vorher.AllesZurueck(std::move(zeilen));
            break;
        case Rettung::Gezeigt:
            break;
        }
    } else if (ergebnis == Einlesung::KeineDatei) // gone since the check
        LesenFehlgeschlagen(vorher, std::move(zeilen), pfad,
                            QStringLiteral("Die Datei wurde nicht gefunden."));
}

void ArchivSchliessen() {
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(false);
    komponentenbindung().Zip1().GerettetVergessen();
    ArchivDatei.clear();
    ArchivVerzeichnis.clear();
    Eintraege().Leeren();
    fensterdarstellung().setWindowTitle(Programmtitel);
}

void DateienHinzufuegen() {
    // Nothing is written into an archive whose structure was guessed.
    if (komponentenbindung().Zip1().HinzufuegenAbweisen(ArchivPfad()))
        return;
    // The dialog belongs to the main window in use, so it stays above it.
    QWidget* besitzer = vollbilddarstellung().isVisible()
                            ? static_cast<QWidget*>(&vollbilddarstellung())
                            : &fensterdarstellung();
    HinzufuegenDialog dialog(besitzer);
    DialogPlatzieren(dialog);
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
    fensterdarstellung().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(true);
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
        // Making the file shows that the name can be created and gives the
        // name as the file system stores it. No empty archive is left behind:
        // the archive component makes the file with the first files added.
        QFile datei(pfad);
        if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
            datei.close();
        NamensteileUebernehmen(pfad);
        QFile::remove(pfad);
    }
    TitelSetzen();
    DateienHinzufuegen();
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

void HilfeStarten(const QString& thema) {
    Sanduhr sanduhr;
#ifdef Q_OS_WIN
    const QString programm = Programmverzeichnis + QStringLiteral("quarnelhelp.exe");
#else
    const QString programm = Programmverzeichnis + QStringLiteral("quarnelhelp");
#endif
    Prozesse::Aktuell().Starten(programm, {thema});
}
