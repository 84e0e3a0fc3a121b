// Windows are made on first use, kept while hidden, and made afresh after closing.
#include "fixtures.h"

#include "ui/appcontext.h"
#include "ui/formwindow.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {
class CountingWindow : public FormWindow {
public:
    CountingWindow(AppContext& context, int& loads, int& unloads)
        : FormWindow(context)
        , loads_(loads)
        , unloads_(unloads)
    {
    }
    void formLoad() override { ++loads_; }

protected:
    void formUnload() override { ++unloads_; }

private:
    int& loads_;
    int& unloads_;
};

class PaintCounter : public QObject {
public:
    PaintCounter(int& count, QObject* parent)
        : QObject(parent)
        , count_(count)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int& count_;
};
} // namespace

class WindowRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void lifecycle()
    {
        TestApp app;
        int loads = 0;
        int unloads = 0;
        WindowRegistry& windows = app.context().windows();
        windows.setFactory(WindowId::Form6, [&](AppContext& c) { return new CountingWindow(c, loads, unloads); });

        QVERIFY(!windows.existing(WindowId::Form6));
        QPointer<QWidget> first = windows.window(WindowId::Form6);
        QCOMPARE(first->objectName(), QStringLiteral("Form6"));
        QCOMPARE(loads, 1);
        first->show();
        first->hide();
        QCOMPARE(windows.window(WindowId::Form6), first.data());
        QCOMPARE(loads, 1);

        first->close();
        QCOMPARE(unloads, 1);
        QVERIFY(!windows.existing(WindowId::Form6));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);

        QWidget* second = windows.window(WindowId::Form6);
        QVERIFY(second);
        QCOMPARE(loads, 2);

        // When the program ends, windows go without their closing steps.
        windows.destroyAllButMain();
        QCOMPARE(unloads, 1);
        QVERIFY(!windows.existing(WindowId::Form6));
    }

    // A warm-up makes and paints the window off the screen, then drops it:
    // no load or closing step, no window left, no placement remembered; a
    // window that exists is left alone.
    void warmUpLeavesNothingBehind()
    {
        TestApp app;
        int loads = 0;
        int unloads = 0;
        int made = 0;
        int painted = 0;
        WindowRegistry& windows = app.context().windows();
        windows.setFactory(WindowId::Form6, [&](AppContext& c) {
            ++made;
            auto* window = new CountingWindow(c, loads, unloads);
            auto* label = new QLabel(QStringLiteral("防御："), window);
            label->installEventFilter(new PaintCounter(painted, label));
            return window;
        });
        windows.warmUp(WindowId::Form6);
        QCOMPARE(made, 1);
        QVERIFY(painted > 0);
        QCOMPARE(loads, 0);
        QCOMPARE(unloads, 0);
        QVERIFY(!windows.existing(WindowId::Form6));
        QVERIFY(app.context().settings().windowGeometry(QStringLiteral("Form6")).isEmpty());

        QWidget* shown = windows.window(WindowId::Form6);
        windows.warmUp(WindowId::Form6);
        QCOMPARE(made, 2);
        QCOMPARE(windows.existing(WindowId::Form6), shown);
    }
};

QTEST_MAIN(WindowRegistryTest)
#include "tst_windowregistry.moc"
