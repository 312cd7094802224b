#pragma once

#include <QString>

typedef struct zip_error zip_error_t;
typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

// One libzip failure as a value: libzip's code, the system's errno (or zlib
// code) behind it, and a German reason for the component's messages.
struct ZipFehler {
    int code = 0;       // ZIP_ER_*; 0 = no error
    int systemCode = 0; // errno or zlib code, as libzip reports it
    QString text;       // libzip's own English text, for diagnostics; never shown

    static ZipFehler Aus(const zip_error_t* fehler);
    static ZipFehler AusArchiv(zip_t* archiv);
    static ZipFehler AusDatei(zip_file_t* datei);
    static ZipFehler AusCode(int code);

    bool istFehler() const { return code != 0; }
    // Reason in German, as the user reads it after the entry name.
    QString Grund() const;
};
