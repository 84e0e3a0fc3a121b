#include "widgets.h"

#include "catalogue/catalogue.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace zerabel::test {

void click(QWidget* window, const QString& button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

void click(QWidget* window, const char* button)
{
    click(window, QString::fromLatin1(button));
}

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList entries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void select(QWidget* window, const QString& id)
{
    auto* list = child<QListWidget>(window, QStringLiteral("List1"));
    for (int i = 0; i < list->count(); ++i) {
        if (catalogue::idPart(list->item(i)->text()).trimmed() == id) {
            list->scrollToItem(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            return;
        }
    }
    qFatal("no entry %s", qPrintable(id));
}

QString labelText(QWidget* window, const char* name)
{
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

void chooseCategory(QWidget* unitEditor, const QString& category)
{
    auto* combo1 = child<QComboBox>(unitEditor, QStringLiteral("Combo1"));
    const int index = combo1->findText(category);
    QVERIFY(index >= 0);
    combo1->setCurrentIndex(index);
    emit combo1->activated(index);
}

} // namespace zerabel::test
