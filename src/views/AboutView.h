#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;

namespace ruvo {

// The About sheet: the application's icon, name and version, shown modal to
// its window and closed with Escape or its button.
class AboutView : public QDialog {
    Q_OBJECT

public:
    struct Version {
        std::optional<QString> shortVersion;
        std::optional<QString> build;
    };

    // What this build says about itself.
    static Version buildVersion();
    // "{short} ({build})", each missing part as "N/A".
    static QString versionText(const Version &version);

    explicit AboutView(QWidget *window, const Version &version = buildVersion());

    QLabel *nameLabel() const { return m_name; }
    QLabel *versionLabel() const { return m_version; }

private:
    QLabel *m_name;
    QLabel *m_version;
};

} // namespace ruvo
