#pragma once
// The reference model of the rules file being edited, with its include files
// as the game reads them, kept between commands and made again when one of
// those files changed on disk (a save of any window, or of another program),
// so that every look-up sees the files as they are.

#include "referencemodel.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace zerabel::rules {

class ReferenceModelCache {
public:
    /// The model of \a path as the file is now; nullptr when it cannot be read.
    /// Safe to call from any thread.
    std::shared_ptr<const ReferenceModel> model(const QString& path);
    /// Forgets the model kept.
    void clear();

private:
    struct Kept;
    QMutex mutex_;
    std::shared_ptr<const Kept> kept_;
};

} // namespace zerabel::rules
