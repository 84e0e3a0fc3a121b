// The real dialogs adapter: every button set answers the button the user
// pressed on a real message box, and Escape or the close box answers what
// leaving the box without choosing means for that set.
#include "modaldriver.h"

#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

Q_DECLARE_METATYPE(zerabel::MessageButtons)
Q_DECLARE_METATYPE(zerabel::MessageAnswer)

namespace {

// What the user does with the box.
enum class Action { Click, Escape, CloseBox };

} // namespace

Q_DECLARE_METATYPE(Action)

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void messageAnswersTheButtonPressed_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("button");
        QTest::addColumn<MessageAnswer>("answer");
        const int none = QMessageBox::NoButton;
        QTest::newRow("OK: OK") << MessageButtons::Ok << Action::Click << int(QMessageBox::Ok) << MessageAnswer::Ok;
        QTest::newRow("OK: Escape") << MessageButtons::Ok << Action::Escape << none << MessageAnswer::Ok;
        QTest::newRow("OK: close box") << MessageButtons::Ok << Action::CloseBox << none << MessageAnswer::Ok;
        QTest::newRow("OK/Cancel: OK") << MessageButtons::OkCancel << Action::Click << int(QMessageBox::Ok)
                                       << MessageAnswer::Ok;
        QTest::newRow("OK/Cancel: Cancel")
            << MessageButtons::OkCancel << Action::Click << int(QMessageBox::Cancel) << MessageAnswer::Cancel;
        QTest::newRow("OK/Cancel: Escape")
            << MessageButtons::OkCancel << Action::Escape << none << MessageAnswer::Cancel;
        QTest::newRow("OK/Cancel: close box")
            << MessageButtons::OkCancel << Action::CloseBox << none << MessageAnswer::Cancel;
        QTest::newRow("Abort/Retry/Ignore: Abort")
            << MessageButtons::AbortRetryIgnore << Action::Click << int(QMessageBox::Abort) << MessageAnswer::Abort;
        QTest::newRow("Abort/Retry/Ignore: Retry")
            << MessageButtons::AbortRetryIgnore << Action::Click << int(QMessageBox::Retry) << MessageAnswer::Retry;
        QTest::newRow("Abort/Retry/Ignore: Ignore")
            << MessageButtons::AbortRetryIgnore << Action::Click << int(QMessageBox::Ignore) << MessageAnswer::Ignore;
        QTest::newRow("Abort/Retry/Ignore: Escape")
            << MessageButtons::AbortRetryIgnore << Action::Escape << none << MessageAnswer::Retry;
        QTest::newRow("Abort/Retry/Ignore: close box")
            << MessageButtons::AbortRetryIgnore << Action::CloseBox << none << MessageAnswer::Retry;
        QTest::newRow("Save/Discard/Cancel: 保存")
            << MessageButtons::SaveDiscardCancel << Action::Click << int(QMessageBox::Save) << MessageAnswer::Save;
        QTest::newRow("Save/Discard/Cancel: 不保存") << MessageButtons::SaveDiscardCancel << Action::Click
                                                     << int(QMessageBox::Discard) << MessageAnswer::Discard;
        QTest::newRow("Save/Discard/Cancel: 取消")
            << MessageButtons::SaveDiscardCancel << Action::Click << int(QMessageBox::Cancel) << MessageAnswer::Cancel;
        // Leaving the question without choosing stays with the edits.
        QTest::newRow("Save/Discard/Cancel: Escape")
            << MessageButtons::SaveDiscardCancel << Action::Escape << none << MessageAnswer::Cancel;
        QTest::newRow("Save/Discard/Cancel: close box")
            << MessageButtons::SaveDiscardCancel << Action::CloseBox << none << MessageAnswer::Cancel;
    }

    void messageAnswersTheButtonPressed()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(Action, action);
        QFETCH(int, button);
        QFETCH(MessageAnswer, answer);

        ModalDriver driver;
        switch (action) {
        case Action::Click: driver.clickButton(QMessageBox::StandardButton(button)); break;
        case Action::Escape: driver.pressEscape(); break;
        case Action::CloseBox: driver.closeWindow(); break;
        }
        QtDialogs dialogs;
        const MessageAnswer got = dialogs.message(nullptr, QStringLiteral("是否确定生成新的兵种？"),
                                                  QStringLiteral("确认"), MessageIcon::Exclamation, buttons);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(u'\n')));
        QVERIFY(driver.done());
        QCOMPARE(driver.seen, QStringList{QStringLiteral("确认|是否确定生成新的兵种？")});
        QCOMPARE(got, answer);
    }

    // Each set shows exactly its buttons; Enter presses the default one,
    // which is never the destructive choice: 取消 for a question of 确定 and
    // 取消 (replacing a file, removing a key), 保存 before changes are left.
    void boxShowsExactlyTheSetsButtons_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<MessageAnswer>("enter");
        QTest::newRow("OK") << MessageButtons::Ok << QList<int>{QMessageBox::Ok} << MessageAnswer::Ok;
        QTest::newRow("OK/Cancel") << MessageButtons::OkCancel << QList<int>{QMessageBox::Ok, QMessageBox::Cancel}
                                   << MessageAnswer::Cancel;
        QTest::newRow("Abort/Retry/Ignore")
            << MessageButtons::AbortRetryIgnore
            << QList<int>{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore} << MessageAnswer::Retry;
        QTest::newRow("Save/Discard/Cancel")
            << MessageButtons::SaveDiscardCancel
            << QList<int>{QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel} << MessageAnswer::Save;
    }

    void boxShowsExactlyTheSetsButtons()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(QList<int>, shown);
        QFETCH(MessageAnswer, enter);
        QList<int> found;
        bool defaultHasFocus = false;
        // Looks at the box while it is up, then presses Enter.
        QTimer::singleShot(0, this, [&found, &defaultHasFocus] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            for (QAbstractButton* b : box->buttons())
                found << int(box->standardButton(b));
            QTRY_VERIFY(box->focusWidget());
            defaultHasFocus = box->focusWidget() == static_cast<QWidget*>(box->defaultButton());
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
        const MessageAnswer answer =
            QtDialogs().message(nullptr, QStringLiteral("提示"), QStringLiteral("提示"), MessageIcon::None, buttons);
        std::sort(found.begin(), found.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(found, shown);
        QCOMPARE(answer, enter);
        QVERIFY(defaultHasFocus);
    }

    // The question before unsaved changes are left is captioned in the
    // program's own words, whatever language Qt's own buttons speak.
    void saveDiscardCancelCaptions()
    {
        QStringList captions;
        QTimer::singleShot(0, this, [&captions] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            for (QMessageBox::StandardButton b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
                captions << box->button(b)->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QtDialogs().message(nullptr, QStringLiteral("GAGAP 的修改还没有保存。要先保存吗？"), QStringLiteral("确认"),
                            MessageIcon::Exclamation, MessageButtons::SaveDiscardCancel);
        QCOMPARE(captions, (QStringList{QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")}));
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
