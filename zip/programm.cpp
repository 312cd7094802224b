#include "programm.h"

#include "ablegen.h"
#include "archivzustand.h"
#include "beendenhinweis.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/verzeichnis.h"
#include "einstellungsdialog.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "entpackendialog.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "herausziehen.h"
#include "hilfeaufruf.h"
#include "infodialog.h"
#include "komponentenbindung.h"
#include "steuerelemente.h"
#include "symbolleiste.h"
#include "temporaer.h"
#include "temporaerlauf.h"
#include "vollbilddarstellung.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QHash>

namespace {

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

        // Changing and testing the open archive, from the list's context menu.
        {"archiv_löschen", [](Hauptfenster& f) { EintraegeLoeschen(f); }},
        {"archiv_umbenennen", [](Hauptfenster& f) { EintragUmbenennen(f); }},
        {"archiv_prüfen", [](Hauptfenster&) { ArchivTesten(); }},
        {"archiv_kennwort", [](Hauptfenster&) { KennwortFestlegen(); }},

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

// What a main window asks for goes to the commands: menu items, buttons
// and the list run theirs, dropped files are opened or added, the close
// box ends the program. Once for each window, however often the program
// starts (tests start it again and again).
void Verbinden(Hauptfenster& fenster) {
    const char* verbunden = "verbunden";
    if (fenster.property(verbunden).toBool())
        return;
    fenster.setProperty(verbunden, true);
    QObject::connect(&fenster, &Hauptfenster::BefehlVerlangt, &fenster,
                     [&fenster](const QString& befehl) { BefehlAusfuehren(fenster, befehl); });
    QObject::connect(
        &fenster, &Hauptfenster::AblageVerlangt, &fenster,
        [](QDropEvent* ereignis, bool fallenlassen) { AblageBehandeln(*ereignis, fallenlassen); });
    QObject::connect(&fenster, &Hauptfenster::SchliessenVerlangt, &fenster, [] { Beenden(); });
}

} // namespace

void BefehlAusfuehren(Hauptfenster& fenster, const QString& befehl) {
    const auto it = Befehle().constFind(befehl);
    if (it != Befehle().constEnd())
        (*it)(fenster);
}

void Programmstart(const Startargument& start) {
    fensterdarstellung().ListView1()->AnsichtSetzen(3);
    vollbilddarstellung().ListView1()->AnsichtSetzen(3);
    for (Hauptfenster* fenster : BeideFenster())
        Verbinden(*fenster);
    // A main window closed while work ran ends the program once the work
    // has stopped, after the command that ran it has come back.
    if (!komponentenbindung().property("verbunden").toBool()) {
        komponentenbindung().setProperty("verbunden", true);
        QObject::connect(
            &komponentenbindung(), &Komponentenbindung::SchliessenNachArbeit, &komponentenbindung(),
            [] { Beenden(); }, Qt::QueuedConnection);
    }
    Eintraege().ziehen = ZiehenBeginnen;
    Programmverzeichnis = ProgrammverzeichnisLesen();
    const QString vollbild = EinstellungLesen(QStringLiteral("fullscreen"), QStringLiteral("0"));
    QDir().mkdir(TemporaerVerzeichnis()); // may exist already, or be impossible
    TemporaerLaufBeginnen();
    SymbolleisteFaerben({fensterdarstellung().Picture1(), vollbilddarstellung().Picture1()});
    Anordnen();
    NachrichtenVerarbeiten();
    if (ZahlGleich(vollbild, 0, 0)) {
        fensterdarstellung().show();
    } else {
        vollbilddarstellung().VollbildZeigen();
        vollbilddarstellung().Timer1.start();
    }
    if (start.art == Startargument::Art::Keines) {
        fensterdarstellung().Timer1.start();
        return;
    }
    // An archive named on the command line takes the place of the open
    // dialog that the start timer would offer; "showopen" is not asked.
    NachrichtenVerarbeiten(); // the window is up before a message or the listing
    if (start.art == Startargument::Art::Archiv)
        ArchivOeffnenPfad(start.pfad);
    else
        Fragen::Aktuell().Hinweis(start.meldung, Programmtitel, MeldungsSymbol::Fehler);
}

void Beenden() {
    static bool laeuft = false;
    if (laeuft)
        return;
    laeuft = true;
    fensterdarstellung().hide();
    NachrichtenVerarbeiten();
    vollbilddarstellung().hide();
    NachrichtenVerarbeiten();
    // The dialogs are top-level windows of their own while open.
    for (const char* name : {"Form3", "Form5", "Form7"}) {
        for (QWidget* fenster : QApplication::topLevelWidgets())
            if (fenster->objectName() == QLatin1String(name))
                fenster->hide();
        NachrichtenVerarbeiten();
    }
    Beendenhinweis hinweis;
    QObject::connect(&hinweis, &Beendenhinweis::AufraeumenFaellig, &hinweis, [] {
        ZiehordnerLoeschen();   // the copies that drags out of the list handed over
        TemporaerLaufBeenden(); // what this run put into the temporary folder
    });
    QObject::connect(&hinweis, &Beendenhinweis::Fertig, &hinweis, [] {
        if (ProzessBeenden)
            ProzessBeenden();
    });
    hinweis.exec();
    laeuft = false;
}
