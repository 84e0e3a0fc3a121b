#pragma once
// The table of the "全部属性" window: one section as the game reads it — every
// entry line of every block in read order (include files too), then the keys
// it inherits — with the edits the user made and has not saved yet. The
// model holds the lines once; the filter and the view only look at them.

#include "catalogue/keydictionary.h"
#include "catalogue/stringtables.h"
#include "rules/reading.h"
#include "rules/readingedits.h"

#include <QAbstractTableModel>
#include <QCompleter>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>
#include <vector>

namespace zerabel {

/// One row of a section as the game reads it, as loaded.
struct SectionRow {
    enum Origin {
        Own,       ///< a line of the section itself
        Inherited, ///< a key the section takes from a parent (Phobos $Inherits, Ares "[Child]:[Parent]")
        Added,     ///< a key added in the table, not saved yet
    };
    Origin origin = Own;
    QString key;
    QString value; ///< as the game reads it (up to the first ";", cut where the game cuts the line)
    std::optional<QString> comment;
    /// The game reads this line for its key: false for an earlier line of a
    /// key set twice, and for an own empty line whose value comes from a parent.
    bool read = true;
    /// An own line with an empty value: the game reads the parent's value instead.
    bool readsParent = false;
    bool laterBlock = false; ///< in a second header of the section in the same file
    bool cut = false;        ///< the game cuts the line at its 511th byte inside its key or value
    QString path;            ///< the file holding the line
    QString fileName;        ///< its name when it is not the main file, else ""
    int number = 0;          ///< the line's number in its file
    QByteArray text;         ///< the line's bytes (without its line break), what a save checks
    QString from;            ///< Inherited: the section whose line it is
    QString laterLine;       ///< an earlier line: where the line the game reads is ("12", "ext.ini:12")
    /// "12" in the main file, "ext.ini:12" in another, "继承自 [HTNK]" for an inherited row.
    QString place() const;
};

/// Why the game reads a parent's value rather than the own line \a row (readsParent).
QString parentReadText(const SectionRow& row);

/// The rows of \a section in \a reading: its own lines in read order, then
/// the keys it inherits (in the order reading.keys() gives them); empty when
/// the files have no such section.
std::vector<SectionRow> sectionRows(const rules::RulesReading& reading, const QString& section);

class AllKeysModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KeyColumn, CaptionColumn, ValueColumn, FromColumn, CommentColumn, ColumnCount };
    /// The key's kind of value (catalogue::ValueKind as int), for the delegate.
    static constexpr int KindRole = Qt::UserRole + 1;
    /// The key itself, for the delegate and the filter.
    static constexpr int KeyRole = Qt::UserRole + 2;
    /// The extensions that read the key ("Ares", "Phobos"; "" for the game's
    /// own), the tag the caption column shows.
    static constexpr int EngineRole = Qt::UserRole + 3;

    /// \a dictionary gives the captions and kinds of values; none for the art file.
    explicit AllKeysModel(const catalogue::KeyDictionary* dictionary, QObject* parent = nullptr);

    /// Shows \a section of \a reading (kept as the reading the rows came
    /// from; nullptr: no file); every unsaved edit is dropped.
    void load(std::shared_ptr<const rules::RulesReading> reading, const QString& section);
    /// Which entries and captions the keys take: those of \a kind (the
    /// building editors' captions for a building), at \a place (the section
    /// of a game-wide key, the type list of another object); any kind's
    /// when nullopt. Takes effect at the next load().
    void setObjectKind(std::optional<rules::ObjectKind> kind, const QString& place = {})
    {
        objectKind_ = kind;
        place_ = place;
    }
    /// The string tables the UIName row's label is looked up in (none: no text shown).
    void setStringTables(std::shared_ptr<const catalogue::StringTables> tables);

    const std::shared_ptr<const rules::RulesReading>& reading() const { return reading_; }
    QString section() const { return section_; }
    /// Whether the files have the section (false: adding a key creates it).
    bool sectionExists() const { return sectionExists_; }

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
    /// The row as loaded (an added row: its key and origin only).
    const SectionRow& loaded(int row) const { return rows_[std::size_t(row)].loaded; }
    const catalogue::KeyInfo* info(int row) const;
    /// Whether the game reads the line of \a row for its key (an own line, the later one of a key set twice).
    bool isRead(int row) const;
    bool isInherited(int row) const { return loaded(row).origin == SectionRow::Inherited; }
    /// Whether the row's value differs from what was loaded (or the row is new).
    bool isEdited(int row) const;
    /// The row of \a key the game reads (exact, else in other capitals); -1 when none.
    int rowOfKey(const QString& key) const;
    /// The row of line \a number of \a file, or -1.
    int rowOfLine(const QString& file, int number) const;
    /// The text the label \a label has in the string tables, or nullopt.
    std::optional<QString> labelText(const QString& label) const;

    /// Adds "key=" after the section's own lines, where a save writes it; the row.
    int addKey(const QString& key);
    /// Removes the line of \a row (a line added since the last save goes
    /// without a trace); false for an inherited row, which is no line of the section.
    bool removeLine(int row);

    /// The edits of lines the table addresses: values changed, lines removed.
    std::vector<rules::LineEdit> lineEdits() const;
    /// The edits of keys: an inherited value changed (a line of the section's
    /// own), a key added.
    std::vector<rules::KeyEdit> keyEdits() const;
    /// The rows changed, added and removed.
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
        SectionRow loaded;
        QString value; // what the table shows
        const catalogue::KeyInfo* info = nullptr;
    };
    /// Which line of its key the game reads, as the table stands.
    void recount();
    const catalogue::KeyInfo* infoOf(const QString& key) const;

    const catalogue::KeyDictionary* dictionary_;
    std::optional<rules::ObjectKind> objectKind_;
    QString place_;
    std::shared_ptr<const rules::RulesReading> reading_;
    std::shared_ptr<const catalogue::StringTables> tables_;
    QString section_;
    bool sectionExists_ = false;
    std::vector<Row> rows_;
    std::vector<SectionRow> removed_;
};

/// Keeps the rows whose key, caption, value or extension tag contains the
/// filter text, letter case ignored, as the object lists' filters do; and,
/// when a file is chosen, only the lines of that file.
class AllKeysFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(const QString& text);
    QString text() const { return text_; }
    /// Only the lines of \a path ("" for every row).
    void setFile(const QString& path);
    QString file() const { return file_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString text_;
    QString file_;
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
