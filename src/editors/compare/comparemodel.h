#pragma once
// The changes of a comparison as a tree: one row per object (section) that
// differs, with its counts, and under it one row per key: what changed
// (改动, 新增, 删除), the key, the base's value, the mod's value and their
// lines. The model holds the comparison; the views never copy it.

#include "session/comparison.h"

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>

#include <memory>

namespace zerabel {

class CompareModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ObjectColumn, KeyColumn, BaseColumn, ValueColumn, LineColumn, BaseLineColumn, ColumnCount };
    /// The text the filter looks in: the object, the key and both values.
    static constexpr int FilterRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;

    void setComparison(std::shared_ptr<const session::Comparison> comparison);
    const session::Comparison* comparison() const { return comparison_.get(); }

    /// The object and, for a key's row, its change (nullptr for an object's row).
    const session::SectionChanges* sectionAt(const QModelIndex& index) const;
    const session::KeyChange* changeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// "改动 2、新增 1": the counts of an object, those that are not 0.
    static QString countsText(int changed, int added, int removed);

private:
    std::shared_ptr<const session::Comparison> comparison_;
};

/// Keeps the objects whose name, or one of whose keys and values, contains
/// the text (letter case ignored); an object that matches keeps all its keys.
class CompareFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CompareFilter(QObject* parent = nullptr);
};

} // namespace zerabel
