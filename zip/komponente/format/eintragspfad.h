#pragma once

#include <QString>
#include <QStringList>

// The one mapping from an archive entry name to a place below the target
// folder. Every extraction goes through it; a name it refuses is never
// written anywhere.
//
// "\" counts as a folder separator (archives made by some Windows tools use
// it). Refused: absolute names ("/x", "\\server\x"), drive letters ("C:\x",
// "C:x"), any ".." component, wherever it stands ("a/../b" included:
// a legitimate tool never writes it, and refusing it keeps the rule simple
// to check), and control characters (a newline above all), which adding
// and renaming never write either. Empty and "." components are dropped.
struct EintragsPfad {
    QStringList teile;   // folder levels below the target, the last one the entry itself
    bool ordner = false; // the name ended in a separator
    QString fehler;      // German reason when refused; empty when accepted
    // The name has only "." and separators ("./", as bsdtar writes for the
    // folder it archived): it stands for the target folder itself. Refused
    // like any name without a place; a folder entry of this kind is simply
    // passed over, as the target folder is there anyway.
    bool zielSelbst = false;

    bool gueltig() const { return fehler.isEmpty(); }
    QString relativ() const { return teile.join(u'/'); }
};

EintragsPfad PfadFuerEintrag(const QString& name);

// The local path of entry `name` below `zielOrdner` (with or without a
// trailing separator), or an empty text with `grund` set when refused.
QString LokalerPfad(const QString& zielOrdner, const QString& name, QString* grund = nullptr);

// Whether a symbolic link stored at `linkTeile` (its own path below the
// target, as PfadFuerEintrag gave it) with content `ziel` points to a place
// inside the target folder. Only relative targets qualify; ".." may only
// lead the target (climbing through real folders that extraction made or
// checked), never follow a normal component, which might itself be a link.
bool LinkBleibtInnen(const QStringList& linkTeile, const QString& ziel);
