#pragma once
// The windows that list places of the rules file: "检查结果" (the findings of
// the reference check) and "查看引用" (every value that names one object).
// Each row is a line of the file: its number, its object (section), key and
// value, and for a finding what is wrong. A "筛选：" box keeps the rows that
// contain its text; choosing a row (Enter, a double click, "显示对象") shows
// that object in its editor, "全部属性" at that key.

#include "references/referencecheck.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QThread;

namespace zerabel {

class AppContext;
class ReferenceNavigator;

/// One row: a line of the rules file.
struct ReferenceRow {
    int line = 0;
    QString section;
    QString key;
    QString value;
    QString problem; // what is wrong (findings only)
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

    /// The rows shown (the filter applied), in their order.
    int rowCount() const;
    ReferenceRow row(int shownRow) const;
    /// Says \a line in the hint line.
    void tell(const QString& line);

signals:
    /// The rows were filled (a check ended, or the usages were listed).
    void filled();

private:
    void updateCount();
    void fill(std::vector<ReferenceRow> rows, const QString& summary);
    /// The row chosen in the table (by the filter's order), or -1.
    int chosenRow() const;
    void showChosen();
    void showChosenKey();

    AppContext& context_;
    ReferenceNavigator& navigator_;
    Kind kind_;
    std::vector<ReferenceRow> rows_;
    QLabel* count_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* showButton_ = nullptr;
    QPushButton* keysButton_ = nullptr;
    QPushButton* recheckButton_ = nullptr;
    QLineEdit* hint_ = nullptr;
    QThread* worker_ = nullptr;
    bool checking_ = false;
    bool checkAgain_ = false;
};

} // namespace zerabel
