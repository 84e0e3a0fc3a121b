#include "regularfile.h"

#include <algorithm>

namespace zerabel::catalogue {

GameFileBytes readGameFile(const QString& path, qint64 maxBytes)
{
    GameFile opened = openGameFile(path);
    if (!opened.file)
        return {std::nullopt, opened.refusal};
    if (opened.size > maxBytes)
        return {std::nullopt, FileRefusal::TooLarge, opened.size};
    // One byte more than the handle told shows a file that grew meanwhile.
    QByteArray bytes(qsizetype(opened.size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes)
                return {std::nullopt, FileRefusal::TooLarge, done};
            bytes.resize(qsizetype(std::min<qint64>(maxBytes, 2 * qint64(bytes.size())) + 1));
        }
        const qint64 n = opened.file->read(bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return {std::nullopt, FileRefusal::Unreadable, opened.size};
        if (n == 0)
            break;
        done += qsizetype(n);
    }
    if (done > maxBytes)
        return {std::nullopt, FileRefusal::TooLarge, done};
    bytes.truncate(done);
    return {std::move(bytes), FileRefusal::None, done};
}

QString fileRefusalText(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::None: return {};
    case FileRefusal::Missing: return QStringLiteral("文件不存在");
    case FileRefusal::NotRegular: return QStringLiteral("不是普通文件");
    case FileRefusal::Unreadable: return QStringLiteral("无法读取");
    case FileRefusal::TooLarge: return QStringLiteral("文件过大");
    }
    return {};
}

} // namespace zerabel::catalogue
