#pragma once
// Base of the program's windows other than the main window: the load and
// closing steps, the question before closing, the keys every window answers
// (Escape leaves it, Ctrl+S saves, Enter does what the window makes of it), where it is
// placed, and a controls area that scrolls when the screen is too small.

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QLayout;

namespace zerabel {

class AppContext;
class ProgramSettings;

class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(AppContext& context, QWidget* parent = nullptr);

    /// The window's load step, run once when the registry creates it.
    virtual void formLoad() { }
    /// Fills the window, made only to be painted off the screen once, with
    /// what its first showing will look like, without reading a rules file.
    virtual void fillForWarmUp() { }

    /// Asked, while the window stays (shown or hidden), before the rules file
    /// it works on is left: Open, a new file, the end of the program. It asks
    /// about unsaved changes as closing does; false when the user chose to
    /// stay with them.
    bool mayLeaveRulesFile() { return mayClose(); }

protected:
    /// The window's closing step (close box or an exit button); not run when
    /// the whole program ends.
    virtual void formUnload() { }
    /// Asked before the window closes by the user's command or close box (not
    /// when the program ends): false keeps it open.
    virtual bool mayClose() { return true; }

    AppContext& context() const { return context_; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    /// Lays the window out as \a controls above \a bottom (the button row and
    /// the hint line): the controls scroll when the screen is too small for
    /// them, the bottom stays in view.
    void setScrollingLayout(QLayout* controls, QLayout* bottom);

    /// What Escape does: leave the window as its 退出 does (by default it
    /// closes, asking about unsaved changes).
    void setEscapeCommand(std::function<void()> command) { escape_ = std::move(command); }
    /// What Enter does, where the window has an obvious main command; nothing
    /// by default.
    void setEnterCommand(std::function<void()> command) { enter_ = std::move(command); }
    /// What Ctrl+S does: the window's save.
    void setSaveCommand(std::function<void()> command);

private:
    AppContext& context_;
    std::function<void()> escape_;
    std::function<void()> enter_;
    std::function<void()> save_;
};

/// The scrolling controls area: as large as its controls would like, and as
/// small as the screen needs.
class ControlsArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit ControlsArea(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The size at which nothing of the controls needs scrolling.
    QSize unscrolledSize() const;
    /// Scrolls the current row of \a view (a list among the controls) into
    /// view whenever it changes, as the list scrolls it into its own view.
    void keepCurrentInView(QAbstractItemView* view);
};

/// Remembers where \a window is (as a window of that name, in \a settings):
/// shown again, or in a later run, it comes back there. Shown for the first
/// time it is centred on the window the user was in (or the screen), unless
/// it was placed before; every time it is kept within the screen's free area.
void rememberPlacement(QWidget* window, ProgramSettings& settings);

/// Whether \a window, when it was last shown, came back to where it had been
/// (in this run or an earlier one).
bool cameBackToItsPlace(const QWidget* window);

/// Moves and shrinks \a window (its frame included) into the free area of
/// its screen.
void keepOnScreen(QWidget* window);

} // namespace zerabel
