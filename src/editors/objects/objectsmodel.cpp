#include "objectsmodel.h"

#include "rules/objectkinds.h"

namespace zerabel {

using namespace Qt::StringLiterals;

void ObjectsModel::setSearch(std::shared_ptr<session::ObjectSearch> search)
{
    beginResetModel();
    search_ = std::move(search);
    result_ = {};
    hitOf_.assign(search_ ? std::size_t(search_->index().size()) : 0, -1);
    endResetModel();
}

void ObjectsModel::setResult(const session::QueryResult& result)
{
    const bool hadLines = result_.termCount > 0;
    if (hadLines)
        for (int object : result_.objects)
            hitOf_[std::size_t(object)] = -1;
    result_ = result.termCount > 0 ? result : session::QueryResult{};
    for (std::size_t hit = 0; hit < result_.objects.size(); ++hit)
        hitOf_[std::size_t(result_.objects[hit])] = int(hit);
    if ((hadLines || result_.termCount > 0) && rowCount() > 0)
        emit dataChanged(index(0, MatchColumn), index(rowCount() - 1, MatchColumn), {Qt::DisplayRole});
}

int ObjectsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !search_ ? 0 : search_->index().size();
}

int ObjectsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ObjectsModel::entry(int row) const
{
    const session::IndexedObject& object = search_->index().object(row);
    return object.name.isEmpty() ? object.id : object.id + u'=' + object.name;
}

QString ObjectsModel::matchText(int row) const
{
    const int hit = row >= 0 && row < int(hitOf_.size()) ? hitOf_[std::size_t(row)] : -1;
    if (hit < 0)
        return QString();
    QStringList lines;
    for (int term = 0; term < result_.termCount; ++term)
        if (const int line = result_.lineOf(std::size_t(hit), term); line >= 0)
            lines << search_->lineText(row, line);
    return lines.join(u"；"_s);
}

QVariant ObjectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !search_ || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int row = index.row();
    switch (index.column()) {
    case ObjectColumn: return entry(row);
    case KindColumn: return rules::objectKindCaption(search_->index().object(row).kind);
    case PlaceColumn: return search_->placeText(row);
    case MatchColumn: return matchText(row);
    default: return {};
    }
}

QVariant ObjectsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ObjectColumn: return u"对象"_s;
    case KindColumn: return u"类别"_s;
    case PlaceColumn: return u"位置"_s;
    case MatchColumn: return u"匹配的行"_s;
    default: return {};
    }
}

void ObjectsFilter::setKept(std::vector<char> kept)
{
    kept_ = std::move(kept);
    invalidateFilter();
}

bool ObjectsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return sourceRow >= 0 && sourceRow < int(kept_.size()) && kept_[std::size_t(sourceRow)];
}

} // namespace zerabel
