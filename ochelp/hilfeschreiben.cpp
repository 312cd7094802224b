/*
 * Builds the stored bytes of the help file from two topic lists and a series of topics, and checks
 * a finished file against the reader's rules. HilfedateiErstellen writes list 1, then list 2, each
 * as title and code line pairs closed by an empty line and "#e". Each topic follows as an offset
 * header, offset body lines and a plain "#e". Plain lines pass KlartextPruefen, and offset lines
 * pass VersatzzeilePruefen before ZeileVerschluesseln raises them. The first refusal stops the
 * writing, the finished bytes also go through HilfedateiPruefen, and any error empties them, so a
 * caller gets a whole file or none.
 */
#include "hilfeschreiben.h"

#include "hilfeversatz.h"
#include "windows1252.h"

namespace {

const QByteArray Zeilenende = QByteArrayLiteral("\r\n");

QString Zeichenname(int code) {
    // The field width 2 with fill '0' pads one hex digit: code 7 gives "Zeichen 7 (0x07)", code
    // 200 gives "Zeichen 200 (0xc8)".
    return QStringLiteral("Zeichen %1 (0x%2)").arg(code).arg(code, 2, 16, QLatin1Char('0'));
}

// A plain line of a topic list: Windows-1252, no line break, never "#e".
QString KlartextPruefen(const QString& text, const QString& was, QByteArray* bytes) {
    // The checks run in this order: line break, then "#e", then encoding. `*bytes` is written only
    // when all three pass.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return QStringLiteral("%1 \"%2\" enthält einen Zeilenumbruch (CR oder LF)").arg(was, text);
    // Only the whole text is compared, so "#e " or "x#e" are accepted.
    if (text == QLatin1StringView(Schlusszeile))
        return QStringLiteral("%1 lautet \"#e\", die Schlusszeile von Listen und Themen").arg(was);
    const auto kodiert = Win1252Schreiben(text);
    if (!kodiert)
        return QStringLiteral("%1 \"%2\" hat Zeichen außerhalb von Windows-1252").arg(was, text);
    *bytes = *kodiert;
    return QString();
}

// A header or body line: every byte must survive the offset.
QString VersatzzeilePruefen(QByteArrayView text, const QString& was) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        if (code == '\r' || code == '\n')
            return QStringLiteral("%1 enthält einen Zeilenumbruch (CR oder LF) an Stelle %2")
                .arg(was)
                .arg(i + 1);
        // With the offset 100, '~' (126) is stored as 226 and passes, while byte 200 would need
        // 300 and is refused. Positions in messages count from 1.
        if (code + HilfeVersatz > 255)
            return QStringLiteral("%1: %2 an Stelle %3 ist nach dem Versatz %4 größer als 255; "
                                  "Zeichen außerhalb von ASCII als RTF-Escape schreiben")
                .arg(was, Zeichenname(code))
                .arg(i + 1)
                .arg(HilfeVersatz);
    }
    return QString();
}

// Each entry adds two lines, title then code. A refusal returns before anything of that entry is
// appended. An empty list gives only the closing pair.
QString ListeSchreiben(const QList<Listeneintrag>& liste, int nummer, QByteArray* datei) {
    for (qsizetype i = 0; i < liste.size(); ++i) {
        const QString ort = QStringLiteral("Liste %1, Eintrag %2: ").arg(nummer).arg(i + 1);
        QByteArray titel, kennung;
        QString fehler = KlartextPruefen(liste[i].titel, ort + QStringLiteral("Titel"), &titel);
        if (fehler.isEmpty())
            fehler = KlartextPruefen(liste[i].kennung, ort + QStringLiteral("Kennung"), &kennung);
        if (!fehler.isEmpty())
            return fehler;
        *datei += titel + Zeilenende + kennung + Zeilenende;
    }
    // The closing pair: an unused line (empty), then "#e".
    *datei += Zeilenende + QByteArray(Schlusszeile) + Zeilenende;
    return QString();
}

} // namespace

QByteArray ZeileVerschluesseln(QByteArrayView text) {
    QByteArray gespeichert;
    gespeichert.reserve(text.size());
    for (char c : text)
        gespeichert.append(char(static_cast<unsigned char>(c) + HilfeVersatz));
    return gespeichert;
}

Schreibergebnis HilfedateiErstellen(const Hilfeinhalt& inhalt) {
    Schreibergebnis ergebnis;
    QByteArray& datei = ergebnis.datei;
    ergebnis.fehler = ListeSchreiben(inhalt.liste1, 1, &datei);
    if (ergebnis.fehler.isEmpty())
        ergebnis.fehler = ListeSchreiben(inhalt.liste2, 2, &datei);
    for (qsizetype t = 0; ergebnis.fehler.isEmpty() && t < inhalt.themen.size(); ++t) {
        const Hilfethema& thema = inhalt.themen[t];
        // fromLatin1 maps each header byte to one character, so the message shows the raw header.
        const QString ort = QStringLiteral("Thema %1 (Kopf \"%2\")")
                                .arg(t + 1)
                                .arg(QString::fromLatin1(thema.kopf));
        // An empty header is refused here, because HilfedateiPruefen also takes an empty line at a
        // header's place as a missing header.
        if (thema.kopf.isEmpty()) {
            ergebnis.fehler = ort + QStringLiteral(": leere Kopfzeile, sie trägt keine Kennung");
            break;
        }
        ergebnis.fehler = VersatzzeilePruefen(thema.kopf, ort + QStringLiteral(", Kopfzeile"));
        if (!ergebnis.fehler.isEmpty())
            break;
        datei += ZeileVerschluesseln(thema.kopf) + Zeilenende;
        for (qsizetype z = 0; z < thema.zeilen.size(); ++z) {
            ergebnis.fehler = VersatzzeilePruefen(
                thema.zeilen[z], ort + QStringLiteral(", Textzeile %1").arg(z + 1));
            if (!ergebnis.fehler.isEmpty())
                break;
            datei += ZeileVerschluesseln(thema.zeilen[z]) + Zeilenende;
        }
        // The closing line is written plain, never offset, so it reads exactly "#e". After a
        // refused body line it is still appended, but the bytes are cleared below.
        datei += QByteArray(Schlusszeile) + Zeilenende;
    }
    if (ergebnis.fehler.isEmpty())
        ergebnis.fehler = HilfedateiPruefen(datei);
    if (!ergebnis.fehler.isEmpty())
        datei.clear();
    return ergebnis;
}

// Works in two passes: first it splits the bytes into lines without their CR LF, then it walks
// list 1, list 2 and the topic blocks over those lines.
QString HilfedateiPruefen(QByteArrayView datei) {
    // Split into lines, each of which must end in CR LF.
    QList<QByteArrayView> zeilen;
    qsizetype anfang = 0;
    while (anfang < datei.size()) {
        const qsizetype lf = datei.indexOf('\n', anfang);
        const qsizetype nummer = zeilen.size() + 1;
        if (lf < 0)
            return QStringLiteral("Zeile %1: die letzte Zeile endet nicht mit CR LF").arg(nummer);
        // `lf == anfang` is a line that starts with LF; testing it first also keeps `datei[lf -
        // 1]` from reading before the start.
        if (lf == anfang || datei[lf - 1] != '\r')
            return QStringLiteral("Zeile %1: LF ohne CR davor").arg(nummer);
        const QByteArrayView zeile = datei.sliced(anfang, lf - 1 - anfang);
        if (zeile.contains('\r'))
            return QStringLiteral("Zeile %1: CR mitten in der Zeile").arg(nummer);
        zeilen.append(zeile);
        anfang = lf + 1;
    }

    qsizetype n = 0;
    auto ort = [&n] { return QStringLiteral("Zeile %1: ").arg(n + 1); };
    for (int liste = 1; liste <= 2; ++liste) {
        for (;;) {
            if (n + 1 >= zeilen.size())
                return ort() + QStringLiteral("die Datei endet in Themenliste %1").arg(liste);
            if (zeilen[n] == Schlusszeile)
                return ort() + QStringLiteral("\"#e\" an Stelle eines Titels");
            // The first line of a pair may be empty, since the closing pair is an empty line
            // followed by "#e". The list ends at the first pair whose second line is "#e".
            const bool schluss = zeilen[n + 1] == Schlusszeile;
            n += 2;
            if (schluss)
                break;
        }
    }
    while (n < zeilen.size()) {
        // A block must start with a header. A "#e" or an empty line at that place is refused.
        if (zeilen[n] == Schlusszeile || zeilen[n].isEmpty())
            return ort() + QStringLiteral("Kopfzeile fehlt oder ist leer");
        // Header and body lines up to the closing line.
        for (; n < zeilen.size() && zeilen[n] != Schlusszeile; ++n) {
            const QByteArrayView zeile = zeilen[n];
            for (qsizetype i = 0; i < zeile.size(); ++i) {
                const int code = static_cast<unsigned char>(zeile[i]);
                if (code < HilfeVersatz)
                    return ort() + QStringLiteral("%1 an Stelle %2 liegt unter dem Versatz %3")
                                       .arg(Zeichenname(code))
                                       .arg(i + 1)
                                       .arg(HilfeVersatz);
            }
        }
        // The lines ran out before a "#e", so the last block is open.
        if (n == zeilen.size())
            return ort() + QStringLiteral("der letzte Themenblock hat keine Schlusszeile \"#e\"");
        // Step over the block's "#e" to the next header.
        ++n;
    }
    return QString();
}
