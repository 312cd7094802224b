/*
 * Checks whether this process may give a replacement file the owner and group of an existing one,
 * and copies owner, group, permission bits and extended attributes from one open descriptor to
 * another. BesitzHindernis returns an empty string when nothing stands in the way, or a reason
 * built by Gruende. EigenschaftenUebernehmen returns 0 or the errno of the first failing call. The
 * helpers turn ids into names for those reasons and test group membership.
 */
#include "zip/komponente/schreiben/eigenschaften.h"

#include "zip/komponente/gruende.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

QString BenutzerName(uid_t uid) {
    const passwd* p = ::getpwuid(uid);
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

QString GruppenName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

bool InGruppe(gid_t gid) {
    if (::getegid() == gid)
        return true;
    // A size of 0 only counts the supplementary groups. The second call may return fewer than
    // anzahl, or -1, so the loop is bounded by n.
    const int anzahl = ::getgroups(0, nullptr);
    if (anzahl <= 0)
        return false;
    std::vector<gid_t> gruppen(static_cast<std::size_t>(anzahl));
    const int n = ::getgroups(anzahl, gruppen.data());
    for (int i = 0; i < n; ++i)
        if (gruppen[std::size_t(i)] == gid)
            return true;
    return false;
}

} // namespace

QString BesitzHindernis(const struct stat& st) {
    // More than one hard link is reported before anything else, even for the superuser.
    if (st.st_nlink > 1)
        return Gruende::HarteVerknuepfung(std::uint64_t(st.st_nlink));
    // The superuser may give the file to anyone.
    if (::geteuid() == 0)
        return {};
    // A non-root owner can only keep the uid if it is their own, and the gid only if they are in
    // that group, effective or supplementary.
    if (st.st_uid != ::geteuid())
        return Gruende::FremderBesitzer(BenutzerName(st.st_uid));
    if (!InGruppe(st.st_gid))
        return Gruende::FremdeGruppe(GruppenName(st.st_gid));
    return {};
}

int EigenschaftenUebernehmen(int alt, int neu) {
    struct stat st;
    if (::fstat(alt, &st) != 0)
        return errno;
    // Owner and group first: a change of them clears the set-id bits,
    // which the mode then sets again.
    if (::fchown(neu, st.st_uid, st.st_gid) != 0)
        return errno;
    // 07777 keeps the permission, set-id and sticky bits and drops the file type bits.
    if (::fchmod(neu, st.st_mode & 07777) != 0)
        return errno;
    // The extended attributes, an access control list among them.
    std::vector<char> namen;
    for (;;) {
        const ssize_t laenge = ::flistxattr(alt, nullptr, 0);
        if (laenge < 0)
            return errno == ENOTSUP ? 0 : errno;
        namen.resize(std::size_t(laenge));
        const ssize_t n = laenge > 0 ? ::flistxattr(alt, namen.data(), namen.size()) : 0;
        if (n >= 0) {
            namen.resize(std::size_t(n));
            break;
        }
        if (errno != ERANGE) // grown meanwhile: once more
            return errno;
    }
    std::vector<char> wert;
    // The list is a run of NUL-terminated names. For "user.a\0ns.b\0", i steps from 0 to 7 to 12.
    for (std::size_t i = 0; i < namen.size();) {
        const char* name = namen.data() + i;
        i += std::strlen(name) + 1;
        ssize_t n;
        for (;;) {
            n = ::fgetxattr(alt, name, nullptr, 0);
            if (n < 0)
                return errno;
            wert.resize(std::size_t(n));
            n = n > 0 ? ::fgetxattr(alt, name, wert.data(), wert.size()) : 0;
            if (n >= 0 || errno != ERANGE)
                break;
        }
        if (n < 0)
            return errno;
        // Each attribute is created or replaced on neu. A failure returns at once and leaves the
        // attributes already copied in place.
        if (::fsetxattr(neu, name, wert.data(), std::size_t(n), 0) != 0)
            return errno;
    }
    return 0;
}
