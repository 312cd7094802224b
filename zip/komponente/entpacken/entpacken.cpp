#include "zip/komponente/entpacken/entpacken.h"

#include "common/fragen.h"
#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/entpacken/kennwortfrage.h"
#include "zip/komponente/entpacken/senken.h"
#include "zip/komponente/entpacken/werker.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/eintragsdaten.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/system/platzpruefen.h"
#include "zip/komponente/system/sicherschreiben.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype LinkHoechstlaenge = 4096;
constexpr auto FortschrittsTakt = std::chrono::milliseconds(50);

enum class Antwort { Ersetzen, Behalten };

// A reason with "nicht entpackt" at its end, where every reason that says
// so has it.
QString NichtEntpackt(QString grund) {
    if (grund.endsWith(u'.'))
        grund.chop(1);
    return grund + QStringLiteral("; nicht entpackt.");
}

// One extraction: works through the plan on this thread, where every
// question is asked, and hands the file entries it has checked to the
// workers; links and names that occur twice are written here, in order.
class Lauf {
public:
    Lauf(const QString& archiv, Rahmen& rahmen, const EintragsTabelle* gefunden)
        : archiv_(archiv), rahmen_(rahmen), gefunden_(gefunden) {}
    ~Lauf() {
        leser_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Ausfuehren(const QString& angabe, const QStringList* namen, const QString& ziel);

private:
    struct Vorbereitet {
        QStringList teile;
        int ordner = -1;
        std::uint32_t modus = 0;
        Zeitpunkt zeit;
        bool istLink = false;
        std::optional<Schluessel> schluessel;
    };
    bool Vorbereiten(std::size_t index, Vorbereitet& v, bool einmalig);
    bool KennwortPruefen(std::size_t index, Vorbereitet& v);
    void Eintrag(std::size_t index);
    bool FuerWerker(std::size_t index) const;
    void Verteilen(std::vector<std::size_t>& nacheinander);
    std::optional<Antwort> Ueberschreiben(const QString& name);
    bool Abgebrochen();
    void Melden(const QString& name);

    QString archiv_;
    Rahmen& rahmen_;
    const EintragsTabelle* gefunden_;
    EntpackPlan plan_;
    int fd_ = -1;
    std::unique_ptr<EintragsLeser> leser_;
    ZielOrdner ziel_;
    Probleme probleme_;
    QStringList ohneKennwort_;
    Kennwortfrage kennwortfrage_;
    std::optional<bool> alle_; // true: replace all, false: keep all
    bool stopp_ = false;
    std::uint64_t erledigt_ = 0;
    DateiZeit zeit_;
};

bool Lauf::Abgebrochen() {
    if (rahmen_.abgebrochen())
        stopp_ = true;
    return stopp_;
}

void Lauf::Melden(const QString& name) {
    if (rahmen_.fortschritt)
        rahmen_.fortschritt(qint64(erledigt_), qint64(plan_.gesamt), name);
}

std::optional<Antwort> Lauf::Ueberschreiben(const QString& name) {
    if (alle_)
        return *alle_ ? Antwort::Ersetzen : Antwort::Behalten;
    const Meldung frage{
        QStringLiteral("Die Datei „%1“ ist schon vorhanden.\n\nSoll sie ersetzt werden?").arg(name),
        Programmtitel,
        MeldungsSymbol::Frage,
        {QStringLiteral("&Ersetzen"), QStringLiteral("&Behalten"), QStringLiteral("&Alle ersetzen"),
         QStringLiteral("A&lle behalten")},
        1,
        1};
    switch (Fragen::Aktuell().Zeigen(frage)) {
    case 0:
        return Antwort::Ersetzen;
    case 2:
        alle_ = true;
        return Antwort::Ersetzen;
    case 3:
        alle_ = false;
        return Antwort::Behalten;
    default:
        return Antwort::Behalten;
    }
}

// Reads the bytes in front of an encrypted entry's data and settles its
// password; false when the entry is skipped (no password, or unreadable).
bool Lauf::KennwortPruefen(std::size_t index, Vorbereitet& v) {
    const ZentralEintrag e = plan_.Eintraege().Eintrag(index);
    QString grund;
    DatenLage lage;
    if (!DatenLageLesen(fd_, plan_.dateigroesse, plan_.Grenze(index), e, lage, &grund)) {
        probleme_.Hinzu(e.name, grund);
        return false;
    }
    unsigned char kopf[64];
    const std::size_t n = KopfLaenge(e);
    if (n > sizeof kopf || !GanzLesen(fd_, lage.anfang, n, kopf)) {
        probleme_.Hinzu(e.name, Gruende::Lesefehler());
        return false;
    }
    v.schluessel = kennwortfrage_.SchluesselFuer(e, kopf);
    if (!v.schluessel) {
        ohneKennwort_.append(e.name);
        return false;
    }
    return true;
}

// The checks every entry passes before anything is written, its folder,
// the question about an existing file and its password. False when the
// entry is done with here: refused (the reason noted), kept, skipped, or a
// folder (made at once).
bool Lauf::Vorbereiten(std::size_t index, Vorbereitet& v, bool einmalig) {
    const ZentralEintrag e = plan_.Eintraege().Eintrag(index);
    const EintragsPfad pfad = PfadFuerEintrag(e.name);
    const QString& name = e.name;
    const std::uint32_t modus = e.unixModus();
    v.istLink = S_ISLNK(modus);
    const bool istOrdner = pfad.ordner || (!v.istLink && S_ISDIR(modus));
    if (!pfad.gueltig()) {
        // "./": the target folder itself, which is there anyway.
        if (!(pfad.zielSelbst && istOrdner))
            probleme_.Hinzu(name, NichtEntpackt(pfad.fehler));
        return false;
    }
    if (plan_.ueberlappt[index]) {
        probleme_.Hinzu(name, Gruende::Ueberlappt());
        return false;
    }
    QString grund;
    if (istOrdner) {
        if (ziel_.Ordner(pfad.teile, pfad.teile.size(), &grund) < 0) {
            probleme_.Hinzu(name, grund);
            return false;
        }
        ziel_.OrdnerVormerken(pfad.teile, modus & 07777, zeit_.Von(e));
        return false;
    }
    if (const QString fehler = EintragPruefen(e); !fehler.isEmpty()) {
        probleme_.Hinzu(name, fehler);
        return false;
    }
    if (e.lokalerKopf > plan_.dateigroesse ||
        plan_.dateigroesse - e.lokalerKopf < LokalerKopfLaenge + e.komprimiert) {
        probleme_.Hinzu(name, Gruende::HinterDemEnde());
        return false;
    }

    bool neuerOrdner = false;
    v.ordner = ziel_.Ordner(pfad.teile, pfad.teile.size() - 1, &grund, &neuerOrdner);
    if (v.ordner < 0) {
        probleme_.Hinzu(name, grund);
        return false;
    }
    // A name that occurs once, in a folder this run made, cannot be there
    // yet: nothing to ask. Only a file, link or other thing that is there
    // leads to the question; a name the file system cannot even look up
    // fails here with its reason.
    const auto art = einmalig && neuerOrdner ? ZielOrdner::Art::Fehlt
                                             : ziel_.Vorhanden(v.ordner, pfad.teile.last(), &grund);
    switch (art) {
    case ZielOrdner::Art::Fehlt:
        break;
    case ZielOrdner::Art::Fehler:
        probleme_.Hinzu(name, grund);
        return false;
    case ZielOrdner::Art::OrdnerArt:
        probleme_.Hinzu(name, SystemGrund(EISDIR));
        return false;
    default:
        if (Ueberschreiben(pfad.relativ()) != Antwort::Ersetzen)
            return false;
    }
    if (e.verschluesselt() && !KennwortPruefen(index, v))
        return false;
    v.teile = pfad.teile;
    v.modus = modus;
    v.zeit = zeit_.Von(e);
    return true;
}

// One entry on this thread: a folder, a link, or a file whose name occurs
// more than once.
void Lauf::Eintrag(std::size_t index) {
    Vorbereitet v;
    if (!Vorbereiten(index, v, false))
        return;
    const ZentralEintrag e = plan_.Eintraege().Eintrag(index);
    const QString& name = e.name;
    const QString letzter = v.teile.last();
    const Schluessel* schluessel = v.schluessel ? &*v.schluessel : nullptr;
    const auto voran = [&](std::uint64_t n) {
        erledigt_ += n;
        Melden(name);
        return !Abgebrochen();
    };
    QString grund;

    if (v.istLink) {
        if (e.unkomprimiert == 0 || e.unkomprimiert > std::uint64_t(LinkHoechstlaenge)) {
            probleme_.Hinzu(name,
                            QStringLiteral("Das Ziel der Verknüpfung ist leer oder zu lang."));
            return;
        }
        SpeicherSenke senke(LinkHoechstlaenge);
        const Lesestand stand =
            leser_->Lesen(e, plan_.Grenze(index), schluessel, senke, voran, &grund);
        if (stand == Lesestand::Fehler)
            probleme_.Hinzu(name, grund);
        if (stand != Lesestand::Gut)
            return;
        const QByteArray& linkZiel = senke.inhalt;
        if (!LinkBleibtInnen(v.teile, QString::fromUtf8(linkZiel))) {
            probleme_.Hinzu(name,
                            QStringLiteral("Die Verknüpfung zeigt aus dem Zielordner hinaus (%1); "
                                           "nicht angelegt.")
                                .arg(QString::fromUtf8(linkZiel)));
            return;
        }
        if (!LinkAnlegen(v.ordner, letzter, linkZiel, &grund, v.zeit))
            probleme_.Hinzu(name, grund);
        return;
    }

    NeueDatei datei;
    if (!datei.Anlegen(v.ordner, &grund, DateiRechte(v.modus, ziel_.Umaske(), e.verschluesselt()),
                       ziel_.Umaske())) {
        probleme_.Hinzu(name, grund);
        return;
    }
    DateiSenke senke(datei);
    const Lesestand stand = leser_->Lesen(e, plan_.Grenze(index), schluessel, senke, voran, &grund);
    if (stand == Lesestand::Fehler)
        probleme_.Hinzu(name, grund);
    if (stand != Lesestand::Gut)
        return; // `datei` removes its temporary file
    if (!datei.Abschliessen(letzter, DateiRechte(v.modus, ziel_.Umaske(), e.verschluesselt()),
                            v.zeit, &grund))
        probleme_.Hinzu(name, grund);
}

// Files go to the workers once checked here; links and names that occur
// twice (the later one must win, or be asked about, as in directory order)
// stay on this thread, one after the other.
bool Lauf::FuerWerker(std::size_t index) const {
    return plan_.einmalig[index] && !S_ISLNK(plan_.Eintraege().UnixModus(index));
}

// Checks the entries of the plan one after the other on this thread and
// hands the files among them to the workers as soon as they are checked,
// so that writing starts while the rest is still being checked. Folders
// are made at once; what must stay on this thread goes to `nacheinander`.
void Lauf::Verteilen(std::vector<std::size_t>& nacheinander) {
    const EintragsTabelle& eintraege = plan_.Eintraege();
    const std::size_t menge = plan_.auswahl.size();
    if (menge == 0)
        return;
    std::vector<Auftrag> auftraege;
    auftraege.reserve(menge);
    Werkbank bank;
    bank.plan = &plan_;
    bank.auftraege = &auftraege;
    bank.archivName = QFile::encodeName(archiv_);
    bank.dateigroesse = plan_.dateigroesse;
    bank.ziel = &ziel_;
    bank.rahmen = &rahmen_;
    const int anzahl = int(std::min<std::size_t>(std::size_t(std::max(1, rahmen_.threads)), menge));
    bank.laufend = anzahl;
    std::vector<std::thread> threads;
    for (int i = 0; i < anzahl; ++i)
        threads.emplace_back([&bank] { WerkerLaufen(bank); });
    // The workers report through atomics; progress is emitted here, on the
    // caller's thread, where the host may also take a stop request. A first
    // report right away: the host can show its window and take a stop
    // request before the first tick.
    const std::uint64_t vorher = erledigt_;
    const auto melden = [&](const QString& name) {
        erledigt_ = vorher + bank.erledigt;
        Melden(name);
    };
    plan_.InReihe([&](std::size_t erster) {
        melden(eintraege.Name(erster));
        return false;
    });
    auto naechsteMeldung = std::chrono::steady_clock::now() + FortschrittsTakt;

    std::size_t freigegeben = 0;
    plan_.InReihe([&](std::size_t i) {
        if (Abgebrochen())
            return false;
        const std::uint32_t modus = eintraege.UnixModus(i);
        const bool ordner = plan_.ordnerName[i] || (!S_ISLNK(modus) && S_ISDIR(modus));
        if (ordner) {
            Eintrag(i); // folders are made at once
            return true;
        }
        if (!FuerWerker(i)) {
            nacheinander.push_back(i);
            return true;
        }
        Vorbereitet v;
        if (!Vorbereiten(i, v, true))
            return true;
        auftraege.push_back(
            {i, v.schluessel ? std::make_unique<const Schluessel>(*v.schluessel) : nullptr});
        if (auftraege.size() - freigegeben >= Nachbarn ||
            eintraege.Unkomprimiert(i) >= GrossesAuftragAb) {
            freigegeben = auftraege.size();
            bank.Freigeben(freigegeben, false);
        }
        if (const auto jetzt = std::chrono::steady_clock::now(); jetzt >= naechsteMeldung) {
            melden(eintraege.Name(i));
            naechsteMeldung = jetzt + FortschrittsTakt;
        }
        return true;
    });
    if (stopp_)
        bank.stopp = true;
    bank.Freigeben(auftraege.size(), true);
    {
        std::unique_lock<std::mutex> sperre(bank.mutex);
        while (bank.laufend > 0) {
            bank.fertig.wait_for(sperre, FortschrittsTakt);
            if (bank.laufend == 0 || !rahmen_.fortschritt || auftraege.empty())
                continue;
            sperre.unlock();
            const std::size_t k = std::min(bank.aktuell.load(), auftraege.size() - 1);
            melden(eintraege.Name(auftraege[k].index));
            sperre.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
    erledigt_ = vorher + bank.erledigt;
    if (bank.stopp || rahmen_.abgebrochen())
        stopp_ = true;
    std::sort(bank.probleme.begin(), bank.probleme.end(),
              [this](const WerkProblem& a, const WerkProblem& b) {
                  return plan_.Rang(a.index) < plan_.Rang(b.index);
              });
    for (const WerkProblem& p : bank.probleme)
        probleme_.Hinzu(eintraege.Name(p.index), p.grund);
}

bool Lauf::Ausfuehren(const QString& angabe, const QStringList* namen, const QString& ziel) {
    plan_ = PlanErstellen(archiv_, angabe, gefunden_, namen);
    const QString nichts = QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_);
    if (!plan_.verzeichnis.ok() || plan_.verzeichnis.zweiVerzeichnisse) {
        probleme_.Allgemein(QStringLiteral("Das Archiv kann nicht gelesen werden. %1")
                                .arg(VerzeichnisGrund(plan_.verzeichnis)));
        probleme_.Melden(nichts);
        return false;
    }
    if (plan_.Eintraege().empty()) {
        // Nothing failed, there is just nothing to write: said as a hint,
        // and the target folder is not made.
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Das Archiv „%1“ ist leer; es enthält keine Einträge zum Entpacken.")
                .arg(archiv_),
            Programmtitel, MeldungsSymbol::Information);
        return true;
    }
    const QString keinEintrag = QStringLiteral("Kein Eintrag dieses Namens im Archiv.");
    if (!namen && plan_.auswahl.empty())
        probleme_.Hinzu(angabe, keinEintrag);
    for (const QString& name : std::as_const(plan_.fehlend))
        probleme_.Hinzu(name, keinEintrag);
    if (plan_.auswahl.empty()) {
        probleme_.Melden(nichts);
        return probleme_.leer();
    }

    // What will be written must fit on the target's file system; otherwise
    // nothing is written at all. Counted are the files that pass the checks
    // made without reading their data: names that are refused, overlapping
    // entries and sizes the stored data cannot give are never written.
    std::uint64_t angekuendigt = 0;
    for (const std::uint32_t i : plan_.auswahl) {
        if (!plan_.gueltig[i] || plan_.ueberlappt[i])
            continue;
        const ZentralEintrag e = plan_.Eintraege().Eintrag(i);
        if (EintragPruefen(e).isEmpty())
            angekuendigt = e.unkomprimiert > UINT64_MAX - angekuendigt
                               ? UINT64_MAX
                               : angekuendigt + e.unkomprimiert;
    }
    if (const auto fehlt = PlatzFehlt(ziel, angekuendigt)) {
        probleme_.Allgemein(*fehlt);
        probleme_.Melden(nichts);
        return false;
    }
    fd_ = ::open(QFile::encodeName(archiv_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        probleme_.Allgemein(SystemGrund(errno));
        probleme_.Melden(nichts);
        return false;
    }
    leser_ = std::make_unique<EintragsLeser>(fd_, plan_.dateigroesse);
    QString grund;
    if (!leser_->bereit()) {
        probleme_.Allgemein(SystemGrund(ENOMEM));
        probleme_.Melden(nichts);
        return false;
    }
    if (!ziel_.Oeffnen(ziel, &grund)) {
        probleme_.Allgemein(grund);
        probleme_.Melden(nichts);
        return false;
    }
    // Every question is asked on this thread: entries for the workers are
    // checked, and their questions answered, as they are handed out; the
    // rest follow one after the other afterwards.
    std::vector<std::size_t> nacheinander;
    Verteilen(nacheinander);
    // Entries with the same target are written in the order of the
    // selection, the later one over the earlier, whatever their size.
    std::sort(nacheinander.begin(), nacheinander.end(),
              [this](std::size_t a, std::size_t b) { return plan_.Rang(a) < plan_.Rang(b); });
    for (std::size_t i : nacheinander) {
        if (Abgebrochen())
            break;
        Eintrag(i);
    }
    ziel_.OrdnerAbschliessen();

    if (!ohneKennwort_.isEmpty())
        probleme_.Allgemein(QStringLiteral("Ohne Kennwort nicht entpackt: %1")
                                .arg(ohneKennwort_.join(QStringLiteral(", "))));
    probleme_.Melden(
        QStringLiteral("Beim Entpacken aus „%1“ sind nicht alle Einträge geschrieben worden:")
            .arg(archiv_));
    return probleme_.leer() && !stopp_;
}

} // namespace

bool Entpacken(const QString& archiv, const QString& angabe, const QString& ziel, Rahmen& rahmen,
               const EintragsTabelle* gefunden, const QStringList* namen) {
    Lauf lauf(archiv, rahmen, gefunden);
    return lauf.Ausfuehren(angabe, namen, ziel);
}
