#include "module1.h"

#include "befehle.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/twips.h"
#include "common/verzeichnis.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "form1.h"
#include "form10.h"
#include "form2.h"
#include "form6.h"
#include "herausziehen.h"
#include "symbolleiste.h"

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
    std::unique_ptr<Form1> form1;
    std::unique_ptr<Form2> form2;
    std::unique_ptr<Form10> form10;
};

Fenster& Alle() {
    static Fenster fenster;
    return fenster;
}

// One height step of the layout: inner height minus strip and status bar,
// skipped when that would be negative.
void ListeAnordnen(Hauptfenster& fenster) {
    const QWidget* innen = fenster.Innenflaeche();
    EintragListe* liste = fenster.ListView1();
    liste->resize(innen->width(), liste->height());
    const int hoehe = Tw(innen->height()) - 405 - 255;
    if (hoehe >= 0)
        liste->resize(liste->width(), Px(hoehe));
}

} // namespace

EintragModell& Eintraege() {
    if (!Alle().eintraege) {
        Alle().eintraege = std::make_unique<EintragModell>();
        Alle().eintraege->ziehen = ZiehenBeginnen;
    }
    return *Alle().eintraege;
}

Form1& form1() {
    if (!Alle().form1)
        Alle().form1 = std::make_unique<Form1>();
    return *Alle().form1;
}

Form2& form2() {
    if (!Alle().form2)
        Alle().form2 = std::make_unique<Form2>();
    return *Alle().form2;
}

Form10& form10() {
    if (!Alle().form10)
        Alle().form10 = std::make_unique<Form10>();
    return *Alle().form10;
}

std::array<Hauptfenster*, 2> BeideFenster() {
    return {&form1(), &form2()};
}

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
    return Programmverzeichnis + QStringLiteral("temp");
}

QString ArchivPfad() {
    return ArchivVerzeichnis + ArchivDatei;
}

QString Statustext(qint64 anzahl, qint64 komprimiert, qint64 unkomprimiert) {
    // Numbers carry a blank in front when they are zero or positive.
    const auto zahl = [](qint64 n) {
        return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
    };
    return zahl(anzahl) + QStringLiteral(" Datei(en), Größe komprimiert:") +
           zahl(komprimiert / 1024) + QStringLiteral(" KB, unkomprimiert:") +
           zahl(unkomprimiert / 1024) + QStringLiteral(" KB");
}

void Programmstart(const Startargument& start) {
    form1().ListView1()->AnsichtSetzen(3);
    form2().ListView1()->AnsichtSetzen(3);
    Programmverzeichnis = ProgrammverzeichnisLesen();
    const QString vollbild = EinstellungLesen(QStringLiteral("fullscreen"), QStringLiteral("0"));
    QDir().mkdir(TemporaerVerzeichnis()); // may exist already, or be impossible
    SymbolleisteFaerben();
    Anordnen();
    NachrichtenVerarbeiten();
    if (ZahlGleich(vollbild, 0, 0)) {
        form1().show();
    } else {
        form2().showMaximized();
        form2().Timer1.start();
    }
    if (start.art == Startargument::Art::Keines) {
        form1().Timer1.start();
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
    ListeAnordnen(form1());
    ListeAnordnen(form2());
}

void ArchivEinlesen() {
    // Only an ordinary file counts: hidden files are not found.
    const QFileInfo archiv(ArchivPfad());
    if (ArchivDatei.isEmpty() || !archiv.isFile() || archiv.isHidden())
        return;
    Eintraege().Leeren();
    for (Hauptfenster* fenster : BeideFenster())
        fenster->ArchivBefehleFreigeben();
    ZipKomponente& zip = form10().Zip1();
    Eintraege().SammelnBeginnen();
    const bool gelesen = zip.ZipReadDirectory(ArchivPfad());
    Eintraege().SammelnBeenden();
    if (!gelesen)
        return;
    const QString text =
        Statustext(zip.ZipFileCount(), zip.ZipTotalCompressed(), zip.ZipTotalUncompressed());
    for (Hauptfenster* fenster : BeideFenster())
        fenster->Statustext()->setText(text);
}

void DialogPlatzieren(QWidget& dialog) {
    const QScreen* schirm = QGuiApplication::primaryScreen();
    const QRect flaeche = schirm ? schirm->geometry() : QRect(0, 0, 1024, 768);
    const int breite = Tw(flaeche.width());
    const int hoehe = Tw(flaeche.height());
    const int links = Tw(form1().x());
    const int oben = Tw(form1().y());
    const int x = links > breite / 2 ? int(0.4 * breite) : links + 240;
    const int y = oben > hoehe / 2 ? int(0.4 * hoehe) : oben + 1200;
    dialog.move(Px(x), Px(y));
}

void Beenden() {
    static bool laeuft = false;
    if (laeuft)
        return;
    laeuft = true;
    form1().hide();
    NachrichtenVerarbeiten();
    form2().hide();
    NachrichtenVerarbeiten();
    // The dialogs are top-level windows of their own while open.
    for (const char* name : {"Form3", "Form5", "Form7"}) {
        for (QWidget* fenster : QApplication::topLevelWidgets())
            if (fenster->objectName() == QLatin1String(name))
                fenster->hide();
        NachrichtenVerarbeiten();
    }
    Form6 hinweis;
    hinweis.exec();
    laeuft = false;
}
