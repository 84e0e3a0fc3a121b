#include "appcontext.h"

#include "referencenavigation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace zerabel {

AppContext::AppContext(Dialogs& dialogs, QString programDir)
    : dialogs_(dialogs)
    , programDir_(std::move(programDir))
    , windows_(*this)
{
}

AppContext::~AppContext() = default;

QString AppContext::engineHint()
{
    if (!session_)
        return {};
    const rules::Engine engine = session_->engine();
    // The plain game, found so, goes without saying.
    if (engine == rules::Engine::Game && !session_->chosenEngine())
        return {};
    return QStringLiteral("游戏引擎：%1（%2）")
        .arg(rules::engineCaption(engine),
             session_->chosenEngine() ? QStringLiteral("您选定的")
                                      : QStringLiteral("由文件判断，可在“配置文件”菜单中更改"));
}

void AppContext::chooseEngine(std::optional<rules::Engine> engine)
{
    if (!session_)
        return;
    settings().setEngineChoice(session_->path(), engine ? rules::engineId(*engine) : QString());
    session_->setChosenEngine(engine);
}

const catalogue::KeyDictionary& AppContext::keyDictionary()
{
    if (!keyDictionary_)
        keyDictionary_ = keyDictionaryRead_.valid()
            ? keyDictionaryRead_.get()
            : catalogue::KeyDictionary::load(programFile(QStringLiteral("allkeys.dat")));
    return *keyDictionary_;
}

void AppContext::preloadKeyDictionary()
{
    if (keyDictionary_ || keyDictionaryRead_.valid())
        return;
    keyDictionaryRead_ = std::async(std::launch::async, [path = programFile(QStringLiteral("allkeys.dat"))] {
        return catalogue::KeyDictionary::load(path);
    });
}

void AppContext::setRulesPath(const QString& path)
{
    if (path.isEmpty()) {
        if (session_) {
            session_.reset();
            saves_.announceSessionChange();
        }
        return;
    }
    if (session_ && session_->path() == path)
        return;
    session_ = std::make_unique<session::RulesSession>(path, backups_);
    // The engine the user chose for this file before, if any.
    if (const auto chosen = rules::engineNamed(settings().engineChoice(path)))
        session_->setChosenEngine(chosen);
    saves_.announceSessionChange();
    // What a commit changed is told to the windows that show objects.
    QObject::connect(session_.get(), &session::RulesSession::changed, &saves_,
                     [this](const QStringList&, const QStringList& sections, const QObject* from) {
                         // The windows show the files read together: the main file names them all.
                         if (from)
                             saves_.announce(session_->path(), sections, from);
                     });
}

void AppContext::setReferenceNavigation(std::unique_ptr<ReferenceNavigation> navigation)
{
    referenceNavigation_ = std::move(navigation);
}

QString AppContext::programFile(const QString& name) const
{
    return programDir_ + u'/' + name;
}

QString systemWords(const QString& message)
{
    QString words = message.trimmed();
    // The system ends its texts with a stop of its own; ours follows.
    while (!words.isEmpty() && QStringView(u"。．.！!").contains(words.back()))
        words.chop(1);
    return words.trimmed();
}

QTemporaryDir& AppContext::ownTemporaryDir()
{
    if (!temporaryDir_)
        temporaryDir_ = std::make_unique<QTemporaryDir>();
    return *temporaryDir_;
}

ProgramSettings& AppContext::settings()
{
    if (!settings_)
        settings_ = std::make_unique<ProgramSettings>(std::make_unique<QSettings>(
            ownTemporaryDir().filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    return *settings_;
}

void AppContext::setSettings(std::unique_ptr<QSettings> store)
{
    // The windows made so far keep their reference to the settings.
    if (settings_)
        settings_->setStore(std::move(store));
    else
        settings_ = std::make_unique<ProgramSettings>(std::move(store));
}

QString AppContext::userDataDir()
{
    if (userDataDir_.isEmpty())
        userDataDir_ = ownTemporaryDir().filePath(QStringLiteral("userdata"));
    return userDataDir_;
}

QString AppContext::defaultUserDataDir()
{
#ifdef Q_OS_WIN
    // %APPDATA%, the user's roaming folder, where Windows programs keep theirs.
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::fromNativeSeparators(appData) + QStringLiteral("/Zerabel");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zerabel");
#endif
}

QString AppContext::ownFile(const QString& name)
{
    const QString user = QDir(userDataDir()).filePath(name);
    if (QFileInfo::exists(user))
        return user;
    const QString shipped = programFile(name);
    if (!programDirWritable_ && (!programDirTookFile_ || programDirLookAgain_.hasExpired())) {
        programDirTookFile_ = folderTakesNewFiles(programDir_);
        programDirLookAgain_ = QDeadlineTimer(60'000);
    }
    const bool programDirWritable = programDirWritable_ ? *programDirWritable_ : *programDirTookFile_;
    if (programDirWritable && (!QFileInfo::exists(shipped) || QFileInfo(shipped).isWritable()))
        return shipped;
    // The user's own copy starts as the shipped file, and is the user's to
    // write even when the shipped one is read-only (copied from a disc): the
    // copy would keep its permissions.
    QDir().mkpath(userDataDir());
    if (QFileInfo::exists(shipped) && QFile::copy(shipped, user))
        QFile::setPermissions(user,
                              QFile::permissions(user) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    return user;
}

QString AppContext::catalogueFile(const QString& name)
{
    return name == u"new.dat" ? newUnitsFile() : programFile(name);
}

bool folderTakesNewFiles(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zerabel-probe-XXXXXX")));
    return probe.open();
}

QString fileWriteFailureText(const QString& what, const QString& path, const rules::platform::FileResult& result)
{
    using rules::platform::FileError;
    QString why;
    switch (result.error) {
    case FileError::None: return QString();
    case FileError::ReadOnly: why = QStringLiteral("文件是只读的，或者您无权写入它"); break;
    case FileError::FileMissing:
    case FileError::FolderMissing: why = QStringLiteral("它所在的文件夹不存在"); break;
    case FileError::FolderNotWritable: why = QStringLiteral("它所在的文件夹不可写入"); break;
    case FileError::DiskFull: why = QStringLiteral("磁盘已满（或超出了磁盘配额）"); break;
    case FileError::OwnerWouldChange: why = QStringLiteral("写入会改变文件的所有者"); break;
    case FileError::InUse: why = QStringLiteral("它正被其他程序使用"); break;
    case FileError::AnotherCopySaving: why = QStringLiteral("另一个正在运行的 Zerabel 正在写入它"); break;
    case FileError::Exists: why = QStringLiteral("这个名字已被占用"); break;
    case FileError::NotTheFileRead: why = QStringLiteral("另一个程序刚刚替换了它"); break;
    case FileError::AttributesLost: why = QStringLiteral("它的扩展属性（例如访问控制列表）无法带到新文件上"); break;
    case FileError::Unsupported:
    case FileError::Other: why = QStringLiteral("系统报告了一个错误"); break;
    }
    if (const QString words = systemWords(result.systemMessage); !words.isEmpty())
        why += QStringLiteral("（系统提示：") + words + QStringLiteral("）");
    return QStringLiteral("无法写入%1（%2）：%3。").arg(what, QDir::toNativeSeparators(path), why);
}

namespace {

/// The ways out of a folder or a file the user may not write: a game under
/// Program Files is only the administrator's.
QString waysOutOfUnwritable(const QString& folder, bool readOnlyFile)
{
    const QString place = folder.isEmpty() ? QStringLiteral("游戏文件夹") : QStringLiteral("游戏文件夹 ") + folder;
    QString ways = QStringLiteral("解决办法：");
    if (readOnlyFile)
        ways += QStringLiteral("如果文件带有只读属性（例如从光盘复制来的），右击它，在“属性”中取消“只读”；");
#ifdef Q_OS_WIN
    ways += QStringLiteral("如果游戏装在 C:\\Program Files 这样只有管理员才能写入的文件夹里，"
                           "可以把整个%1复制到别处（例如 D:\\Games 或“文档”），再打开那里的配置文件；"
                           "也可以右击 zerabel.exe，选择“以管理员身份运行”，再保存一次。")
                .arg(place);
#else
    ways += QStringLiteral("可以把整个%1复制到您自己的文件夹（例如主文件夹）中，再打开那里的配置文件；"
                           "也可以请管理员给您写入它的权限，或以管理员身份运行本程序，再保存一次。")
                .arg(place);
#endif
    return ways;
}

} // namespace

QString writeFailureText(const rules::WriteResult& result, const QString& rulesPath)
{
    using rules::WriteStatus;
    const QString notSaved = QStringLiteral("您的修改没有保存。");
    const QString file =
        rulesPath.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(rulesPath).absoluteFilePath());
    const QString folder =
        rulesPath.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(rulesPath).absolutePath());
    const QString words = systemWords(result.systemMessage);
    // The system's own words, where it gave them, after the cause.
    const QString system = words.isEmpty() ? QString() : QStringLiteral("（系统提示：") + words + QStringLiteral("）");
    switch (result.status) {
    case WriteStatus::Ok: return QString();
    case WriteStatus::Refused:
        switch (result.refusal) {
        case rules::Refusal::LineBreak:
            return QStringLiteral("对不起！要保存的内容中有换行，无法写入配置文件。") + notSaved;
        case rules::Refusal::Nul:
            return QStringLiteral("对不起！要保存的内容中有空字符，无法写入配置文件。") + notSaved;
        case rules::Refusal::NotEncodable:
            return QStringLiteral("对不起！要保存的内容中有配置文件的编码无法保存的文字。") + notSaved;
        case rules::Refusal::Comment:
            return QStringLiteral("对不起！要保存的值中有分号“;”，游戏只读取分号之前的部分。") + notSaved;
        case rules::Refusal::BadName:
        case rules::Refusal::None: break;
        }
        return QStringLiteral("对不起！要保存的节名或键名无效，无法写入配置文件。") + notSaved;
    case WriteStatus::ReadOnly:
        return (file.isEmpty()
                    ? QStringLiteral("对不起！配置文件是只读的，或者您无权写入它，无法写入。")
                    : QStringLiteral("对不起！配置文件 %1 是只读的，或者您无权写入它，无法写入。").arg(file)) +
            system + notSaved + waysOutOfUnwritable(folder, true);
    case WriteStatus::FileMissing:
        return QStringLiteral("对不起！配置文件已经不存在（可能被移走或删除了），无法写入。") + notSaved;
    case WriteStatus::FolderMissing:
        return QStringLiteral("对不起！配置文件所在的文件夹已经不存在，无法写入。") + notSaved;
    case WriteStatus::FolderNotWritable:
        return (folder.isEmpty() ? QStringLiteral("对不起！配置文件所在的文件夹不可写入")
                                 : QStringLiteral("对不起！配置文件所在的文件夹 %1 不可写入").arg(folder)) +
            QStringLiteral("：保存时要在这个文件夹里先写一个临时文件，而您没有写入它的权限。") + system + notSaved +
            waysOutOfUnwritable(folder, false);
    case WriteStatus::DiskFull:
        return QStringLiteral("对不起！磁盘已满（或超出了磁盘配额），无法写入配置文件。") + notSaved +
            QStringLiteral("请腾出一些空间，然后重新保存。");
    case WriteStatus::ChangedOnDisk:
        return QStringLiteral("对不起！配置文件刚被另一个程序修改过，为了不覆盖那些修改，这次什么也没有写入。") +
            notSaved + QStringLiteral("请检查该文件，然后重新保存。");
    case WriteStatus::OwnerWouldChange:
        return QStringLiteral("对不起！保存会改变配置文件的所有者或所属组，而本程序无权保留原来的，所以没有写入。") +
            system + notSaved;
    case WriteStatus::DanglingLink:
        return QStringLiteral("对不起！配置文件是一个指向不存在的文件的链接，无法写入。") + notSaved;
    case WriteStatus::BeingWritten:
        return QStringLiteral(
                   "对不起！另一个程序正在写入配置文件（等了几秒，它还在变化，或者比本程序上次读到时短了很多），"
                   "为了不保存半个文件，这次什么也没有写入。") +
            notSaved + QStringLiteral("请等那个程序写完，然后重新保存。");
    case WriteStatus::NotRegularFile:
        return QStringLiteral("对不起！这个路径不是普通文件（而是文件夹、设备或管道），无法作为配置文件写入。") +
            notSaved;
    case WriteStatus::InUse:
        return QStringLiteral("对不起！配置文件正被其他程序（例如游戏）使用，请关闭它后再保存。") + notSaved;
    case WriteStatus::AnotherCopySaving:
        return QStringLiteral("对不起！另一个正在运行的 Zerabel 正在保存这个配置文件，等了几秒它还没有保存完。") +
            notSaved + QStringLiteral("请稍后重新保存。");
    case WriteStatus::LostContent: {
        const rules::ContentLoss& lost = result.lost;
        QStringList what;
        if (lost.sectionsNow < lost.sectionsBefore)
            what << QStringLiteral("%1 个节").arg(lost.sectionsBefore - lost.sectionsNow);
        if (lost.bytesNow < lost.bytesBefore)
            what << QStringLiteral("%1 字节（原有 %2 字节）")
                        .arg(lost.bytesBefore - lost.bytesNow)
                        .arg(lost.bytesBefore);
        return QStringLiteral("对不起！配置文件比本程序上次完整读到时少了") +
            (what.isEmpty() ? QStringLiteral("很多内容") : what.join(QStringLiteral("、"))) +
            QStringLiteral("，可能另一个程序只写了一半。为了不在半个文件上保存，这次什么也没有写入。") + notSaved +
            QStringLiteral("请检查该文件：若是那个程序还没写完，请等它写完后重新保存。");
    }
    case WriteStatus::AttributesLost:
        return QStringLiteral("对不起！保存会丢掉配置文件的扩展属性（例如访问控制列表给其他用户的权限），"
                              "而本程序无法把它们带到新文件上，所以没有写入。") +
            system + notSaved;
    case WriteStatus::BackupFailed:
        return QStringLiteral("对不起！无法在保存前备份配置文件：") +
            (result.backupError.isEmpty() ? QStringLiteral("系统报告了一个错误") : result.backupError) +
            QStringLiteral("。") + notSaved;
    case WriteStatus::SystemError: break;
    }
    return QStringLiteral("对不起！无法写入配置文件：") +
        (words.isEmpty() ? QStringLiteral("系统报告了一个错误") : words) + QStringLiteral("。") + notSaved;
}

void reportWriteFailure(AppContext& context, QWidget* parent, const rules::WriteResult& result)
{
    context.dialogs().message(parent, writeFailureText(result, context.rulesPath()), QStringLiteral("发生错误"),
                              MessageIcon::Critical, MessageButtons::Ok);
}

} // namespace zerabel
