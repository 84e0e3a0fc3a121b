#pragma once
// "使用说明": the usage guide (help.txt beside the program) in a window of its
// own, of a size to read it in, with a box that finds words in it.

#include "ui/formwindow.h"

class QLineEdit;
class QPlainTextEdit;

namespace zerabel {

class HelpWindow : public FormWindow {
    Q_OBJECT
public:
    explicit HelpWindow(AppContext& context);

    /// Reads help.txt again (GBK text) and shows it from its start; says in
    /// the hint line when there is none.
    void load();

    QPlainTextEdit* text() const { return text_; }

private:
    /// Finds the next place of the words in the find box, from the cursor
    /// on and round to the start.
    void findNext();

    QPlainTextEdit* text_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLineEdit* hint_ = nullptr;
};

} // namespace zerabel
