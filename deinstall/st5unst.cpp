// ST5UNST.EXE: the uninstaller that scripts/install puts into the folder it
// stores as "windir". Called as
//     ST5UNST.EXE -n /path/to/installation/ST5UNST.LOG
// it removes what that log lists (see abbau.h). The places it may touch come
// from outside the log: the installation folder is the folder holding the log,
// the setup folder is the one holding this program, and the desktop launcher,
// the icon folder and the list of default programs are the user's own
// (XDG_DATA_HOME, XDG_CONFIG_HOME).
#include "abbau.h"
#include "common/laufliste.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr std::streamsize GroessteLaenge = 16 * 1024 * 1024;

std::string Absolut(const std::string& pfad) {
    if (!pfad.empty() && pfad.front() == '/')
        return pfad;
    char puffer[4096];
    if (::getcwd(puffer, sizeof puffer) == nullptr)
        return {};
    return std::string(puffer) + "/" + pfad;
}

std::string Elternordner(const std::string& pfad) {
    const std::size_t letzter = pfad.rfind('/');
    if (letzter == std::string::npos)
        return {};
    return letzter == 0 ? std::string("/") : pfad.substr(0, letzter);
}

// The user's folder of XDG_DATA_HOME or XDG_CONFIG_HOME, `standard` below
// HOME when the variable is not set to an absolute path; empty without HOME.
std::string Nutzerordner(const char* variable, const char* standard) {
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        return xdg;
    if (const char* heim = std::getenv("HOME"); heim && heim[0] == '/')
        return std::string(heim) + standard;
    return {};
}

std::string StarterPfad(const std::string& daten) {
    const std::string ordner = abbau::Kanonisch(daten + "/applications");
    return ordner.empty() ? std::string() : ordner + "/quarnel.desktop";
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 || std::string(argv[1]) != "-n") {
        std::cerr << "Aufruf: ST5UNST.EXE -n INSTALLATIONSORDNER/ST5UNST.LOG\n";
        return 2;
    }
    const std::string log = Absolut(argv[2]);
    std::ifstream datei(log, std::ios::binary);
    if (!datei) {
        std::cerr << "Das Protokoll " << log << " kann nicht gelesen werden.\n";
        return 1;
    }
    std::string inhalt(static_cast<std::size_t>(GroessteLaenge) + 1, '\0');
    datei.read(inhalt.data(), GroessteLaenge + 1);
    if (datei.gcount() > GroessteLaenge) {
        std::cerr << "Das Protokoll " << log << " ist zu groß.\n";
        return 1;
    }
    inhalt.resize(static_cast<std::size_t>(datei.gcount()));

    const abbau::Protokoll protokoll = abbau::ProtokollLesen(inhalt);
    if (!protokoll.erkannt) {
        std::cerr << log << " ist kein Installationsprotokoll von Quarnel.\n";
        return 1;
    }
    for (const std::string& fehler : protokoll.fehler)
        std::cerr << log << ": " << fehler << '\n';

    abbau::Grenzen grenzen;
    grenzen.installation = abbau::Kanonisch(Elternordner(log));
    grenzen.programm = abbau::Kanonisch("/proc/self/exe");
    grenzen.setup = Elternordner(grenzen.programm);
    const std::string daten = Nutzerordner("XDG_DATA_HOME", "/.local/share");
    const std::string konfig = Nutzerordner("XDG_CONFIG_HOME", "/.config");
    grenzen.starter = daten.empty() ? std::string() : StarterPfad(daten);
    grenzen.symbole = daten.empty() ? std::string() : abbau::Kanonisch(daten + "/icons");
    grenzen.daten = daten.empty() ? std::string() : abbau::Kanonisch(daten);
    grenzen.mimeapps = konfig.empty() ? std::string() : konfig + "/mimeapps.list";
    if (grenzen.installation.size() < 2) {
        std::cerr << "Kein Installationsordner, aus dem entfernt werden dürfte: " << log << '\n';
        return 1;
    }

    // What ended runs of the archive manager left in its temporary folder
    // (their lists name it); the folder itself goes below when empty.
    const std::string temp = grenzen.installation + "/temp";
    const laufliste::Bericht laeufe = laufliste::VerwaisteAufraeumen(temp);
    for (const std::string& pfad : laeufe.entfernt)
        std::cout << "entfernt: " << temp << '/' << pfad << '\n';
    if (laeufe.laufend > 0)
        std::cout << "Quarnel läuft noch; seine temporären Dateien bleiben: " << temp << '\n';

    const abbau::Ergebnis ergebnis = abbau::Abbauen(protokoll, grenzen);
    for (const std::string& pfad : ergebnis.entfernt)
        std::cout << "entfernt: " << pfad << '\n';
    for (const std::string& pfad : ergebnis.geblieben)
        std::cout << "bleibt (nicht leer): " << pfad << '\n';
    for (const std::string& zeile : ergebnis.abgelehnt)
        std::cerr << "nicht entfernt: " << zeile << '\n';
    return ergebnis.abgelehnt.empty() && protokoll.fehler.empty() ? 0 : 1;
}
