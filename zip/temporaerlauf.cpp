/*
 * Holds this run's laufliste::Lauf in a function-local static and turns absolute paths below
 * TemporaerVerzeichnis() into relative byte paths for it. TemporaerLaufBeginnen must come first:
 * until then TemporaerLauf() is null, so recording and forgetting do nothing and ownership checks
 * return false. BetrachtungsOrdner uses the ownership record to choose between the temporary
 * folder and a numbered folder of the run's own.
 */
#include "temporaerlauf.h"

#include "archivzustand.h"
#include "zip/komponente/format/eintragspfad.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

std::unique_ptr<laufliste::Lauf>& Aktueller() {
    static std::unique_ptr<laufliste::Lauf> lauf;
    return lauf;
}

// Paths are stored in the file system's encoding, as QFile::encodeName gives them.
std::string Bytes(const QString& pfad) {
    return QFile::encodeName(pfad).toStdString();
}

} // namespace

void TemporaerLaufBeginnen() {
    const std::string temp = Bytes(TemporaerVerzeichnis());
    std::unique_ptr<laufliste::Lauf>& lauf = Aktueller();
    // Kept when it is still valid for the same folder; otherwise replaced.
    if (!lauf || !lauf->gueltig() || lauf->Temp() != temp)
        lauf = std::make_unique<laufliste::Lauf>(temp);
    laufliste::VerwaisteAufraeumen(temp);
}

void TemporaerLaufBeenden() {
    if (Aktueller())
        Aktueller()->Aufraeumen();
    // Reset in any case, so later recording calls do nothing.
    Aktueller().reset();
}

laufliste::Lauf* TemporaerLauf() {
    return Aktueller().get();
}

std::unique_ptr<laufliste::Lauf> TemporaerLaufTauschen(std::unique_ptr<laufliste::Lauf> neu) {
    return std::exchange(Aktueller(), std::move(neu));
}

QString RelativZuTemp(const QString& pfad) {
    const QString temp = QDir::cleanPath(TemporaerVerzeichnis()) + u'/';
    const QString sauber = QDir::cleanPath(pfad);
    // Example: with temp /tmp the prefix is /tmp/, so /tmp/a/b yields a/b, while /tmp itself and
    // /tmpx/a yield empty.
    if (!sauber.startsWith(temp) || sauber.size() == temp.size())
        return {};
    return sauber.mid(temp.size());
}

void TemporaerVermerken(laufliste::Art art, const QString& pfad) {
    const QString relativ = RelativZuTemp(pfad);
    if (TemporaerLauf() && !relativ.isEmpty())
        TemporaerLauf()->Vermerken(art, Bytes(relativ));
}

void TemporaerVergessen(const QString& pfad) {
    const QString relativ = RelativZuTemp(pfad);
    if (TemporaerLauf() && !relativ.isEmpty())
        TemporaerLauf()->Vergessen(Bytes(relativ));
}

bool TemporaerGehoert(const QString& pfad) {
    const QString relativ = RelativZuTemp(pfad);
    return TemporaerLauf() && !relativ.isEmpty() && TemporaerLauf()->Gehoert(Bytes(relativ));
}

QString BetrachtungsOrdner(const QString& name) {
    const QString temp = TemporaerVerzeichnis();
    laufliste::Lauf* lauf = TemporaerLauf();
    if (lauf && lauf->DirektNutzen()) {
        const QString direkt = LokalerPfad(temp, name);
        const QFileInfo vorhanden(direkt);
        // The temporary folder itself is taken when the entry has no path there, nothing stands
        // there, or what stands there is this run's.
        if (direkt.isEmpty() || !(vorhanden.exists() || vorhanden.isSymLink()) ||
            TemporaerGehoert(direkt))
            return temp;
    }
    // A folder of this run's own; the process number keeps it apart from
    // the other runs' and recognisable as the program's.
    const QString basis =
        temp + QStringLiteral("/Quarnel-%1").arg(QCoreApplication::applicationPid());
    for (int n = 1; n <= 100; ++n) {
        const QString ordner = n == 1 ? basis : basis + QStringLiteral("-%1").arg(n);
        // A folder this run made earlier is reused before any new one is tried.
        if (TemporaerGehoert(ordner) && QFileInfo(ordner).isDir())
            return ordner;
        if (QFileInfo(ordner).exists() || QFileInfo(ordner).isSymLink())
            continue; // another's
        if (QDir().mkdir(ordner)) {
            TemporaerVermerken(laufliste::Art::Baum, ordner);
            return ordner;
        }
    }
    return {};
}
