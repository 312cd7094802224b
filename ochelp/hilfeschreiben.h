#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Writing "quarnel.hlp": the help tool uses it at build time, the tests use it
// to make small help files. The writer refuses content that would break the
// rules the reader relies on instead of writing a file that reads wrongly.

struct Listeneintrag {
    QString titel;   // stored plain, in Windows-1252
    QString kennung; // the topic code, stored plain
};

struct Hilfethema {
    QByteArray kopf;          // header text; its first and last characters form the code
    QList<QByteArray> zeilen; // the body: lines of an RTF document, without line ends
};

struct Hilfeinhalt {
    QList<Listeneintrag> liste1;
    QList<Listeneintrag> liste2;
    QList<Hilfethema> themen;
};

struct Schreibergebnis {
    QByteArray datei; // the file's bytes; empty when refused
    QString fehler;   // why the content was refused, in German; empty on success
    bool ok() const { return fehler.isEmpty(); }
};

// The stored form of `inhalt`. Refused: a title or code that reads "#e", holds
// CR or LF or has no Windows-1252 form; an empty header; a header or body byte
// that is CR or LF or too large to be raised by HilfeVersatz.
Schreibergebnis HilfedateiErstellen(const Hilfeinhalt& inhalt);

// Checks a complete stored file against the rules the reader relies on. Gives
// the first breach found (with its line number), or an empty text:
// - every line ends in CR LF, and no line holds a CR or LF of its own;
// - no line but a closing line reads "#e" (titles, codes, the first line of a
//   closing pair, headers);
// - every byte of a header or body line is at least HilfeVersatz;
// - both lists and every topic block, the last one included, are closed.
QString HilfedateiPruefen(QByteArrayView datei);

// One header or body line raised by HilfeVersatz (no checks).
QByteArray ZeileVerschluesseln(QByteArrayView text);
