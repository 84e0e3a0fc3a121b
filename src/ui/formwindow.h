#pragma once
// Base of the program's windows other than the main window.

#include <QWidget>

namespace zerabel {

class AppContext;

class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(AppContext& context, QWidget* parent = nullptr);

    /// The window's load step, run once when the registry creates it.
    virtual void formLoad() {}

    /// Asked, while the window stays (shown or hidden), before the rules file
    /// it works on is left: Open, a new file, the end of the program. It asks
    /// about unsaved changes as closing does; false when the user chose to
    /// stay with them.
    bool mayLeaveRulesFile() { return mayClose(); }

protected:
    /// The window's closing step (close box or an exit button); not run when
    /// the whole program ends.
    virtual void formUnload() {}
    /// Asked before the window closes by the user's command or close box (not
    /// when the program ends): false keeps it open.
    virtual bool mayClose() { return true; }

    AppContext& context() const { return context_; }
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& context_;
};

} // namespace zerabel
