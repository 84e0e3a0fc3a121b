#pragma once
// The rows of the window "所有对象": one per object of the index, in its
// order (kind by kind), and the proxy that keeps those of the kind chosen
// that the filter or query matched. The model holds the index once; a
// keystroke only marks rows, the view never copies them.

#include "session/objectquery.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>
#include <vector>

namespace zerabel {

class ObjectsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ObjectColumn, KindColumn, PlaceColumn, MatchColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    /// Shows the objects of \a search's index (nullptr: none), no query run yet.
    void setSearch(std::shared_ptr<session::ObjectSearch> search);
    session::ObjectSearch* search() const { return search_.get(); }
    /// The lines a query compared, shown in the match column (a result
    /// without terms shows none).
    void setResult(const session::QueryResult& result);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// "ID=名称", or the ID alone for an object without a name.
    QString entry(int row) const;
    /// The match column's text of a row: the lines its terms compared.
    QString matchText(int row) const;

private:
    std::shared_ptr<session::ObjectSearch> search_;
    session::QueryResult result_;
    std::vector<int> hitOf_; // by row: its place in result_.objects, or -1
};

/// Keeps the rows marked: those of the kind chosen that matched.
class ObjectsFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    /// Keeps the rows whose entry in \a kept is set (one per source row).
    void setKept(std::vector<char> kept);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::vector<char> kept_;
};

} // namespace zerabel
