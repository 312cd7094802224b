#pragma once

#include <QString>
#include <optional>

// The per-user settings store. Every program of the system uses application
// "Quarnel 4.0", section "boot". Values are kept as text.

inline const QString Anwendung = QStringLiteral("Quarnel 4.0");
inline const QString Abschnitt = QStringLiteral("boot");

QString EinstellungLesen(const QString& anwendung, const QString& abschnitt,
                         const QString& schluessel, const QString& vorgabe);
void EinstellungSchreiben(const QString& anwendung, const QString& abschnitt,
                          const QString& schluessel, const QString& wert);

// Shorthands for the one application and section the system uses.
QString EinstellungLesen(const QString& schluessel, const QString& vorgabe);
void EinstellungSchreiben(const QString& schluessel, const QString& wert);

// A stored text read as a number, the way a number compares with a text:
// blanks around it are ignored, "1", "-1", "2.0" and "+3" are numbers,
// "abc" and "" are not.
std::optional<double> AlsZahl(const QString& wert);

// True when the stored text equals `zahl` as a number; a text that is no
// number counts as `nichtZahl`.
bool ZahlGleich(const QString& wert, double zahl, double nichtZahl);
