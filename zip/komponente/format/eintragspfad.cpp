#include "zip/komponente/format/eintragspfad.h"

namespace {

bool IstLaufwerk(const QString& n) {
    return n.size() >= 2 && n[1] == u':' &&
           ((n[0] >= u'A' && n[0] <= u'Z') || (n[0] >= u'a' && n[0] <= u'z'));
}

} // namespace

EintragsPfad PfadFuerEintrag(const QString& name) {
    EintragsPfad p;
    QString n = name;
    n.replace(u'\\', u'/');
    if (n.isEmpty()) {
        p.fehler = QStringLiteral("Der Eintrag hat keinen Namen.");
        return p;
    }
    if (n.contains(QChar(0))) {
        p.fehler = QStringLiteral("Der Name enthält ein Nullzeichen.");
        return p;
    }
    // As adding and renaming never write such a name, extracting never
    // makes a file of one: a newline in a file name breaks scripts and
    // lists that read names one a line.
    for (const QChar z : std::as_const(n)) {
        if (z.category() == QChar::Other_Control) {
            p.fehler = QStringLiteral("Der Name enthält ein Steuerzeichen (etwa einen "
                                      "Zeilenumbruch).");
            return p;
        }
    }
    if (n.startsWith(u'/')) {
        p.fehler = QStringLiteral(
            "Absoluter Pfad: Der Eintrag würde außerhalb des Zielordners geschrieben.");
        return p;
    }
    if (IstLaufwerk(n)) {
        p.fehler = QStringLiteral(
            "Laufwerksangabe im Namen: Der Eintrag würde außerhalb des Zielordners geschrieben.");
        return p;
    }
    p.ordner = n.endsWith(u'/');
    const auto teile = QStringView(n).split(u'/', Qt::SkipEmptyParts);
    for (const auto& teil : teile) {
        if (teil == u".")
            continue;
        if (teil == u"..") {
            p.fehler = QStringLiteral("Der Name steigt mit „..“ aus dem Zielordner heraus.");
            p.teile.clear();
            return p;
        }
        p.teile.append(teil.toString());
    }
    if (p.teile.isEmpty()) {
        p.fehler = QStringLiteral("Der Name bezeichnet keinen Platz im Zielordner.");
        p.zielSelbst = true;
    }
    return p;
}

QString LokalerPfad(const QString& zielOrdner, const QString& name, QString* grund) {
    const EintragsPfad p = PfadFuerEintrag(name);
    if (!p.gueltig()) {
        if (grund)
            *grund = p.fehler;
        return {};
    }
    QString basis = zielOrdner;
    if (!basis.endsWith(u'/'))
        basis += u'/';
    return basis + p.relativ();
}

bool LinkBleibtInnen(const QStringList& linkTeile, const QString& ziel) {
    if (ziel.isEmpty() || ziel.startsWith(u'/') || ziel.contains(u'\\') || IstLaufwerk(ziel) ||
        ziel.contains(QChar(0)))
        return false;
    // Depth of the folder that holds the link, below the target folder.
    qsizetype tiefe = linkTeile.size() - 1;
    bool normalGesehen = false;
    for (const auto& teil : QStringView(ziel).split(u'/', Qt::SkipEmptyParts)) {
        if (teil == u".")
            continue;
        if (teil == u"..") {
            if (normalGesehen || --tiefe < 0)
                return false;
            continue;
        }
        normalGesehen = true;
    }
    // Every ".." was matched by a folder level: the link stays inside (a link
    // to the target folder itself included).
    return true;
}
