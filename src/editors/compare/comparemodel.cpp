#include "comparemodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace zerabel {

using namespace Qt::StringLiterals;
using session::KeyChange;
using session::SectionChanges;

namespace {

// An object's row has no parent and an id of 0; a key's row the id of its object's row plus one.
constexpr quintptr ObjectRow = 0;

QString kindCaption(KeyChange::Kind kind)
{
    switch (kind) {
    case KeyChange::Changed: return u"改动"_s;
    case KeyChange::Added: return u"新增"_s;
    case KeyChange::Removed: return u"删除"_s;
    }
    return {};
}

QColor kindColour(KeyChange::Kind kind)
{
    switch (kind) {
    case KeyChange::Changed: return QColor(0x1d, 0x4e, 0xa0);
    case KeyChange::Added: return QColor(0x1b, 0x7a, 0x2e);
    case KeyChange::Removed: return QColor(0xb0, 0x1e, 0x1e);
    }
    return {};
}

const QString Missing = u"（无）"_s;

} // namespace

QString CompareModel::countsText(int changed, int added, int removed)
{
    QStringList parts;
    if (changed > 0)
        parts << u"改动 %1"_s.arg(changed);
    if (added > 0)
        parts << u"新增 %1"_s.arg(added);
    if (removed > 0)
        parts << u"删除 %1"_s.arg(removed);
    return parts.join(u'、');
}

void CompareModel::setComparison(std::shared_ptr<const session::Comparison> comparison)
{
    beginResetModel();
    comparison_ = std::move(comparison);
    endResetModel();
}

const SectionChanges* CompareModel::sectionAt(const QModelIndex& index) const
{
    if (!comparison_ || !index.isValid())
        return nullptr;
    const std::size_t row = index.internalId() == ObjectRow ? std::size_t(index.row()) : index.internalId() - 1;
    return row < comparison_->sections().size() ? &comparison_->sections()[row] : nullptr;
}

const KeyChange* CompareModel::changeAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == ObjectRow)
        return nullptr;
    const SectionChanges* section = sectionAt(index);
    return section && std::size_t(index.row()) < section->changes.size() ? &section->changes[std::size_t(index.row())]
                                                                         : nullptr;
}

QModelIndex CompareModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, ObjectRow);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex CompareModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == ObjectRow)
        return {};
    return createIndex(int(index.internalId() - 1), 0, ObjectRow);
}

int CompareModel::rowCount(const QModelIndex& parent) const
{
    if (!comparison_)
        return 0;
    if (!parent.isValid())
        return int(comparison_->sections().size());
    if (parent.internalId() != ObjectRow || parent.column() != 0)
        return 0;
    return int(comparison_->sections()[std::size_t(parent.row())].changes.size());
}

int CompareModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant CompareModel::data(const QModelIndex& index, int role) const
{
    const SectionChanges* section = sectionAt(index);
    if (!section)
        return {};
    const KeyChange* change = changeAt(index);
    if (!change) {
        // An object's row.
        switch (role) {
        case Qt::DisplayRole:
            // The tree spans the object's row over every column.
            if (index.column() == ObjectColumn)
                return u"%1　　%2"_s.arg(section->name, countsText(section->changed, section->added, section->removed));
            return {};
        case Qt::ToolTipRole:
            if (section->section < 0)
                return u"模组中没有这一节：它的键都被删除了。"_s;
            if (section->baseSection < 0)
                return u"新增的节：原来没有它。"_s;
            return {};
        case Qt::FontRole:
            if (index.column() == ObjectColumn) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case FilterRole: return section->name.toString();
        default: return {};
        }
    }
    const session::Comparison& c = *comparison_;
    const bool hasBase = change->kind != KeyChange::Added;
    const bool hasValue = change->kind != KeyChange::Removed;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case ObjectColumn: return kindCaption(change->kind);
        case KeyColumn: return change->appended() ? u"+="_s : change->key.toString();
        case BaseColumn: return hasBase ? change->base.toString() : Missing;
        case ValueColumn: return hasValue ? change->value.toString() : Missing;
        case LineColumn: return hasValue ? session::Comparison::place(c.mod(), change->line) : QString();
        case BaseLineColumn: return hasBase ? session::Comparison::place(c.base(), change->baseLine) : QString();
        default: return {};
        }
    case Qt::ForegroundRole:
        if (index.column() == ObjectColumn)
            return QBrush(kindColour(change->kind));
        if ((index.column() == BaseColumn && !hasBase) || (index.column() == ValueColumn && !hasValue))
            return QBrush(Qt::gray);
        return {};
    case FilterRole: return u"%1 %2=%3 %4"_s.arg(section->name, change->key, change->base, change->value);
    default: return {};
    }
}

QVariant CompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ObjectColumn: return u"对象"_s;
    case KeyColumn: return u"键"_s;
    case BaseColumn: return u"原值"_s;
    case ValueColumn: return u"现值"_s;
    case LineColumn: return u"行"_s;
    case BaseLineColumn: return u"原行"_s;
    default: return {};
    }
}

CompareFilter::CompareFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterRole(CompareModel::FilterRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setRecursiveFilteringEnabled(true);
    setAutoAcceptChildRows(true);
}

} // namespace zerabel
