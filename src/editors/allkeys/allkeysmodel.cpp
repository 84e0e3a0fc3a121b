#include "allkeysmodel.h"

#include <QSet>

#include "rules/inidocument.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QGuiApplication>

namespace zerabel {

using catalogue::ValueKind;

AllKeysModel::AllKeysModel(const catalogue::KeyDictionary& dictionary, QObject* parent)
    : QAbstractTableModel(parent)
    , dictionary_(dictionary)
{
}

void AllKeysModel::load(std::vector<rules::SectionEntry> entries)
{
    beginResetModel();
    rows_.clear();
    removed_.clear();
    rows_.reserve(entries.size());
    for (rules::SectionEntry& e : entries) {
        Row row;
        row.value = e.value;
        row.info = dictionary_.find(e.key, objectKind_, place_);
        row.entry = std::move(e);
        rows_.push_back(std::move(row));
    }
    endResetModel();
    emit editsChanged();
}

void AllKeysModel::recount()
{
    // The game keeps the first line of a key; removing it brings the next one in.
    QSet<QString> seen;
    for (Row& row : rows_) {
        const QString folded = rules::foldName(row.entry.key);
        row.entry.read = !seen.contains(folded);
        seen.insert(folded);
    }
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, ColumnCount - 1));
}

int AllKeysModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AllKeysModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AllKeysModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    const ValueKind kind = row.info ? row.info->kind : ValueKind::Text;
    switch (role) {
    case Qt::AccessibleTextRole:
        // The tag is painted beside the caption; a screen reader hears it.
        if (index.column() == CaptionColumn && row.info && row.info->engines)
            return data(index, Qt::DisplayRole).toString() + QStringLiteral("（%1）").arg(row.info->engineTag());
        [[fallthrough]];
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case KeyColumn: return row.entry.key;
        case CaptionColumn: {
            QString caption = row.info ? row.info->captionFor(objectKind_) : QString();
            if (!row.entry.read)
                caption = QStringLiteral("〔重复，游戏不读取〕") + caption;
            else if (row.entry.block > 0)
                caption = QStringLiteral("〔重复的节〕") + caption;
            return caption;
        }
        case ValueColumn: return row.value;
        case CommentColumn: return row.entry.comment;
        default: return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == ValueColumn && kind == ValueKind::YesNo)
            return catalogue::flagIsSet(row.value) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (!row.entry.read)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (index.column() == ValueColumn && (row.added || row.value != row.entry.value)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        if (!row.entry.read)
            return QStringLiteral("本节中此键后面还有一行，游戏读取后面那一行的值");
        if (row.info && row.info->engines)
            return QStringLiteral("%1（%2 扩展读取的键）").arg(row.info->hint, row.info->engineTag());
        return row.info ? row.info->hint : QString();
    case KindRole: return int(kind);
    case KeyRole: return row.entry.key;
    case EngineRole: return row.info ? row.info->engineTag() : QString();
    default: return {};
    }
}

QVariant AllKeysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case KeyColumn: return QStringLiteral("键");
    case CaptionColumn: return QStringLiteral("说明");
    case ValueColumn: return QStringLiteral("值");
    case CommentColumn: return QStringLiteral("注释");
    default: return {};
    }
}

Qt::ItemFlags AllKeysModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ValueColumn) {
        const Row& row = rows_[std::size_t(index.row())];
        if (row.info && row.info->kind == ValueKind::YesNo)
            f |= Qt::ItemIsUserCheckable;
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool AllKeysModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ValueColumn || index.row() >= int(rows_.size()))
        return false;
    Row& row = rows_[std::size_t(index.row())];
    QString text;
    if (role == Qt::CheckStateRole) {
        const bool set = value.toInt() == Qt::Checked;
        if (set == catalogue::flagIsSet(row.value))
            return false;
        // The file's own spelling comes back when the flag is set back.
        text = set == catalogue::flagIsSet(row.entry.value) && !row.added
            ? row.entry.value
            : (set ? QStringLiteral("yes") : QStringLiteral("no"));
    } else if (role == Qt::EditRole) {
        text = value.toString();
    } else {
        return false;
    }
    if (text == row.value)
        return false;
    row.value = text;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit editsChanged();
    return true;
}

QString AllKeysModel::key(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].entry.key : QString();
}

QString AllKeysModel::value(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].value : QString();
}

const catalogue::KeyInfo* AllKeysModel::info(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].info : nullptr;
}

bool AllKeysModel::isRead(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)].entry.read;
}

int AllKeysModel::rowOfKey(const QString& key) const
{
    const QString folded = rules::foldName(key);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rules::foldName(rows_[i].entry.key) == folded)
            return int(i);
    return -1;
}

int AllKeysModel::addKey(const QString& key)
{
    // After the last line of the first block, where the file gets it.
    int at = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].entry.block == 0)
            at = int(i) + 1;
    Row row;
    row.entry.key = rules::trimBlanks(key).toString();
    row.added = true;
    row.info = dictionary_.find(row.entry.key, objectKind_, place_);
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    recount();
    emit editsChanged();
    return at;
}

void AllKeysModel::removeLine(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    beginRemoveRows({}, row, row);
    if (!rows_[std::size_t(row)].added)
        removed_.push_back(rows_[std::size_t(row)].entry);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    recount();
    emit editsChanged();
}

QList<rules::EntryEdit> AllKeysModel::edits() const
{
    QList<rules::EntryEdit> edits;
    for (const rules::SectionEntry& e : removed_)
        edits.append({rules::EntryEdit::Remove, e.key, e.occurrence, {}});
    for (const Row& row : rows_) {
        if (row.added)
            edits.append({rules::EntryEdit::Add, row.entry.key, 0, row.value});
        else if (row.value != row.entry.value)
            edits.append({rules::EntryEdit::SetValue, row.entry.key, row.entry.occurrence, row.value});
    }
    return edits;
}

AllKeysModel::Counts AllKeysModel::counts() const
{
    Counts c;
    c.removed = int(removed_.size());
    for (const Row& row : rows_) {
        if (row.added)
            ++c.added;
        else if (row.value != row.entry.value)
            ++c.changed;
    }
    return c;
}

void AllKeysFilter::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    invalidateFilter();
}

bool AllKeysFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (text_.isEmpty())
        return true;
    const QAbstractItemModel* m = sourceModel();
    for (int column : {AllKeysModel::KeyColumn, AllKeysModel::CaptionColumn, AllKeysModel::ValueColumn})
        if (m->data(m->index(sourceRow, column, sourceParent)).toString().contains(text_, Qt::CaseInsensitive))
            return true;
    return m->data(m->index(sourceRow, AllKeysModel::CaptionColumn, sourceParent), AllKeysModel::EngineRole)
        .toString()
        .contains(text_, Qt::CaseInsensitive);
}

void KeyChoices::setChoices(QList<const catalogue::KeyInfo*> entries, std::optional<rules::ObjectKind> kind)
{
    beginResetModel();
    entries_ = std::move(entries);
    kind_ = kind;
    endResetModel();
}

int KeyChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant KeyChoices::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const catalogue::KeyInfo& info = *entries_[index.row()];
    const QString tag = info.engineTag();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return info.key + QStringLiteral("　") + info.captionFor(kind_) +
            (tag.isEmpty() ? QString() : QStringLiteral("  〔%1〕").arg(tag));
    case Qt::EditRole: return info.key;
    case Qt::ToolTipRole: return info.hint;
    case SearchRole: return info.key + u' ' + info.captionFor(kind_) + u' ' + tag;
    default: return {};
    }
}

KeyCompleter::KeyCompleter(KeyChoices* choices, QObject* parent)
    : QCompleter(choices, parent)
{
    setCompletionRole(KeyChoices::SearchRole);
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    setCompletionMode(QCompleter::PopupCompletion);
    setMaxVisibleItems(12);
}

QString KeyCompleter::pathFromIndex(const QModelIndex& index) const
{
    return index.data(Qt::EditRole).toString();
}

} // namespace zerabel
