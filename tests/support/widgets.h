#pragma once
// Finding and working the controls of a window, as the window tests do.

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QListWidget;

namespace zerabel::test {

/// The control \a name of \a window; the test stops when there is none.
template <class T = QWidget> T* child(QWidget* window, const QString& name)
{
    if (!window)
        qFatal("no window for control %s", qPrintable(name));
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

template <class T = QWidget> T* child(QWidget* window, const char* name)
{
    return child<T>(window, QString::fromLatin1(name));
}

/// Clicks the push button \a button of \a window.
void click(QWidget* window, const QString& button);
void click(QWidget* window, const char* button);

/// The texts of a combo's items and of a list's entries, in order.
QStringList items(const QComboBox* combo);
QStringList entries(const QListWidget* list);

/// Clicks, as a user would, the entry of \a window's List1 whose ID is \a id
/// (type-list IDs may keep the blanks before a ";" comment: "NAPOWR =...").
void select(QWidget* window, const QString& id);

/// The text of the label \a name of \a window ("" when there is none).
QString labelText(QWidget* window, const char* name);

/// Chooses \a category in a unit editor's Combo1 as the user does.
void chooseCategory(QWidget* unitEditor, const QString& category);

} // namespace zerabel::test
