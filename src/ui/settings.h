#pragma once
// What the program remembers between runs: where each window was, the last
// folder of the file dialogs, the rules files opened last and the new-unit
// wizard's choice of copying its model. Kept by
// QSettings (the registry on Windows, ~/.config on Linux), or in a file of
// the caller's choice (tests).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include <QSettings>

namespace zerabel {

class ProgramSettings {
public:
    /// How many rules files "最近打开" lists.
    static constexpr int RecentCount = 10;

    /// The user's own settings of this program (QSettings' native store).
    static std::unique_ptr<QSettings> nativeStore();

    explicit ProgramSettings(std::unique_ptr<QSettings> store);
    ~ProgramSettings();
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

    /// The geometry of a window (QWidget::saveGeometry), by the window's
    /// name; empty before it was first shown.
    QByteArray windowGeometry(const QString& window) const;
    void setWindowGeometry(const QString& window, const QByteArray& geometry);

    /// The folder of the rules file chosen last, or "" before any.
    QString lastFolder() const;
    void setLastFolder(const QString& folder);

    /// The rules files opened last, the latest first, at most RecentCount.
    QStringList recentFiles() const;
    /// Puts \a path first in the recent files (once, compared as the file
    /// system compares names), dropping the oldest beyond RecentCount.
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);

    /// Whether the new-unit wizard copies every key of its model (复制外观单位的全部属性); off at first.
    bool copyNewUnitModel() const;
    void setCopyNewUnitModel(bool copy);

    /// The game engine the user chose for the rules file \a path ("game",
    /// "ares", "phobos"); "" when none was chosen (it is found from the files).
    QString engineChoice(const QString& path) const;
    void setEngineChoice(const QString& path, const QString& engine);

    /// What "比较" compares the open file with: "stock" (the game's own rules
    /// file, the default) or "file" (compareFile()).
    QString compareBase() const;
    void setCompareBase(const QString& base);
    /// The file chosen last to compare with (选择文件…); "" before any.
    QString compareFile() const;
    void setCompareFile(const QString& path);

    /// Keeps the settings in \a store from now on (what was kept before stays
    /// where it was).
    void setStore(std::unique_ptr<QSettings> store) { store_ = std::move(store); }

    /// Writes what changed to the store at once.
    void sync();

private:
    void setRecentFiles(const QStringList& files);

    std::unique_ptr<QSettings> store_;
};

} // namespace zerabel
