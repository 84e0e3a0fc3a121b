#pragma once
// Following the names a rules file's values give: 转到定义 (F12) shows the
// object a value names, 返回 (Alt+Left) the place left for it, 查看引用 every
// object that names one, and the window of the reference check. The windows
// that do it live above this layer; the shell hands them to every window
// through the AppContext, so that an editor asks for them by this interface.

#include <QString>

class QWidget;

namespace zerabel {

/// A line of a "全部属性" table: where 转到来源 goes and 返回 comes back to.
struct TableLine {
    QString section;           ///< the object whose table it is (for a line of the art tab too)
    QString key;               ///< the key, for when the line is not found (or none is named)
    QString file;              ///< the file holding the line; "" to find the key
    int line = 0;              ///< the line's number in that file
    bool onlyThatFile = false; ///< show only the section's lines of that file
    bool art = false;          ///< in the art tab
};

class ReferenceNavigation {
public:
    virtual ~ReferenceNavigation() = default;

    /// 转到定义: shows the object that the value of \a key in \a section names,
    /// as \a from shows it (\a value, with the cursor at \a cursor picking one
    /// name of a list); the place \a from shows is kept for goBack(). When the
    /// value names nothing that can be shown, \a from is told why.
    virtual void goToDefinition(QWidget* from, const QString& section, const QString& key, const QString& value,
                                int cursor) = 0;
    /// 转到来源: shows \a line in the "全部属性" table (a parent's line, a line
    /// of an include file), keeping the place \a from shows for goBack().
    virtual void goToLine(QWidget* from, const TableLine& line) = 0;
    /// 返回: shows the place left by the last goToDefinition() or goToLine();
    /// \a from is told when there is none.
    virtual void goBack(QWidget* from) = 0;
    /// 查看引用: the window listing every object that names \a name.
    virtual void showUsages(QWidget* from, const QString& name) = 0;
    /// 检查引用: the window listing the findings of the rules file being edited.
    virtual void showCheckResults(QWidget* from) = 0;
    /// Closes the windows of the references: the program ends.
    virtual void closeWindows() = 0;
};

} // namespace zerabel
