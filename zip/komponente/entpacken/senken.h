#pragma once

#include "zip/komponente/lesen/eintragsdaten.h"
#include "zip/komponente/system/sicherschreiben.h"

#include <QByteArray>

// An entry's plain bytes into a new file.
class DateiSenke : public Senke {
public:
    explicit DateiSenke(NeueDatei& datei) : datei_(datei) {}
    bool Schreiben(const unsigned char* daten, std::size_t n, QString* grund) override {
        return datei_.Schreiben(reinterpret_cast<const char*>(daten), n, grund);
    }

private:
    NeueDatei& datei_;
};

// An entry's plain bytes into memory, at most `hoechstens` of them (a
// link's target).
class SpeicherSenke : public Senke {
public:
    explicit SpeicherSenke(qsizetype hoechstens) : hoechstens_(hoechstens) {}
    bool Schreiben(const unsigned char* daten, std::size_t n, QString* grund) override {
        if (qsizetype(n) > hoechstens_ - inhalt.size()) {
            if (grund)
                *grund = QStringLiteral("Der Eintrag ist länger als erlaubt.");
            return false;
        }
        inhalt.append(reinterpret_cast<const char*>(daten), qsizetype(n));
        return true;
    }
    QByteArray inhalt;

private:
    qsizetype hoechstens_;
};

// An entry's plain bytes dropped once the reader has checked them: what
// testing an archive decodes is written nowhere.
class VerwerfendeSenke : public Senke {
public:
    bool Schreiben(const unsigned char*, std::size_t, QString*) override { return true; }
};
