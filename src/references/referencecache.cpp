#include "referencecache.h"

#include "rulesfile.h"
#include "rules/platform.h"

#include <vector>

namespace zerabel::rules {

struct ReferenceModelCache::Kept {
    QString path;
    // Each file the reading read, or looked for (a missing include file that may appear).
    std::vector<std::pair<QString, platform::FileIdentity>> files;
    std::shared_ptr<const ReferenceModel> model;
};

std::shared_ptr<const ReferenceModel> ReferenceModelCache::model(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // The identities are taken before the bytes are read: a change made while
    // they are read makes the next call read them again.
    const platform::FileIdentity identity = platform::fileIdentity(path);
    {
        const QMutexLocker lock(&mutex_);
        if (kept_ && kept_->path == path && identity.exists && kept_->files.front().second == identity) {
            bool same = true;
            for (std::size_t f = 1; f < kept_->files.size() && same; ++f)
                same = platform::fileIdentity(kept_->files[f].first) == kept_->files[f].second;
            if (same)
                return kept_->model;
        }
    }
    if (!identity.exists)
        return nullptr;
    auto reading = readRulesFile(path);
    if (!reading)
        return nullptr;
    auto kept = std::make_shared<Kept>();
    kept->path = path;
    kept->files.emplace_back(path, identity);
    for (std::size_t f = 1; f < reading->files().size(); ++f)
        kept->files.emplace_back(reading->files()[f].path, platform::fileIdentity(reading->files()[f].path));
    kept->model = std::make_shared<const ReferenceModel>(std::move(reading));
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
