#include "windowregistry.h"

#include "formwindow.h"

#include <QImage>
#include <QLayout>

#include <memory>

namespace zerabel {

QString windowName(WindowId id)
{
    static const char* const names[WindowCount] = {"Form1", "Form2", "Formx2",  "Form3",   "Formx3",  "Form4",  "Form5",
                                                   "Form6", "Form7", "AllKeys", "Compare", "History", "Objects"};
    return QString::fromLatin1(names[static_cast<std::size_t>(id)]);
}

QString windowHistoryName(WindowId id)
{
    static const char16_t* const names[WindowCount] = {
        u"主窗口", u"建筑编辑", u"建筑编辑", u"兵种编辑", u"兵种编辑", u"新兵种向导", u"新兵种向导",
        u"关于",   u"高级属性", u"全部属性", u"比较",     u"修改历史", u"所有对象"};
    return QString::fromUtf16(names[static_cast<std::size_t>(id)]);
}

WindowRegistry::WindowRegistry(AppContext& context)
    : context_(context)
{
}

WindowRegistry::~WindowRegistry()
{
    for (auto& w : windows_)
        delete w.data();
}

void WindowRegistry::setFactory(WindowId id, Factory factory)
{
    factories_[static_cast<std::size_t>(id)] = std::move(factory);
}

QWidget* WindowRegistry::window(WindowId id)
{
    auto& slot = windows_[static_cast<std::size_t>(id)];
    if (slot)
        return slot;
    const Factory& factory = factories_[static_cast<std::size_t>(id)];
    if (!factory)
        return nullptr;
    QWidget* created = factory(context_);
    created->setObjectName(windowName(id));
    created->setProperty("historyName", windowHistoryName(id));
    slot = created;
    if (auto* form = qobject_cast<FormWindow*>(created))
        form->formLoad();
    return slot;
}

void WindowRegistry::warmUp(WindowId id)
{
    const auto i = static_cast<std::size_t>(id);
    if (windows_[i] || !factories_[i])
        return;
    const std::unique_ptr<QWidget> made(factories_[i](context_));
    made->setObjectName(windowName(id));
    if (auto* form = qobject_cast<FormWindow*>(made.get()))
        form->fillForWarmUp();
    made->ensurePolished();
    if (QLayout* layout = made->layout())
        layout->activate();
    // At the screen's scale, so that the glyphs kept are the ones the window will draw.
    const qreal scale = made->devicePixelRatioF();
    QImage image((QSizeF(made->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    made->render(&image);
}

QWidget* WindowRegistry::existing(WindowId id) const
{
    return windows_[static_cast<std::size_t>(id)];
}

void WindowRegistry::adopt(WindowId id, QWidget* window)
{
    window->setObjectName(windowName(id));
    windows_[static_cast<std::size_t>(id)] = window;
}

void WindowRegistry::forget(QWidget* window)
{
    for (auto& w : windows_)
        if (w == window)
            w = nullptr;
}

void WindowRegistry::destroyAllButMain()
{
    for (std::size_t i = 0; i < WindowCount; ++i) {
        if (static_cast<WindowId>(i) == WindowId::Form1)
            continue;
        QWidget* w = windows_[i];
        windows_[i] = nullptr;
        delete w;
    }
}

} // namespace zerabel
