#pragma once

#include <QObject>
#include <QUrl>

namespace ruvo {

// The folder a folder window was opened on.
class FolderState : public QObject {
    Q_OBJECT

public:
    explicit FolderState(const QUrl &rootURL, QObject *parent = nullptr);

    const QUrl &rootURL() const { return m_rootURL; }
    bool showSidebar() const { return m_showSidebar; }
    void setShowSidebar(bool on);

    // Whether the URL is the root folder or lies below it, links resolved.
    bool contains(const QUrl &url) const;

signals:
    void showSidebarChanged(bool on);
    void changed();

private:
    QUrl m_rootURL;
    bool m_showSidebar = true;
};

} // namespace ruvo
