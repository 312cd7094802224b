#include "befehle.h"

#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/prozesse.h"
#include "common/sanduhr.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "form5.h"
#include "form7.h"
#include "form8.h"
#include "module1.h"
#include "temporaer.h"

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
             Form5 info(Programmverzeichnis, &f);
             info.exec();
         }},
        {"optionen_einstellungen",
         [](Hauptfenster& f) {
             Form8 einstellungen(&f);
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
    const QFileInfo datei(pfad);
    ArchivDatei = datei.isFile() && !datei.isHidden() ? datei.fileName() : QString();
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
    form1().setWindowTitle(ArchivDatei + QStringLiteral(" - ") + Programmtitel);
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
    QAction* schliessen = form1().Menuepunkt(QStringLiteral("archiv_schließen"));
    const bool schliessenVorher = schliessen->isEnabled();
    schliessen->setEnabled(true);
    const QString verzeichnisVorher = ArchivVerzeichnis;
    const QString dateiVorher = ArchivDatei;
    bool bestanden = false;
    {
        Sanduhr sanduhr;
        NamensteileUebernehmen(pfad);
        bestanden = ZipFormatPruefen(ArchivPfad());
    }
    if (!bestanden) {
        // The rejected file must never be written by a later command: the
        // archive that was open before stays the open one.
        ArchivVerzeichnis = verzeichnisVorher;
        ArchivDatei = dateiVorher;
        schliessen->setEnabled(schliessenVorher);
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Das Format dieses ZIP-Archivs kann nicht gelesen werden."),
            Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    TitelSetzen();
    Sanduhr sanduhr; // reading a large directory takes a moment
    ArchivEinlesen();
}

void ArchivSchliessen() {
    form1().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(false);
    ArchivDatei.clear();
    ArchivVerzeichnis.clear();
    Eintraege().Leeren();
    form1().setWindowTitle(Programmtitel);
}

void DateienHinzufuegen() {
    // The dialog belongs to the main window in use, so it stays above it.
    QWidget* besitzer = form2().isVisible() ? static_cast<QWidget*>(&form2()) : &form1();
    Form3 dialog(besitzer);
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
    form1().Menuepunkt(QStringLiteral("archiv_schließen"))->setEnabled(true);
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
    form1().hide();
    form2().showMaximized();
    form2().Timer1.start();
}

void VollbildAus() {
    EinstellungSchreiben(QStringLiteral("fullscreen"), QStringLiteral("0"));
    form2().hide();
    form1().show();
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
