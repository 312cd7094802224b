#pragma once

#include <QFont>
#include <QStyledItemDelegate>

#include <vector>

class EintragModell;

// Sizes and paints the entries of the icon views so that every name shows
// whole: beside its small icon on one line, or under its large icon in as
// many lines as it needs, broken after a blank, "/", "-", "_" or "." where
// one is near, else anywhere.
//
// A view whose items differ in size asks for every item's size when it lays
// them out: 200,000 entries mean 200,000 size hints on each switch of the
// view. Qt's own hint lays out the item's text with the style each time; this
// one adds up character widths from a table built once per font, and falls
// back to Qt's measurement only for names in scripts whose letters join or
// combine (where the sum of single letters says little). The table's sum is
// taken in fractional pixels and rounded up, with a pixel to spare, so that a
// name is never drawn wider than its item.
class EintragDelegat : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EintragDelegat(const EintragModell* modell, QObject* eltern = nullptr);

    // Large icons with the name wrapped beneath (true), or a small icon with
    // the name beside it (false).
    void GrossSetzen(bool gross);
    bool Gross() const { return gross_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The lines of `name` under a large icon in `schrift`, left to right.
    QStringList Zeilen(const QString& name, const QFont& schrift) const;
    // How wide the lines under a large icon may be in `schrift`.
    static int Zeilenbreite(const QFont& schrift);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Width of `text` in pixels, never less than Qt draws it.
    qreal Breite(const QString& text) const;
    // The same from the table alone, for texts of simple letters.
    template <typename Text> qreal Summe(const Text& text) const;
    // The line breaks of a text of simple letters, from the table.
    template <typename Text>
    void Gierig(const Text& text, int breite, std::vector<int>& anfaenge) const;
    // Width of one letter from the table (measured at its first use).
    qreal Zeichenbreite(char16_t u) const;
    // Where the lines of `name` begin, after the first: positions in `name`.
    void Umbrueche(const QString& name, int breite, std::vector<int>& anfaenge) const;
    // Makes the width table and the item frame belong to `schrift`.
    void SchriftPruefen(const QFont& schrift) const;
    // What the style puts around the text of an item: width and height
    // beyond the text's own, for the view's mode.
    QSize Rahmen(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const EintragModell* modell_;
    bool gross_ = false;
    mutable QFont schrift_;
    mutable std::vector<float> zeichen_; // width per UTF-16 unit, < 0: not measured yet
    mutable QSize rahmen_[2];            // per mode, invalid: not worked out yet
    mutable QSize rahmenSymbol_[2];      // the icon size each was worked out for
    mutable int zeilenhoehe_ = 0;
    mutable int zeilenbreite_ = 0;
    mutable std::vector<int> anfaenge_; // scratch for the line breaks
};
