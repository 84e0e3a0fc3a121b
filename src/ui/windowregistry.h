#pragma once
// The program's windows, each created on first use. Creating a window runs its
// load step once; hiding it keeps its state; closing it destroys it, and the
// next use creates it afresh.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

namespace zerabel {

class AppContext;

/// AllKeys: the "全部属性" window, one for whichever object it shows.
/// Compare: "比较", the open file's changes against the stock rules or another file.
/// History: "修改历史", the saves of this run of the open file.
/// Objects: "所有对象", every object of the open file.
enum class WindowId {
    Form1,
    Form2,
    Formx2,
    Form3,
    Formx3,
    Form4,
    Form5,
    Form6,
    Form7,
    AllKeys,
    Compare,
    History,
    Objects
};
constexpr std::size_t WindowCount = 13;

QString windowName(WindowId id);
/// How the history of saves names the window ("建筑编辑"): its property
/// "historyName", set as the registry makes it.
QString windowHistoryName(WindowId id);

class WindowRegistry {
public:
    using Factory = std::function<QWidget*(AppContext&)>;

    explicit WindowRegistry(AppContext& context);
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    void setFactory(WindowId id, Factory factory);

    /// The window, created (and its load step run) when it does not exist.
    QWidget* window(WindowId id);
    template <class T> T* window(WindowId id) { return qobject_cast<T*>(window(id)); }

    /// The window if it exists, else nullptr.
    QWidget* existing(WindowId id) const;
    template <class T> T* existing(WindowId id) const { return qobject_cast<T*>(existing(id)); }

    /// Makes the window once without showing it, paints it into an image and
    /// drops it, without its load step: the fonts, glyphs and pieces of
    /// style its first real showing needs are ready then. Nothing happens
    /// when the window exists.
    void warmUp(WindowId id);

    /// Takes a window made elsewhere (the main window, made by main()).
    void adopt(WindowId id, QWidget* window);
    /// Drops a window that is closing, so the next use creates a new one.
    void forget(QWidget* window);
    /// Destroys every window but the main window, shown or hidden, without
    /// running their closing steps (the program is ending).
    void destroyAllButMain();

private:
    AppContext& context_;
    std::array<Factory, WindowCount> factories_;
    std::array<QPointer<QWidget>, WindowCount> windows_;
};

} // namespace zerabel
