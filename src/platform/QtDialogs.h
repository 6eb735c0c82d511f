#pragma once

#include "platform/Dialogs.h"

namespace ruvo {

// The real dialogs: QMessageBox, QFileDialog and QDesktopServices.
class QtDialogs final : public Dialogs {
public:
    int runAlert(const Alert &alert, QWidget *parent) override;
    std::optional<QUrl> runSavePanel(const SavePanel &panel, QWidget *parent) override;
    QList<QUrl> runOpenPanel(const OpenPanel &panel, QWidget *parent) override;
    bool openExternally(const QUrl &url) override;
};

} // namespace ruvo
