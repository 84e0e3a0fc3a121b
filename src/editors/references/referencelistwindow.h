#pragma once
// The windows that list places of the rules file: "检查结果" (the findings of
// the reference check) and "查看引用" (every value that names one object).
// Each row is a line of the rules file or of one of its include files: its
// number, its object (section), key and value, and for a finding its
// severity (级别) and what is wrong. Findings that say the same of the same
// value (the same house missing from a hundred owner lists) are one row with
// their count, which opens to their lines. A "筛选：" box keeps the rows that
// contain its text, "级别：" those of one severity; choosing a row (Enter, a
// double click, "显示对象") shows that object in its editor, "全部属性" at
// that key.

#include "references/referencecheck.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QThread;

namespace zerabel {

class AppContext;
class ReferenceNavigator;

/// One row: a line of the rules file or of an include file, or a group of findings.
struct ReferenceRow {
    int line = 0;
    QString file; // "" for the main rules file, else the include file's path from its folder
    QString section;
    QString key;
    QString value;
    QString severity; // 错误, 警告, 提示 (findings only)
    QString problem;  // what is wrong (findings only)
    int count = 1;    // a group: how many findings it holds (its rows are its lines)
};

class ReferenceListWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Findings, Usages };
    ReferenceListWindow(AppContext& context, ReferenceNavigator& navigator, Kind kind);
    ~ReferenceListWindow() override;

    Kind kind() const { return kind_; }
    /// Findings: checks the rules file being edited, away from the
    /// user-interface thread; the rows follow when the check is done.
    void check();
    /// Whether a check is running.
    bool checking() const { return checking_; }
    /// Usages: lists every value of the rules file that names \a name.
    void listUsages(const QString& name);

    /// The rows shown (the filters applied), in their order: a group is one
    /// row; row(shownRow, n) is its n-th line.
    int rowCount() const;
    ReferenceRow row(int shownRow) const;
    int childCount(int shownRow) const;
    ReferenceRow row(int shownRow, int child) const;
    /// How many findings or usages the rows shown hold, groups counted by their lines.
    int shownCount() const;
    /// Says \a line in the hint line.
    void tell(const QString& line);

signals:
    /// The rows were filled (a check ended, or the usages were listed).
    void filled();

private:
    struct Group {
        std::vector<ReferenceRow> rows;
    };
    void updateCount();
    void fill(std::vector<Group> groups, const QString& summary);
    QList<QStandardItem*> makeItems(const ReferenceRow& row, int group, int member, bool header) const;
    /// The row chosen in the table, or an invalid index.
    QModelIndex chosenIndex() const;
    /// What a shown index stands for: its group's first line, or its own line.
    const ReferenceRow* rowAt(const QModelIndex& shown) const;
    void showChosen();
    void showChosenKey();

    AppContext& context_;
    ReferenceNavigator& navigator_;
    Kind kind_;
    std::vector<Group> groups_;
    int total_ = 0;
    QLabel* count_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QComboBox* severity_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTreeView* table_ = nullptr;
    QPushButton* showButton_ = nullptr;
    QPushButton* keysButton_ = nullptr;
    QPushButton* recheckButton_ = nullptr;
    QLineEdit* hint_ = nullptr;
    QThread* worker_ = nullptr;
    bool checking_ = false;
    bool checkAgain_ = false;
};

} // namespace zerabel
