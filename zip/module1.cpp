/*
 * Holds the program's windows and their shared entry model, each created on first use in one
 * static holder, and builds on them the layout, archive listing, startup and shutdown steps. The
 * archive path comes from the shared ArchivVerzeichnis and ArchivDatei, and the temp folder from
 * Programmverzeichnis, which Programmstart sets. FensterFreigeben ends them all again.
 */
#include "module1.h"

#include "beendenhinweis.h"
#include "befehle.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/twips.h"
#include "common/verzeichnis.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fensterdarstellung.h"
#include "herausziehen.h"
#include "komponentenbindung.h"
#include "symbolleiste.h"
#include "vollbilddarstellung.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <memory>

namespace {

struct Fenster {
    // The model outlives the views that show it.
    std::unique_ptr<EintragModell> eintraege;
    std::unique_ptr<Fensterdarstellung> form1;
    std::unique_ptr<Vollbilddarstellung> form2;
    std::unique_ptr<Komponentenbindung> form10;
};

// A function-local static: the holder is built on the first call, and each accessor below fills
// its own member only when that member is empty.
Fenster& Alle() {
    static Fenster fenster;
    return fenster;
}

} // namespace

void ListeAnordnen(Hauptfenster& fenster) {
    const QWidget* innen = fenster.Innenflaeche();
    EintragListe* liste = fenster.ListView1();
    liste->resize(innen->width(), liste->height());
    // The inner height in twips less 405 and 255; for a Tw result of 3000 the list gets 2340
    // twips. A negative result keeps the old height.
    const int hoehe = Tw(innen->height()) - 405 - 255;
    if (hoehe >= 0)
        liste->resize(liste->width(), Px(hoehe));
}

EintragModell& Eintraege() {
    if (!Alle().eintraege) {
        Alle().eintraege = std::make_unique<EintragModell>();
        // The drag handler is installed only here, when the model is first created.
        Alle().eintraege->ziehen = ZiehenBeginnen;
    }
    return *Alle().eintraege;
}

Fensterdarstellung& fensterdarstellung() {
    if (!Alle().form1)
        Alle().form1 = std::make_unique<Fensterdarstellung>();
    return *Alle().form1;
}

Vollbilddarstellung& vollbilddarstellung() {
    if (!Alle().form2)
        Alle().form2 = std::make_unique<Vollbilddarstellung>();
    return *Alle().form2;
}

Komponentenbindung& komponentenbindung() {
    if (!Alle().form10)
        Alle().form10 = std::make_unique<Komponentenbindung>();
    return *Alle().form10;
}

std::array<Hauptfenster*, 2> BeideFenster() {
    return {&fensterdarstellung(), &vollbilddarstellung()};
}

// The views are reset before the model, so no view is left showing a model that is gone.
void FensterFreigeben() {
    Alle().form1.reset();
    Alle().form2.reset();
    Alle().form10.reset();
    Alle().eintraege.reset();
    ArchivVerzeichnis.clear();
    ArchivDatei.clear();
}

void NachrichtenVerarbeiten() {
    QCoreApplication::processEvents();
}

QString TemporaerVerzeichnis() {
    // "temp" is appended directly, with no separator added.
    return Programmverzeichnis + QStringLiteral("temp");
}

QString ArchivPfad() {
    return ArchivVerzeichnis + ArchivDatei;
}

QString Statustext(qint64 anzahl, qint64 komprimiert, qint64 unkomprimiert) {
    // Numbers carry a blank in front when they are zero or positive.
    const auto zahl = [](qint64 n) {
        // For example, 3, 2048 and 5000 give " 3 Datei(en), Größe komprimiert: 2 KB,
        // unkomprimiert: 4 KB"; the byte sums are divided by 1024 and truncated.
        return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
    };
    return zahl(anzahl) + QStringLiteral(" Datei(en), Größe komprimiert:") +
           zahl(komprimiert / 1024) + QStringLiteral(" KB, unkomprimiert:") +
           zahl(unkomprimiert / 1024) + QStringLiteral(" KB");
}

void Programmstart(const Startargument& start) {
    fensterdarstellung().ListView1()->AnsichtSetzen(3);
    vollbilddarstellung().ListView1()->AnsichtSetzen(3);
    // Set before the temp folder is made, since its path is built on this value.
    Programmverzeichnis = ProgrammverzeichnisLesen();
    const QString vollbild = EinstellungLesen(QStringLiteral("fullscreen"), QStringLiteral("0"));
    QDir().mkdir(TemporaerVerzeichnis()); // may exist already, or be impossible
    SymbolleisteFaerben();
    Anordnen();
    NachrichtenVerarbeiten();
    // The "fullscreen" setting, read with "0" as its default, picks the windowed form through
    // ZahlGleich; otherwise the full-screen form is shown and its Timer1 started.
    if (ZahlGleich(vollbild, 0, 0)) {
        fensterdarstellung().show();
    } else {
        vollbilddarstellung().VollbildZeigen();
        vollbilddarstellung().Timer1.start();
    }
    // Without an argument, the windowed form's Timer1 is started even when the full-screen form is
    // shown.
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

void Anordnen() {
    ListeAnordnen(fensterdarstellung());
    ListeAnordnen(vollbilddarstellung());
}

Einlesung ArchivEinlesen() {
    // Only an ordinary file counts; a name with a leading dot is one too.
    const QFileInfo archiv(ArchivPfad());
    // An empty file name returns before the model or the windows are touched.
    if (ArchivDatei.isEmpty() || !archiv.isFile())
        return Einlesung::KeineDatei;
    // The list is cleared and the commands enabled before the read, so a failed read leaves an
    // empty list.
    Eintraege().Leeren();
    for (Hauptfenster* fenster : BeideFenster())
        fenster->ArchivBefehleFreigeben();
    ZipKomponente& zip = komponentenbindung().Zip1();
    // Brackets the read, during which each ZipFileInformation adds one row to the model.
    Eintraege().SammelnBeginnen();
    const bool gelesen = zip.ZipReadDirectory(ArchivPfad());
    Eintraege().SammelnBeenden();
    if (!gelesen)
        return Einlesung::Fehlgeschlagen;
    const QString text =
        Statustext(zip.ZipFileCount(), zip.ZipTotalCompressed(), zip.ZipTotalUncompressed());
    // The status text is updated only after a successful read.
    for (Hauptfenster* fenster : BeideFenster())
        fenster->Statustext()->setText(text);
    return Einlesung::Gelesen;
}

void DialogPlatzieren(QWidget& dialog) {
    const QScreen* schirm = QGuiApplication::primaryScreen();
    const QRect flaeche = schirm ? schirm->geometry() : QRect(0, 0, 1024, 768);
    const int breite = Tw(flaeche.width());
    const int hoehe = Tw(flaeche.height());
    const int links = Tw(fensterdarstellung().x());
    const int oben = Tw(fensterdarstellung().y());
    // For example, with a screen 15360 twips wide, a main window at 9000 twips (past half the
    // width) puts the dialog at 6144; one at 1000 puts it at 1240.
    const int x = links > breite / 2 ? int(0.4 * breite) : links + 240;
    const int y = oben > hoehe / 2 ? int(0.4 * hoehe) : oben + 1200;
    dialog.move(Px(x), Px(y));
}

void Beenden() {
    // Blocks a second call while the first still runs; it is cleared again after the notice
    // returns.
    static bool laeuft = false;
    if (laeuft)
        return;
    laeuft = true;
    fensterdarstellung().hide();
    // Events are processed after each hide, so each window is gone before the next step.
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
    hinweis.exec();
    laeuft = false;
}
