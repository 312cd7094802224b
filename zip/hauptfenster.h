#pragma once

#include <QHash>
#include <QMainWindow>
#include <QTimer>

class EintragListe;
class EintragModell;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class Symbolleiste;

// The body that both presentations of the main window share: the menu bar,
// the toolbar strip Picture1, the entry list ListView1 (showing `eintraege`)
// and the status bar StatusBar1. Fensterdarstellung is the windowed
// presentation, Vollbilddarstellung the full-screen one. What the user asks
// of the window leaves it as a signal; the program's start ties the signals
// to the commands.
class Hauptfenster : public QMainWindow {
    Q_OBJECT
public:
    Hauptfenster(bool vollbild, EintragModell& eintraege);

    bool IstVollbild() const { return vollbild_; }
    // The menu item of that name ("archiv_öffnen"), or of the list's context
    // menu ("kontext_löschen"), nullptr when this window lacks it.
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
    // Enables (or disables) the commands of the list's context menu that
    // change or test the open archive, and their keys Entf and F2.
    void ArchivOffen(bool offen);
    // The context menu of the entry list.
    QMenu* Kontextmenue() const { return kontext_; }

    // The command of each item; the full-screen window's items mostly run
    // the windowed one's commands.
    static QString BefehlFuer(const QString& menuepunkt);

signals:
    // A menu item, a toolbar button or the list asks for the command of
    // that name ("archiv_öffnen").
    void BefehlVerlangt(const QString& befehl);
    // Files are dragged over the window (`fallenlassen` false) or dropped
    // onto it. Unanswered, the event stays ignored: the window takes nothing.
    void AblageVerlangt(QDropEvent* ereignis, bool fallenlassen);
    // The frame's close box: the program is to end.
    void SchliessenVerlangt();

protected:
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dragMoveEvent(QDragMoveEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;
    // Closing the frame ends the program the same way as "Beenden": the
    // window stays until then. A window manager may offer to close even the
    // frameless full-screen window; that never leaves the program running
    // unseen either.
    void closeEvent(QCloseEvent* ereignis) override;

private:
    void MenueAufbauen();
    void LeisteVerbinden();
    void KontextAufbauen();
    void Gewaehlt(const QString& name);

    bool vollbild_;
    QHash<QString, QAction*> menuepunkte_;
    QWidget* innen_;
    Symbolleiste* picture1_;
    EintragListe* listView1_;
    QStatusBar* statusBar1_;
    QLabel* statustext_;
    QMenu* kontext_ = nullptr;
};

// The view modes of the four view items, 0 to 3.
int AnsichtVon(const QString& menuepunkt);

// The two steps of laying out the list of `fenster`: as wide as the inner
// area and as high as it minus strip and status bar; a height that would be
// negative is not applied.
void ListeAnordnen(Hauptfenster& fenster);
// Places the add-files and the extract dialog relative to `hauptfenster`
// (the windowed main window).
void DialogPlatzieren(QWidget& dialog, const QWidget& hauptfenster);
