#pragma once

#include <QHash>
#include <QMainWindow>
#include <QTimer>

class EintragListe;
class QAction;
class QLabel;
class QStatusBar;
class Symbolleiste;

// The body that both presentations of the main window share: the menu bar,
// the toolbar strip Picture1, the entry list ListView1 and the status bar
// StatusBar1. Fensterdarstellung is the windowed presentation, Vollbilddarstellung the full-screen
// one.
class Hauptfenster : public QMainWindow {
    Q_OBJECT
public:
    explicit Hauptfenster(bool vollbild);

    bool IstVollbild() const { return vollbild_; }
    // The menu item of that name ("archiv_öffnen"), nullptr when this window
    // lacks it.
    QAction* Menuepunkt(const QString& name) const { return menuepunkte_.value(name); }
    Symbolleiste* Picture1() const { return picture1_; }
    EintragListe* ListView1() const { return listView1_; }
    QStatusBar* StatusBar1() const { return statusBar1_; }
    // The first panel of the status bar.
    QLabel* Statustext() const { return statustext_; }
    // The inner area below the menu bar.
    QWidget* Innenflaeche() const { return innen_; }

    // Check marks of the four view items: only the item of `ansicht`.
    void AnsichtHaken(int ansicht);
    // Enables (or disables again) the commands that need an archive, menu
    // items and buttons alike.
    void ArchivBefehleFreigeben(bool frei = true);
    bool ArchivBefehleFrei() const;

    // The command of each item; Vollbilddarstellung's items mostly run Fensterdarstellung's
    // commands.
    static QString BefehlFuer(const QString& menuepunkt);

protected:
    // Files dropped onto the window: opened or added (ablegen.h).
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dragMoveEvent(QDragMoveEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;

private:
    void MenueAufbauen();
    void LeisteVerbinden();
    void Gewaehlt(const QString& name);

    bool vollbild_;
    QHash<QString, QAction*> menuepunkte_;
    QWidget* innen_;
    Symbolleiste* picture1_;
    EintragListe* listView1_;
    QStatusBar* statusBar1_;
    QLabel* statustext_;
};

// Runs the command of a menu item for the window it was chosen in.
void BefehlAusfuehren(Hauptfenster& fenster, const QString& befehl);

// The view modes of the four view items, 0 to 3.
int AnsichtVon(const QString& menuepunkt);
