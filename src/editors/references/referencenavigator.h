#pragma once
// Following references between the windows: 转到定义 shows the object a value
// names in the window that edits it (buildings in the building editor, units
// in the unit editor, anything else in its "全部属性" table at the key that
// defines it), 返回 goes back along the places left that way, 查看引用 and
// 检查引用 open their lists.

#include "ui/referencenavigation.h"
#include "ui/windowregistry.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace zerabel {

class AppContext;
class ReferenceListWindow;

class ReferenceNavigator final : public ReferenceNavigation {
public:
    explicit ReferenceNavigator(AppContext& context);
    ~ReferenceNavigator() override;

    void goToDefinition(QWidget* from, const QString& section, const QString& key, const QString& value,
                        int cursor) override;
    void goToLine(QWidget* from, const TableLine& line) override;
    void goBack(QWidget* from) override;
    void showUsages(QWidget* from, const QString& name) override;
    void showCheckResults(QWidget* from) override;
    void closeWindows() override;

    /// Shows the object of \a section in its editor, or in its "全部属性" table
    /// at \a key when it has no editor (or \a atKey asks for the table); the
    /// place \a from shows is kept for 返回. \a note is said after the hint
    /// of the window shown. False, and \a from told why, when it cannot be shown.
    bool showObject(QWidget* from, const QString& section, const QString& key, bool atKey,
                    const QString& note = QString());

    /// The windows, when they exist (for tests).
    ReferenceListWindow* checkResults() const;
    ReferenceListWindow* usages() const;
    /// How many places 返回 can go back to.
    std::size_t historySize() const { return history_.size(); }

    /// Says \a text where the user looks: the hint line of \a from, or a message.
    void tell(QWidget* from, const QString& text);

private:
    struct Place {
        WindowId window;
        QString object;
        TableLine line; // the line of a "全部属性" table (its section is the object)
    };
    /// The place an editor window shows, when it is an editor showing an object.
    std::optional<Place> placeOf(QWidget* window) const;
    /// Shows \a place; \a from is hidden when it is another editor or the main window.
    bool show(QWidget* from, const Place& place, const QString& note = QString());
    /// Shows \a target, and keeps the place left for 返回.
    bool go(QWidget* from, const Place& target, const QString& note = QString());

    AppContext& context_;
    std::vector<Place> history_;
    QPointer<ReferenceListWindow> checkResults_;
    QPointer<ReferenceListWindow> usages_;
};

} // namespace zerabel
