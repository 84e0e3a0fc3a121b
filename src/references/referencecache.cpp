#include "referencecache.h"

#include "rules/platform.h"

#include <QFile>

namespace zerabel::rules {

struct ReferenceModelCache::Kept {
    QString path;
    platform::FileIdentity identity;
    std::shared_ptr<const ReferenceModel> model;
};

std::shared_ptr<const ReferenceModel> ReferenceModelCache::model(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // The identity is taken before the bytes are read: a change made while
    // they are read makes the next call read them again.
    const platform::FileIdentity identity = platform::fileIdentity(path);
    {
        const QMutexLocker lock(&mutex_);
        if (kept_ && kept_->path == path && kept_->identity == identity && identity.exists)
            return kept_->model;
    }
    if (!identity.exists)
        return nullptr;
    auto made = ReferenceModel::fromFile(path);
    if (!made)
        return nullptr;
    auto kept = std::make_shared<Kept>(Kept{path, identity, std::make_shared<const ReferenceModel>(std::move(*made))});
    const QMutexLocker lock(&mutex_);
    kept_ = kept;
    return kept->model;
}

void ReferenceModelCache::clear()
{
    const QMutexLocker lock(&mutex_);
    kept_.reset();
}

} // namespace zerabel::rules
