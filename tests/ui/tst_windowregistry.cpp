// Windows are made on first use, kept while hidden, and made afresh after closing.
#include "fixtures.h"

#include "ui/appcontext.h"
#include "ui/formwindow.h"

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
        windows.setFactory(WindowId::Form6,
                           [&](AppContext& c) { return new CountingWindow(c, loads, unloads); });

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
};

QTEST_MAIN(WindowRegistryTest)
#include "tst_windowregistry.moc"
