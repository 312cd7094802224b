/*
 * Turns libzip's error state into a ZipFehler value and gives each libzip code a German reason for
 * the component's messages. The constructors from an archive, from an open entry and from a bare
 * code all go through Aus, which reads libzip's code, the system code and libzip's English text
 * from a zip_error_t. Grund then maps the stored code to a German sentence. For codes that stand
 * for a system failure, it uses SystemGrund when a system code was recorded, and otherwise a fixed
 * text per code.
 */
#include "zip/komponente/zipfehler.h"

#include "zip/komponente/gruende.h"

#include <zip.h>

#include <cerrno>
#include <cstring>

ZipFehler ZipFehler::Aus(const zip_error_t* fehler) {
    ZipFehler f;
    // A null error gives the default value with code 0, which istFehler reports as no error.
    if (!fehler)
        return f;
    // libzip's accessor functions take a non-const pointer; the error is only read here, never
    // changed.
    auto* veraenderlich = const_cast<zip_error_t*>(fehler);
    f.code = zip_error_code_zip(veraenderlich);
    f.systemCode = zip_error_code_system(veraenderlich);
    // Without an error the text stays empty, rather than holding libzip's wording for success.
    if (f.code != 0)
        f.text = QString::fromUtf8(zip_error_strerror(veraenderlich));
    return f;
}

ZipFehler ZipFehler::AusArchiv(zip_t* archiv) {
    return Aus(zip_get_error(archiv));
}
ZipFehler ZipFehler::AusDatei(zip_file_t* datei) {
    return Aus(zip_file_get_error(datei));
}

ZipFehler ZipFehler::AusCode(int code) {
    // Aus copies libzip's text into a QString before zip_error_fini releases the error's storage,
    // so the returned value holds no pointer into it.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    ZipFehler f = Aus(&e);
    zip_error_fini(&e);
    return f;
}

QString ZipFehler::Grund() const {
    // Every code of libzip has its German text here, so that none of the
    // library's English texts reaches a message.
    switch (code) {
    case ZIP_ER_OK:
        return {};
    case ZIP_ER_MULTIDISK:
        return Gruende::Mehrteilig();
    case ZIP_ER_CRC:
        return QStringLiteral("Prüfsummenfehler (CRC): Die Daten sind beschädigt.");
    case ZIP_ER_NOZIP:
        return QStringLiteral("Die Datei ist kein ZIP-Archiv.");
    case ZIP_ER_INCONS:
        return QStringLiteral("Das Archiv ist in sich widersprüchlich (beschädigt).");
    case ZIP_ER_EOF:
        return QStringLiteral("Das Archiv ist abgeschnitten (unerwartetes Dateiende).");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("Die komprimierten Daten sind beschädigt.");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("Die Komprimierungsmethode wird nicht unterstützt.");
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("Die Verschlüsselungsmethode wird nicht unterstützt.");
    case ZIP_ER_NOPASSWD:
        return QStringLiteral("Der Eintrag ist verschlüsselt, es wurde kein Kennwort angegeben.");
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("Das Kennwort ist falsch.");
    case ZIP_ER_MEMORY:
        return QStringLiteral("Nicht genug Arbeitsspeicher.");
    case ZIP_ER_CANCELLED:
        return QStringLiteral("Der Vorgang wurde abgebrochen.");
    case ZIP_ER_NOENT:
        return QStringLiteral("Die Datei oder der Eintrag wurde nicht gefunden.");
    case ZIP_ER_EXISTS:
        return QStringLiteral("Die Datei ist schon vorhanden.");
    case ZIP_ER_CHANGED:
        return QStringLiteral("Der Eintrag wurde inzwischen geändert.");
    case ZIP_ER_DELETED:
        return QStringLiteral("Der Eintrag wurde gelöscht.");
    case ZIP_ER_RDONLY:
        return QStringLiteral("Das Archiv ist nur zum Lesen geöffnet.");
    case ZIP_ER_ZIPCLOSED:
        return QStringLiteral("Das Archiv wurde geschlossen, während ein Eintrag daraus noch "
                              "gelesen wurde (interner Fehler).");
    case ZIP_ER_INUSE:
        return QStringLiteral("Das Archiv wird noch benutzt und kann nicht geschlossen werden "
                              "(interner Fehler).");
    case ZIP_ER_INVAL:
    case ZIP_ER_INTERNAL:
    case ZIP_ER_OPNOTSUPP:
        // No user-facing reason fits these codes, so the number itself is appended to the message
        // for diagnosis.
        return QStringLiteral("Interner Fehler der ZIP-Bibliothek (%1).").arg(code);
    // The codes behind which a failure of the system stands.
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
        // A recorded errno or zlib code gives the more precise reason. For example, ZIP_ER_READ
        // with a nonzero system code reads as SystemGrund's text instead of "Lesefehler.".
        if (systemCode != 0)
            return SystemGrund(systemCode);
        switch (code) {
        case ZIP_ER_OPEN:
            return QStringLiteral("Die Datei kann nicht geöffnet werden.");
        case ZIP_ER_TMPOPEN:
            return QStringLiteral("Die temporäre Datei kann nicht angelegt werden.");
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
            return QStringLiteral("Lesefehler.");
        case ZIP_ER_WRITE:
            return QStringLiteral("Schreibfehler.");
        case ZIP_ER_CLOSE:
            return QStringLiteral("Das Archiv konnte nicht abgeschlossen werden.");
        case ZIP_ER_RENAME:
            return QStringLiteral("Die fertige Datei konnte nicht umbenannt werden.");
        // Only ZIP_ER_REMOVE can reach this branch, since every other outer case has its own label
        // above.
        default:
            return QStringLiteral("Die Datei kann nicht gelöscht werden.");
        }
    default:
        // Codes not named above still get a German text, carrying their number.
        return QStringLiteral("Fehler %1 der ZIP-Bibliothek.").arg(code);
    }
}
