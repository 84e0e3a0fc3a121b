#pragma once
// The table of the "全部属性" window: every entry line of one section, with
// the edits the user made and has not saved yet. The model holds the lines
// once; the filter and the view only look at them.

#include "catalogue/keydictionary.h"
#include "rules/sectionentries.h"

#include <QAbstractTableModel>
#include <QCompleter>
#include <QSortFilterProxyModel>
#include <vector>

namespace zerabel {

class AllKeysModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KeyColumn, CaptionColumn, ValueColumn, CommentColumn, ColumnCount };
    /// The key's kind of value (catalogue::ValueKind as int), for the delegate.
    static constexpr int KindRole = Qt::UserRole + 1;
    /// The key itself, for the delegate and the filter.
    static constexpr int KeyRole = Qt::UserRole + 2;
    /// The extensions that read the key ("Ares", "Phobos"; "" for the game's
    /// own), the tag the caption column shows.
    static constexpr int EngineRole = Qt::UserRole + 3;

    explicit AllKeysModel(const catalogue::KeyDictionary& dictionary, QObject* parent = nullptr);

    /// Shows \a entries, the lines of the section as the file holds them now;
    /// every unsaved edit is dropped.
    void load(std::vector<rules::SectionEntry> entries);
    /// Which entries and captions the keys take: those of \a kind (the
    /// building editors' captions for a building), at \a place (the section
    /// of a game-wide key, the type list of another object); any kind's
    /// when nullopt. Takes effect at the next load().
    void setObjectKind(std::optional<rules::ObjectKind> kind, const QString& place = {})
    {
        objectKind_ = kind;
        place_ = place;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Sets a value (the value column's EditRole, or CheckStateRole of a
    /// flag); the value must already have been checked.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QString key(int row) const;
    QString value(int row) const;
    const catalogue::KeyInfo* info(int row) const;
    /// Whether the game reads the line of \a row (the first line of its key).
    bool isRead(int row) const;
    /// The first row of \a key (letter case and blanks ignored), or -1.
    int rowOfKey(const QString& key) const;

    /// Adds "key=" after the last line of the section's first block; the row.
    int addKey(const QString& key);
    /// Removes the line of \a row (a line added since the last save goes without a trace).
    void removeLine(int row);

    /// The edits that make the file show what the table shows.
    QList<rules::EntryEdit> edits() const;
    struct Counts {
        int changed = 0, added = 0, removed = 0;
        int total() const { return changed + added + removed; }
    };
    Counts counts() const;

signals:
    /// The unsaved edits changed (a value, an added or removed line).
    void editsChanged();

private:
    struct Row {
        rules::SectionEntry entry; // as loaded; for an added line only its key and block
        QString value;             // what the table shows
        bool added = false;
        const catalogue::KeyInfo* info = nullptr;
    };
    /// Which line of its key each row is, and whether the game reads it, as the table stands.
    void recount();

    const catalogue::KeyDictionary& dictionary_;
    std::optional<rules::ObjectKind> objectKind_;
    QString place_;
    std::vector<Row> rows_;
    std::vector<rules::SectionEntry> removed_;
};

/// Keeps the rows whose key, caption, value or extension tag contains the
/// filter text, letter case ignored, as the object lists' filters do.
class AllKeysFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(const QString& text);
    QString text() const { return text_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString text_;
};

/// The keys "新键：" offers, for its completer: each row shows the key, its
/// caption and its extension's tag; typing matches any of them.
class KeyChoices : public QAbstractListModel {
    Q_OBJECT
public:
    /// What typing is matched against: key, caption and tag.
    static constexpr int SearchRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    /// Offers \a entries, captioned for an object of \a kind.
    void setChoices(QList<const catalogue::KeyInfo*> entries, std::optional<rules::ObjectKind> kind);
    int rowCount(const QModelIndex& parent = {}) const override;
    /// DisplayRole "key　caption" (and the tag), EditRole the key, SearchRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<const catalogue::KeyInfo*> entries_;
    std::optional<rules::ObjectKind> kind_;
};

/// A completer over KeyChoices that matches anywhere in key, caption or tag
/// and puts the key alone into the box.
class KeyCompleter : public QCompleter {
    Q_OBJECT
public:
    explicit KeyCompleter(KeyChoices* choices, QObject* parent = nullptr);
    QString pathFromIndex(const QModelIndex& index) const override;
};

} // namespace zerabel
