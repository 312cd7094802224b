#include "zip/komponente/format/maske.h"

namespace {

bool Gleich(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Linear wildcard match with one backtrack point (the last "*"), so a long
// name against many stars stays O(n*m) in the worst case and never recurses.
bool Vergleiche(QStringView name, QStringView maske) {
    qsizetype n = 0, m = 0;
    qsizetype sternM = -1, sternN = 0;
    while (n < name.size()) {
        if (m < maske.size() && maske[m] == u'*') {
            sternM = m++;
            sternN = n;
        } else if (m < maske.size() && (maske[m] == u'?' || Gleich(maske[m], name[n]))) {
            ++m;
            ++n;
        } else if (sternM >= 0) {
            m = sternM + 1;
            n = ++sternN;
        } else {
            return false;
        }
    }
    while (m < maske.size() && maske[m] == u'*')
        ++m;
    return m == maske.size();
}

} // namespace

bool PasstZuMaske(const QString& name, const QString& maske) {
    if (Vergleiche(name, maske))
        return true;
    if (maske.endsWith(QLatin1String(".*")) && !name.contains(u'.'))
        return Vergleiche(name, QStringView(maske).chopped(2));
    return false;
}

bool IstMaske(const QString& angabe) {
    return angabe.contains(u'*') || angabe.contains(u'?');
}
