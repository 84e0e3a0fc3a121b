#pragma once
// Tells the windows what a save changed, so that a window showing an object
// that another window saved shows the new values.

#include <QObject>
#include <QString>
#include <QStringList>

namespace zerabel {

class SaveNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// A save made by the window \a from changed \a sections of \a file.
    void announce(const QString& file, const QStringList& sections, const QObject* from)
    {
        emit saved(file, sections, from);
    }

    /// Another rules file was opened, or none is open now: the context's session changed.
    void announceSessionChange() { emit sessionChanged(); }

    /// Whether \a sections names \a section (letter case ignored, as the file's names match).
    static bool names(const QStringList& sections, const QString& section)
    {
        return !section.isEmpty() && sections.contains(section.trimmed(), Qt::CaseInsensitive);
    }

signals:
    void saved(const QString& file, const QStringList& sections, const QObject* from);
    void sessionChanged();
};

} // namespace zerabel
