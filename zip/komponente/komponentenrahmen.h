#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// What the add and extract work needs from its host: progress reporting,
// the stop request, and the collected problems for the one closing message.
struct Rahmen {
    std::function<void(qint64 erledigt, qint64 gesamt, const QString& eintrag)> fortschritt;
    std::atomic<bool>* abbrechen = nullptr;
    // Worker threads one call may use besides the caller's own (at least 1).
    int threads = 1;
    // The password new entries are encrypted with (AES-256); empty: none.
    // Held in memory only, for the one call.
    QByteArray kennwort;

    bool abgebrochen() const { return abbrechen && abbrechen->load(std::memory_order_relaxed); }
};

// Problems of one call, shown together in one error message.
class Probleme {
public:
    void Hinzu(const QString& eintrag, const QString& grund) {
        zeilen_.append(QStringLiteral("%1: %2").arg(eintrag, grund));
    }
    void Allgemein(const QString& text) { zeilen_.append(text); }
    bool leer() const { return zeilen_.isEmpty(); }
    const QStringList& zeilen() const { return zeilen_; }
    // Shows `einleitung` and the problems (at most 40 lines, then a count of
    // the rest) through the question seam: error icon, OK, program title.
    void Melden(const QString& einleitung) const;

private:
    QStringList zeilen_;
};
