#pragma once
// The About window (Form6): title, version, two notes and a tune.

#include "ui/formwindow.h"

#include <functional>

class QLabel;
class QUrl;

namespace zerabel {

class AboutWindow : public FormWindow {
    Q_OBJECT
public:
    explicit AboutWindow(AppContext& context);

    /// How the tune is handed to the desktop's player; QDesktopServices::openUrl
    /// unless replaced (tests record the call instead of starting a player).
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Plays tune.mid from the program's folder; nothing happens when the
    /// file is missing or no player takes it.
    void Image1_DblClick();

    QLabel* image1_ = nullptr;
    UrlOpener openUrl_;
};

} // namespace zerabel
